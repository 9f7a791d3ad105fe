/*
 * Turns one concluded deal into a printable .xls sheet and, on request, hands it to the desktop to
 * open. BuildDealReport drives the path: it reads the parties, has DealReportWorkbook lay out the
 * sheet in memory, and only then touches the disk for the folder and the file. A failure to open
 * that is known at once goes back in the result, while a later one arrives through a callback and
 * is collected in a list that a short timer empties into one message box.
 */
#include "client/account/ZDDealsList.h"

#include "client/misc/ZDMisc.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Exception.h"
#include "platform/sys/FileReplace.h"
#include "platform/sys/Formats.h"
#include "platform/sys/Process.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <stdexcept>
#include <utility>

using namespace zd::xls;

// The table is indexed by AKind - 1, so its entries must keep their order: kind 7 reads kinds[6],
// which is 10 points, bold, centred, with thin borders. The style is rebuilt from a default one,
// so nothing the caller had set in it survives.
void SetReportCellFormat(int AKind, Style &AFormat)
{
    struct Kind
    {
        double points;
        bool bold;
        HAlign horizontal;
        VAlign vertical;
        Line borders;
    };
    static const Kind kinds[] = {
        {10, true, HAlign::Centre, VAlign::Centre, Line::None}, // 1: titles
        {7, false, HAlign::Centre, VAlign::Centre, Line::Thin}, // 2: row captions of the parties
        {8, false, HAlign::Centre, VAlign::Centre, Line::Thin}, // 3
        {9, false, HAlign::Centre, VAlign::Centre, Line::Thin}, // 4: the tables
        {7, false, HAlign::Left, VAlign::Top, Line::None},      // 5: the closing note
        {9, false, HAlign::Left, VAlign::Top, Line::None},      // 6: the terms
        {10, true, HAlign::Centre, VAlign::Centre, Line::Thin}, // 7: section, session, date
        {9, false, HAlign::Centre, VAlign::Centre, Line::None}, // 8: the lead-in
    };
    // Checked before the table is indexed: kind 0 would read in front of the array and kind 9 past
    // its end.
    if (AKind < 1 || AKind > 8)
        return;
    const Kind &k = kinds[AKind - 1];
    AFormat = Style();
    AFormat.font = Font{QStringLiteral("Times New Roman"), k.points, k.bold, false};
    AFormat.horizontal = k.horizontal;
    AFormat.vertical = k.vertical;
    AFormat.wrap = true;
    AFormat.borders = Borders::all(k.borders);
}

namespace {

// An amount with its currency's display mask and the regional formats, then its currency. The
// report keeps the blanks the mask writes before the first digit, as the exchange's reports do.
QString moneyText(double amount, const QString &currency)
{
    return zd::FormatFloat(GetCurrencyDisplayFormat(currency), amount, zd::regionalFormats()) + u' ' +
           currency;
}

// Writes texts by cell address and kind number, with the eight formats prepared once in the
// constructor. It keeps only a reference to the sheet, so the workbook must outlive it.
class ReportSheet
{
public:
    ReportSheet(Sheet &sheet, std::int32_t numDeal) : m_sheet(sheet), m_numDeal(numDeal)
    {
        // Kinds count from 1, so slot 0 stays a default style and a kind indexes the array
        // directly.
        for (int kind = 1; kind <= 8; ++kind)
            SetReportCellFormat(kind, m_formats[kind]);
    }

    // `at` is one cell or a range to merge; the format goes on its first cell.
    void put(const char *at, const QString &text, int kind)
    {
        const Range r = range(QString::fromLatin1(at));
        try {
            m_sheet.setText(r.first, text, m_formats[kind]);
        } catch (const std::length_error &) {
            // The length error becomes one that names the deal and the length of the text. It
            // leaves DealReportWorkbook before BuildDealReport has created a folder or a file, so
            // nothing half-written stays behind.
            throw zd::Exception(
                QStringLiteral("Сведения о сделке %1 не помещаются в ячейку листа (%2 символов)")
                    .arg(m_numDeal)
                    .arg(text.size()));
        }
        // A plain address such as "A10" gives a range whose first and last cells are equal, which
        // needs no merge.
        if (r.first != r.last)
            m_sheet.merge(r);
    }
    void format(const char *cells, int kind)
    {
        // Styles the whole range, where put styles only the first cell; the frame of a merged
        // block needs this for the cells under the merge.
        m_sheet.setStyle(range(QString::fromLatin1(cells)), m_formats[kind]);
    }

private:
    Sheet &m_sheet;
    std::int32_t m_numDeal;
    Style m_formats[9];
};

// The client's value, unless it is empty or the party's own; then `blanks` blanks.
QString clientValue(const QString &client, const QString &own, const QString &suffix, int blanks)
{
    // With the own number "12", a client "12" gives only blanks, so the participant is not listed
    // twice, while a client "15" with the suffix " " gives "15 ".
    return !client.isEmpty() && client != own ? client + suffix : QString(blanks, u' ');
}

} // namespace

