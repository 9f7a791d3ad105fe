// The deposits and messages lists without widgets: reading the server's tables, paging, the
// control marks and buttons, the names and replies of messages, the text that goes out.
#include "client/account/ZDDepositList.h"
#include "client/account/ZDMessageList.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"

#include <gtest/gtest.h>

namespace {

// Builds one tab-separated answer row in the column order the deposits reader expects: firm,
// client, their two ids, currency, three amounts, state, total. The total is repeated at the end
// of each row, since an answer has no separate place for it. Currency and amounts are fixed, so a
// test varies just what it checks.
QString depositRow(const QString &firm, const QString &client, int firmId, int clientId, const QString &state,
                   const QString &total)
{
    return QStringList{firm,
                       client,
                       QString::number(firmId),
                       QString::number(clientId),
                       QStringLiteral("BYN"),
                       QStringLiteral("1000,00"),
                       QStringLiteral("800,00"),
                       QStringLiteral("200,00"),
                       state,
                       total}
        .join(u'\t');
}

TEST(DepositList, ReadsThePageAndItsTotal)
{
    // The rows are joined by a line feed with none after the last. The ids arrive third and fourth
    // in a row, but in the record each id stands before its name.
    const TFirmDepositPage page =
        ReadFirmsDeposit(depositRow(QStringLiteral("ООО «Колос»"), QStringLiteral("Собственные средства"), 12,
                                    1200, QStringLiteral("1"), QStringLiteral("74")) +
                         u'\n' +
                         depositRow(QStringLiteral("ОАО «Нива»"), QStringLiteral("СПК «Рассвет»"), 13, 1301,
                                    QStringLiteral("x"), QStringLiteral("74")));
    ASSERT_EQ(page.Records.size(), 2u);
    EXPECT_EQ(page.Records[0],
              (TFirmDepositRecord{QStringLiteral("12"), QStringLiteral("ООО «Колос»"), QStringLiteral("1200"),
                                  QStringLiteral("Собственные средства"), QStringLiteral("BYN"),
                                  QStringLiteral("1000,00"), QStringLiteral("800,00"),
                                  QStringLiteral("200,00"), 1}));
    EXPECT_EQ(page.Records[1].State, 0) << "a state that is no number reads as 0";
    EXPECT_EQ(page.Total, QStringLiteral("74"));

    // An answer without rows carries no total: it is 0, not the last one shown.
    EXPECT_TRUE(ReadFirmsDeposit(QString()).Records.empty());
    EXPECT_EQ(ReadFirmsDeposit(QString()).Total, QStringLiteral("0"));
    // Five fields instead of ten: a row cut short raises an exception instead of giving a
    // half-filled record.
    EXPECT_THROW(ReadFirmsDeposit(QStringLiteral("ООО\tКлиент\t12\t1200\tBYN")), zd::Exception);
}

// With the session flag at 0 each state is marked "-" and the single-client button is off. With
// the flag at 1, state 1 gives "-" while 0 and 2 give "+". The button offers the opposite of the
// mark: "+" goes with switching control off, "-" with switching it on.
TEST(DepositList, ControlMarksAndButtonsFollowTheSessionFlagAndTheState)
{
    TFirmDepositInfo page(3);
    page[0].State = 0;
    page[1].State = 1;
    page[2].State = 2;
    struct Case
    {
        int flag, index;
        QString mark;
        bool curEnabled;
        // No value means that no caption is supplied for the disabled button, which the comparison
        // keeps apart from an empty caption.
        std::optional<QString> curCaption;
        QString allCaption;
    };
    const Case cases[] = {
        {0, 0, QStringLiteral("-"), false, std::nullopt, QStringLiteral("Включить контроль всем")},
        {0, 1, QStringLiteral("-"), false, std::nullopt, QStringLiteral("Включить контроль всем")},
        {1, 0, QStringLiteral("+"), true, QStringLiteral("Отключить контроль"),
         QStringLiteral("Отключить контроль всем")},
        {1, 1, QStringLiteral("-"), true, QStringLiteral("Включить контроль"),
         QStringLiteral("Отключить контроль всем")},
        {1, 2, QStringLiteral("+"), true, QStringLiteral("Отключить контроль"),
         QStringLiteral("Отключить контроль всем")},
        {1, -1, QString(), false, std::nullopt, QStringLiteral("Отключить контроль всем")},
    };
    for (const Case &c : cases) {
        // Index -1 stands for no current row. There is no record to mark then, and the cast to
        // size_t would turn it into a huge index.
        if (c.index >= 0) {
            EXPECT_EQ(DepositControlMark(c.flag, page[size_t(c.index)]), c.mark) << c.flag << " " << c.index;
        }
        const TDepositButtons b = DepositButtons(c.flag, page, c.index);
        EXPECT_EQ(b.CurFirmEnabled, c.curEnabled) << c.flag << " " << c.index;
        EXPECT_EQ(b.CurFirmCaption, c.curCaption) << c.flag << " " << c.index;
        // The button for all clients stays enabled even without a current row, and its caption
        // depends on the flag alone.
        EXPECT_TRUE(b.AllFirmEnabled);
        EXPECT_EQ(b.AllFirmCaption, c.allCaption);
    }
    // An empty page offers no client to switch.
    EXPECT_FALSE(DepositButtons(1, {}, 0).CurFirmEnabled);
}

// What a pager shows at one moment, gathered so that one comparison checks the range text and both
// arrows together.
struct Shown
{
    QString range;
    bool previous, next;
    bool operator==(const Shown &) const = default;
};
// Lets a failed comparison print as readable text, for example "31-60 << >>". It has to stay in
// the namespace of Shown, where the test library finds it by argument-dependent lookup.
std::ostream &operator<<(std::ostream &os, const Shown &s)
{
    return os << s.range.toStdString() << (s.previous ? " <<" : "") << (s.next ? " >>" : "");
}
Shown shown(const TDepositPager &p)
{
    return {p.Range(), p.PreviousShown(), p.NextShown()};
}

// Walks 70 records forward and back: 1-30, 31-60, 61-70. A step past either end returns false and
// leaves the page where it was, which the next successful step confirms.
TEST(DepositPager, SeventyClientsThirtyAPage)
{
    TDepositPager p;
    // Before a total is set the range is a full first page, and with nothing known to follow it
    // there is no forward arrow.
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("1-30"), false, false}));
    p.SetTotal(QStringLiteral("70"));
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("1-30"), false, true}));
    EXPECT_FALSE(p.Previous());
    ASSERT_TRUE(p.Next());
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("31-60"), true, true}));
    EXPECT_EQ(p.FFrameNum, 2);
    ASSERT_TRUE(p.Next());
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("61-70"), true, false}));
    EXPECT_EQ(p.FFrameNum, 3);
    EXPECT_FALSE(p.Next());
    ASSERT_TRUE(p.Previous());
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("31-60"), true, true}));
    ASSERT_TRUE(p.Previous());
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("1-30"), false, true}));
    EXPECT_EQ(p.FFrameNum, 1);
}

