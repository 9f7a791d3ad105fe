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
    zdtest::XlsExpected expected;
    expected.sheetName = xlssample::kSheetName;
    for (const auto &[ref, cell] : xlssample::expectedCells())
        expected.cells[ref] = zdtest::XlsCell{QString(), cell.text, cell.format};
    expected.merged = xlssample::merges();
    for (const auto &[col, width] : xlssample::columnWidths())
        expected.columnWidths[col] = width;
    expected.page.landscape = true;
    expected.page.scale = 83;
    expected.page.paperSize = 9;
    expected.page.left = expected.page.top = expected.page.right = 0.4;
    expected.page.bottom = 0.04;
    const zdtest::XlsBook office = zdtest::readXlsWithOffice(file, dir.path());
    ASSERT_NO_FATAL_FAILURE(zdtest::expectOfficeShows(office, expected));
    const zdtest::XlsSheet &sh = office.sheets.front();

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
}

} // namespace
