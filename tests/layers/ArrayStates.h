#pragma once

// State lists of the array cells, as the step-and-repeat tests write them.

#include <QStringList>

#include <initializer_list>

namespace ArrayStates {

inline QStringList states(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QLatin1String(n);
    return out;
}

inline QStringList repeated(int n, const char *state)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QLatin1String(state);
    return out;
}

} // namespace ArrayStates
