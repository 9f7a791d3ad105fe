/*
 * Builds the Russian wording for payment conditions and delivery periods and answers the two SOAP
 * operations that ask for it. Each handler decodes the record from the call, has a wording method
 * turn its codes into names through name(), stores the sentence in the record and writes the
 * record back. A code without a name still yields text, because its number is put in instead. The
 * handlers capture this object, so it must outlive their use by the service.
 */
#include "sim/TermsTexts.h"

#include "platform/soap/TextTable.h"
#include "platform/sys/DayCount.h"
#include "sim/SoapService.h"

#include <QStringList>

namespace sim {

namespace {

QString date(double dayCount)
{
    return zd::dateOfDayCount(dayCount).toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// Asks m_table and builds the table anew on each lookup; rows too short for both fields are
// skipped and the first match wins.
QString TermsTexts::name(const QString &operation, int codeField, int nameField, std::int32_t code) const
{
    const soap::TextTable t(m_table(operation));
    for (int r = 0; r < t.rowCount(); ++r) {
        if (t.fieldCount(r) <= std::max(codeField, nameField))
            continue;
        if (t.intFieldDef(r, codeField, -1) == code)
            return t.fieldString(r, nameField);
    }
    return QString();
}

QString TermsTexts::paymentWording(const TPaymentCondition &pc) const
{
    QString volume = name(QStringLiteral("GetVolumes"), 0, 1, pc.p_DELIVERIES);
    if (volume.isEmpty())
        volume = QStringLiteral("Объём %1").arg(pc.p_DELIVERIES);
    const auto part = [this](const QString &what, std::int32_t share, std::int32_t term, std::int32_t moment,
                             std::int32_t day, double when) {
        QString moments = name(QStringLiteral("GetPaymentMoments"), 0, 1, moment);
        if (moments.isEmpty())
            moments = QStringLiteral("момент %1").arg(moment);
        // Only a day of 1 gives a period in bank days; any other value gives the calendar date and
        // ignores the term. With share 30, term 5 and day 1 a prepayment reads "предоплата 30% в
        // течение 5 банковских дней", then the moment.
        const QString due = day == 1
                                ? QStringLiteral("в течение %1 банковских дней %2").arg(term).arg(moments)
                                : QStringLiteral("%1 %2").arg(moments, date(when));
        // The looked-up text goes in last, so a percent marker inside it is not taken for a
        // placeholder.
        return QStringLiteral("%1 %2% %3").arg(what).arg(share).arg(due);
    };
    QStringList parts;
    // A share of zero or less leaves its part out; shares of 30 and 70 give both parts, joined by
    // a semicolon.
    if (pc.p_PREPAYMENT > 0)
        parts << part(QStringLiteral("предоплата"), pc.p_PREPAYMENT, pc.p_PREPAYMENT_TERM,
                      pc.p_PREPAYMENT_MOMENT, pc.p_PREPAYMENT_DAY, pc.p_PREPAYMENT_DATE);
    if (pc.p_DEFERRED_1 > 0)
        parts << part(QStringLiteral("отсрочка"), pc.p_DEFERRED_1, pc.p_DEFERRED_TERM_1, pc.p_DEFERRED_MOMENT,
                      pc.p_DEFERRED_DAY, pc.p_DEFERRED_DATE);
    if (parts.isEmpty())
        parts << QStringLiteral("порядок оплаты не указан");
    return QStringLiteral("%1: %2.").arg(volume, parts.join(QStringLiteral("; ")));
}

QString TermsTexts::deliveryWording(const TDeliveryPeriod &dp) const
{
    QString method = name(QStringLiteral("GetDelivMethod"), 0, 1, dp.p_DELIVERY_METHOD);
    if (method.isEmpty())
        method = QStringLiteral("начало %1").arg(dp.p_DELIVERY_METHOD);
    // GetTerm: method code, term code, name, end-date flag.
    QString term = name(QStringLiteral("GetTerm"), 1, 2, dp.p_STAT_TERM);
    if (term.isEmpty())
        term = QStringLiteral("срок %1").arg(dp.p_STAT_TERM);
    QString text = QStringLiteral("Поставка %1").arg(method);
    // A day count of zero or less means no date, so the text omits it.
    if (dp.p_DELIVERY_DATE_BEGIN > 0)
        text += QLatin1Char(' ') + date(dp.p_DELIVERY_DATE_BEGIN);
    text += QStringLiteral(", %1").arg(term);
    if (dp.p_DELIVERY_DATE_END > 0)
        text += QStringLiteral(" по %1").arg(date(dp.p_DELIVERY_DATE_END));
    return text + QLatin1Char('.');
}

void TermsTexts::install(SoapService &service)
{
    service.on(QStringLiteral("GetPaymentConditionText"), [this](Call &c) {
        TPaymentCondition pc;
        TPaymentCondition::soapBinding().fromValue(c.in(QStringLiteral("p_PaymentCondition")), pc);
        pc.p_P_C_TEXT = paymentWording(pc);
        // This replaces the whole value, so the full record is encoded again, not just its text.
        c.out(QStringLiteral("p_PaymentCondition")) = TPaymentCondition::soapBinding().toValue(pc);
    });
    service.on(QStringLiteral("GetDeliveryPeriodText"), [this](Call &c) {
        TDeliveryPeriod dp;
        TDeliveryPeriod::soapBinding().fromValue(c.in(QStringLiteral("p_DeliveryPeriod")), dp);
        dp.p_D_P_TEXT = deliveryWording(dp);
        c.out(QStringLiteral("p_DeliveryPeriod")) = TDeliveryPeriod::soapBinding().toValue(dp);
    });
}

} // namespace sim
