#pragma once

#include "platform/xls/Workbook.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

// The BIFF8 record stream of a one-sheet workbook ("Workbook" inside the compound file).
namespace zd::xls::biff {

// The default font's digit is 7 pixels wide; a column never given a width is 8 digits plus the
// 5-pixel cell padding, in 1/256 of a digit.
inline constexpr int kDigitPixels = 7;
inline constexpr int kPaddingPixels = 5;
inline constexpr int kDefaultColumnWidth = (8 * kDigitPixels + kPaddingPixels) * 256 / kDigitPixels;

struct Cell
{
    int row = 0;
    int col = 0;
    int style = 0;   // index into Content::styles
    int string = -1; // index into Content::strings; -1: a blank formatted cell
};

struct Content
{
    QString sheetName;
    PageSetup page;
    std::vector<Style> styles;    // distinct, in first-use order
    std::vector<QString> strings; // distinct, non-empty, in first-use order
    std::vector<Cell> cells;      // by row, then column
    std::vector<Range> merges;
    std::map<int, int> columnWidths; // 1/256 digit
    std::map<int, int> rowHeights;   // twips
};

// Padded to the compound file's smallest ordinary stream.
QByteArray workbookStream(const Content &content);

} // namespace zd::xls::biff
