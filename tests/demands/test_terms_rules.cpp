// The rules of the terms dialogs without their widgets: the moments and terms that the reference
// lists allow, the save checks in their order, what is stored, and the wording request of the
// dialogs' data modules against the simulated trading server.

#include "client/core/ZDAppSettings.h"
#include "client/demands/ZDDeliveryPeriodDataModule.h"
#include "client/demands/ZDPaymentConditionsDataModule.h"
#include "platform/soap/SoapErrors.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandFormsFixture.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Lists, checks and store functions are driven with plain string lists and input records, with no
// server behind them. The list classes turn flat rows into items to choose from, the check
// functions return the first failing message or an empty string, and the store functions turn the
// same input into the record to send. The TermsWording tests then pass such records through data
// modules to a server started in SetUp, so a module has to be built after that. PrintTo stays
// outside the unnamed namespace, where gtest finds it by argument-dependent lookup and prints a
// failed item as code:text.
inline void PrintTo(const TCodeItem &i, std::ostream *os)
{
    *os << i.Code << ":" << i.Text.toStdString();
}

namespace {

using zdtest::Day;

TEST(PaymentLists, MomentsFollowVolumeShareKindAndPrepaymentMomentInListOrderWithRepeats)
{
    // The calls below chain as the choices do: a volume code, then the kind that ShareKind derives
    // from the prepaid share, then for DelayMoments the prepayment moment already taken. The value
    // -1 means that nothing is chosen. A matching condition row gives one item, so the result
    // counts rows, not different moments.
    const QStringList v = zdtest::PaymentVolumes(), m = zdtest::PaymentMoments(),
                      c = zdtest::PaymentConditions();
    const TPaymentLists lists(v, m, c);
    EXPECT_EQ(lists.Volumes(),
              (QList<TCodeItem>{{QStringLiteral("Весь объём"), 1}, {QStringLiteral("Каждая партия"), 2}}));

    // A full share is kind 1, a part from 1 to 99 is kind 2, and zero or less is kind 3, so an
    // unset share of -1 is handled like no prepayment. The values sit on both sides of each limit.
    for (const auto &[share, kind] : {std::pair{100, 1}, {99, 2}, {1, 2}, {0, 3}, {-1, 3}})
        EXPECT_EQ(TPaymentLists::ShareKind(share), kind) << share;

    const TCodeItem signing{QStringLiteral("с даты заключения договора"), 1};
    const TCodeItem delivery{QStringLiteral("с даты поставки"), 2};
    const TCodeItem byDate{QStringLiteral("не позднее"), 3};
    // Part prepaid on volume 1: rows 3, 4, 5 and 8; row 8 repeats row 3 and stays an item.
    EXPECT_EQ(lists.PrepaymentMoments(1, 2), (QList<TCodeItem>{signing, signing, byDate, signing}));
    // The prepayment moment splits the four part-prepaid rows: moment 1 keeps three and moment 3
    // keeps the remaining one. Delivery comes twice in the first result because the repeated row
    // passes the filter too.
    EXPECT_EQ(lists.DelayMoments(1, 2, 1), (QList<TCodeItem>{delivery, byDate, delivery}));
    EXPECT_EQ(lists.DelayMoments(1, 2, 3), (QList<TCodeItem>{delivery}));
    // Nothing prepaid: no prepayment moment; the deferred rows have none to match.
    EXPECT_TRUE(lists.PrepaymentMoments(1, 3).isEmpty());
    EXPECT_EQ(lists.DelayMoments(1, 3, -1), (QList<TCodeItem>{delivery, byDate}));
    EXPECT_TRUE(lists.DelayMoments(1, 1, 1).isEmpty()) << "all prepaid: no deferred part";
    EXPECT_TRUE(lists.PrepaymentMoments(2, 2).isEmpty()) << "volume 2 allows full prepayment only";
    EXPECT_TRUE(lists.PrepaymentMoments(-1, 1).isEmpty()) << "no volume chosen";
    EXPECT_TRUE(lists.DelayMoments(-1, 3, -1).isEmpty());

    EXPECT_EQ(lists.GetMomentName(QStringLiteral("2")), QStringLiteral("с даты поставки"));
    EXPECT_EQ(lists.GetMomentName(QStringLiteral("02")), QString()) << "the code string must match exactly";
    EXPECT_TRUE(lists.IsMomentInDays(1));
    EXPECT_FALSE(lists.IsMomentInDays(3));
    EXPECT_TRUE(lists.IsMomentInDays(-1)) << "no moment: a term in days";
    EXPECT_TRUE(lists.IsMomentInDays(77));
}

TEST(PaymentLists, OddListsNeitherCrashNorInventItems)
{
    // A moment code that the moments list lacks gives an item without a name; a torn last row
    // is ignored; a code that is no number fails with a message.
    const QStringList volumes{QStringLiteral("1"), QStringLiteral("Весь объём"), QStringLiteral("2")};
    const QStringList moments{QStringLiteral("1"), QStringLiteral("с даты поставки"), QStringLiteral("x")};
    // A condition row has five fields; the last three are the kind, the prepayment moment and the
    // deferred moment. These seven strings make one whole row (kind 2, moments 9 and 1) and two
    // leftovers. Moment 9 has no name in the list above, but still has to work as the filter value
    // for DelayMoments.
    const QStringList conditions{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("1")};
    const TPaymentLists lists(volumes, moments, conditions);
    EXPECT_EQ(lists.Volumes().size(), 1);
    EXPECT_EQ(lists.PrepaymentMoments(1, 2), (QList<TCodeItem>{{QString(), 9}}));
    EXPECT_EQ(lists.DelayMoments(1, 2, 9), (QList<TCodeItem>{{QStringLiteral("с даты поставки"), 1}}));
    EXPECT_FALSE(lists.IsMomentInDays(1)) << "a flag that is no number is no day count";

    const QStringList badVolumes{QStringLiteral("один"), QStringLiteral("Весь объём")};
    const QStringList badConditions{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                                    QStringLiteral("x"), QString()};
    // Construction accepts the unreadable codes; the exception comes when the items are asked for.
    // The object is therefore built outside EXPECT_THROW, and a constructor that parsed eagerly
    // would break this test.
    const TPaymentLists bad(badVolumes, moments, badConditions);
    EXPECT_THROW(bad.Volumes(), zd::Exception);
    EXPECT_THROW(bad.PrepaymentMoments(1, 2), zd::Exception);
}

// Valid terms: 30 % prepaid within 5 bank days, 70 % deferred to a date after the session.
TPaymentInput ValidPayment()
{
    TPaymentInput in;
    in.Volume = 1;
    // The date is not shown for this part, yet it holds the session's own day, which passes the
    // date rule. A case that merely sets DateShown and removes the moment thus reaches the moment
    // rule instead of stopping at the date.
    in.Prepayment = {30, true, true, false, 5, true, false, Day(2024, 3, 12), 1};
    // Here the date is what counts, so the Term of 0 raises no message. A case that hides this
    // date must also set a term, as the one without a moment does with 10; otherwise the term rule
    // would answer first.
    in.Delay = {70, true, false, false, 0, true, true, Day(2024, 4, 30), 3};
    in.Text = QStringLiteral("Весь объём: предоплата 30%");
    return in;
}

TEST(PaymentChecks, TheFirstFailingRuleSpeaksInTheDialogsOrder)
{
    const double session = Day(2024, 3, 12) + 0.4; // the session's own date passes, whatever its time
    const QString pre = QStringLiteral("Необходимо заполнить поле \"Срок предоплаты\"");
    const QString preMoment = QStringLiteral("Необходимо заполнить поле \"Момент предоплаты\"");
    const QString del = QStringLiteral("Необходимо заполнить поле \"Срок отсрочки\"");
    const QString delMoment = QStringLiteral("Необходимо заполнить поле \"Момент отсрочки\"");
    const QString early = QStringLiteral("Дата оплаты должна быть не менее даты проведения сессии");
    // A case breaks one or more rules of a valid record through change, and message is the exact
    // text expected back, empty for a pass. Where several rules are broken at once, the case pins
    // their order, because one message alone is returned.
    struct Case
    {
        const char *what;
        std::function<void(TPaymentInput &)> change;
        QString message;
    };
    // The rows follow the sequence of the rules: negative shares, the sum of the shares, the
    // prepayment part, the deferred part, the volume and last the wording. A new rule needs its
    // row at the matching place, plus a second broken rule if its rank matters.
    const std::vector<Case> cases{
        {"valid", [](TPaymentInput &) {}, QString()},
        {"negative share before everything else",
         [](TPaymentInput &i) {
             i.Prepayment.Share = -1;
             i.Volume = -1;
             i.Text.clear();
         },
         QStringLiteral("Необходимо заполнить поле \"Размер предоплаты\"")},
        {"negative deferred share", [](TPaymentInput &i) { i.Delay.Share = -5; },
         QStringLiteral("Необходимо заполнить поле \"Размер отсрочки\"")},
        {"sum, typo kept",
         [](TPaymentInput &i) {
             i.Prepayment.Share = 0;
             i.Delay.Share = 0;
         },
         QStringLiteral("Сумма процентов предоплаты и осрочки должна равняться 100")},
        {"prepayment date before the deferred part",
         [](TPaymentInput &i) {
             i.Prepayment.TermShown = false;
             i.Prepayment.DateShown = true;
             // 11.03 is one day before the session, and the deferred part lacks its moment as
             // well. The answer must be about the date, since the prepayment part is finished
             // before the deferred part is looked at.
             i.Prepayment.Date = Day(2024, 3, 11);
             i.Delay.Moment = -1;
         },
         early},
        {"prepayment date zero",
         [](TPaymentInput &i) {
             i.Prepayment.DateShown = true;
             // Zero means an empty date and is tested before the comparison with the session. As
             // day 0 is also earlier than 12.03.2024, swapping the two tests would give the
             // message about the session instead.
             i.Prepayment.Date = 0;
         },
         pre},
        {"prepayment date without moment",
         [](TPaymentInput &i) {
             i.Prepayment.DateShown = true;
             i.Prepayment.Moment = -1;
         },
         preMoment},
        {"a disabled picker is not checked; its term is",
         [](TPaymentInput &i) {
             i.Prepayment.DateShown = true;
             i.Prepayment.DateEnabled = false;
             i.Prepayment.Date = 0;
             i.Prepayment.TermBlank = true;
         },
         pre},
        {"blank term", [](TPaymentInput &i) { i.Prepayment.TermBlank = true; }, pre},
        {"zero term", [](TPaymentInput &i) { i.Prepayment.Term = 0; }, pre},
        {"term without moment", [](TPaymentInput &i) { i.Prepayment.Moment = -1; }, preMoment},
        {"a disabled term edit is not checked",
         [](TPaymentInput &i) {
             // The same 0 fails in the "zero term" case; with the edit disabled it passes, so a
             // value that the user cannot change does not block saving.
             i.Prepayment.TermEnabled = false;
             i.Prepayment.Term = 0;
         },
         QString()},
        {"deferred date", [](TPaymentInput &i) { i.Delay.Date = Day(2024, 3, 1); }, early},
        {"deferred date without moment", [](TPaymentInput &i) { i.Delay.Moment = -1; }, delMoment},
        {"deferred term",
         [](TPaymentInput &i) {
             i.Delay.DateShown = false;
             i.Delay.TermShown = true;
             i.Delay.Term = 0;
         },
         del},
        {"deferred term without moment",
         [](TPaymentInput &i) {
             i.Delay.DateShown = false;
             i.Delay.Term = 10;
             i.Delay.Moment = -1;
         },
         delMoment},
        {"volume after the parts",
         [](TPaymentInput &i) {
             // The wording is removed together with the volume, so this row fails if the text is
             // tested before the volume.
             i.Volume = -1;
             i.Text.clear();
         },
         QStringLiteral("Необходимо заполнить поле \"Объём поставки\"")},
        {"wording last", [](TPaymentInput &i) { i.Text.clear(); },
         QStringLiteral("Текст условия оплаты не сформирован.")},
        {"the session's own date", [](TPaymentInput &i) { i.Delay.Date = Day(2024, 3, 12); }, QString()},
    };
    for (const Case &c : cases) {
        // change edits the record in place, so each case needs a new one; a shared record would
        // carry the broken fields of one case into the next.
        TPaymentInput in = ValidPayment();
        c.change(in);
        EXPECT_EQ(CheckPaymentValues(in, session), c.message) << c.what;
    }
}

TEST(PaymentStore, DaysOrDatesAndPartsWithoutMoment)
{
    TPaymentCondition pc;
    // The record already holds data when it is stored into. These presets let the checks below
    // notice a field that StorePaymentValues overwrites although the input has no value for it.
    pc.p_ID_GOOD = 5001;
    pc.p_DEFERRED_2 = 4;
    pc.p_DEFERRED_TERM_2 = 8;
    pc.p_ID_APPLICATION = 9;
    TPaymentInput in = ValidPayment();
    // The term is what counts for this part, so the date must be dropped as a whole. The 0.75
    // makes a leak visible in either form: the stored value has to be 0, neither the day nor its
    // time.
    in.Prepayment.Date = Day(2024, 3, 20) + 0.75;
    in.Delay.Term = 12; // hidden: not stored
    StorePaymentValues(in, pc);
    EXPECT_EQ(pc.p_DELIVERIES, 1);
    // A term in days: the term, day 1, date 0.
    EXPECT_EQ(pc.p_PREPAYMENT, 30);
    EXPECT_EQ(pc.p_PREPAYMENT_TERM, 5);
    EXPECT_EQ(pc.p_PREPAYMENT_MOMENT, 1);
    EXPECT_EQ(pc.p_PREPAYMENT_DAY, 1);
    EXPECT_EQ(pc.p_PREPAYMENT_DATE, 0.0);
    // A date: term -1, day -1, the date without its time.
    EXPECT_EQ(pc.p_DEFERRED_1, 70);
    EXPECT_EQ(pc.p_DEFERRED_TERM_1, -1);
    EXPECT_EQ(pc.p_DEFERRED_MOMENT, 3);
    EXPECT_EQ(pc.p_DEFERRED_DAY, -1);
    EXPECT_EQ(pc.p_DEFERRED_DATE, Day(2024, 4, 30));
    EXPECT_EQ(pc.p_P_C_TEXT, in.Text);
    EXPECT_EQ(pc.p_ID_GOOD, 5001);
    EXPECT_EQ(pc.p_DEFERRED_2, 4) << "left to the dialog";
    EXPECT_EQ(pc.p_ID_APPLICATION, 9);

    // A part without a moment is stored as no part at all, whatever its controls hold.
    in.Prepayment.Moment = -1;
    in.Volume = -1;
    // The same record is used again and still holds 30, 5, 1 and 1 for the prepayment. The -1
    // values therefore prove that a part without a moment is cleared, not skipped. The deferred
    // share stays 70, because each part is judged by its own moment.
    StorePaymentValues(in, pc);
    EXPECT_EQ(pc.p_DELIVERIES, -1);
    EXPECT_EQ(pc.p_PREPAYMENT, -1);
    EXPECT_EQ(pc.p_PREPAYMENT_TERM, -1);
    EXPECT_EQ(pc.p_PREPAYMENT_MOMENT, -1);
    EXPECT_EQ(pc.p_PREPAYMENT_DAY, -1);
    EXPECT_EQ(pc.p_PREPAYMENT_DATE, 0.0);
    EXPECT_EQ(pc.p_DEFERRED_1, 70);
}

TEST(DeliveryLists, TermsOfOneMethodAndTheDateFlags)
{
    const QStringList m = zdtest::DeliveryMethods(), t = zdtest::DeliveryTerms();
    const TDeliveryLists lists(m, t);
    ASSERT_EQ(lists.Methods().size(), 4);
    EXPECT_EQ(lists.Methods().at(2), (TCodeItem{QStringLiteral("с даты"), 3}));
    EXPECT_EQ(lists.Terms(1), (QList<TCodeItem>{{QStringLiteral("в течение 10 дней"), 1},
                                                {QStringLiteral("в течение 30 дней"), 2}}));
    EXPECT_EQ(lists.Terms(3),
              (QList<TCodeItem>{{QStringLiteral("по дату"), 4}, {QStringLiteral("в течение 60 дней"), 5}}));
    EXPECT_TRUE(lists.Terms(4).isEmpty());
    // Flags read as Booleans: "0", "false", "1", "true".
    EXPECT_FALSE(lists.IsDateFromShown(1));
    EXPECT_FALSE(lists.IsDateFromShown(2));
    EXPECT_TRUE(lists.IsDateFromShown(3));
    EXPECT_FALSE(lists.IsDateFromShown(-1));
    // Whether a start date is shown depends on the method, whether an end date is shown depends on
    // the term. Terms 4 and 5 both belong to method 3, yet just term 4 asks for an end date.
    EXPECT_TRUE(lists.IsDateToShown(4));
    EXPECT_FALSE(lists.IsDateToShown(5));

    const QStringList badMethods{QStringLiteral("1"), QStringLiteral("с даты"), QStringLiteral("да")};
    // A method row is a code, a text and a flag. The flag "да" cannot be read as a Boolean, and
    // the error is raised by the lookup, not while the lists are built.
    const TDeliveryLists bad(badMethods, t);
    EXPECT_THROW(bad.IsDateFromShown(1), zd::Exception);
}

TEST(DeliveryChecks, TheFirstFailingRuleSpeaksInTheDialogsOrder)
{
    // Both dates lie on the session's own day, the earliest that passes, so moving either one back
    // by a single day breaks a rule. The captions go into the messages as they are, colon
    // included.
    const auto valid = [] {
        TDeliveryInput in;
        in.MethodText = QStringLiteral("с даты");
        in.Method = 3;
        in.TermText = QStringLiteral("по дату");
        in.Term = 4;
        in.DateFromShown = true;
        in.DateFrom = Day(2024, 3, 12);
        in.DateToShown = true;
        in.DateTo = Day(2024, 3, 12);
        in.Text = QStringLiteral("Поставка");
        in.MethodCaption = QStringLiteral("Начало поставки:");
        in.TermCaption = QStringLiteral("Срок поставки:");
        return in;
    };
    struct Case
    {
        const char *what;
        std::function<void(TDeliveryInput &)> change;
        QString message;
    };
    const std::vector<Case> cases{
        {"dates on the session's date, end equal to start", [](TDeliveryInput &) {}, QString()},
        {"no method",
         [](TDeliveryInput &i) {
             i.MethodText.clear();
             i.TermText.clear();
         },
         QStringLiteral("Необходимо заполнить поле \"Начало поставки:\"")},
        {"no term",
         [](TDeliveryInput &i) {
             i.TermText.clear();
             // Day 1 is far earlier than the session, so the start date is wrong too; the missing
             // term has to be reported before it.
             i.DateFrom = 1;
         },
         QStringLiteral("Необходимо заполнить поле \"Срок поставки:\"")},
        {"start before the session",
         [](TDeliveryInput &i) {
             i.DateFrom = Day(2024, 3, 11);
             // The end, 01.03, is before the session and before the start as well. The message
             // about the start has to win over both.
             i.DateTo = Day(2024, 3, 1);
         },
         QStringLiteral("Дата начала поставки должна быть больше даты проведения сессии")},
        {"a hidden start is not checked",
         [](TDeliveryInput &i) {
             i.DateFromShown = false;
             i.DateFrom = 0;
         },
         QString()},
        {"end before the session", [](TDeliveryInput &i) { i.DateTo = Day(2024, 3, 11); },
         QStringLiteral("Дата окончания поставки должна быть больше даты проведения сессии")},
        {"end a day before the start",
         [](TDeliveryInput &i) {
             // 20.03 and 19.03 are both later than the session on 12.03, which leaves the
             // comparison of the two dates as the one rule that can fail.
             i.DateFrom = Day(2024, 3, 20);
             i.DateTo = Day(2024, 3, 19);
         },
         QStringLiteral("Дата окончания поставки должна быть больше даты начала поставки!")},
        {"no wording", [](TDeliveryInput &i) { i.Text.clear(); },
         QStringLiteral("Текст срока поставки не сформирован.")},
    };
    for (const Case &c : cases) {
        TDeliveryInput in = valid();
        c.change(in);
        EXPECT_EQ(CheckDeliveryValues(in, Day(2024, 3, 12) + 0.4), c.message) << c.what;
    }

    // The old record is filled throughout, so a field left unwritten would show. The start loses
    // its half day, the end becomes 0 because it is hidden even though DateTo is set, and the
    // unchosen term is stored as -1. The term stands before the method in this record.
    TDeliveryPeriod dp{7, 7, 5, 5, QStringLiteral("старый")};
    TDeliveryInput in = valid();
    in.DateFrom += 0.5;
    in.DateToShown = false;
    in.Term = -1;
    StoreDeliveryValues(in, dp);
    EXPECT_EQ(dp, (TDeliveryPeriod{-1, 3, Day(2024, 3, 12), 0, QStringLiteral("Поставка")}));
}

// The wording request of both data modules against the simulated server.
class TermsWording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no request is sent to a
        // server that did not start. The address is read after the start, and the proxy is emptied
        // so that requests go straight to it.
        ASSERT_TRUE(server.start());
        settings.FServerURL = server.url();
        settings.FProxyServer.clear();
    }

    sim::TradingServerSim server;
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TTraderHeader header{17, 4, 1, 8812, 3, 1, QStringLiteral("ключ")};
    std::vector<QString> faults;
    // The callback captures this and appends to faults, so it may be called only while the fixture
    // lives. The data modules are local to the test bodies and are gone before the fixture is.
    TCallBackErrorProcedire onFault = [this](const std::exception &e) {
        faults.push_back(QString::fromUtf8(e.what()));
    };
};