TEST(DepositPager, BackArrowOnEveryLaterPageAndTheRangeClippedToTheTotal)
{
    TDepositPager p;
    p.SetTotal(QStringLiteral("40"));
    ASSERT_TRUE(p.Next());
    // The last page that is also the second: "<<" leads back.
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("31-40"), true, false}));

    // Reset takes the new page size and also goes back to the first page: the pager stood on
    // 31-40, and with 12 records it now shows 1-12.
    p.Reset(50);
    p.SetTotal(QStringLiteral("12"));
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("1-12"), false, false}));

    // An empty page on page 3 (the clients went meanwhile): the way back stays open.
    p.Reset(30);
    p.SetTotal(QStringLiteral("90"));
    ASSERT_TRUE(p.Next());
    ASSERT_TRUE(p.Next());
    p.SetTotal(QStringLiteral("0"));
    // A total of 0 does not clip the range on a later page; clipping would give "61-0".
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("61-90"), true, false}));
    ASSERT_TRUE(p.Previous());
    // FRecordNumber is the 1-based number of the page's first record: page 2 at 30 a page starts
    // at 31.
    EXPECT_EQ(p.FRecordNumber, 31);

    // A first page that matched nothing: no range, no arrows; until it comes, the first range.
    p.Reset(30);
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("1-30"), false, false}));
    p.SetTotal(QStringLiteral("0"));
    EXPECT_EQ(shown(p), (Shown{QStringLiteral("0"), false, false}));

    // A total that is no number pages nowhere.
    p.SetTotal(QStringLiteral("много"));
    EXPECT_EQ(p.Total(), 0);
    EXPECT_FALSE(p.NextShown());
}

TEST(MessageText, LineBreaksBecomeBlanksAndTheTextIsCutTo400)
{
    // A carriage return with its line feed gives one blank, and either of them alone gives one
    // too. The trailing break stays as a blank because the text is not trimmed.
    EXPECT_EQ(PrepareMessageText(QStringLiteral("Цена\r\nпо лоту\nсогласована\r")),
              QStringLiteral("Цена по лоту согласована "));
    const QString paste = QString(250, u'ж') + QStringLiteral("\r\n") + QString(250, u'з');
    // Breaks are replaced before the cut: 250 + 1 + 149 = 400. Cutting first would count the pair
    // as two characters and leave 399 after the replacement.
    const QString sent = PrepareMessageText(paste);
    EXPECT_EQ(sent.size(), 400);
    EXPECT_EQ(sent, QString(250, u'ж') + u' ' + QString(149, u'з'));
    // Never half a character.
    const QString emoji =
        QString(399, u'а') + QString::fromUtf8("\xF0\x9F\x8C\xBE") + QStringLiteral("конец");
    // QString counts UTF-16 units, and the emoji takes two, the 400th and the 401st. A plain cut
    // at 400 would keep half of the pair, so the whole emoji goes and 399 units remain.
    EXPECT_EQ(PrepareMessageText(emoji), QString(399, u'а'));
    EXPECT_EQ(PrepareMessageText(QString()), QString());
}

