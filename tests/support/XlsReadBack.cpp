/*
 * Runs a Python script as a separate process, turns the JSON object it prints into XlsBook values
 * and holds such a value against an expectation. The readers share one path: runReader starts the
 * script with a mode word and a file, then book maps the object field by field. When no JSON
 * object arrives, runReader makes one with an "error" key, so the failure travels in the result
 * instead of being thrown, and expectOfficeShows looks at it first.
 */
#include "tests/support/XlsReadBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <stdexcept>

namespace zdtest {

namespace {

// The outcome is judged by the printed JSON alone, not by the exit code.
QJsonObject runReader(const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    p.setProgram(QStringLiteral("/usr/bin/python3"));
    p.setArguments(QStringList{QStringLiteral(ZD_SOURCE_DIR "/tests/support/xls_readback.py")} + arguments);
    // Keeps warnings on standard error out of the JSON, which they would make unparsable.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    // Also false when the program could not be started, so a missing interpreter ends up here too.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Reaps the killed process, so that `p` is not destroyed while it still runs.
        p.waitForFinished();
        return {{"error", "the reader did not finish in time"}};
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return {{"error", "the reader printed no result: " + QString::fromUtf8(p.readAllStandardError())}};
    return doc.object();
}

// A missing key reads as "", 0 or false, the same values a default XlsFormat holds.
XlsFormat format(const QJsonObject &o)
{
    XlsFormat f;
    f.fontName = o["fontName"].toString();
    f.fontSize = o["fontSize"].toDouble();
    f.bold = o["bold"].toBool();
    f.italic = o["italic"].toBool();
    f.fontColour = o["fontColour"].toString();
    f.horizontal = o["horizontal"].toString();
    f.vertical = o["vertical"].toString();
    f.wrap = o["wrap"].toBool();
    f.left = o["left"].toString();
    f.right = o["right"].toString();
    f.top = o["top"].toString();
    f.bottom = o["bottom"].toString();
    f.filled = o["filled"].toBool();
    return f;
}

double inches(const QJsonValue &v)
{
    return v.isDouble() ? v.toDouble() : -1;
}

XlsBook book(const QJsonObject &o)
{
    XlsBook b;
    // Nothing else is read after an error, so the other fields keep their defaults.
    if (o.contains("error")) {
        b.error = o["error"].toString();
        return b;
    }
    b.codepage = o["codepage"].toInt();
    const QJsonArray problems = o["problems"].toArray();
    for (const auto &p : problems)
        b.problems << p.toString();
    const QJsonArray csv = o["csv"].toArray();
    for (const auto &row : csv) {
        QStringList fields;
        const QJsonArray cells = row.toArray();
        for (const auto &f : cells)
            fields << f.toString();
        b.csv << fields;
    }
    const QJsonArray sheets = o["sheets"].toArray();
    for (const auto &sv : sheets) {
        const QJsonObject s = sv.toObject();
        XlsSheet sheet;
        sheet.name = s["name"].toString();
        const QJsonObject cells = s["cells"].toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QJsonObject c = it.value().toObject();
            sheet.cells[it.key()] =
                XlsCell{c["type"].toString(), c["text"].toString(), format(c["format"].toObject())};
        }
        const QJsonArray merged = s["merged"].toArray();
        for (const auto &m : merged)
            sheet.merged << m.toString();
        const QJsonObject widths = s["columnWidths"].toObject();
        // JSON keys are strings: the column "3" becomes the map key 3. The rows below are read the
        // same way.
        for (auto it = widths.begin(); it != widths.end(); ++it)
            sheet.columnWidths[it.key().toInt()] = it.value().toDouble();
        const QJsonObject rows = s["rows"].toObject();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            const QJsonObject r = it.value().toObject();
            sheet.rows[it.key().toInt()] = XlsRow{r["height"].toDouble(), r["custom"].toBool()};
        }
        const QJsonObject p = s["page"].toObject();
        sheet.page.printerSettings = p["printerSettings"].toBool();
        sheet.page.landscape = p["landscape"].toBool();
        sheet.page.scale = p["scale"].toInt();
        sheet.page.copies = p["copies"].toInt();
        sheet.page.paperSize = p["paperSize"].toInt();
        sheet.page.left = inches(p["left"]);
        sheet.page.right = inches(p["right"]);
        sheet.page.top = inches(p["top"]);
        sheet.page.bottom = inches(p["bottom"]);
        sheet.page.header = inches(p["header"]);
        sheet.page.footer = inches(p["footer"]);
        sheet.page.headerText = p["headerText"].toString();
        sheet.page.footerText = p["footerText"].toString();
        b.sheets.push_back(std::move(sheet));
    }
    return b;
}

} // namespace

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// XlsFormat; otherwise a failed comparison prints raw bytes.
void PrintTo(const XlsFormat &f, std::ostream *os)
{
    *os << '{' << f.fontName.toStdString() << ' ' << f.fontSize << (f.bold ? " bold" : "")
        << (f.italic ? " italic" : "") << " colour " << f.fontColour.toStdString() << ", "
        << f.horizontal.toStdString() << '/' << f.vertical.toStdString() << (f.wrap ? ", wrap" : "")
        << ", borders " << f.left.toStdString() << ' ' << f.right.toStdString() << ' ' << f.top.toStdString()
        << ' ' << f.bottom.toStdString() << (f.filled ? ", filled" : "") << '}';
}