TEST_F(TermsWording, TheRecordGoesWithTheHeaderAndComesBackIntoTheCopy)
{
    TPaymentConditionsDataModule dm(nullptr, header, settings, onFault);
    EXPECT_EQ(dm.HTTPRIODEPOSIT.url, server.url());
    // By position: 30 % within 5 days from moment 1, 70 % within 10 days from moment 2, and -1 for
    // the unused second deferred share and term. The old text shows later what was sent and what
    // was replaced.
    TPaymentCondition pc{5001, 1, 30, 5, 1, 1, 70, 10, -1, -1, 2, 1, 0, 0, 6, QStringLiteral("старый текст")};
    const QString wording = dm.GetPayConditionString(pc);
    const QString expected = server.locked([&] {
        // pc already carries the returned wording at this point, so the copy is emptied before the
        // simulator words it again. The literal text checked further down guards against both
        // sides being wrong in the same way.
        TPaymentCondition sent = pc;
        sent.p_P_C_TEXT.clear();
        return server.termsTexts().paymentWording(sent);
    });
    EXPECT_EQ(wording, expected);
    EXPECT_EQ(wording,
              QStringLiteral("Весь объём: предоплата 30% в течение 5 банковских дней с даты заключения "
                             "договора; отсрочка 70% в течение 10 банковских дней с даты поставки."));
    EXPECT_EQ(pc.p_P_C_TEXT, wording) << "the io record reads the server's record back";
    const auto calls = server.requests(QStringLiteral("GetPaymentConditionText"));
    ASSERT_EQ(calls.size(), 1u);
    // The request is decoded from what the server recorded. It must still contain the old text,
    // which shows that the whole record was sent as the caller filled it and was overwritten by
    // the answer alone.
    TPaymentCondition sent;
    TPaymentCondition::soapBinding().fromValue(calls[0].param(QStringLiteral("p_PaymentCondition")), sent);
    EXPECT_EQ(sent, (TPaymentCondition{5001, 1, 30, 5, 1, 1, 70, 10, -1, -1, 2, 1, 0, 0, 6,
                                       QStringLiteral("старый текст")}));
    ASSERT_TRUE(calls[0].header);
    TTraderHeader h;
    TTraderHeader::soapBinding().fromValue(*calls[0].header, h);
    EXPECT_EQ(h, header);

    // Fields that the server changes land in the copy too.
    sim::Outcome changed;
    TPaymentCondition answer = pc;
    answer.p_ID_APPLICATION = 7;
    answer.p_P_C_TEXT = QStringLiteral("Изменено сервером");
    // The scripted answer supplies just the record, under the parameter's own name. The returned
    // string therefore has to come from the text inside that record.
    changed.values[QStringLiteral("p_PaymentCondition")] = TPaymentCondition::soapBinding().toValue(answer);
    server.script(QStringLiteral("GetPaymentConditionText"), changed);
    EXPECT_EQ(dm.GetPayConditionString(pc), QStringLiteral("Изменено сервером"));
    EXPECT_EQ(pc.p_ID_APPLICATION, 7);
    EXPECT_TRUE(faults.empty());
}