TEST(MessageRules, RecipientsLayoutsAndSortOrder)
{
    // The id passed last counts only when the first argument is true and the second false. The
    // other two cases give the reserved ids -2 and -1, which the message book names "Маклер" and
    // "Всем".
    EXPECT_EQ(MessageRecipient(false, true, 205), -2);
    EXPECT_EQ(MessageRecipient(true, true, 205), -1);
    EXPECT_EQ(MessageRecipient(true, false, 205), 205);

    struct Case
    {
        int role;
        bool traders, send, templates;
    };
    // The three rights are separate: role 10 sees traders and sends but has no templates, and
    // roles 5 and 6 send without a trader list.
    for (const Case c : {Case{3, true, true, true}, Case{4, true, true, true}, Case{10, true, true, false},
                         Case{5, false, true, false}, Case{6, false, true, false},
                         Case{1, false, false, false}, Case{0, false, false, false}}) {
        EXPECT_EQ(MessageLayoutOfRole(c.role).TradersShown, c.traders) << c.role;
        EXPECT_EQ(MessageLayoutOfRole(c.role).SendEnabled, c.send) << c.role;
        EXPECT_EQ(RoleHasTemplates(c.role), c.templates) << c.role;
    }

    int col = -1, division = 1;
    // Both arguments are updated in place. A column other than the current one starts with
    // division 1, and choosing the same column again flips the sign. The initial -1 matches no
    // column, so the first choice counts as a new one.
    NextSortOrder(col, division, 2);
    EXPECT_EQ(std::pair(col, division), std::pair(2, 1));
    NextSortOrder(col, division, 2);
    EXPECT_EQ(std::pair(col, division), std::pair(2, -1));
    NextSortOrder(col, division, 0);
    EXPECT_EQ(std::pair(col, division), std::pair(0, 1));
}

// Id, name and firm of three traders. Two of them share a firm on rows that are not adjacent, so a
// list that dropped only neighbouring duplicates would show that firm twice.
const QString kTraders = QStringLiteral("205\tСидоренко П. Н.\tОАО «Колос»\n"
                                        "310\tКоваленко Д. А.\tООО «Нива»\n"
                                        "206\tЖук О. В.\tОАО «Колос»");

// Builds one message row: id, sender id, recipient id, time, text. With an empty text the row ends
// in a tab, so the fifth field is present but empty.
QString messageRow(int id, int from, int to, const QString &text)
{
    return QStringList{QString::number(id), QString::number(from), QString::number(to),
                       QStringLiteral("10:00:00"), text}
        .join(u'\t');
}

TEST(MessageBook, TradersFirmsAndNames)
{
    TMessageBook book(3);
    book.SetTraders(kTraders);
    EXPECT_EQ(book.FFirms, (QStringList{QStringLiteral("ОАО «Колос»"), QStringLiteral("ООО «Нива»")}));
    ASSERT_EQ(book.FTraders.size(), 3u);
    // The trader rows have no fourth field, and the missing activity reads as "0".
    EXPECT_EQ(book.FTraders[2].Activity, QStringLiteral("0"));
    EXPECT_EQ(book.TradersOfFirm(QStringLiteral("ОАО «Колос»")).size(), 2u);
    // "ВСЕ" is no firm of the table but the choice that lifts the filter, so all three traders
    // come back.
    EXPECT_EQ(book.TradersOfFirm(QStringLiteral("ВСЕ")).size(), 3u);

    // The negative ids are reserved and get fixed names without a row in the trader table. An id
    // found in neither place gives an empty name.
    EXPECT_EQ(book.TraderNameByID(-1), QStringLiteral("Всем"));
    EXPECT_EQ(book.TraderNameByID(-2), QStringLiteral("Маклер"));
    EXPECT_EQ(book.TraderNameByID(-3), QStringLiteral("Система"));
    EXPECT_EQ(book.TraderNameByID(310), QStringLiteral("Коваленко Д. А."));
    EXPECT_EQ(book.TraderNameByID(999), QString());
    // The suffix brings its own leading blank, so it can be appended directly to a name and adds
    // nothing where there is no firm.
    EXPECT_EQ(book.TraderFirmSuffix(310), QStringLiteral(" (ООО «Нива»)"));
    EXPECT_EQ(book.TraderFirmSuffix(-2), QString());
    book.FRole = 10;
    EXPECT_EQ(book.TraderFirmSuffix(310), QString()) << "only roles 3 and 4 see firms";
}

