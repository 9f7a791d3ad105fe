// The spreadsheet program a trader opens the workbooks with: LibreOffice, headless, converts a
// written workbook to CSV and to xlsx, and shows the same texts, formats, merges, widths and
// page setup. Slow (the program starts twice), so it has a label of its own: "office".

#include "platform/xls/Workbook.h"
#include "tests/platform/XlsSample.h"
#include "tests/support/XlsReadBack.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(XlsOffice, OpensTheWorkbookWithTheSameTextsFormatsMergesWidthsAndPageSetup)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(xlssample::kSheetName + ".xls");
    ASSERT_TRUE(xlssample::build().save(file));
    const zdtest::XlsBook office = zdtest::readXlsWithOffice(file, dir.path());
    ASSERT_EQ(office.error, QString());
    ASSERT_EQ(office.sheets.size(), 1u);
    const zdtest::XlsSheet &sh = office.sheets.front();
    EXPECT_EQ(sh.name, xlssample::kSheetName);

    // CSV: every text where it was written, nothing anywhere else.
    const auto expected = xlssample::expectedCells();
    std::map<QString, QString> csvTexts;
    for (int row = 0; row < office.csv.size(); ++row)
        for (int col = 0; col < office.csv[row].size(); ++col)
            if (!office.csv[row][col].isEmpty())
                csvTexts[QString(QChar(u'A' + col)) + QString::number(row + 1)] = office.csv[row][col];
    std::map<QString, QString> texts;
    for (const auto &[ref, cell] : expected)
        if (!cell.text.isEmpty())
            texts[ref] = cell.text;
    EXPECT_EQ(csvTexts, texts);

    // xlsx: the same cells with the same formats (formatted blanks included).
    for (const auto &[ref, want] : expected) {
        SCOPED_TRACE(ref.toStdString());
        const auto it = sh.cells.find(ref);
        ASSERT_NE(it, sh.cells.end());
        EXPECT_EQ(it->second.text, want.text);
        EXPECT_EQ(it->second.format, want.format);
    }

    QStringList merges = xlssample::merges();
    merges.sort();
    EXPECT_EQ(sh.merged, merges);

    // Widths come back in characters of the default font's digit, padding included: the file's
    // 1/256 units over 256, give or take the rounding to the program's own units.
    for (const auto &[col, width] : xlssample::columnWidths()) {
        SCOPED_TRACE(col);
        ASSERT_TRUE(sh.columnWidths.contains(col));
        EXPECT_NEAR(sh.columnWidths.at(col), width / 256.0, 0.05);
    }

    // Row heights as xlrd reads them from the same file.
    const zdtest::XlsBook xlrd = zdtest::readXlsWithXlrd(file);
    ASSERT_EQ(xlrd.sheets.size(), 1u);
    for (const auto &[row, info] : xlrd.sheets.front().rows) {
        if (!info.custom)
            continue;
        SCOPED_TRACE(row);
        ASSERT_TRUE(sh.rows.contains(row));
        EXPECT_NEAR(sh.rows.at(row).height, info.height, 0.1);
        EXPECT_TRUE(sh.rows.at(row).custom);
    }

    // The program keeps no copies count and, with no header or footer, no header or footer margin
    // of its own; the xlrd test reads those from the file.
    const zdtest::XlsPage &p = sh.page;
    EXPECT_TRUE(p.landscape);
    EXPECT_EQ(p.scale, 83);
    EXPECT_EQ(p.paperSize, 9);
    EXPECT_NEAR(p.left, 0.4, 1e-3);
    EXPECT_NEAR(p.top, 0.4, 1e-3);
    EXPECT_NEAR(p.right, 0.4, 1e-3);
    EXPECT_NEAR(p.bottom, 0.04, 1e-3);
}

} // namespace
