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
    const zdtest::XlsBook office = zdtest::readXlsWithOffice(file, dir.path());
    ASSERT_EQ(office.error, QString());
    ASSERT_EQ(office.sheets.size(), 1u);
    const zdtest::XlsSheet &sh = office.sheets.front();
    EXPECT_EQ(sh.name, QStringLiteral("5001"));

    // CSV: every text where it was written (blanks included), nothing anywhere else.
    const auto expected = dealreport::expectedCells();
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

    // xlsx: the same cells with the same formats.
    for (const auto &[ref, want] : expected) {
        SCOPED_TRACE(ref.toStdString());
        const auto it = sh.cells.find(ref);
        ASSERT_NE(it, sh.cells.end());
        EXPECT_EQ(it->second.text, want.text);
        EXPECT_EQ(it->second.format, dealreport::format(want.kind));
    }
    EXPECT_EQ(sh.merged, dealreport::merges());
    for (int col = 0; col < int(dealreport::kWidths.size()); ++col) {
        SCOPED_TRACE(col);
        ASSERT_TRUE(sh.columnWidths.contains(col));
        EXPECT_NEAR(sh.columnWidths.at(col), dealreport::kWidths[std::size_t(col)] / 256.0, 0.05);
    }
    const zdtest::XlsPage &p = sh.page;
    EXPECT_TRUE(p.landscape);
    EXPECT_EQ(p.scale, 83);
    EXPECT_NEAR(p.left, 0.4, 1e-3);
    EXPECT_NEAR(p.top, 0.4, 1e-3);
    EXPECT_NEAR(p.right, 0.4, 1e-3);
    EXPECT_NEAR(p.bottom, 0.04, 1e-3);
}

} // namespace
