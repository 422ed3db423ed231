#pragma once

// Readable failure output for the command texts of the cut-data tests.

#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
