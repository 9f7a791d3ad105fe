/*
 * Turns the server's deposits table into records, derives the control mark and button captions
 * from the session flag and a row's state, and tracks the page position. Paging runs in a cycle:
 * Reset, Next or Previous picks the first row, SetTotal records what the loaded page reported, and
 * Range and the arrows follow from both.
 */
#include "client/account/ZDDepositList.h"

#include "platform/soap/TextTable.h"

#include <algorithm>

TFirmDepositPage ReadFirmsDeposit(const QString &AAnswer)
{
    const soap::TextTable t(AAnswer);
    TFirmDepositPage page;
    page.Records.reserve(size_t(t.rowCount()));
    for (int i = 0; i < t.rowCount(); ++i) {
        TFirmDepositRecord r;
        r.FirmName = t.fieldString(i, 0);
        r.ClientName = t.fieldString(i, 1);
        r.FirmID = t.fieldString(i, 2);
        r.ClientID = t.fieldString(i, 3);
        r.Currency = t.fieldString(i, 4);
        r.FullDeposit = t.fieldString(i, 5);
        r.FreeDeposit = t.fieldString(i, 6);
        r.LockDeposit = t.fieldString(i, 7);
        r.State = t.intFieldDef(i, 8, 0);
        // The total repeats in the rows, so the last row's value is kept.
        page.Total = t.fieldString(i, 9);
        page.Records.push_back(std::move(r));
    }
    return page;
}

QString DepositControlMark(std::int32_t AIsNeedControlDeposit, const TFirmDepositRecord &ARecord)
{
    return AIsNeedControlDeposit != 0 && ARecord.State != 1 ? QStringLiteral("+") : QStringLiteral("-");
}

TDepositButtons DepositButtons(std::int32_t AIsNeedControlDeposit, const TFirmDepositInfo &ARecords,
                               int AIndex)
{
    TDepositButtons b;
    if (AIsNeedControlDeposit == 0) {
        b.AllFirmCaption = QStringLiteral("Включить контроль всем");
        return b;
    }
    b.AllFirmCaption = QStringLiteral("Отключить контроль всем");
    // An index of -1, or one beyond a shorter reloaded page, leaves the client button disabled.
    if (AIndex >= 0 && size_t(AIndex) < ARecords.size()) {
        b.CurFirmEnabled = true;
        b.CurFirmCaption = ARecords[size_t(AIndex)].State == 1 ? QStringLiteral("Включить контроль")
                                                               : QStringLiteral("Отключить контроль");
    }
    return b;
}

void TDepositPager::Reset(int APageCount)
{
    FRecordNumber = 1;
    FFrameNum = 1;
    FPageCount = std::max(1, APageCount);
    // Keeps Range from reading "0" before the new page has come.
    FLoaded = false;
}

bool TDepositPager::Next()
{
    if (!NextShown())
        return false;
    // With 30 rows per page and a total of 65 the first rows are 1, 31 and 61; at 61 the page end
    // is 90, so Next stays.
    FRecordNumber += FPageCount;
    ++FFrameNum;
    return true;
}

bool TDepositPager::Previous()
{
    if (!PreviousShown())
        return false;
    FRecordNumber = std::max(1, FRecordNumber - FPageCount);
    FFrameNum = std::max(1, FFrameNum - 1);
    return true;
}

void TDepositPager::SetTotal(const QString &ATotal)
{
    std::int32_t total = 0;
    // Unreadable or negative text becomes 0, which hides the next arrow.
    FTotal = soap::TextTable::parseInt(ATotal, total) ? std::max(0, total) : 0;
    FLoaded = true;
}

QString TDepositPager::Range() const
{
    if (FLoaded && FTotal == 0 && FRecordNumber == 1)
        return QStringLiteral("0");
    // From row 61 with 30 per page, a total of 65 gives "61-65"; without a total it reads "61-90".
    const int last = FTotal > 0 ? std::min(PageEnd(), FTotal) : PageEnd();
    return QString::number(FRecordNumber) + u'-' + QString::number(last);
}

bool TDepositPager::NextShown() const
{
    return FTotal > 0 && PageEnd() < FTotal;
}
