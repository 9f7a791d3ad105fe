// Reading the discovery service's answer and the notice board's answer.
#include "components/discovery/PathLoaderIntf.h"
#include "components/notices/MessageBoardIntf.h"
#include "platform/sys/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(DiscoveryAnswer, LinesEndAtAnyBreakAndATrailingBreakAddsNone)
{
    // CR LF counts as one break, and a lone CR or LF ends a line too, so "a\r\nb\rc\nd" gives four
    // lines. A break closes the line before it: empty text has no lines, but a single "\n" has one
    // empty line. Empty lines inside the text are kept, so the lines after them keep their index.
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\n"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\rc\nd"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("a\n\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\n"), {QString()}},
    };
    for (const auto &[text, lines] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TextToLines(text), lines);
    }
}

TEST(DiscoveryAnswer, PathsOfTheChosenConnection)
{
    // Each line belongs to one connection, picked by a zero-based index, and its paths are
    // separated by TABs. The first line has exactly four paths; the second has a fifth and a
    // trailing TAB.
    const QString paths =
        QStringLiteral("http://a/t\thttp://a/u\thttp://a/l\thttp://a/n\n"
                       "http://b/t\thttp://b/u\thttp://b/l\thttp://b/n\thttp://b/extra\t\n");
    EXPECT_EQ(DiscoveryPaths(paths, 0, QStringLiteral("Основной")),
              (QStringList{QStringLiteral("http://a/t"), QStringLiteral("http://a/u"),
                           QStringLiteral("http://a/l"), QStringLiteral("http://a/n")}));
    const QStringList second = DiscoveryPaths(paths, 1, QStringLiteral("Резервный"));
    // This check is fatal because the lines below index into the list. The fifth path is kept, so
    // four is a minimum and not an exact count.
    ASSERT_EQ(second.size(), 5); // a trailing TAB adds no empty path
    EXPECT_EQ(second[dpTrading], QStringLiteral("http://b/t"));
    EXPECT_EQ(second[dpNotice], QStringLiteral("http://b/n"));

    // A server that ends its lines with CR LF means the same lines.
    EXPECT_EQ(DiscoveryPaths(QStringLiteral("t1\tu1\tl1\tn1\r\nt2\tu2\tl2\tn2\r\n"), 1,
                             QStringLiteral("Резервный")),
              (QStringList{QStringLiteral("t2"), QStringLiteral("u2"), QStringLiteral("l2"),
                           QStringLiteral("n2")}));
}

TEST(DiscoveryAnswer, MalformedAnswersAreClearErrors)
{
    struct Case
    {
        const char *what;
        QString paths;
        int index;
        QString expected;
    };
    // The name is quoted in the error text; the index alone picks the line.
    const QString menu = QStringLiteral("Резервный");
    const QString noLine =
        QStringLiteral("Некорректный ответ сервиса подключения: нет адресов для подключения \"Резервный\"");
    // Two failures are told apart. An index below zero or past the last line finds no addresses at
    // all, while a line that exists but holds fewer than four paths is reported with its count. So
    // the empty middle line at index 1 gives 0 of 4, and "t\tu\tl\t" gives 3 of 4.
    const Case cases[] = {
        {"fewer path lines than menu lines", QStringLiteral("t\tu\tl\tn"), 1, noLine},
        {"no paths at all", QString(), 0, noLine},
        {"negative index", QStringLiteral("t\tu\tl\tn"), -1, noLine},
        {"empty chosen line", QStringLiteral("t\tu\tl\tn\n\nt\tu\tl\tn"), 1,
         QStringLiteral(
             "Некорректный ответ сервиса подключения: для подключения \"Резервный\" указаны не все адреса "
             "служб (0 из 4)")},
        {"short line", QStringLiteral("t\tu\tl"), 0,
         QStringLiteral(
             "Некорректный ответ сервиса подключения: для подключения \"Резервный\" указаны не все адреса "
             "служб (3 из 4)")},
        {"empty last path", QStringLiteral("t\tu\tl\t"), 0,
         QStringLiteral(
             "Некорректный ответ сервиса подключения: для подключения \"Резервный\" указаны не все адреса "
             "служб (3 из 4)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DiscoveryPaths(c.paths, c.index, menu);
            // Reached only if nothing was thrown. ADD_FAILURE is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "no error";
        } catch (const zd::Exception &e) {
            EXPECT_EQ(e.message(), c.expected);
        }
    }
}

TEST(DiscoveryAnswer, EndpointsSkipBlankAddressesAndAnAllBlankListIsAnError)
{
    // Each address is trimmed before the service suffix is appended. Of the four lines here, the
    // second is empty and the third holds only a space and a TAB, so two endpoints remain.
    EXPECT_EQ(DiscoveryEndpoints(
                  QStringLiteral("  http://h1/scripts/PathLoaderSrv.dll \r\n\r\n \t\nhttp://10.0.0.1/x")),
              (QStringList{QStringLiteral("http://h1/scripts/PathLoaderSrv.dll/soap/IPathLoaderSrv"),
                           QStringLiteral("http://10.0.0.1/x/soap/IPathLoaderSrv")}));
    for (const QString &blank : {QString(), QStringLiteral("\n"), QStringLiteral("  \r\n\t\n ")}) {
        try {
            DiscoveryEndpoints(blank);
            ADD_FAILURE() << "no error for " << blank.toStdString();
        } catch (const zd::Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Не задан адрес сервиса подключения"));
        }
    }
}

TEST(NoticeBoardAnswer, EachNoticeIsFollowedByAnEmptyLineAndBlankMeansNone)
{
    // Every break, whatever its form, becomes two LFs. The last notice therefore gets an empty
    // line after it only when the answer ends with a break, as "Три\n" does. An answer of nothing
    // but white space gives empty text instead of a run of breaks.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Торги переносятся\nЗадаток до 12:00"),
         QStringLiteral("Торги переносятся\n\nЗадаток до 12:00")},
        {QStringLiteral("Один\r\nДва\rТри\n"), QStringLiteral("Один\n\nДва\n\nТри\n\n")},
        {QStringLiteral("Цена € и ¥: 日本"), QStringLiteral("Цена € и ¥: 日本")}, // stays Unicode
        {QStringLiteral("  \n\t \r\n"), QString()},
        {QString(), QString()},
    };
    for (const auto &[response, text] : cases) {
        SCOPED_TRACE(response.toStdString());
        EXPECT_EQ(NoticeBoardText(response), text);
    }
}

} // namespace
