#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One row of a deposits page: the server's texts as they come, and the control state
// (1: the client is excluded from deposit control).
struct TFirmDepositRecord
{
    QString FirmID;
    QString FirmName;
    QString ClientID;
    QString ClientName;
    QString Currency;
    QString FullDeposit;
    QString FreeDeposit;
    QString LockDeposit;
    std::int32_t State = 0;

    bool operator==(const TFirmDepositRecord &) const = default;
};
using TFirmDepositInfo = std::vector<TFirmDepositRecord>;

// A page of GetFirmDepositInfo as read: its rows and the number of matching rows as the server
// wrote it ("0" for an answer without rows, which carries no total).
struct TFirmDepositPage
{
    TFirmDepositInfo Records;
    QString Total = QStringLiteral("0");
};

// Reads the answer: fields 0 FirmName, 1 ClientName, 2 FirmID, 3 ClientID, 4 Currency,
// 5 FullDeposit, 6 FreeDeposit, 7 LockDeposit, 8 State (0 when it is no number), 9 the total.
// A row with fewer fields raises zd::Exception.
TFirmDepositPage ReadFirmsDeposit(const QString &AAnswer);

// "Контроль задатка" of a row: "+" while the session controls deposits and the client is not
// excluded.
QString DepositControlMark(std::int32_t AIsNeedControlDeposit, const TFirmDepositRecord &ARecord);

// The state of the two control buttons for the selected record (index into the page, or none).
// A caption that is not given stays as it is.
struct TDepositButtons
{
    bool CurFirmEnabled = false;
    std::optional<QString> CurFirmCaption;
    bool AllFirmEnabled = true;
    QString AllFirmCaption;
};
TDepositButtons DepositButtons(std::int32_t AIsNeedControlDeposit, const TFirmDepositInfo &ARecords,
                               int AIndex);

// Paging of the deposits list: the first row shown (`FRecordNumber`), the page number
// (`FFrameNum`) and the rows per page (`FPageCount`), with the range text and the arrows that
// follow from them and the total of the last page loaded.
class TDepositPager
{
public:
    int FRecordNumber = 1;
    int FFrameNum = 1;
    int FPageCount = 30;

    // Back to the first page, with `APageCount` rows per page.
    void Reset(int APageCount);
    // ">>": the next page when the shown one does not reach the total; false when it stays.
    bool Next();
    // "<<": the previous page when the shown one is not the first; false when it stays.
    bool Previous();
    // The total of the page just loaded ("0" for none; a text that is no number counts as 0).
    void SetTotal(const QString &ATotal);

    // "first-last"; the last row is clipped to the total when there is one. A first page that
    // came without a total reads "0", as the total does: nothing matched.
    QString Range() const;
    bool PreviousShown() const { return FRecordNumber > 1; }
    bool NextShown() const;
    int Total() const { return FTotal; }

private:
    int PageEnd() const { return FRecordNumber + FPageCount - 1; }

    int FTotal = 0;
    bool FLoaded = false; // a page has come since the last Reset
};
