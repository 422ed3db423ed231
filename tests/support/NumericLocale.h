/*
 * The constructor saves the process-wide numeric locale before switching, and the destructor puts
 * it back.
 */
#pragma once

// Sets LC_NUMERIC for its lifetime: number texts must not follow it.

#include <clocale>
#include <string>

class NumericLocale
{
public:
    explicit NumericLocale(const char *name)
        : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        m_active = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    NumericLocale(const NumericLocale &) = delete;
    NumericLocale &operator=(const NumericLocale &) = delete;
    bool active() const { return m_active; }

private:
    // A copy, since a later setlocale call may overwrite the text it returned.
    std::string m_previous;
    bool m_active = false;
};
