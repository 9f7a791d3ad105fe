#pragma once

#include "client/account/ZDDealParties.h"
#include "client/polevod/PolevodClasses.h"
#include "platform/xls/Workbook.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The per-deal report: one .xls workbook with the exchange's information on a concluded deal.

// Fills `AFormat` with the report's cell format `AKind` (1 to 8): Times New Roman, automatic
// colour, wrapped, no fill, and the size, weight, alignment and borders of the kind. Any other
// kind leaves `AFormat` as it is.
void SetReportCellFormat(int AKind, zd::xls::Style &AFormat);

// The workbook of one deal, written on `ADate`.
zd::xls::Workbook DealReportWorkbook(const TDealParties &AParties, const TDealInfo &ADeal,
                                     std::int32_t ASession, const QDate &ADate);

// The folder of the reports of `ADate` and of the trading session: under `ADocuments`,
// "yyyy.dd.mm_<session>_Сельхозпродукция".
QString DealReportFolder(const QString &ADocuments, const QDate &ADate, std::int32_t ASession);

// Where one report went, and whether the desktop failed to open it when it was asked to.
struct TDealReportFile
{
    QString Folder;
    bool OpenFailed = false;
};

// Writes the report of one deal into today's folder under the user's documents folder as
// "<deal number>.xls", replacing an existing file (a link in its place is replaced, never written
// through; a read-only file is kept); a failed save is shown in a box, which names a read-only
// file, and the caller goes on. With AExcel the file written is opened with the program the
// desktop associates with it; a failure to open is left to the caller, who tells it once per run.
TDealReportFile BuildDealReport(const QString &AFirms, const QString &ATraders, const TDealInfo &ADeal,
                                bool AExcel, std::int32_t ASession);

// Tells the trader that written reports could not be opened, and in which folders they are.
void ShowDealReportsNotOpened(const QStringList &AFolders);
// The same for an opener that started and then failed: folders told within a moment share a box.
void TellDealReportNotOpened(const QString &AFolder);
