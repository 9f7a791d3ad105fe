// The .xls writer, read back by Debian's xlrd (an independent reader) rather than by our own code.

#include "platform/xls/CompoundFile.h"
#include "platform/xls/Workbook.h"
#include "tests/platform/XlsSample.h"
#include "tests/support/XlsReadBack.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zd::xls;
using zdtest::XlsBook;
using zdtest::XlsSheet;

namespace {

// Builds workbooks in memory, saves them as .xls files, and compares what xlrd reads from those
// files with what was put in. Most fixture tests go through roundTrip, which saves into the test's
// own temporary folder and returns the one sheet; the fitting tests use fittedHeights, which does
// the same in a folder of its own. The container test skips the workbook layer and checks raw
// stream bytes by size and digest. The last two tests check reference parsing and the refusal of
// values outside the format's limits, and need no reader.
class XlsTest : public ::testing::Test
{
protected:
    // A new fixture object is made for each test, so files of one test can't be seen by another,
    // and the folder goes away with the fixture.
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    // Saves and reads back; fails the test when either step does.
    XlsSheet roundTrip(const Workbook &book, const QString &name = QStringLiteral("book.xls"))
    {
        QString error;
        // EXPECT is used here because a gtest ASSERT can only stand in a function that returns
        // void, and this one returns a sheet.
        EXPECT_TRUE(book.save(path(name), &error)) << error.toStdString();
        const XlsBook read = zdtest::readXlsWithXlrd(path(name));
        EXPECT_EQ(read.error, QString());
        EXPECT_EQ(read.problems, QStringList());
        // Without this check front() would run on an empty list after a failed read. The empty
        // sheet returned instead lets the caller's comparisons fail in the ordinary way.
        if (read.sheets.size() != 1) {
            ADD_FAILURE() << "expected one sheet, got " << read.sheets.size();
            return {};
        }
        return read.sheets.front();
    }
};

// Turns a zero-based row and column into the name used as key in the read-back cells, so {8, 1}
// gives "B9".
QString a1(int row, int col)
{
    QString letters;
    // Column letters have no zero digit: they run from 1 (A) to 26 (Z), hence the c - 1 before
    // both the remainder and the division. Column 26 starts as c = 27, gives A and leaves c = 1,
    // which gives another A: "AA". Column 255 gives V, then I: "IV".
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// The sample's contents and the expected values both come from xlssample, which the LibreOffice
// test also uses, so a change to the sample has to keep both tests in step. The row numbers and
// page values below are written out by hand and must be changed along with it.
TEST_F(XlsTest, EveryCellFormatMergeWidthHeightAndThePageSetupReadBack)
{
    const Workbook book = xlssample::build();
    ASSERT_TRUE(book.save(path("sample.xls")));
    const XlsBook read = zdtest::readXlsWithXlrd(path("sample.xls"));
    ASSERT_EQ(read.error, QString());
    EXPECT_EQ(read.problems, QStringList());
    EXPECT_EQ(read.codepage, 1200);
    ASSERT_EQ(read.sheets.size(), 1u);
    const XlsSheet &sh = read.sheets.front();
    EXPECT_EQ(sh.name, xlssample::kSheetName);

    const auto expected = xlssample::expectedCells();
    // The loop below only looks up expected cells; this count is what catches extra ones.
    EXPECT_EQ(sh.cells.size(), expected.size());
    for (const auto &[ref, want] : expected) {
        SCOPED_TRACE(ref.toStdString());
        const auto it = sh.cells.find(ref);
        // The iterator is dereferenced next, so a missing cell has to end the test here.
        ASSERT_NE(it, sh.cells.end());
        // A cell without text still has to exist in the file, as a blank cell, because it carries
        // a format such as borders.
        EXPECT_EQ(it->second.type, want.text.isEmpty() ? "blank" : "text");
        EXPECT_EQ(it->second.text, want.text);
        EXPECT_EQ(it->second.format, want.format);
    }

    QStringList merges = xlssample::merges();
    // The lists are compared element by element, so the expected merges have to be in string order
    // like those read back.
    merges.sort();
    EXPECT_EQ(sh.merged, merges);

    std::map<int, double> widths;
    for (const auto &[col, width] : xlssample::columnWidths())
        widths[col] = width;
    // Comparing the whole map also fails on a width written for a column that has none in the
    // sample.
    EXPECT_EQ(sh.columnWidths, widths);

    // The explicit row keeps its height; fitted rows got heights of their own; rows outside the
    // fitted range keep the default.
    ASSERT_TRUE(sh.rows.contains(xlssample::kFixedRow));
    EXPECT_EQ(sh.rows.at(xlssample::kFixedRow).height, xlssample::kFixedHeight);
    EXPECT_TRUE(sh.rows.at(xlssample::kFixedRow).custom);
    // Row keys are zero-based, so 3 is the spreadsheet's row 4.
    for (int row : {3, 5, 7, 8, 9, 10, 16, 18, 20}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(sh.rows.contains(row));
        EXPECT_TRUE(sh.rows.at(row).custom);
    }
    for (int row : {1, 22, 24, 29, 30, 31}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(sh.rows.contains(row));
        EXPECT_FALSE(sh.rows.at(row).custom);
        // Heights in the file are whole twentieths of a point; 12.75 points is 255 of them, so
        // exact comparison works.
        EXPECT_EQ(sh.rows.at(row).height, 12.75);
    }

    const zdtest::XlsPage &p = sh.page;
    EXPECT_TRUE(p.printerSettings);
    EXPECT_TRUE(p.landscape);
    EXPECT_EQ(p.scale, 83);
    EXPECT_EQ(p.copies, 3);
    EXPECT_EQ(p.paperSize, 9);
    // Margins are compared exactly: they must pass through the file without rounding.
    EXPECT_EQ(p.left, 0.4);
    EXPECT_EQ(p.top, 0.4);
    EXPECT_EQ(p.right, 0.4);
    EXPECT_EQ(p.bottom, 0.04);
    EXPECT_EQ(p.header, 0.0);
    EXPECT_EQ(p.footer, 0.0);
    EXPECT_EQ(p.headerText, QString());
    EXPECT_EQ(p.footerText, QString());
}

// A workbook without a single cell must still give a readable file with one sheet, and a page
// setup left alone must come out with these defaults.
TEST_F(XlsTest, AnEmptySheetAndTheDefaultPageSetupReadBack)
{
    const XlsSheet sh = roundTrip(Workbook(QStringLiteral("Лист 1")));
    EXPECT_EQ(sh.name, QStringLiteral("Лист 1"));
    EXPECT_TRUE(sh.cells.empty());
    EXPECT_TRUE(sh.merged.isEmpty());
    EXPECT_TRUE(sh.page.printerSettings);
    EXPECT_FALSE(sh.page.landscape);
    EXPECT_EQ(sh.page.scale, 100);
    EXPECT_EQ(sh.page.copies, 1);
    EXPECT_EQ(sh.page.left, 0.75);
    EXPECT_EQ(sh.page.bottom, 1.0);
    EXPECT_EQ(sh.page.header, 0.5);
}

// A shared string that begins `room` bytes before the end of the first 8224-byte record: its
// length and flags never split, and its characters go on in CONTINUE records that repeat the
// flags byte (a one-byte character set or two-byte characters, whichever the string needs).
TEST_F(XlsTest, SharedStringsCrossRecordBoundariesAtEveryOffset)
{
    // The three seeds cover the ways a string can be stored: Cyrillic needs two bytes per
    // character, the Latin text fits in one byte even with its é, and each emoji is a surrogate
    // pair, which a record boundary may cut in half.
    const QString cyrillic = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ");
    const QString latin = QStringLiteral("Pack my box with five dozen liquor jugs; café. ");
    const QString emoji = QStringLiteral("😀🌾😀🌾😀🌾 конец");
    const int firstRoom = 8224 - 8; // after the SST's two counts
    // With room 0 the filler is 8213 characters, and 8213 + 3 fills the 8216 bytes exactly, so the
    // next string starts a new record. Rooms 1 and 2 are too small for its three bytes of length
    // and flags, room 3 holds just those, and 4 to 7 add a few bytes of characters, including odd
    // counts that can't hold whole two-byte ones.
    for (int room = 0; room <= 7; ++room) {
        for (const QString &seed : {cyrillic, latin, emoji}) {
            SCOPED_TRACE(testing::Message() << "room " << room << ", " << seed.left(6).toStdString());
            Workbook book(QStringLiteral("S"));
            // A one-byte filler: three bytes of length and flags, then one byte per character.
            const QString filler(firstRoom - 3 - room, u'x');
            book.sheet().setText({0, 0}, filler, Style{});
            QString next;
            // Whole seeds are added, so the text ends at 5000 characters or slightly more. In
            // two-byte form that is over 10000 bytes, more than a full record, so those texts
            // cross a second boundary too.
            while (next.size() < 5000)
                next += seed;
            book.sheet().setText({1, 0}, next, Style{});
            // A string after the split one shows that the reader is still at the right place. The
            // Cyrillic ending also makes the Latin seed need two-byte characters here.
            book.sheet().setText({2, 0}, seed + QStringLiteral("после"), Style{});
            const XlsSheet sh = roundTrip(book, QStringLiteral("b%1.xls").arg(room));
            EXPECT_EQ(sh.text("A1"), filler);
            EXPECT_EQ(sh.text("A2"), next);
            EXPECT_EQ(sh.text("A3"), seed + QStringLiteral("после"));
        }
    }
}

// Returns a text of exactly the drawn length, counted in UTF-16 units as the cell limit is. All
// choices come from the given generator, so one seed repeats the same texts.
QString randomText(QRandomGenerator &rng)
{
    // The run of spaces makes blanks more likely than any one letter, and with the line break in
    // the pool a text may also begin or end with white space, which has to survive.
    static const QString pool =
        QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                       "      ,.;:-–—«»№%()\"'0123456789abcXYZ\n");
    // The upper bound of bounded is exclusive: 60 in 100 texts have 1 to 39 characters, 30 have 40
    // to 2999, and 10 have 4200 to 32767. In two-byte form 4200 characters take 8400 bytes, so the
    // long Cyrillic ones can't fit in one 8224-byte record.
    const int kind = rng.bounded(100);
    const int length = kind < 60   ? rng.bounded(1, 40)
                       : kind < 90 ? rng.bounded(40, 3000)
                                   : rng.bounded(4200, 32768);
    QString s;
    s.reserve(length);
    const bool latinOnly = rng.bounded(10) == 0; // stored one byte per character
    // The emoji takes two units, so it is added only when both still fit; otherwise the text could
    // end one over the drawn length and pass the cell's limit of 32767.
    while (s.size() < length) {
        if (latinOnly)
            s += QChar(u' ' + rng.bounded(95));
        else if (rng.bounded(500) == 0 && s.size() + 2 <= length)
            s += QStringLiteral("🌾");
        else
            s += pool[rng.bounded(pool.size())];
    }
    return s;
}

// Random Cyrillic texts of random lengths (from one character to a cell's 32767) at random cells,
// some repeated: every one reads back unchanged, and the table's index (EXTSST) stays right.
TEST_F(XlsTest, RandomCyrillicTextsOfAnyLengthReadBack)
{
    // Each run takes new texts. The seed is printed with any failure, and setting ZD_XLS_SEED to
    // it repeats that run.
    quint32 seed = QRandomGenerator::global()->generate();
    if (qEnvironmentVariableIsSet("ZD_XLS_SEED"))
        seed = quint32(qEnvironmentVariableIntValue("ZD_XLS_SEED"));
    SCOPED_TRACE(testing::Message() << "ZD_XLS_SEED=" << seed);
    QRandomGenerator rng(seed);
    for (int round = 0; round < 4; ++round) {
        Workbook book(QStringLiteral("Случай %1").arg(round));
        // Keyed by cell name because the same cell can be drawn twice: the later text replaces the
        // earlier one here and must do so in the sheet, so the sizes compared below count distinct
        // cells.
        std::map<QString, QString> written;
        std::vector<QString> earlier;
        const int count = rng.bounded(1, 400);
        for (int i = 0; i < count; ++i) {
            const int row = rng.bounded(2000);
            const int col = rng.bounded(256);
            // About one text in five repeats an earlier one, so cells that share a string are
            // covered as well. The empty check comes first because there is nothing to choose from
            // on the first pass.
            QString text = !earlier.empty() && rng.bounded(5) == 0 ? earlier[rng.bounded(int(earlier.size()))]
                                                                   : randomText(rng);
            earlier.push_back(text);
            book.sheet().setText({row, col}, text, Style{});
            written[a1(row, col)] = text;
        }
        const XlsSheet sh = roundTrip(book, QStringLiteral("r%1.xls").arg(round));
        EXPECT_EQ(sh.cells.size(), written.size());
        for (const auto &[ref, text] : written) {
            // Only the sizes are reported, as a text can have 32767 characters, and the round
            // stops at the first difference, since one string read wrongly tends to spoil those
            // after it.
            if (sh.text(ref) != text) {
                ADD_FAILURE() << "round " << round << ", cell " << ref.toStdString() << ": " << text.size()
                              << " characters written, " << sh.text(ref).size() << " read";
                break;
            }
        }
    }
}

// A merge record has a two-byte count and eight bytes per range, so 8224 bytes hold at most 1027
// ranges. 2100 merges are more than two full records (2054) and need a third.
TEST_F(XlsTest, MergesPastOneRecordsLimitAllReadBack)
{
    Workbook book(QStringLiteral("M"));
    QStringList merges;
    for (int row = 0; row < 2100; ++row) {
        // The column moves through 0, 2 and 4, so neighbouring rows differ; row 4 gives "C5:D5".
        // Each merge stays in its own row, so none overlap.
        const int col = (row % 3) * 2;
        book.sheet().merge({{row, col}, {row, col + 1}});
        merges << a1(row, col) + ":" + a1(row, col + 1);
    }
    // This is string order, not sheet order: "A10:B10" comes before "A1:B1", because a digit sorts
    // before the colon.
    merges.sort();
    EXPECT_EQ(roundTrip(book).merged, merges);
}

// Fits rows 1 to 10 and returns the rows with heights of their own, in points, as xlrd reads them.
std::map<int, double> fittedHeights(const std::function<void(Sheet &)> &fill, double factor)
{
    Workbook book(QStringLiteral("F"));
    fill(book.sheet());
    // Fitting comes after fill because it measures what is already in the sheet: texts, column
    // widths, merges and heights set by hand.
    book.sheet().fitRowHeights(0, 9, factor);
    QTemporaryDir d;
    EXPECT_TRUE(book.save(d.filePath("f.xls")));
    const XlsBook read = zdtest::readXlsWithXlrd(d.filePath("f.xls"));
    EXPECT_EQ(read.error, QString());
    std::map<int, double> out;
    // When the read fails the map stays empty, and the callers' lookups then fail the test.
    if (read.sheets.size() == 1)
        for (const auto &[row, info] : read.sheets.front().rows)
            if (info.custom)
                out[row] = info.height;
    return out;
}

TEST_F(XlsTest, FittedRowsTakeTheHeightOfTheirWrappedTexts)
{
    const Style wrapped = xlssample::serif(10, false, HAlign::Left, VAlign::Top, Line::None);
    // Only the wrapping differs, so the height of row 3 can be compared directly with that of a
    // one-line row in the same font.
    Style single = wrapped;
    single.wrap = false;
    const QString longText =
        QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей же чаю. ").repeated(3);
    const auto fill = [&](Sheet &s) {
        // Four equal columns make the merged A3:D3 exactly four times as wide as A2, which the
        // quarter check below relies on.
        for (int col = 0; col < 4; ++col)
            s.setColumnWidth(col, 4608);
        s.setText({0, 0}, QStringLiteral("Одна строка"), wrapped);
        s.setText({1, 0}, longText, wrapped);
        s.setText({2, 0}, longText, wrapped); // the same text over four merged columns
        s.merge(range(u"A3:D3"));
        s.setText({3, 0}, longText, single); // not wrapped: one line
        s.setText({4, 0}, QStringLiteral("первая\nвторая\nтретья"), wrapped);
        s.setText({5, 0}, longText, wrapped); // a height of its own is kept
        s.setRowHeight(5, 20);
        s.setText({6, 0}, longText, wrapped); // merged over two rows: left out
        s.merge(range(u"A7:A8"));
        s.setText({7, 1}, QStringLiteral("мелко"),
                  xlssample::serif(7, false, HAlign::Left, VAlign::Top, Line::None));
        s.setText({10, 0}, longText, wrapped); // outside the fitted rows
    };
    const auto h = fittedHeights(fill, 1.1);
    // at() throws on a missing row, so presence is checked first. This one-line row then serves as
    // the unit for the other heights.
    ASSERT_TRUE(h.contains(0));
    const double line = h.at(0);
    // One line of a 10-point serif font, with the factor: about what a spreadsheet shows.
    EXPECT_GT(line, 11.0);
    EXPECT_LT(line, 15.0);
    ASSERT_TRUE(h.contains(1));
    // The line count depends on the fonts installed, so it is derived from the heights instead of
    // being fixed. The next check then shows that the height is a whole number of lines, give or
    // take rounding.
    const int lines = int(std::lround(h.at(1) / line));
    EXPECT_GE(lines, 5);
    EXPECT_NEAR(h.at(1), lines * line, 0.15);
    // Four times the width needs about a quarter of the lines.
    EXPECT_LE(std::lround(h.at(2) / line), (lines + 3) / 4 + 1);
    EXPECT_LT(h.at(2), h.at(1));
    EXPECT_NEAR(h.at(3), line, 0.1);
    // Each part is short enough for one line, so the three lines come from the line breaks alone.
    EXPECT_NEAR(h.at(4), 3 * line, 0.15);
    EXPECT_EQ(h.at(5), 20);
    EXPECT_FALSE(h.contains(6));
    // Row 7 is the lower half of the A7:A8 merge, yet it gets a height from its own text in B8.
    ASSERT_TRUE(h.contains(7));
    EXPECT_LT(h.at(7), line); // a 7-point line is lower than a 10-point one
    EXPECT_FALSE(h.contains(10));
    // Rows 8 and 9 are inside the fitted range but hold no text, so they get no height of their
    // own.
    EXPECT_FALSE(h.contains(8));
    EXPECT_FALSE(h.contains(9));

    // The factor scales the measured height.
    const auto plain = fittedHeights(fill, 1.0);
    EXPECT_NEAR(h.at(1) / plain.at(1), 1.1, 0.01);

    // A text taller than a row can be stops at the largest height, 409.5 points.
    const auto tall = fittedHeights(
        [&](Sheet &s) {
            s.setText({0, 0}, longText.repeated(60), wrapped);
        },
        1.1);
    EXPECT_EQ(tall.at(0), 409.5);
}

TEST_F(XlsTest, SavingReplacesAnExistingFileAndReportsAFailure)
{
    Workbook first(QStringLiteral("S"));
    first.sheet().setText({0, 0}, QStringLiteral("первый"), Style{});
    Workbook second(QStringLiteral("S"));
    second.sheet().setText({0, 0}, QStringLiteral("второй"), Style{});
    ASSERT_TRUE(first.save(path("same.xls")));
    // The same path is used on purpose: reading the second text proves that the old contents are
    // gone.
    EXPECT_EQ(roundTrip(second, QStringLiteral("same.xls")).text("A1"), QStringLiteral("второй"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"same.xls"}); // no temporary left

    QString error;
    // The parent folders don't exist, and save must report that through its result and the error
    // text rather than create them.
    EXPECT_FALSE(first.save(path("missing/folder/book.xls"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The container on its own: streams of sizes around each limit of the allocation tables (one
// FAT sector, the header's 109 FAT sectors, one DIFAT sector) come back byte for byte.
TEST_F(XlsTest, CompoundFileStreamsOfAnySizeReadBack)
{
    constexpr qsizetype kSector = 512;
    // A FAT sector has 128 four-byte entries, one per sector of the file. One FAT sector and one
    // directory sector leave 126 for the stream, 64512 bytes; one byte more needs a 129th entry
    // and so a second FAT sector.
    const qsizetype oneFat = (128 - 2) * kSector;                 // FAT + directory + stream = 128 sectors
    // The header lists 109 FAT sectors, which cover 109 * 128 = 13952 sectors. Without those 109
    // and the directory, 13842 are left for the stream.
    const qsizetype headerFats = (109 * 128 - 109 - 1) * kSector; // the most without DIFAT sectors
    // A DIFAT sector lists 127 more FAT sectors, its last entry being the link to the next DIFAT
    // sector. 236 FAT sectors cover 30208 sectors; taking off those 236, the directory and the
    // DIFAT sector leaves 29970.
    const qsizetype oneDifat = ((109 + 127) * 128 - 236 - 1 - 1) * kSector; // the most with one
    QRandomGenerator rng(7);
    for (qsizetype size : {qsizetype(kMinStreamSize), qsizetype(kMinStreamSize + 1), oneFat, oneFat + 1,
                           headerFats, headerFats + 1, oneDifat, oneDifat + 1}) {
        SCOPED_TRACE(size);
        QByteArray stream(size, Qt::Uninitialized);
        rng.fillRange(reinterpret_cast<quint32 *>(stream.data()), size / 4);
        const QByteArray file = compoundFile(QStringLiteral("Workbook"), stream);
        EXPECT_EQ(file.size() % 512, 0);
        QFile f(path("c.xls"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
        // Closing writes out Qt's buffer, so the separate reader sees the whole file.
        f.close();
        const zdtest::XlsStreamDigest got = zdtest::xlsWorkbookStream(path("c.xls"));
        EXPECT_EQ(got.error, QString());
        EXPECT_EQ(got.size, size);
        // A digest is compared because the largest streams are about 15 MB, too much to print or
        // pass around as text.
        EXPECT_EQ(got.sha256,
                  QString::fromLatin1(QCryptographicHash::hash(stream, QCryptographicHash::Sha256).toHex()));
    }
}

TEST(XlsRefs, CellsAndRangesParseAsTheSpreadsheetNamesThem)
{
    EXPECT_EQ(cell(u"A1"), (CellRef{0, 0}));
    EXPECT_EQ(cell(u"b9"), (CellRef{8, 1}));
    EXPECT_EQ(cell(u"IV65536"), (CellRef{65535, 255}));
    EXPECT_EQ(cell(u"Z1"), (CellRef{0, 25}));
    EXPECT_EQ(cell(u"AA1"), (CellRef{0, 26}));
    EXPECT_EQ(range(u"B9:E9"), (Range{{8, 1}, {8, 4}}));
    // Corners given in the wrong order are put right: E10:B9 becomes rows 8 to 9 and columns 1 to
    // 4.
    EXPECT_EQ(range(u"E10:B9"), (Range{{8, 1}, {9, 4}}));
    EXPECT_EQ(range(u"A10"), (Range{{9, 0}, {9, 0}}));
    // The list includes the first values past each limit: IW is column 256 and 65537 is one row
    // too many.
    for (const char16_t *bad : {u"", u"A", u"1", u"A0", u"IW1", u"A65537", u"AAAA1", u"A1B", u"1A", u" A1",
                                u"A1:", u"A1:B", u"A1:B2:C3", u"A1-B2", u"А1" /* Cyrillic А */}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_THROW(range(bad), std::invalid_argument);
    }
    EXPECT_THROW(cell(u"A1:B2"), std::invalid_argument);
}

TEST(XlsLimits, WhatTheFileCannotHoldIsRefused)
{
    for (const QString &name : {QString(), QString(32, u'x'), QStringLiteral("a:b"), QStringLiteral("a/b"),
                                QStringLiteral("a\\b"), QStringLiteral("a?"), QStringLiteral("a*"),
                                QStringLiteral("[a]"), QStringLiteral("'a"), QStringLiteral("a'")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(Workbook{name}, std::invalid_argument);
    }
    // The limit of 31 counts characters, not bytes: this name takes 62 bytes in UTF-16.
    EXPECT_NO_THROW(Workbook(QString(31, u'я')));

    Workbook book(QStringLiteral("S"));
    Sheet &s = book.sheet();
    EXPECT_THROW(s.setText({65536, 0}, "x", Style{}), std::out_of_range);
    EXPECT_THROW(s.setText({0, 256}, "x", Style{}), std::out_of_range);
    EXPECT_THROW(s.setText({-1, 0}, "x", Style{}), std::out_of_range);
    EXPECT_THROW(s.setText({0, 0}, QString(32768, u'я'), Style{}), std::length_error);
    EXPECT_NO_THROW(s.setText({0, 0}, QString(32767, u'я'), Style{}));
    EXPECT_THROW(s.setRowHeight(0, 409.6), std::out_of_range);
    EXPECT_THROW(s.setRowHeight(0, 0), std::out_of_range);
    EXPECT_THROW(s.setColumnWidth(0, 65536), std::out_of_range);
    EXPECT_THROW(s.setColumnWidth(256, 10), std::out_of_range);

    s.merge(range(u"B2:C3"));
    // Sharing one cell is enough for a refusal: C3:D4 has only C3 in common with B2:C3, and A1:B2
    // only B2.
    for (const char16_t *overlap : {u"C3:D4", u"A1:B2", u"B2:C3", u"A1:Z100"}) {
        SCOPED_TRACE(QString::fromUtf16(overlap).toStdString());
        EXPECT_THROW(s.merge(range(overlap)), std::invalid_argument);
    }
    EXPECT_THROW(s.merge(range(u"E5")), std::invalid_argument);
    // D2:D3 touches the merge's edge without sharing a cell. It lies inside the refused A1:Z100,
    // so this also shows that a refused merge leaves nothing behind.
    EXPECT_NO_THROW(s.merge(range(u"D2:D3")));

    // Page setup and fonts are checked when the file is made.
    const auto refused = [](const std::function<void(Workbook &)> &change) {
        Workbook b(QStringLiteral("S"));
        change(b);
        try {
            b.toBytes();
        } catch (const std::invalid_argument &) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(refused([](Workbook &b) { b.sheet().pageSetup().scalePercent = 9; }));
    EXPECT_TRUE(refused([](Workbook &b) { b.sheet().pageSetup().scalePercent = 401; }));
    EXPECT_TRUE(refused([](Workbook &b) { b.sheet().pageSetup().copies = 0; }));
    EXPECT_TRUE(refused([](Workbook &b) { b.sheet().pageSetup().bottomMargin = -0.1; }));
    // NaN makes every ordered comparison false, so a plain "less than zero" check would let it
    // through.
    EXPECT_TRUE(refused([](Workbook &b) { b.sheet().pageSetup().leftMargin = std::nan(""); }));
    EXPECT_TRUE(refused([](Workbook &b) {
        Style s;
        s.font.points = 0.5;
        b.sheet().setText({0, 0}, "x", s);
    }));
    EXPECT_TRUE(refused([](Workbook &b) {
        Style s;
        s.font.name = QString(32, u'f');
        b.sheet().setText({0, 0}, "x", s);
    }));
    // The largest accepted scale, next to the refused 401; it also shows that refused can return
    // false.
    EXPECT_FALSE(refused([](Workbook &b) { b.sheet().pageSetup().scalePercent = 400; }));
}

} // namespace
