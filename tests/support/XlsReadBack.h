#pragma once

#include "tests/support/QtPrinters.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <ostream>
#include <vector>

// Reading .xls workbooks back in tests with two readers independent of our writer: Debian's xlrd
// (under /usr/bin/python3) and LibreOffice (headless conversion to CSV and xlsx). Both report the
// same shape, so one expectation can be held against either.
namespace zdtest {

// A cell's format as the reader resolved it. Alignments: "general", "left", "centre", "right";
// "top", "centre", "bottom". Border lines: "none", "thin", ... Font colour: "auto" or a code.
struct XlsFormat
{
    QString fontName;
    double fontSize = 0; // points
    bool bold = false;
    bool italic = false;
    QString fontColour;
    QString horizontal;
    QString vertical;
    bool wrap = false;
    QString left, right, top, bottom;
    bool filled = false;
    friend bool operator==(const XlsFormat &, const XlsFormat &) = default;
};
void PrintTo(const XlsFormat &f, std::ostream *os);

struct XlsCell
{
    QString type; // "text", "blank", "number"
    QString text;
    XlsFormat format;
};

struct XlsRow
{
    double height = 0; // points
    bool custom = false;
};

struct XlsPage
{
    bool printerSettings = false; // paper, scale, orientation and copies are valid
    bool landscape = false;
    int scale = 0;
    int copies = 0;
    int paperSize = 0;
    double left = -1, right = -1, top = -1, bottom = -1, header = -1, footer = -1; // inches; -1: absent
    QString headerText, footerText;                                                // xlrd only
};

struct XlsSheet
{
    QString name;
    std::map<QString, XlsCell> cells; // by A1 reference; empty cells are absent
    QStringList merged;               // "A2:J2", sorted
    // xlrd: 1/256 of a digit, as the file stores it; LibreOffice: characters (xlsx units).
    std::map<int, double> columnWidths;
    std::map<int, XlsRow> rows; // by zero-based row
    XlsPage page;

    const XlsCell &at(const QString &a1) const; // throws std::out_of_range when the cell is empty
    QString text(const QString &a1) const;      // "" for an empty cell
};

struct XlsBook
{
    QString error; // the reader failed; nothing else is set
    int codepage = 0;
    std::vector<XlsSheet> sheets;
    QStringList problems;   // structure faults found in the raw records (xlrd only)
    QList<QStringList> csv; // LibreOffice's CSV of the first sheet, row by row
};

// Every cell, format, merge, width and row height, the page setup, and structure checks
// (record sizes; EXTSST, INDEX and DBCELL offsets).
XlsBook readXlsWithXlrd(const QString &path);

// LibreOffice converts the file to CSV and to xlsx under `workDir` (its own profile there too);
// one call starts it twice and takes some seconds.
XlsBook readXlsWithOffice(const QString &path, const QString &workDir);

// Size and SHA-256 (hex) of the "Workbook" stream as xlrd's compound-file reader takes it out of
// the file; an empty digest when it cannot.
struct XlsStreamDigest
{
    qint64 size = -1;
    QString sha256;
    QString error;
};
XlsStreamDigest xlsWorkbookStream(const QString &path);

// What a written workbook's one sheet should show.
struct XlsExpected
{
    QString sheetName;
    std::map<QString, XlsCell> cells;   // by A1 reference: text ("" a formatted blank) and format
    QStringList merged;                 // in any order
    std::map<int, double> columnWidths; // in the file's 1/256 of a character
    XlsPage page;                       // orientation, scale and margins; the paper size unless 0
};

// Holds LibreOffice's reading (readXlsWithOffice) against `expected`: one sheet of that name, every
// text where it was written and nothing anywhere else (CSV), the same cells with the same formats,
// the merges, the widths and the page setup (xlsx). Fatal failures when the program read no sheet.
void expectOfficeShows(const XlsBook &office, const XlsExpected &expected);

} // namespace zdtest
