/*
 * Sets row heights from the text in the cells. fitRowHeights() finds the width open to each cell,
 * textHeight() lays the text out in it, and the tallest cell decides the row. Text is measured in
 * twips throughout, the unit in which the heights are stored.
 */
#include "platform/xls/Biff.h"
#include "platform/xls/Workbook.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zd::xls {

namespace {

constexpr double kTwipsPerPixel = 15; // at 96 dots per inch

// The height `text` takes in twips: on one line, or wrapped into `widthTwips`.
double textHeight(const QString &text, const Font &f, bool wrap, double widthTwips)
{
    QFont font(f.name);
    // A 10-point font becomes 200 pixels high, so line widths and heights come out in twips.
    font.setPixelSize(std::max(1, int(std::lround(f.points * 20)))); // one pixel stands for one twip
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    int lines = 1;
    if (wrap && !text.isEmpty()) {
        QString laid = text;
        laid.replace(u'\n', QChar::LineSeparator); // a line feed breaks the line in a wrapped cell
        QTextLayout layout(laid, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthTwips);
            ++lines;
        }
        layout.endLayout();
    }
    return lines * QFontMetricsF(font).lineSpacing();
}

} // namespace

void Sheet::fitRowHeights(int firstRow, int lastRow, double factor)
{
    if (firstRow < 0 || lastRow >= 65536 || firstRow > lastRow)
        throw std::out_of_range("rows outside the sheet");
    if (!std::isfinite(factor) || factor <= 0)
        throw std::invalid_argument("row height factor must be positive");

    std::map<int, double> needed;
    for (auto it = m_cells.lower_bound({firstRow, 0}); it != m_cells.end() && it->first.first <= lastRow;
         ++it) {
        const CellRef at{it->first.first, it->first.second};
        // Heights already set are kept, including those from an earlier call, so fitting a row
        // again does not change it.
        if (m_rowHeights.contains(at.row))
            continue;
        Range span{at, at};
        const auto merged =
            std::find_if(m_merges.begin(), m_merges.end(), [&](const Range &m) { return m.contains(at); });
        if (merged != m_merges.end()) {
            // A range merged within one row is measured once, at its first cell and over its full
            // width. Ranges spanning several rows do not affect any height.
            if (merged->first != at || merged->first.row != merged->last.row)
                continue;
            span = *merged;
        }
        int width = 0;
        for (int c = span.first.col; c <= span.last.col; ++c)
            width += columnWidth(c);
        // The default width of 2230 is about 61 pixels, or 56 without padding, which gives 840
        // twips. The minimum of one pixel keeps very narrow columns positive.
        const double pixels = std::max(1.0, width * double(biff::kDigitPixels) / 256 - biff::kPaddingPixels);
        const CellData &data = it->second;
        // A new entry starts at 0, so the first cell measured always replaces it.
        double &h = needed[at.row];
        h = std::max(h, textHeight(data.text, data.style.font, data.style.wrap, pixels * kTwipsPerPixel));
    }
    for (const auto &[row, twips] : needed)
        m_rowHeights[row] = std::clamp(int(std::lround(twips * factor)), 2, 8190);
}

} // namespace zd::xls
