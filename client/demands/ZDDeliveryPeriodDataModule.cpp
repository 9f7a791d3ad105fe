/*
 * Reads the two flat delivery lists as fixed-width rows, checks the values entered in the dialog
 * and writes them into a period record. The flags in the rows tell whether a method shows the
 * start date and a term the end date. CheckDeliveryValues and StoreDeliveryValues share no state:
 * storing checks nothing, so a caller has to check first and store on an empty message.
 */
#include "client/demands/ZDDeliveryPeriodDataModule.h"

#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <cmath>

namespace {

// Row r starts at r times the width, and the integer division in the loops drops an incomplete
// last row: seven method strings make two rows, and the seventh is not read.
constexpr qsizetype kMethodRow = 3;
constexpr qsizetype kTermRow = 4;

// "0" false, any other number true, "true"/"false" in any case; anything else raises.
bool StrToBool(const QString &text)
{
    int value = 0;
    // Integers are settled first, so "-1" is true and "0" is false before the words are tried.
    if (zd::TryStrToInt(text, value))
        return value != 0;
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw zd::Exception(QStringLiteral("\"%1\" is not a valid boolean value").arg(text));
}

} // namespace

QString TDeliveryPeriodDataModule::GetDeliveryPeriodString(TDeliveryPeriod &ADeliveryPeriod)
{
    return RequestText(&IPolevod::GetDeliveryPeriodText, ADeliveryPeriod, &TDeliveryPeriod::p_D_P_TEXT);
}

QList<TCodeItem> TDeliveryLists::Methods() const
{
    QList<TCodeItem> out;
    for (qsizetype r = 0; r < FlstMethods.size() / kMethodRow; ++r)
        out.append({FlstMethods[r * kMethodRow + 1], zd::StrToInt(FlstMethods[r * kMethodRow])});
    return out;
}

QStringList TDeliveryLists::MethodNames() const
{
    return RowFields(FlstMethods, kMethodRow, 1);
}

QStringList TDeliveryLists::TermNames() const
{
    return RowFields(FlstTerms, kTermRow, 2);
}

QList<TCodeItem> TDeliveryLists::Terms(std::int32_t AMethod) const
{
    QList<TCodeItem> out;
    for (qsizetype r = 0; r < FlstTerms.size() / kTermRow; ++r) {
        // The third row (r = 2) starts at string 8, with its term code at 8, method code at 9,
        // name at 10 and end-date flag at 11.
        const QString *row = FlstTerms.constData() + r * kTermRow;
        if (IsCode(row[1], AMethod))
            out.append({row[2], zd::StrToInt(row[0])});
    }
    return out;
}

bool TDeliveryLists::IsDateFromShown(std::int32_t AMethod) const
{
    for (qsizetype r = 0; r < FlstMethods.size() / kMethodRow; ++r) {
        if (IsCode(FlstMethods[r * kMethodRow], AMethod))
            return StrToBool(FlstMethods[r * kMethodRow + 2]);
    }
    return false;
}

bool TDeliveryLists::IsDateToShown(std::int32_t ATerm) const
{
    for (qsizetype r = 0; r < FlstTerms.size() / kTermRow; ++r) {
        if (IsCode(FlstTerms[r * kTermRow], ATerm))
            return StrToBool(FlstTerms[r * kTermRow + 3]);
    }
    return false;
}

QString CheckDeliveryValues(const TDeliveryInput &AInput, double ASessionDate)
{
    // The time of day is dropped on each side. With a session at 45000.75 and a start at 45000.0
    // the raw values would fail the start check, while the whole days are equal and pass.
    const double sessionDay = std::floor(ASessionDate);
    const double from = std::floor(AInput.DateFrom);
    const double to = std::floor(AInput.DateTo);
    if (AInput.MethodText.isEmpty())
        return FieldRequiredText(AInput.MethodCaption);
    if (AInput.TermText.isEmpty())
        return FieldRequiredText(AInput.TermCaption);
    if (AInput.DateFromShown && from < sessionDay)
        return QStringLiteral("Дата начала поставки должна быть больше даты проведения сессии");
    if (AInput.DateToShown && to < sessionDay)
        return QStringLiteral("Дата окончания поставки должна быть больше даты проведения сессии");
    // A hidden date takes no part, so whatever value its control still holds cannot block saving.
    if (AInput.DateFromShown && AInput.DateToShown && to < from)
        return QStringLiteral("Дата окончания поставки должна быть больше даты начала поставки!");
    if (AInput.Text.isEmpty())
        return QStringLiteral("Текст срока поставки не сформирован.");
    return QString();
}

void StoreDeliveryValues(const TDeliveryInput &AInput, TDeliveryPeriod &ADelivPeriod)
{
    ADelivPeriod.p_DELIVERY_METHOD = AInput.Method;
    ADelivPeriod.p_STAT_TERM = AInput.Term;
    ADelivPeriod.p_DELIVERY_DATE_BEGIN = AInput.DateFromShown ? std::floor(AInput.DateFrom) : 0;
    ADelivPeriod.p_DELIVERY_DATE_END = AInput.DateToShown ? std::floor(AInput.DateTo) : 0;
    ADelivPeriod.p_D_P_TEXT = AInput.Text;
}