// Lays out the sheet without touching the clock or the disk; amounts follow the regional formats.
// Rows 9 to 15 set the seller (columns B to E) beside the buyer (F to J), row 17 holds the heads
// of the deal table and row 18 its values.
Workbook DealReportWorkbook(const TDealParties &AParties, const TDealInfo &ADeal, std::int32_t ASession,
                            const QDate &ADate)
{
    const TDealInfo &d = ADeal;
    Workbook book(QString::number(d.p_NUM_DEAL));
    Sheet &sh = book.sheet();
    PageSetup &page = sh.pageSetup();
    page.landscape = true;
    page.scalePercent = 83;
    page.leftMargin = 0.4;
    page.topMargin = 0.4;
    page.rightMargin = 0.4;
    page.bottomMargin = 0.04;
    page.headerMargin = 0;
    page.footerMargin = 0;
    page.copies = 3;

    // Eleven widths, for columns A to K: the deal table ends at J, but rows 21 and 22 are merged
    // on to K.
    static const int widths[] = {4608, 4608, 4608, 3840, 3328, 3072, 2304, 3584, 3584, 3840, 2304};
    for (int col = 0; col < int(std::size(widths)); ++col)
        sh.setColumnWidth(col, widths[col]);

    ReportSheet r(sh, d.p_NUM_DEAL);
    const TDealParties::Side &seller = AParties.Seller;
    const TDealParties::Side &buyer = AParties.Buyer;

    r.put("A2:J2", QStringLiteral("Открытое акционерное общество \"Ольмарис\""), 1);
    r.put("A4:J4", QStringLiteral("ИНФОРМАЦИЯ О СОВЕРШЕННОЙ БИРЖЕВОЙ СДЕЛКЕ"), 1);
    r.put("A6:B6", QStringLiteral("Сельхозпродукция"), 7);
    r.format("A6:F6", 7);
    r.put("C6:D6", QStringLiteral("Торговая сессия №") + QString::number(ASession), 7);
    r.put("E6:F6", ADate.toString(QStringLiteral("dd.MM.yyyy")), 7);
    r.put("A8:H8", QStringLiteral("На биржевых торгах в ОАО \"Ольмарис\" совершена следующая сделка:"), 8);

    r.put("B9:E9", QStringLiteral("Продавец"), 4);
    r.put("F9:J9", QStringLiteral("Покупатель"), 4);
    r.put("A10", QStringLiteral("Рег. номер участника"), 2);
    r.put("B10:E10", seller.RegNumber + u' ', 4);
    r.put("F10:J10", buyer.RegNumber + u' ', 4);
    r.put("A11", QStringLiteral("Сведения об участнике биржевой торговли"), 2);
    r.put("B11:E11", seller.Information, 4);
    r.put("F11:J11", buyer.Information, 4);
    r.put("A12", QStringLiteral("Регистр. номер клиента"), 2);
    r.put("B12:E12", clientValue(seller.ClientRegNumber, seller.RegNumber, QStringLiteral(" "), 9), 4);
    r.put("F12:J12", clientValue(buyer.ClientRegNumber, buyer.RegNumber, QStringLiteral(" "), 9), 4);
    r.put("A13", QStringLiteral("Сведения о клиенте, в интересах которого совершена сделка"), 2);
    r.put("B13:E13", clientValue(seller.ClientInformation, seller.Information, QString(), 11), 4);
    r.put("F13:J13", clientValue(buyer.ClientInformation, buyer.Information, QString(), 11), 4);
    r.put("A14", QStringLiteral("Сведения о структурном подразделении"), 2);
    r.put("B14:E14", seller.Subdivision, 4);
    r.put("F14:J14", buyer.Subdivision, 4);
    r.put("A15", QStringLiteral("Трейдер (Ф.И.О.), регистрационный номер"), 2);
    r.put("B15:E15", seller.Trader, 4);
    r.put("F15:J15", buyer.Trader, 4);
    // Column A is left out, so that its captions below row 9 keep the smaller print of kind 2.
    r.format("B9:J15", 4);

    static const char *const heads[] = {
        "Регистрационный номер сделки (xx/dddddddd-nnn)",
        "Наименование товара, код ТН ВЭД ТС",
        "Соответствие качества товара стандартам и другим документам",
        "Местонахождение товара",
        "Количество товара",
        "Цена (без НДС)",
        "Ставка НДС",
        "Сумма НДС",
        "Стоимость (с учётом НДС)",
        "Условия поставки",
    };
    static const char *const row17[] = {"A17", "B17", "C17", "D17", "E17", "F17", "G17", "H17", "I17", "J17"};
    // The addresses and the heads are paired by index, so both arrays must keep ten entries in the
    // same order as the values of row 18.
    for (int c = 0; c < 10; ++c)
        r.put(row17[c], QString::fromUtf8(heads[c]), 4);

    double vat = 0;
    // Only whether the rate parses matters, not the parsed value. A rate "20" is printed as "20%"
    // with its VAT amount; a rate given in words is printed as it stands, with "-" for the amount.
    const bool vatIsNumber = zd::TryStrToFloat(d.p_ACT_Value, vat, zd::regionalFormats());
    r.put("A18", d.p_REG_NUMBER, 4);
    r.put("B18", d.p_FULL_NAME, 4);
    r.put("C18", d.p_STANDART, 4);
    r.put("D18", d.p_LOCATION, 4);
    r.put("E18", zd::FloatToStr(d.p_LOT_VALUE, zd::regionalFormats()) + u' ' + d.p_NAME_ED_IZM, 4);
    r.put("F18", d.p_COMBINED_LOT == 1 ? QStringLiteral("-") : moneyText(d.p_PRICE, d.p_VALUTA), 4);
    r.put("G18", vatIsNumber ? d.p_ACT_Value + u'%' : d.p_ACT_Value, 4);
    r.put("H18", vatIsNumber ? moneyText(d.p_SUM_ACT, d.p_VALUTA) : QStringLiteral("-"), 4);
    r.put("I18", moneyText(d.p_SUM_DEAL, d.p_VALUTA), 4);
    r.put("J18", d.p_DELIVERY_CONDITION, 4);

    r.put("A19:J19", QStringLiteral("Условия оплаты: ") + d.p_USL_OPL, 6);
    r.put("A20:J20", QStringLiteral("Срок поставки : ") + d.p_DELIVERY_PERIOD, 6);
    r.put("A21:K21", QStringLiteral("Дополнительные условия : ") + d.p_ADD_INFORMATION, 6);
    r.put("A22:K22", QStringLiteral("Источник финансирования : ") + d.p_NAME_FINANCE, 6);
    r.put(
        "A23:J23",
        QStringLiteral("Совершенная биржевая сделка оформляется биржевым договором. Условия, содержащиеся в "
                       "биржевом договоре, должны соответствовать  существу совершенной биржевой сделки. "),
        5);
    r.put("A25:J25",
          QStringLiteral("xx-код секции; dddddddd-дата торгов, nnn-порядковый номер регистрации сделки"), 6);

    // The row indexes count from 0, so 3 and 21 are rows 4 and 22. This comes last because the
    // height of wrapped text depends on the texts and column widths set above.
    sh.fitRowHeights(3, 21, 1.1); // rows 4 to 22
    return book;
}

