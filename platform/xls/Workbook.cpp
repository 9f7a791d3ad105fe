/*
 * Collects the cells, merges, sizes and page setup of one sheet and turns them into the bytes of
 * an .xls file. The Sheet setters check their arguments and throw before they store, so what they
 * keep lies within the sheet's limits. The page setup is handed out by reference and can change
 * unseen, so toBytes() checks it when the file is made. toBytes() then numbers the distinct styles
 * and texts, fills a biff::Content and wraps its stream as a compound file, which save() puts on
 * disk.
 */
#include "platform/xls/Workbook.h"

#include "platform/sys/Exception.h"
#include "platform/sys/FileReplace.h"
#include "platform/xls/Biff.h"
#include "platform/xls/CompoundFile.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zd::xls {

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;
constexpr int kMaxCellText = 32767;
constexpr int kMaxRowTwips = 8190; // 409.5 pt

int twips(double points)
{
    // Rounds to the nearest twentieth of a point: 10.5 points give 210, and 10.01 gives 200, the
    // same as 10.
    return int(std::lround(points * 20));
}

void checkCell(CellRef c)
{
    if (c.row < 0 || c.row >= kMaxRows || c.col < 0 || c.col >= kMaxCols)
        throw std::out_of_range("cell outside the sheet");
}

void checkRange(const Range &r)
{
    checkCell(r.first);
    checkCell(r.last);
    // With both corners inside the sheet and in order, the cells between them are inside too, so
    // callers can loop over the range without checking again.
    if (r.first.row > r.last.row || r.first.col > r.last.col)
        throw std::invalid_argument("range corners out of order");
}

// Reads "B9" from `text` at `pos`; false when there is no cell reference there.
bool parseCell(QStringView text, qsizetype &pos, CellRef &out)
{
    int col = 0;
    qsizetype letters = 0;
    // Three letters and six digits at most keep both numbers far below int overflow; a longer run
    // fails here or at the caller's end-of-text check.
    while (pos < text.size() && letters < 3) {
        const QChar c = text[pos].toUpper();
        if (c < u'A' || c > u'Z')
            break;
        // Base 26 with A as 1 and no zero digit: "IV" is 9 * 26 + 22 = 256, the last column,
        // stored as 255.
        col = col * 26 + (c.unicode() - u'A' + 1);
        ++pos;
        ++letters;
    }
    int row = 0;
    qsizetype digits = 0;
    while (pos < text.size() && digits < 6 && text[pos] >= u'0' && text[pos] <= u'9') {
        row = row * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++digits;
    }
    // On failure `out` is untouched, but `pos` may have moved.
    if (letters == 0 || digits == 0 || row < 1 || row > kMaxRows || col > kMaxCols)
        return false;
    out = {row - 1, col - 1};
    return true;
}

} // namespace

bool Range::contains(CellRef c) const
{
    return c.row >= first.row && c.row <= last.row && c.col >= first.col && c.col <= last.col;
}

bool Range::intersects(const Range &o) const
{
    // Both corners belong to a range, so sharing one cell counts as intersecting, while neighbours
    // such as A1:B1 and C1:D1 do not.
    return first.row <= o.last.row && o.first.row <= last.row && first.col <= o.last.col &&
           o.first.col <= last.col;
}

CellRef cell(QStringView a1)
{
    qsizetype pos = 0;
    CellRef c;
    if (!parseCell(a1, pos, c) || pos != a1.size())
        throw std::invalid_argument("not a cell reference: " + a1.toString().toStdString());
    return c;
}

Range range(QStringView a1)
{
    qsizetype pos = 0;
    CellRef a;
    CellRef b;
    bool ok = parseCell(a1, pos, a);
    // If the first cell does not end the text, `pos` is still inside it, so reading a1[pos] below
    // is within bounds; after a failed parse the && stops before that read.
    if (ok && pos == a1.size())
        b = a;
    else
        ok = ok && a1[pos++] == u':' && parseCell(a1, pos, b) && pos == a1.size();
    if (!ok)
        throw std::invalid_argument("not a cell range: " + a1.toString().toStdString());
    return {{std::min(a.row, b.row), std::min(a.col, b.col)},
            {std::max(a.row, b.row), std::max(a.col, b.col)}};
}

bool operator==(const Font &a, const Font &b)
{
    // Sizes are compared as the file keeps them, so fonts that would be stored alike share one
    // style.
    return a.name == b.name && twips(a.points) == twips(b.points) && a.bold == b.bold && a.italic == b.italic;
}

void Sheet::setText(CellRef at, const QString &text, const Style &style)
{
    checkCell(at);
    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    if (text.size() > kMaxCellText)
        throw std::length_error("cell text longer than 32767 characters");
    m_cells[{at.row, at.col}] = CellData{text, style};
}

