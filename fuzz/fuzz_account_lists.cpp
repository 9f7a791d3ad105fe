// libFuzzer target for the deposits and messages readers: the input is a GetFirmDepositInfo
// answer, NUL, a GetAllTraders answer, NUL, a ReceiveMessage answer (UTF-8). Every answer ends
// in a page, a trader list and messages or a clear zd::Exception, never a crash; the reading
// after the trader list's reload always finishes; no message is ever taken twice; the paging
// stays within its page and never below row 1.

#include "client/account/ZDDepositList.h"
#include "client/account/ZDMessageList.h"
#include "fuzz/FuzzCheck.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

void deposits(const QString &answer)
{
    TFirmDepositPage page;
    try {
        page = ReadFirmsDeposit(answer);
    } catch (const zd::Exception &e) {
        CHECK(!e.message().isEmpty());
        return;
    }
    CHECK(page.Records.empty() == (soap::TextTable(answer).rowCount() == 0));
    if (page.Records.empty())
        CHECK(page.Total == QStringLiteral("0"));
    TDepositPager pager;
    pager.SetTotal(page.Total);
    CHECK(pager.Total() >= 0);
    for (int step = 0; step < 4; ++step) {
        pager.Next();
        CHECK(pager.FRecordNumber >= 1 && pager.FFrameNum >= 1);
        CHECK(pager.FRecordNumber == (pager.FFrameNum - 1) * pager.FPageCount + 1);
    }
    while (pager.Previous())
        CHECK(pager.FRecordNumber >= 1 && pager.FFrameNum >= 1);
    CHECK(pager.FRecordNumber == 1 && !pager.PreviousShown());
    for (int i = -1; i <= int(page.Records.size()); ++i) {
        const TDepositButtons b = DepositButtons(1, page.Records, i);
        CHECK(b.CurFirmEnabled == (i >= 0 && i < int(page.Records.size())));
    }
}

void messages(const QString &traders, const QString &answer)
{
    for (std::int32_t role : {1, 3}) {
        TMessageBook book(role);
        try {
            book.SetTraders(traders);
        } catch (const zd::Exception &) {
            return;
        }
        for (const TMessageTrader &t : book.FTraders)
            CHECK(book.FFirms.contains(t.Firm));
        const soap::TextTable table(answer);
        try {
            if (!book.ParseMessages(table, false))
                CHECK(book.ParseMessages(table, true));
            CHECK(book.ParseMessages(table, false)); // nothing is left to name
        } catch (const zd::Exception &e) {
            CHECK(!e.message().isEmpty());
        }
        QSet<QString> ids;
        for (const TMessageRecord &m : book.FMessages) {
            CHECK(!ids.contains(m.ID));
            ids.insert(m.ID);
            CHECK(!m.Sender.isEmpty() && !m.Recipient.isEmpty());
        }
        const QString text = PrepareMessageText(answer);
        CHECK(text.size() <= kMaxMessageLength);
        CHECK(!text.contains(u'\n') && !text.contains(u'\r'));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    deposits(QString::fromUtf8(parts.value(0)));
    messages(QString::fromUtf8(parts.value(1)), QString::fromUtf8(parts.value(2)));
    return 0;
}