// The day stands before the month: day 5 of month 3 in session 12 gives a name that ends in
// ".05.03_12_Сельхозпродукция".
QString DealReportFolder(const QString &ADocuments, const QDate &ADate, std::int32_t ASession)
{
    return ADocuments + u'/' + ADate.toString(QStringLiteral("yyyy.dd.MM")) + u'_' +
           QString::number(ASession) + QStringLiteral("_Сельхозпродукция");
}

// Folder is filled in on every normal return, even when nothing was saved, and OpenFailed is set
// only for a file that was written. Exceptions from reading the parties or building the sheet pass
// to the caller.
TDealReportFile BuildDealReport(const QString &AFirms, const QString &ATraders, const TDealInfo &ADeal,
                                bool AExcel, std::int32_t ASession)
{
    const TDealParties parties = ReadDealParties(AFirms, ATraders);
    // Read once, so that the date on the sheet and the one in the folder name agree even around
    // midnight.
    const QDate today = zd::Clock::instance().currentLocal().date();
    const Workbook book = DealReportWorkbook(parties, ADeal, ASession, today);

    TDealReportFile result;
    result.Folder = DealReportFolder(GetMyDocumentsFolder(), today, ASession);
    // The dated folder is the report's own: one that is a link would put the report where it
    // points, which may lie anywhere.
    if (QFileInfo(result.Folder).isSymLink()) {
        ui::showMessage(QStringLiteral("Сведения о сделке не сохранены: папка для них является ссылкой на "
                                       "другое место.\nУдалите ссылку или переименуйте её:\n") +
                            QDir::toNativeSeparators(result.Folder),
                        QStringLiteral("Сделки"), ui::Icon::Error);
        return result;
    }
    // Creates missing parents too and accepts a folder that already exists, so the deals of one
    // day and session share it.
    QDir().mkpath(result.Folder);
    const QString file = result.Folder + u'/' + QString::number(ADeal.p_NUM_DEAL) + QStringLiteral(".xls");
    // Saving writes a new file and renames it over the old one: a link in the file's place is
    // replaced, never written through, and a read-only file stays as it is.
    const bool saved = book.save(file);
    if (!saved) {
        QString text =
            QStringLiteral("Ошибка при сохранении информации о сделке в файл!\n\rВозможно информация о "
                           "данной сделке уже открыта в Excel!");
        if (zd::IsReadOnlyFile(file))
            text += QStringLiteral("\n\rФайл доступен только для чтения: ") + QDir::toNativeSeparators(file);
        ui::showMessage(text, QStringLiteral("Zernodesk"), ui::Icon::Error);
    }
    // An earlier file of the deal that could not be replaced is not this report: it is not opened.
    if (AExcel && saved) {
        // Captured by value, because the callback may run after this function has returned. The
        // two failure paths stay apart: the return value sets OpenFailed, the callback goes to
        // TellDealReportNotOpened.
        const QString folder = result.Folder;
        result.OpenFailed =
            !zd::openDocument(file, nullptr, [folder](const QString &) { TellDealReportNotOpened(folder); });
    }
    return result;
}

