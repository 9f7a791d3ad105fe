// The deal report as the spreadsheet program a trader opens it with shows it: LibreOffice,
// headless, converts the report to CSV and to xlsx. Slow (the program starts twice), so it has a
// label of its own: "office".

#include "client/account/ZDDealParties.h"
#include "client/account/ZDDealsList.h"
#include "tests/account/DealReportSample.h"
#include "tests/account/DealsTestSupport.h"
#include "tests/support/XlsReadBack.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DealReportOffice, OpensWithTheSameTextsFormatsMergesAndWidths)
{
    dealstest::PinnedFormats formats;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("5001.xls"));
    const zd::xls::Workbook book =
        DealReportWorkbook(ReadDealParties(dealreport::firms(), dealreport::traders()), dealreport::deal(),
                           dealreport::kSession, dealreport::kDay);
    ASSERT_TRUE(book.save(file));
    zdtest::XlsExpected expected;
    expected.sheetName = QStringLiteral("5001");
    for (const auto &[ref, cell] : dealreport::expectedCells())
        expected.cells[ref] = zdtest::XlsCell{QString(), cell.text, dealreport::format(cell.kind)};
    expected.merged = dealreport::merges();
    for (int col = 0; col < int(dealreport::kWidths.size()); ++col)
        expected.columnWidths[col] = dealreport::kWidths[std::size_t(col)];
    expected.page.landscape = true;
    expected.page.scale = 83;
    expected.page.left = expected.page.top = expected.page.right = 0.4;
    expected.page.bottom = 0.04;
    EXPECT_NO_FATAL_FAILURE(zdtest::expectOfficeShows(zdtest::readXlsWithOffice(file, dir.path()), expected));
}

} // namespace
