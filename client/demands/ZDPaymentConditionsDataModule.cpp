/*
 * Turns the flat payment reference lists into list-box entries, checks the trader's input and
 * writes it into the terms record that goes to the server for wording. The lookups walk the lists
 * row by row and keep no state of their own beyond references to them. Checking and storing work
 * on plain values instead of controls, and they are independent: storing does no checks, so a
 * caller that needs complete terms runs CheckPaymentValues first.
 */
#include "client/demands/ZDPaymentConditionsDataModule.h"

#include "platform/sys/Formats.h"

#include <cmath>

namespace {

// Strings per row, used as row * size + field. The fixed field offsets below depend on these
// sizes, so a change of the list layout must change both.
constexpr qsizetype kVolumeRow = 2;
constexpr qsizetype kMomentRow = 3;
constexpr qsizetype kConditionRow = 5;

} // namespace

QString TPaymentConditionsDataModule::GetPayConditionString(TPaymentCondition &APaymentCondition)
{
    return RequestText(&IPolevod::GetPaymentConditionText, APaymentCondition, &TPaymentCondition::p_P_C_TEXT);
}

// For example 100 gives 1, 40 gives 2 and 0 gives 3; a negative share also ends as 3.
int TPaymentLists::ShareKind(int APrepayment)
{
    if (APrepayment == 100)
        return 1;
    return APrepayment > 0 ? 2 : 3;
}

QList<TCodeItem> TPaymentLists::Volumes() const
{
    QList<TCodeItem> out;
    // The integer division drops an incomplete last row: five strings make two rows, so the name
    // at + 1 is always within the list.
    for (qsizetype r = 0; r < FlstVolumes.size() / kVolumeRow; ++r)
        out.append({FlstVolumes[r * kVolumeRow + 1], zd::StrToInt(FlstVolumes[r * kVolumeRow])});
    return out;
}

QStringList TPaymentLists::VolumeNames() const
{
    return RowFields(FlstVolumes, kVolumeRow, 1);
}

QStringList TPaymentLists::MomentNames() const
{
    return RowFields(FlstMoments, kMomentRow, 1);
}

QList<TCodeItem> TPaymentLists::PrepaymentMoments(std::int32_t AVolume, int AShareKind) const
{
    QList<TCodeItem> out;
    // -1 means no volume here, so it must not reach the comparison, where a row coded "-1" would
    // match it.
    if (AVolume < 0)
        return out;
    for (qsizetype r = 0; r < FlstConditions.size() / kConditionRow; ++r) {
        const QString *row = FlstConditions.constData() + r * kConditionRow;
        // The emptiness test comes before the strict StrToInt, which would raise on a row that has
        // no prepayment moment.
        if (IsCode(row[1], AVolume) && IsCode(row[2], AShareKind) && !row[3].isEmpty())
            out.append({GetMomentName(row[3]), zd::StrToInt(row[3])});
    }
    return out;
}

QList<TCodeItem> TPaymentLists::DelayMoments(std::int32_t AVolume, int AShareKind,
                                             std::int32_t APrepaymentMoment) const
{
    QList<TCodeItem> out;
    if (AVolume < 0)
        return out;
    for (qsizetype r = 0; r < FlstConditions.size() / kConditionRow; ++r) {
        const QString *row = FlstConditions.constData() + r * kConditionRow;
        // The default of -1 makes an empty prepayment moment equal to "none chosen", so such rows
        // are found when the caller passes -1.
        if (IsCode(row[1], AVolume) && IsCode(row[2], AShareKind) &&
            zd::StrToIntDef(row[3], -1) == APrepaymentMoment && !row[4].isEmpty())
            out.append({GetMomentName(row[4]), zd::StrToInt(row[4])});
    }
    return out;
}

QString TPaymentLists::GetMomentName(const QString &ACode) const
{
    for (qsizetype r = 0; r < FlstMoments.size() / kMomentRow; ++r) {
        // Compares the code as text, whereas IsMomentInDays compares it as a number.
        if (FlstMoments[r * kMomentRow] == ACode)
            return FlstMoments[r * kMomentRow + 1];
    }
    return QString();
}