namespace {

// Folders whose reports an opener gave up on after it had started, told in one box a moment
// after the first: the openers of one run end together.
QStringList &LateFailures()
{
    // One list for the whole process. It has no lock, so adding to it and emptying it must happen
    // on the same thread.
    static QStringList folders;
    return folders;
}

} // namespace

// The first folder starts a timer and later ones only join the list. Failures for folders A, A and
// B at 0, 100 and 200 ms therefore give one box that names A and B once each.
void TellDealReportNotOpened(const QString &AFolder)
{
    QStringList &late = LateFailures();
    if (late.contains(AFolder))
        return;
    late << AFolder;
    // More than one entry means that the timer is already running; only the step from an empty
    // list to one entry starts it.
    if (late.size() > 1)
        return;
    // The application object is the timer's context, so a shot still pending when the application
    // object is destroyed is dropped.
    QTimer::singleShot(300, QCoreApplication::instance(), [] {
        // The list is emptied before the box appears, so a failure reported while the box is open
        // finds an empty list and starts a timer of its own instead of being lost.
        const QStringList folders = std::exchange(LateFailures(), {});
        ui::guarded([&] { ShowDealReportsNotOpened(folders); });
    });
}

// Takes a list so that a run over many deals ends in one box, with each folder on its own line.
void ShowDealReportsNotOpened(const QStringList &AFolders)
{
    // Without a program for the files the trader would otherwise see nothing happen.
    ui::showMessage(QStringLiteral("Не удалось открыть сведения о сделке программой для файлов Excel.\n"
                                   "Сведения сохранены в папке:\n") +
                        AFolders.join(u'\n'),
                    QStringLiteral("Сделки"), ui::Icon::Warning);
}
