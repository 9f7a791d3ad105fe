#pragma once

#include "client/polevod/PolevodClasses.h"

#include <QString>
#include <functional>

namespace sim {

class SoapService;

// The trading server's wording of payment terms and delivery periods: GetPaymentConditionText
// and GetDeliveryPeriodText echo the record they get with a wording built from its fields, the
// codes named after the server's own reference tables (volumes, payment moments, delivery
// methods and terms). The same record always gets the same wording. Failures per call are
// scripted through SoapService (ErrCode, SOAP fault, HTTP status, dropped connection).
class TermsTexts
{
public:
    // `table`: the server's current text table of an operation ("GetVolumes", ...).
    explicit TermsTexts(std::function<QString(const QString &operation)> table) : m_table(std::move(table)) {}

    void install(SoapService &service);

    QString paymentWording(const TPaymentCondition &pc) const;
    QString deliveryWording(const TDeliveryPeriod &dp) const;

private:
    // Field `nameField` of the first row of the operation's table whose field `codeField` is
    // `code`; empty when none.
    QString name(const QString &operation, int codeField, int nameField, std::int32_t code) const;

    std::function<QString(const QString &)> m_table;
};

} // namespace sim
