/*
 * Holds one set of tables and turns it into two things: build() makes the workbook, and
 * expectedCells() makes the map of cells a reader should find in it. Both lay down the texts first
 * and the block formats over them, so a change of order in one must be made in the other. The
 * tables name a style by its position in styles(), which ties them all to the order of that list.
 * Merges, widths, heights and page settings go only into the workbook; a test has to compare those
 * with the tables themselves.
 */
#pragma once

// A one-sheet workbook that uses everything the writer offers, with the expectations a reader's
// result is held against. Shared by the xlrd and the LibreOffice tests.

#include "platform/xls/Workbook.h"
#include "tests/support/XlsReadBack.h"

#include <QString>
#include <vector>

namespace xlssample {

using namespace zd::xls;

// Wrap is on for every style made here, so a format without it has to be put together by hand, as
// `odd` is. The one line kind goes to all four sides.
inline Style serif(double points, bool bold, HAlign h, VAlign v, Line borders)
{
    Style s;
    s.font = Font{QStringLiteral("Times New Roman"), points, bold, false};
    s.horizontal = h;
    s.vertical = v;
    s.wrap = true;
    s.borders = Borders::all(borders);
    return s;
}

// The position in this list is what Text::style and Block::style hold, so a new style belongs at
// the end. One inserted at the front would shift every cell to its neighbour's format and still
// compile. The lookups use a plain operator[], so an index must stay within 0 to 7.
inline std::vector<Style> styles()
{
    Style odd; // a format unlike the others: another font, italic, no wrap, two sides only
    odd.font = Font{QStringLiteral("Arial"), 8, false, true};
    odd.horizontal = HAlign::Right;
    odd.borders.left = Line::Thin;
    odd.borders.bottom = Line::Thin;
    return {
        serif(10, true, HAlign::Centre, VAlign::Centre, Line::None), // 0
        serif(7, false, HAlign::Centre, VAlign::Centre, Line::Thin), // 1
        serif(9, false, HAlign::Centre, VAlign::Centre, Line::Thin), // 2
        serif(7, false, HAlign::Left, VAlign::Top, Line::None),      // 3
        serif(9, false, HAlign::Left, VAlign::Top, Line::None),      // 4
        serif(10, true, HAlign::Centre, VAlign::Centre, Line::Thin), // 5
        serif(9, false, HAlign::Centre, VAlign::Centre, Line::None), // 6
        odd,                                                         // 7
    };
}

// `ref` is parsed by cell() in build() but is the map key as it stands in expectedCells(), so it
// must be spelt as a1() spells it: capital letter, then the row counted from 1.
struct Text
{
    QString ref;
    QString text;
    int style;
};

// Where a text lies inside one of the blocks(), its own style equals the block's: B11 has 2 and so
// does B9:J11. A10 and A11 stand just left of that block and keep style 1.
inline std::vector<Text> texts()
{
    return {
        {"A2", QStringLiteral("Открытое акционерное общество \"Пример\""), 0},
        {"A4", QStringLiteral("СВЕДЕНИЯ О ЗАПИСИ"), 0},
        {"A6", QStringLiteral("Раздел"), 5},
        {"C6", QStringLiteral("Номер №17"), 5},
        {"E6", QStringLiteral("05.03.2024"), 5},
        {"A8", QStringLiteral("Ниже приведены сведения, которые не помещаются в одну строку и переносятся:"),
         6},
        {"B9", QStringLiteral("Левая сторона"), 2},
        {"F9", QStringLiteral("Правая сторона"), 2},
        {"A10", QStringLiteral("Рег. номер"), 1},
        {"B10", QStringLiteral("190000001 "), 2},
        {"F10", QStringLiteral("         "), 2}, // nine blanks stay nine blanks
        {"A11", QStringLiteral("Длинное описание со словами, которые переносятся по ширине столбца"), 1},
        {"B11",
         QStringLiteral("Общество с ограниченной ответственностью «Ёлочка-Юг», г. Минск, ул. Щорса, 1"), 2},
        {"F11", QStringLiteral("Строка первая\nСтрока вторая"), 2},
        {"A17", QStringLiteral("Plain Latin-1 text: café, naïve, 100 €"), 2},
        {"B17", QStringLiteral("Смешанный текст: ASCII, ёЁ, „кавычки“, 😀 и ∑"), 2},
        {"C17", QStringLiteral("-"), 2},
        {"A19", QStringLiteral("Условия: "), 4},
        {"A21", QStringLiteral("Дополнительно : длинный текст на всю ширину до столбца K"), 4},
        {"A23", QStringLiteral("Заключительный абзац. Два  пробела внутри и один в конце. "), 3},
        {"K25", QStringLiteral("справа"), 7},
    };
}

// Each range but the last starts at a cell that holds a text; C30:D32 has only a block format. No
// two ranges overlap.
inline QStringList merges()
{
    return {"A2:J2",   "A4:J4",   "A6:B6",   "C6:D6",   "E6:F6",   "A8:H8",   "B9:E9",   "F9:J9",
            "B10:E10", "F10:J10", "B11:E11", "F11:J11", "A19:J19", "A21:K21", "A23:J23", "C30:D32"};
}

struct Block
{
    QString range;
    int style;
};

// Formats set on whole blocks after the texts (texts stay; empty cells become formatted blanks).
inline std::vector<Block> blocks()
{
    // B9:J11 is 3 rows by 9 columns, 27 cells, and six of them hold texts; the other 21 become
    // blanks.
    return {{"A6:F6", 5}, {"B9:J11", 2}, {"C30:D32", 1}};
}

inline std::vector<std::pair<int, int>> columnWidths()
{
    // Columns count from 0, so these are A to K, the last column the texts reach.
    return {{0, 4608}, {1, 4608}, {2, 4608}, {3, 3840}, {4, 3328}, {5, 3072},
            {6, 2304}, {7, 3584}, {8, 3584}, {9, 3840}, {10, 2304}};
}

// Rows count from 0 here. The fixed row lies just outside the fitted span, so fitting leaves its
// height alone.
inline constexpr int kFixedRow = 2;                // row 3 keeps an explicit height
inline constexpr double kFixedHeight = 30;         // points
inline constexpr int kFitFirst = 3, kFitLast = 21; // rows 4 to 22 are fitted
inline constexpr double kFitFactor = 1.1;

inline PageSetup page()
{
    PageSetup p;
    p.landscape = true;
    p.scalePercent = 83;
    p.copies = 3;
    p.paperSize = 9;
    p.leftMargin = 0.4;
    p.topMargin = 0.4;
    p.rightMargin = 0.4;
    p.bottomMargin = 0.04;
    p.headerMargin = 0;
    p.footerMargin = 0;
    return p;
}

inline const QString kSheetName = QStringLiteral("1234567");

inline Workbook build()
{
    Workbook book(kSheetName);
    Sheet &sh = book.sheet();
    sh.pageSetup() = page();
    const std::vector<Style> st = styles();
    for (const Text &t : texts())
        sh.setText(cell(t.ref), t.text, st[std::size_t(t.style)]);
    for (const Block &b : blocks())
        sh.setStyle(range(b.range), st[std::size_t(b.style)]);
    for (const QString &m : merges())
        sh.merge(range(m));
    for (const auto &[col, width] : columnWidths())
        sh.setColumnWidth(col, width);
    sh.setRowHeight(kFixedRow, kFixedHeight);
    // Comes last because the number of wrapped lines depends on the texts, fonts, merges and
    // widths set above.
    sh.fitRowHeights(kFitFirst, kFitLast, kFitFactor);
    return book;
}

// What a reader should report for a cell of style `s`.
inline zdtest::XlsFormat expectedFormat(const Style &s)
{
    // Knows only the two line kinds styles() uses; another kind would be expected as "none" until
    // it gets a branch here.
    const auto line = [](Line l) {
        return l == Line::Thin ? QStringLiteral("thin") : QStringLiteral("none");
    };
    zdtest::XlsFormat f;
    f.fontName = s.font.name;
    f.fontSize = s.font.points;
    f.bold = s.font.bold;
    f.italic = s.font.italic;
    // No style in the sample sets a colour, so this one is constant.
    f.fontColour = "auto";
    f.horizontal = s.horizontal == HAlign::General ? "general"
                   : s.horizontal == HAlign::Left  ? "left"
                   : s.horizontal == HAlign::Right ? "right"
                                                   : "centre";
    f.vertical = s.vertical == VAlign::Top ? "top" : s.vertical == VAlign::Centre ? "centre" : "bottom";
    f.wrap = s.wrap;
    f.left = line(s.borders.left);
    f.right = line(s.borders.right);
    f.top = line(s.borders.top);
    f.bottom = line(s.borders.bottom);
    return f;
}

struct ExpectedCell
{
    QString text; // empty: a formatted blank
    zdtest::XlsFormat format;
};

// Every cell the sample holds, by A1 reference: the texts, then the blocks' formats over them.
inline std::map<QString, ExpectedCell> expectedCells()
{
    // Works for the 26 single-letter columns only; row 9, column 1 gives "B10".
    const auto a1 = [](int row, int col) { return QString(QChar(u'A' + col)) + QString::number(row + 1); };
    const std::vector<Style> st = styles();
    std::map<QString, ExpectedCell> cells;
    for (const Text &t : texts())
        cells[t.ref] = {t.text, expectedFormat(st[std::size_t(t.style)])};
    for (const Block &b : blocks()) {
        const Range r = range(b.range);
        // Both ends belong to the range. For B9:J11 the rows run from 8 to 10 and the columns from
        // 1 to 9. operator[] leaves the text of B9 in place and adds C9 with an empty one.
        for (int row = r.first.row; row <= r.last.row; ++row)
            for (int col = r.first.col; col <= r.last.col; ++col)
                cells[a1(row, col)].format = expectedFormat(st[std::size_t(b.style)]);
    }
    return cells;
}

} // namespace xlssample
