#pragma once

// One deal's report as the exchange lays it out, shared by the xlrd and the LibreOffice tests: the
// answers the report is written from and every cell a reader should find, written out here from
// the layout rather than from the report's code.

#include "client/polevod/PolevodClasses.h"
#include "tests/support/XlsReadBack.h"

#include <QDate>
#include <QString>
#include <map>
#include <vector>

namespace dealreport {

inline const QDate kDay(2024, 3, 5);
inline constexpr std::int32_t kSession = 8812;

// The firms text: both parties, the buyer's client (another firm), the seller's client (the seller
// itself: it trades for itself), the buyer's subdivision, a kind the report does not know, and the
// buyer listed twice (the last row counts).
inline QString firms()
{
    return QStringList{
        QStringLiteral("1\t000000000\tустаревшая строка"),
        QStringLiteral("2\t190000567\tОАО «Нива-Агро», 222310, г. Молодечно, ул. Заводская, 3"),
        QStringLiteral("1\t190000111\tООО «Зернотрейд», 220030, г. Минск, ул. Полевая, 12"),
        QStringLiteral("3\t100234\tООО «Агро-Запад», 224000, г. Брест, ул. Советская, 5"),
        QStringLiteral("4\t190000567\tОАО «Нива-Агро», 222310, г. Молодечно, ул. Заводская, 3"),
        QStringLiteral("5\tФилиал в г. Бресте\t"),
        QStringLiteral("0\tне читается\tне читается"),
        QStringLiteral("9\tне читается\tне читается"),
    }
        .join(u'\n');
}

inline QString traders()
{
    return QStringLiteral("1\tИванов Сергей Петрович\tТ-0101\n2\tКовалёва Анна Викторовна\tТ-0310");
}

inline TDealInfo deal()
{
    TDealInfo d;
    d.p_ID_Deal = 1001;
    d.p_NUM_DEAL = 5001;
    d.p_REG_NUMBER = QStringLiteral("03/05032024-001");
    d.p_FULL_NAME = QStringLiteral("Пшеница продовольственная озимая 3 класс насыпью, 1001990000");
    d.p_STANDART = QStringLiteral("СТБ 1666-2006");
    d.p_LOCATION = QStringLiteral("Минская обл., г. Молодечно, элеватор");
    d.p_LOT_VALUE = 250.5;
    d.p_NAME_ED_IZM = QStringLiteral("т");
    d.p_COMBINED_LOT = 0;
    d.p_PRICE = 1520.5;
    d.p_VALUTA = QStringLiteral("BYN");
    d.p_ACT_Value = QStringLiteral("10");
    d.p_SUM_ACT = 38088.53;
    d.p_SUM_DEAL = 418973.78;
    d.p_DELIVERY_CONDITION = QStringLiteral("FCA, элеватор продавца");
    d.p_USL_OPL = QStringLiteral("предоплата 100 % в течение 5 банковских дней");
    d.p_DELIVERY_PERIOD = QStringLiteral("в течение 30 дней с даты заключения договора");
    d.p_ADD_INFORMATION = QStringLiteral("Отгрузка автомобильным транспортом покупателя.");
    d.p_NAME_FINANCE = QStringLiteral("Собственные средства");
    return d;
}

// What a reader reports for the report's formats 1 to 8: Times New Roman, automatic colour,
// wrapped, no fill, and per kind the size, weight, alignments and borders.
inline zdtest::XlsFormat format(int kind)
{
    struct K
    {
        double size;
        bool bold;
        const char *horizontal, *vertical, *borders;
    };
    static const K kinds[] = {
        {10, true, "centre", "centre", "none"}, {7, false, "centre", "centre", "thin"},
        {8, false, "centre", "centre", "thin"}, {9, false, "centre", "centre", "thin"},
        {7, false, "left", "top", "none"},      {9, false, "left", "top", "none"},
        {10, true, "centre", "centre", "thin"}, {9, false, "centre", "centre", "none"},
    };
    const K &k = kinds[kind - 1];
    zdtest::XlsFormat f;
    f.fontName = QStringLiteral("Times New Roman");
    f.fontSize = k.size;
    f.bold = k.bold;
    f.fontColour = QStringLiteral("auto");
    f.horizontal = QString::fromLatin1(k.horizontal);
    f.vertical = QString::fromLatin1(k.vertical);
    f.wrap = true;
    f.left = f.right = f.top = f.bottom = QString::fromLatin1(k.borders);
    return f;
}

struct Cell
{
    QString text; // empty: a formatted blank
    int kind;
};

// Every cell of the sample deal's sheet by A1 reference: the texts, then the formatted blanks of
// the two blocks whose every cell carries a format (A6:F6 and B9:J15).
inline std::map<QString, Cell> expectedCells()
{
    std::map<QString, Cell> c{
        {"A2", {QStringLiteral("Открытое акционерное общество \"Ольмарис\""), 1}},
        {"A4", {QStringLiteral("ИНФОРМАЦИЯ О СОВЕРШЕННОЙ БИРЖЕВОЙ СДЕЛКЕ"), 1}},
        {"A6", {QStringLiteral("Сельхозпродукция"), 7}},
        {"C6", {QStringLiteral("Торговая сессия №8812"), 7}},
        {"E6", {QStringLiteral("05.03.2024"), 7}},
        {"A8", {QStringLiteral("На биржевых торгах в ОАО \"Ольмарис\" совершена следующая сделка:"), 8}},
        {"B9", {QStringLiteral("Продавец"), 4}},
        {"F9", {QStringLiteral("Покупатель"), 4}},
        {"A10", {QStringLiteral("Рег. номер участника"), 2}},
        {"B10", {QStringLiteral("190000567 "), 4}},
        {"F10", {QStringLiteral("190000111 "), 4}},
        {"A11", {QStringLiteral("Сведения об участнике биржевой торговли"), 2}},
        {"B11", {QStringLiteral("ОАО «Нива-Агро», 222310, г. Молодечно, ул. Заводская, 3"), 4}},
        {"F11", {QStringLiteral("ООО «Зернотрейд», 220030, г. Минск, ул. Полевая, 12"), 4}},
        {"A12", {QStringLiteral("Регистр. номер клиента"), 2}},
        {"B12", {QString(9, u' '), 4}}, // the seller trades for itself
        {"F12", {QStringLiteral("100234 "), 4}},
        {"A13", {QStringLiteral("Сведения о клиенте, в интересах которого совершена сделка"), 2}},
        {"B13", {QString(11, u' '), 4}},
        {"F13", {QStringLiteral("ООО «Агро-Запад», 224000, г. Брест, ул. Советская, 5"), 4}},
        {"A14", {QStringLiteral("Сведения о структурном подразделении"), 2}},
        {"F14", {QStringLiteral("Филиал в г. Бресте"), 4}},
        {"A15", {QStringLiteral("Трейдер (Ф.И.О.), регистрационный номер"), 2}},
        {"B15", {QStringLiteral("Ковалёва Анна Викторовна,  Т-0310"), 4}},
        {"F15", {QStringLiteral("Иванов Сергей Петрович,  Т-0101"), 4}},
        {"A17", {QStringLiteral("Регистрационный номер сделки (xx/dddddddd-nnn)"), 4}},
        {"B17", {QStringLiteral("Наименование товара, код ТН ВЭД ТС"), 4}},
        {"C17", {QStringLiteral("Соответствие качества товара стандартам и другим документам"), 4}},
        {"D17", {QStringLiteral("Местонахождение товара"), 4}},
        {"E17", {QStringLiteral("Количество товара"), 4}},
        {"F17", {QStringLiteral("Цена (без НДС)"), 4}},
        {"G17", {QStringLiteral("Ставка НДС"), 4}},
        {"H17", {QStringLiteral("Сумма НДС"), 4}},
        {"I17", {QStringLiteral("Стоимость (с учётом НДС)"), 4}},
        {"J17", {QStringLiteral("Условия поставки"), 4}},
        {"A18", {QStringLiteral("03/05032024-001"), 4}},
        {"B18", {QStringLiteral("Пшеница продовольственная озимая 3 класс насыпью, 1001990000"), 4}},
        {"C18", {QStringLiteral("СТБ 1666-2006"), 4}},
        {"D18", {QStringLiteral("Минская обл., г. Молодечно, элеватор"), 4}},
        {"E18", {QStringLiteral("250,5 т"), 4}},
        // The currency mask writes its blanks before the first digit too.
        {"F18", {QStringLiteral("    1 520,50 BYN"), 4}},
        {"G18", {QStringLiteral("10%"), 4}},
        {"H18", {QStringLiteral("    38 088,53 BYN"), 4}},
        {"I18", {QStringLiteral("    418 973,78 BYN"), 4}},
        {"J18", {QStringLiteral("FCA, элеватор продавца"), 4}},
        {"A19", {QStringLiteral("Условия оплаты: предоплата 100 % в течение 5 банковских дней"), 6}},
        {"A20", {QStringLiteral("Срок поставки : в течение 30 дней с даты заключения договора"), 6}},
        {"A21",
         {QStringLiteral("Дополнительные условия : Отгрузка автомобильным транспортом покупателя."), 6}},
        {"A22", {QStringLiteral("Источник финансирования : Собственные средства"), 6}},
        {"A23",
         {QStringLiteral(
              "Совершенная биржевая сделка оформляется биржевым договором. Условия, содержащиеся в "
              "биржевом договоре, должны соответствовать  существу совершенной биржевой сделки. "),
          5}},
        {"A25",
         {QStringLiteral("xx-код секции; dddddddd-дата торгов, nnn-порядковый номер регистрации сделки"), 6}},
    };
    for (const char *blank : {"B6", "D6", "F6"})
        c.emplace(QString::fromLatin1(blank), Cell{QString(), 7});
    for (int row = 9; row <= 15; ++row)
        for (char col = 'B'; col <= 'J'; ++col)
            c.emplace(QString(QChar(col)) + QString::number(row), Cell{QString(), 4});
    return c;
}

inline QStringList merges()
{
    QStringList m{"A2:J2",   "A4:J4",   "A6:B6",   "C6:D6",   "E6:F6",   "A8:H8",   "B9:E9",
                  "F9:J9",   "B10:E10", "F10:J10", "B11:E11", "F11:J11", "B12:E12", "F12:J12",
                  "B13:E13", "F13:J13", "B14:E14", "F14:J14", "B15:E15", "F15:J15", "A19:J19",
                  "A20:J20", "A21:K21", "A22:K22", "A23:J23", "A25:J25"};
    m.sort();
    return m;
}

// Columns A to K in 1/256 of a character.
inline const std::vector<int> kWidths{4608, 4608, 4608, 3840, 3328, 3072, 2304, 3584, 3584, 3840, 2304};

} // namespace dealreport
