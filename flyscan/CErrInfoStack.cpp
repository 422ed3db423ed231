/*
 * Collects failure records as pairs of fixed-size texts and renders them as one string. PushErr
 * cuts both texts into a local record and puts it at the front of the deque, so GetErrString meets
 * the latest failure first by walking forward.
 */
#include "flyscan/CErrInfoStack.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace NS_ORV_OFS2 {

namespace {
void copyCut(char *dest, size_t size, const char *text)
{
    // A null text counts as empty, and stopping at size - 1 leaves room for the terminator.
    const size_t length = text ? strnlen(text, size - 1) : 0;
    if (length)
        std::memcpy(dest, text, length);
    dest[length] = '\0';
}
} // namespace

CErrInfoStack::CErrInfoStack() = default;
CErrInfoStack::CErrInfoStack(const CErrInfoStack &other) = default;
CErrInfoStack::CErrInfoStack(CErrInfoStack &&other) : m_entries(std::move(other.m_entries)) {}
CErrInfoStack::~CErrInfoStack() = default;
CErrInfoStack &CErrInfoStack::operator=(const CErrInfoStack &other) = default;

CErrInfoStack &CErrInfoStack::operator=(CErrInfoStack &&other)
{
    if (this != &other)
        m_entries = std::move(other.m_entries);
    return *this;
}

void CErrInfoStack::PushErr(const char *where, const char *msg)
{
    TErrInfo info;
    copyCut(info.szWhere, sizeof info.szWhere, where);
    copyCut(info.szMsg, sizeof info.szMsg, msg);
    m_entries.push_front(info);
}

void CErrInfoStack::GetErrString(std::string &out)
{
    char line[1024];
    for (const TErrInfo &info : m_entries) {
        const int n = std::snprintf(line, sizeof line, "[%s]-[%s]\n", info.szWhere, info.szMsg);
        // snprintf returns the length the uncut line would have had, so the append is limited to
        // what the buffer holds.
        if (n > 0)
            out.append(line, std::min(size_t(n), sizeof line - 1));
    }
}

void CErrInfoStack::Clear()
{
    m_entries.clear();
}

} // namespace NS_ORV_OFS2