void Sheet::setStyle(const Range &cells, const Style &style)
{
    checkRange(cells);
    // Creates an entry for each cell that has none; styling a whole column therefore stores 65536
    // cells.
    for (int r = cells.first.row; r <= cells.last.row; ++r)
        for (int c = cells.first.col; c <= cells.last.col; ++c)
            m_cells[{r, c}].style = style;
}

void Sheet::merge(const Range &cells)
{
    checkRange(cells);
    if (cells.first == cells.last)
        throw std::invalid_argument("a merge needs more than one cell");
    for (const Range &m : m_merges)
        if (m.intersects(cells))
            throw std::invalid_argument("merged ranges overlap");
    m_merges.push_back(cells);
}

void Sheet::setColumnWidth(int col, int width)
{
    checkCell({0, col});
    if (width < 0 || width > 0xFFFF)
        throw std::out_of_range("column width outside 0 to 65535");
    m_columnWidths[col] = width;
}

void Sheet::setRowHeight(int row, double points)
{
    checkCell({row, 0});
    // NaN and infinity have no meaningful rounding, so they become -1 and fail the range check
    // below.
    const int t = std::isfinite(points) ? twips(points) : -1;
    if (t < 2 || t > kMaxRowTwips)
        throw std::out_of_range("row height outside 0.1 to 409.5 points");
    m_rowHeights[row] = t;
}

int Sheet::columnWidth(int col) const
{
    const auto it = m_columnWidths.find(col);
    return it != m_columnWidths.end() ? it->second : biff::kDefaultColumnWidth;
}

Workbook::Workbook(const QString &sheetName) : m_sheet(sheetName)
{
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    const bool bad =
        sheetName.isEmpty() || sheetName.size() > 31 || sheetName.startsWith(u'\'') ||
        sheetName.endsWith(u'\'') ||
        std::any_of(sheetName.begin(), sheetName.end(), [](QChar c) { return forbidden.contains(c); });
    if (bad)
        throw std::invalid_argument("sheet name not allowed: " + sheetName.toStdString());
}

QByteArray Workbook::toBytes() const
{
    const Sheet &sh = m_sheet;
    const PageSetup &p = sh.m_page;
    const auto inchesOk = [](double v) { return std::isfinite(v) && v >= 0 && v < 100; };
    if (p.scalePercent < 10 || p.scalePercent > 400 || p.copies < 1 || p.copies > 32767 || p.paperSize < 0 ||
        p.paperSize > 0xFFFF || !inchesOk(p.leftMargin) || !inchesOk(p.rightMargin) ||
        !inchesOk(p.topMargin) || !inchesOk(p.bottomMargin) || !inchesOk(p.headerMargin) ||
        !inchesOk(p.footerMargin))
        throw std::invalid_argument("page setup outside the file's limits");

    biff::Content content;
    content.sheetName = sh.m_name;
    content.page = p;
    content.merges = sh.m_merges;
    content.columnWidths = sh.m_columnWidths;
    content.rowHeights = sh.m_rowHeights;

    QHash<QString, int> stringIndex;
    content.cells.reserve(sh.m_cells.size());
    for (const auto &[key, data] : sh.m_cells) {
        biff::Cell c;
        c.row = key.first;
        c.col = key.second;
        // A linear search, so the time grows with cells times distinct styles.
        const auto style = std::find(content.styles.begin(), content.styles.end(), data.style);
        // Taken before push_back, which may invalidate the iterator. For a new style the index
        // equals the old size, which is the place it is about to get.
        c.style = int(style - content.styles.begin());
        if (style == content.styles.end())
            content.styles.push_back(data.style);
        if (!data.text.isEmpty()) {
            // Equal texts share one entry: cells holding "x", "y", "x" get the indexes 0, 1, 0 and
            // two strings are stored. Blank cells keep biff::Cell's initial `string`.
            const auto it = stringIndex.constFind(data.text);
            if (it != stringIndex.constEnd()) {
                c.string = it.value();
            } else {
                c.string = int(content.strings.size());
                stringIndex.insert(data.text, c.string);
                content.strings.push_back(data.text);
            }
        }
        content.cells.push_back(c);
    }
    return compoundFile(QStringLiteral("Workbook"), biff::workbookStream(content));
}

bool Workbook::save(const QString &path, QString *errorText) const
{
    try {
        // toBytes() finishes before the replacement starts, so a rejected page setup leaves the
        // old file alone. Its std::invalid_argument is not caught here and reaches the caller.
        ReplaceFile(path, toBytes(), 0666, ReadOnlyFile::Keep);
        return true;
    } catch (const Exception &e) {
        if (errorText)
            *errorText = e.message();
        return false;
    }
}

} // namespace zd::xls