TEST_F(TermsWording, FaultsGoToTheCallbackOtherFailuresRaise)
{
    TPaymentConditionsDataModule pay(nullptr, header, settings, onFault);
    TDeliveryPeriodDataModule delivery(nullptr, header, settings, onFault);
    TPaymentCondition pc;
    TDeliveryPeriod dp{4, 3, Day(2024, 3, 20), Day(2024, 5, 1), QString()};
    EXPECT_EQ(delivery.GetDeliveryPeriodString(dp),
              QStringLiteral("Поставка с даты 20.03.2024, по дату по 01.05.2024."));

    struct Case
    {
        const char *operation;
        sim::Outcome outcome;
        const char *raises; // "" when nothing is raised
    };
    const std::vector<Case> cases{
        {"GetPaymentConditionText", sim::Outcome::soapFault(QStringLiteral("Сбой сервера")), ""},
        {"GetDeliveryPeriodText", sim::Outcome::soapFault(QStringLiteral("Сбой сервера")), ""},
        {"GetPaymentConditionText", sim::Outcome::error(12, QStringLiteral("Нет такого условия")), "server"},
        {"GetDeliveryPeriodText", sim::Outcome::error(12, QStringLiteral("Нет такого срока")), "server"},
        {"GetPaymentConditionText", sim::Outcome::dropConnection(), "http"},
        {"GetDeliveryPeriodText", sim::Outcome::http(502, "Bad Gateway"), "http"},
    };
    for (const Case &c : cases) {
        // onFault appends, so without this the fault of an earlier case would still be there when
        // a later one expects an empty list.
        faults.clear();
        server.script(QString::fromLatin1(c.operation), c.outcome);
        const bool payment = QLatin1String(c.operation) == QLatin1String("GetPaymentConditionText");
        const auto request = [&] {
            return payment ? pay.GetPayConditionString(pc) : delivery.GetDeliveryPeriodString(dp);
        };
        // Copying into std::string makes the comparison with "server" one of contents; two plain
        // character pointers would be compared by address.
        const std::string raises = c.raises;
        if (raises.empty()) {
            // A SOAP fault does not reach the caller as an exception: the callback gets its text
            // once and the result is an empty string. A caller that needs to tell a failure from a
            // wording must look at the result.
            EXPECT_EQ(request(), QString()) << c.operation;
            EXPECT_EQ(faults, std::vector<QString>{QStringLiteral("Сбой сервера")}) << c.operation;
        } else if (raises == "server") {
            EXPECT_THROW(request(), soap::ServerError) << c.operation;
            EXPECT_TRUE(faults.empty());
        } else {
            EXPECT_THROW(request(), soap::HttpError) << c.operation;
            EXPECT_TRUE(faults.empty());
        }
    }
}

} // namespace
