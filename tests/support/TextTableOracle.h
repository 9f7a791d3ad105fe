#pragma once

// The text-table splitting rule exactly as the server convention states it, with no cleverness:
// the slow reference the single-pass reader is checked against by the unit tests and the fuzzer.

#include <QString>
#include <QStringList>
#include <vector>

namespace zdtest {

// The original platform's string-list text setter: a line ends at CR LF, a lone CR or a lone
// LF; a break at the very end adds no empty line; an empty text has no lines.
inline QStringList setText(const QString &s)
{
    QStringList lines;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && s[i] != u'\r' && s[i] != u'\n')
            ++i;
        lines << s.mid(start, i - start);
        if (i < n && s[i] == u'\r')
            ++i;
        if (i < n && s[i] == u'\n')
            ++i;
    }
    return lines;
}

// Rows of fields: every LF ends a row with a tab before it, then lines and tabs split as the
// string-list setter does.
inline std::vector<QStringList> referenceSplit(const QString &answer)
{
    std::vector<QStringList> rows;
    if (answer.isEmpty())
        return rows;
    QString text = answer;
    text.replace(u'\n', QStringLiteral("\t\r\n"));
    for (QString line : setText(text)) {
        line.replace(u'\t', QStringLiteral("\r\n"));
        rows.push_back(setText(line));
    }
    return rows;
}

// Whether the reader mends the final row: it is not followed by any break and ends with a tab.
inline bool referenceMended(const QString &answer)
{
    return !answer.isEmpty() && answer.back() == u'\t';
}

} // namespace zdtest