// The reference points into `cells` and lives only as long as that entry.
const XlsCell &XlsSheet::at(const QString &a1) const
{
    const auto it = cells.find(a1);
    if (it == cells.end())
        throw std::out_of_range("no cell " + a1.toStdString());
    return it->second;
}

// A formatted blank gives "" as well; use `cells` or at() to tell it from an absent cell.
QString XlsSheet::text(const QString &a1) const
{
    const auto it = cells.find(a1);
    return it == cells.end() ? QString() : it->second.text;
}

XlsBook readXlsWithXlrd(const QString &path)
{
    return book(runReader({QStringLiteral("xlrd"), path}, 120000));
}

// The limit of ten minutes covers the whole run of the script, both conversions together.
XlsBook readXlsWithOffice(const QString &path, const QString &workDir)
{
    return book(runReader({QStringLiteral("office"), path, workDir}, 600000));
}

// A missing size becomes -1, the digest's own default, so a failed read can't pass for an empty
// stream of size 0.
XlsStreamDigest xlsWorkbookStream(const QString &path)
{
    const QJsonObject o = runReader({QStringLiteral("stream"), path}, 120000);
    return {o["size"].toInteger(-1), o["sha256"].toString(), o["error"].toString()};
}

// An ASSERT here leaves this function only. The calling test goes on unless it checks
// HasFatalFailure().
void expectOfficeShows(const XlsBook &office, const XlsExpected &expected)
{
    ASSERT_EQ(office.error, QString());
    ASSERT_EQ(office.sheets.size(), 1u);
    const XlsSheet &sh = office.sheets.front();
    EXPECT_EQ(sh.name, expected.sheetName);

    // Rebuilds A1 references from the position in the CSV: row 0, column 2 becomes "C1". A single
    // letter covers columns 0 to 25.
    std::map<QString, QString> csvTexts;
    for (int row = 0; row < office.csv.size(); ++row)
        for (int col = 0; col < office.csv[row].size(); ++col)
            if (!office.csv[row][col].isEmpty())
                csvTexts[QString(QChar(u'A' + col)) + QString::number(row + 1)] = office.csv[row][col];
    // CSV can't tell a formatted blank from an empty cell, so empty texts are left out on both
    // sides. Comparing whole maps also catches text that turned up where none was written.
    std::map<QString, QString> texts;
    for (const auto &[ref, cell] : expected.cells)
        if (!cell.text.isEmpty())
            texts[ref] = cell.text;
    EXPECT_EQ(csvTexts, texts);

    // Formatted blanks included.
    for (const auto &[ref, want] : expected.cells) {
        SCOPED_TRACE(ref.toStdString());
        const auto it = sh.cells.find(ref);
        // Must be fatal, since the next lines dereference the iterator.
        ASSERT_NE(it, sh.cells.end());
        EXPECT_EQ(it->second.text, want.text);
        EXPECT_EQ(it->second.format, want.format);
    }

    // Both lists need the same plain string order, in which "A10:B10" comes before "A2:B2".
    QStringList merges = expected.merged;
    merges.sort();
    EXPECT_EQ(sh.merged, merges);

    // Widths come back in characters of the default font's digit, padding included: the file's
    // 1/256 units over 256, give or take the rounding to the program's own units.
    for (const auto &[col, width] : expected.columnWidths) {
        SCOPED_TRACE(col);
        ASSERT_TRUE(sh.columnWidths.contains(col));
        // An expected 2560 is 10 characters, so anything from 9.95 to 10.05 passes.
        EXPECT_NEAR(sh.columnWidths.at(col), width / 256.0, 0.05);
    }

    // The program keeps no copies count and, with no header or footer, no header or footer margin
    // of its own; the xlrd tests read those from the file.
    const XlsPage &p = sh.page;
    EXPECT_EQ(p.landscape, expected.page.landscape);
    EXPECT_EQ(p.scale, expected.page.scale);
    if (expected.page.paperSize != 0) {
        EXPECT_EQ(p.paperSize, expected.page.paperSize);
    }
    // An absent margin arrives as -1 and so fails against any real one.
    EXPECT_NEAR(p.left, expected.page.left, 1e-3);
    EXPECT_NEAR(p.top, expected.page.top, 1e-3);
    EXPECT_NEAR(p.right, expected.page.right, 1e-3);
    EXPECT_NEAR(p.bottom, expected.page.bottom, 1e-3);
}

} // namespace zdtest