TEST(MessageBook, RepliesGoToTheSenderOrElseTheRecipient)
{
    TMessageBook book(1);
    book.SetTraders(kTraders);
    const soap::TextTable t(messageRow(1, 205, 310, QStringLiteral("а")) + u'\n' +
                            messageRow(2, -3, 206, QStringLiteral("б")) + u'\n' +
                            messageRow(3, -3, -1, QStringLiteral("в")) + u'\n' +
                            messageRow(4, -2, -1, QStringLiteral("г")));
    ASSERT_TRUE(book.ParseMessages(t, false));
    ASSERT_EQ(book.FMessages.size(), 4u);
    // A reply goes to a sender who is a trader. When the system (-3) wrote to trader 206, the
    // reply goes to 206. With reserved ids on both sides there is nobody to answer, and ReplyID is
    // 0.
    EXPECT_EQ(book.FMessages[0].ReplyID, 205);
    EXPECT_EQ(book.FMessages[1].ReplyID, 206);
    EXPECT_EQ(book.FMessages[1].Sender, QStringLiteral("Система"));
    EXPECT_EQ(book.FMessages[2].ReplyID, 0);
    EXPECT_EQ(book.FMessages[3].ReplyID, 0);
    EXPECT_EQ(book.FMessages[3].Recipient, QStringLiteral("Всем"));
    EXPECT_EQ(book.FLastMessageID, 4u);
}

TEST(MessageBook, AnUnknownTraderStopsTheFirstReadingAndIsANumberInTheLast)
{
    TMessageBook book(4);
    book.SetTraders(kTraders);
    const soap::TextTable t(messageRow(7, 205, -1, QStringLiteral("первое")) + u'\n' +
                            messageRow(8, 777, 205, QStringLiteral("второе")) + u'\n' +
                            messageRow(9, 310, 206, QStringLiteral("третье")));
    // The second argument says whether this is the last attempt. With false, the unknown sender
    // 777 stops the reading at message 8 and the result is false, which tells the caller that the
    // trader list must be reloaded.
    EXPECT_FALSE(book.ParseMessages(t, false));
    ASSERT_EQ(book.FMessages.size(), 1u);
    // The last id advances only over messages that were taken. Had it moved to 8 or 9, the second
    // reading would skip them.
    EXPECT_EQ(book.FLastMessageID, 7u);

    // The reading after the reload takes no message twice and names the unknown by number.
    EXPECT_TRUE(book.ParseMessages(t, true));
    ASSERT_EQ(book.FMessages.size(), 3u);
    EXPECT_EQ(book.FMessages[1].Sender, QStringLiteral("777"));
    // Role 4 sees firms, so the suffix is part of the stored name. The unknown sender has no firm
    // and stays a bare number.
    EXPECT_EQ(book.FMessages[1].Recipient, QStringLiteral("Сидоренко П. Н. (ОАО «Колос»)"));
    // The number alone is enough for a reply, even though the sender has no known name.
    EXPECT_EQ(book.FMessages[1].ReplyID, 777);
    EXPECT_EQ(book.FMessages[2].Text, QStringLiteral("третье"));
    EXPECT_EQ(book.FLastMessageID, 9u);

    // The same rows once more (a server that answers them again) add nothing.
    EXPECT_TRUE(book.ParseMessages(t, false));
    EXPECT_EQ(book.FMessages.size(), 3u);
}

TEST(MessageBook, EmptyMessagesAndBlankRowsNeverStopTheReading)
{
    TMessageBook book(1);
    book.SetTraders(kTraders);
    // An empty text in the middle, a blank row, an empty text as the last field of the answer.
    const soap::TextTable t(messageRow(11, 205, -1, QString()) + QStringLiteral("\n\n") +
                            messageRow(12, 310, -1, QStringLiteral("текст")) + u'\n' +
                            messageRow(13, 206, -1, QString()));
    ASSERT_TRUE(book.ParseMessages(t, false));
    // The blank row between messages 11 and 12 is skipped without becoming a message, while the
    // rows with an empty text are kept.
    ASSERT_EQ(book.FMessages.size(), 3u);
    EXPECT_EQ(book.FMessages[0].Text, QString());
    EXPECT_EQ(book.FMessages[1].Text, QStringLiteral("текст"));
    EXPECT_EQ(book.FMessages[2].Text, QString());
    EXPECT_EQ(book.FLastMessageID, 13u);

    // A row without its recipient and text is malformed and fails the reading.
    EXPECT_THROW(
        book.ParseMessages(soap::TextTable(QStringLiteral("14\t205\n15\t205\t-1\t10:00:00\tx")), false),
        zd::Exception);
}

} // namespace
