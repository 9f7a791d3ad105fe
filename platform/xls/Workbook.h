#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <map>
#include <utility>
#include <vector>

// A writer of legacy Excel workbooks (.xls, BIFF8 in a compound file): one sheet of text cells with
// fonts, alignment, wrapping and thin borders, merged ranges, column widths, row heights and the
// printed page's setup. Nothing is read back; the file is produced whole by Workbook::toBytes().

namespace zd::xls {

// Zero-based coordinates, as the file stores them: "A1" is row 0, column 0.
struct CellRef
{
    int row = 0;
    int col = 0;
    friend bool operator==(const CellRef &, const CellRef &) = default;
};

// A rectangle of cells, both corners included.
struct Range
{
    CellRef first;
    CellRef last;
    bool contains(CellRef c) const;
    bool intersects(const Range &other) const;
    friend bool operator==(const Range &, const Range &) = default;
};

// "B9" -> {8, 1}. Throws std::invalid_argument on anything that is not one cell inside the sheet's
// limits (65536 rows, columns A to IV).
CellRef cell(QStringView a1);
// "B9:E9", or one cell "A10" as a one-cell range. Corners may come in any order.
Range range(QStringView a1);

struct Font
{
    QString name = QStringLiteral("Arial");
    double points = 10; // stored in twentieths of a point
    bool bold = false;
    bool italic = false;
    friend bool operator==(const Font &a, const Font &b);
};

enum class HAlign
{
    General,
    Left,
    Centre,
    Right
};
enum class VAlign
{
    Top,
    Centre,
    Bottom
};
enum class Line
{
    None,
    Thin
}; // borders are drawn in the automatic colour

struct Borders
{
    Line left = Line::None;
    Line right = Line::None;
    Line top = Line::None;
    Line bottom = Line::None;
    static Borders all(Line line) { return {line, line, line, line}; }
    friend bool operator==(const Borders &, const Borders &) = default;
};

// A cell format as a value; equal styles share one format record in the file. The font colour
// is automatic and cells have no fill.
struct Style
{
    Font font;
    HAlign horizontal = HAlign::General;
    VAlign vertical = VAlign::Bottom;
    bool wrap = false;
    Borders borders;
    friend bool operator==(const Style &, const Style &) = default;
};

// The printed page. Margins are in inches. Printer settings (paper, scale, orientation, copies)
// are always written as valid.
struct PageSetup
{
    bool landscape = false;
    int scalePercent = 100; // 10 to 400
    int copies = 1;         // 1 to 32767
    int paperSize = 9;      // the file's paper code: 9 = A4, 1 = US Letter
    double leftMargin = 0.75;
    double rightMargin = 0.75;
    double topMargin = 1.0;
    double bottomMargin = 1.0;
    double headerMargin = 0.5;
    double footerMargin = 0.5;
};

class Sheet
{
public:
    // Text replaces the cell's content and style. An empty text leaves a blank cell that keeps the
    // style. Throws std::out_of_range outside the sheet and std::length_error past 32767
    // characters (the most a cell holds).
    void setText(CellRef at, const QString &text, const Style &style);
    // Sets the style of every cell of the range, keeping texts; cells without one become blank
    // formatted cells (this is how borders of merged ranges are drawn on every side).
    void setStyle(const Range &cells, const Style &style);
    // Throws std::invalid_argument for a one-cell range or one that overlaps an earlier merge.
    void merge(const Range &cells);
    // In 1/256 of the width of the digit "0" of the workbook's default font (Arial 10), padding
    // included, as the file stores it. 0 to 65535.
    void setColumnWidth(int col, int width);
    // In points, kept in twentieths; 0.1 to 409.5. The row keeps this height when opened.
    void setRowHeight(int row, double points);
    // Gives every row from `firstRow` to `lastRow` (zero-based) that has cells and no height of its
    // own the height its contents need, times `factor`: wrapped texts are laid out in their
    // column's width (a merge within one row: the merged columns' width); merges over several rows
    // are left out. The heights are then kept like setRowHeight's. Measures with the system's
    // fonts, so it needs a QGuiApplication.
    void fitRowHeights(int firstRow, int lastRow, double factor);

    PageSetup &pageSetup() { return m_page; }
    const PageSetup &pageSetup() const { return m_page; }

    const QString &name() const { return m_name; }

private:
    friend class Workbook;
    explicit Sheet(QString name) : m_name(std::move(name)) {}

    struct CellData
    {
        QString text; // empty: a blank formatted cell
        Style style;
    };
    using Key = std::pair<int, int>; // row, column: the order cells are written in

    int columnWidth(int col) const;

    QString m_name;
    std::map<Key, CellData> m_cells;
    std::vector<Range> m_merges;
    std::map<int, int> m_columnWidths;
    std::map<int, int> m_rowHeights; // twips
    PageSetup m_page;
};

class Workbook
{
public:
    // Throws std::invalid_argument for a name the file cannot hold: empty, longer than 31
    // characters, with one of : \ / ? * [ ] or starting or ending with an apostrophe.
    explicit Workbook(const QString &sheetName);

    Sheet &sheet() { return m_sheet; }
    const Sheet &sheet() const { return m_sheet; }

    // The whole .xls file.
    QByteArray toBytes() const;
    // Writes the file, replacing an existing one only once the new one is complete; a link in its
    // place is replaced, never written through, and a read-only file is kept. False, with
    // `errorText`, when it cannot be written.
    bool save(const QString &path, QString *errorText = nullptr) const;

private:
    Sheet m_sheet;
};

} // namespace zd::xls
