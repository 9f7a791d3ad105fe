#pragma once

#include <QString>
#include <ostream>

// Readable QStrings (and containers of them) in gtest's failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