bool TPaymentLists::IsMomentInDays(std::int32_t ACode) const
{
    for (qsizetype r = 0; r < FlstMoments.size() / kMomentRow; ++r) {
        // The first row with the code decides; a flag that is no number counts as 0 and gives
        // false.
        if (IsCode(FlstMoments[r * kMomentRow], ACode))
            return zd::StrToIntDef(FlstMoments[r * kMomentRow + 2], 0) == 1;
    }
    return true;
}

namespace {

// The message of the first failing check of one part, or empty. `term`, `moment`: the field
// names in the messages.
QString CheckPart(const TPaymentPart &p, double sessionDay, const QString &term, const QString &moment)
{
    // A part with neither its date nor its term enabled passes without a moment, which lets an
    // unused part stay empty.
    if (p.DateEnabled && p.DateShown) {
        if (p.Date <= 0)
            return FieldRequiredText(term);
        // Both sides are whole days, so a payment on the session's own day passes whatever the
        // session's hour.
        if (std::floor(p.Date) < sessionDay)
            return QStringLiteral("Дата оплаты должна быть не менее даты проведения сессии");
        if (p.Moment < 0)
            return FieldRequiredText(moment);
    } else if (p.TermEnabled) {
        if (p.TermBlank || p.Term <= 0)
            return FieldRequiredText(term);
        if (p.Moment < 0)
            return FieldRequiredText(moment);
    }
    return QString();
}

void StorePart(const TPaymentPart &p, std::int32_t &share, std::int32_t &term, std::int32_t &moment,
               std::int32_t &day, double &date)
{
    // The moment decides whether the part exists: without one even an entered share is stored as
    // -1, and a date as 0.
    if (p.Moment < 0) {
        share = -1;
        term = -1;
        moment = -1;
        day = -1;
        date = 0;
        return;
    }
    share = p.Share;
    term = p.TermShown ? p.Term : -1;
    moment = p.Moment;
    // Marks which form the part has: 1 goes with a term, -1 with a date. The field of the other
    // form gets its empty value.
    day = p.TermShown ? 1 : -1;
    date = p.DateShown ? std::floor(p.Date) : 0;
}

} // namespace

QString CheckPaymentValues(const TPaymentInput &AInput, double ASessionDate)
{
    const double sessionDay = std::floor(ASessionDate);
    // Both shares are tested for emptiness before the sum, as -1 and 101 would otherwise add up to
    // 100.
    if (AInput.Prepayment.Share < 0)
        return FieldRequiredText(QStringLiteral("Размер предоплаты"));
    if (AInput.Delay.Share < 0)
        return FieldRequiredText(QStringLiteral("Размер отсрочки"));
    if (AInput.Prepayment.Share + AInput.Delay.Share != 100)
        return QStringLiteral("Сумма процентов предоплаты и осрочки должна равняться 100");
    QString message = CheckPart(AInput.Prepayment, sessionDay, QStringLiteral("Срок предоплаты"),
                                QStringLiteral("Момент предоплаты"));
    if (message.isEmpty())
        message = CheckPart(AInput.Delay, sessionDay, QStringLiteral("Срок отсрочки"),
                            QStringLiteral("Момент отсрочки"));
    if (!message.isEmpty())
        return message;
    if (AInput.Volume < 0)
        return FieldRequiredText(QStringLiteral("Объём поставки"));
    // An empty wording blocks the save, so terms whose wording request failed cannot be stored
    // through it.
    if (AInput.Text.isEmpty())
        return QStringLiteral("Текст условия оплаты не сформирован.");
    return QString();
}

void StorePaymentValues(const TPaymentInput &AInput, TPaymentCondition &APayCondition)
{
    TPaymentCondition &pc = APayCondition;
    pc.p_DELIVERIES = AInput.Volume;
    StorePart(AInput.Prepayment, pc.p_PREPAYMENT, pc.p_PREPAYMENT_TERM, pc.p_PREPAYMENT_MOMENT,
              pc.p_PREPAYMENT_DAY, pc.p_PREPAYMENT_DATE);
    StorePart(AInput.Delay, pc.p_DEFERRED_1, pc.p_DEFERRED_TERM_1, pc.p_DEFERRED_MOMENT, pc.p_DEFERRED_DAY,
              pc.p_DEFERRED_DATE);
    pc.p_P_C_TEXT = AInput.Text;
}
