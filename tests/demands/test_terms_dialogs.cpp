// The payment-terms and delivery-period dialogs driven as a trader drives them, against the
// simulated trading server: what they open with, what each change asks the server, the boxes
// they show and what a save hands back.

#include "client/core/ZDAppSettings.h"
#include "client/demands/ZDDeliveryPeriod.h"
#include "client/demands/ZDPaymentConditions.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Clock.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumericEdit.h"
#include "platform/ui/PanelButton.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandFormsFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using zdtest::Day;

// Collects the rows as shown, in order and with repeats, so comparing the result checks count,
// order and duplicates at once.
QStringList Items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Replaces an edit's text keystroke by keystroke, as the trader types.
void Type(QLineEdit *edit, const QString &text)
{
    // Focus and the full selection come first because the first key must replace the old text.
    // Typing "30" over "100" gives "3" and then "30", so the dialog sees two changes, not one.
    edit->setFocus();
    edit->selectAll();
    // An empty string would send no keys at all, so clearing is done by one Backspace on the
    // selection.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

void Click(QWidget *w)
{
    // The click is handled before this returns, so the tests read result(), the boxes and the
    // logged requests straight after it.
    QTest::mouseClick(w, Qt::LeftButton);
}

// A fixed size: the designed one, or more where the system's font needs more room.
void ExpectDesignSize(const QWidget *d, QSize design)
{
    // Equal minimum and maximum sizes are what makes the dialog fixed.
    EXPECT_EQ(d->minimumSize(), d->maximumSize());
    // expandedTo() takes the larger value of each dimension, so the equality holds only when
    // neither width nor height is below the design.
    EXPECT_EQ(d->size(), d->size().expandedTo(design));
}

// Whether the box has room for `text` beside its arrow, inside its dialog.
bool ShowsWhole(const QComboBox *box, const QString &text)
{
    // The option is filled by hand since the combo box's own initStyleOption() is protected.
    // initFrom() copies only the general widget state, so the frame is set separately; it affects
    // the space the style leaves for the text.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.frame = box->hasFrame();
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    const QWidget *dialog = box->window();
    // Both conditions are needed: a box may be wide enough for its text and still run past the
    // dialog's right edge, where it would be cut off. The edge is therefore mapped into the
    // dialog's coordinates.
    return field.width() >= box->fontMetrics().horizontalAdvance(text) &&
           box->mapTo(dialog, QPoint(box->width(), 0)).x() <= dialog->width();
}

// Holds what the dialogs are built on: fixed time, recorded message boxes, the simulated server,
// session data and reference lists. The tests keep their dialogs as locals, so those are destroyed
// before the members here. Expectations are mostly made on two sides, the controls and the
// requests the server logged.
class TermsDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server must run before its address is copied into the settings. A failed assertion
        // here also keeps the test body from running.
        ASSERT_TRUE(server.start());
        settings.FServerURL = server.url();
        // The same day as the clock's, so a picker left at today also agrees with the session's
        // date.
        session.s_Date_Reg = Day(2024, 3, 12);
    }

    // Decodes the whole log afresh on each call and returns a copy, so a size taken earlier stays
    // as it was while the log grows. The tests use back() for the latest request.
    std::vector<TPaymentCondition> PaymentRequests() const
    {
        std::vector<TPaymentCondition> out;
        for (const sim::LoggedCall &c : server.requests(QStringLiteral("GetPaymentConditionText"))) {
            TPaymentCondition pc;
            // Reads the logged parameter back through the type's own SOAP binding, so the tests
            // compare what reached the server and not the dialog's internal copy.
            TPaymentCondition::soapBinding().fromValue(c.param(QStringLiteral("p_PaymentCondition")), pc);
            out.push_back(pc);
        }
        return out;
    }
    // The delivery counterpart of PaymentRequests(), with the same fresh decoding on each call.
    std::vector<TDeliveryPeriod> DeliveryRequests() const
    {
        std::vector<TDeliveryPeriod> out;
        for (const sim::LoggedCall &c : server.requests(QStringLiteral("GetDeliveryPeriodText"))) {
            TDeliveryPeriod dp;
            TDeliveryPeriod::soapBinding().fromValue(c.param(QStringLiteral("p_DeliveryPeriod")), dp);
            out.push_back(dp);
        }
        return out;
    }
    QString PaymentWording(const TPaymentCondition &pc)
    {
        // The expected wording is made by the simulator from the same terms, inside locked(), so
        // the tests need no wording of their own and compare the edit with what the server would
        // answer.
        return server.locked([&] { return server.termsTexts().paymentWording(pc); });
    }
    QString DeliveryWording(const TDeliveryPeriod &dp)
    {
        return server.locked([&] { return server.termsTexts().deliveryWording(dp); });
    }

    // Opens the dialog with show(), which returns at once, so the test can go on driving it and
    // read result() later. A failure while opening leaves as an exception, which
    // PaymentOpeningFailsOnAnErrorCodeAndOpensAfterAFault relies on.
    std::unique_ptr<TFPaymentConditions> Payment(const TPaymentCondition &pc)
    {
        auto d = std::make_unique<TFPaymentConditions>(nullptr, header, settings, session, volumes, moments,
                                                       conditions, pc);
        d->show();
        return d;
    }
    // Opens like Payment(), but a failed request during opening does not come out of here: the
    // dialog is returned with empty wording.
    std::unique_ptr<TFDeliveryPeriod> Delivery(const TDeliveryPeriod &dp)
    {
        auto d = std::make_unique<TFDeliveryPeriod>(nullptr, header, settings, session, methods, terms, dp);
        d->show();
        return d;
    }

    // The info boxes of the dialogs.
    void ExpectInfo(const QString &text)
    {
        // Guards back() on an empty list. A fatal assertion in a helper returns only from the
        // helper, so the calling test continues.
        ASSERT_FALSE(boxes.shown.empty());
        // Only the last box is looked at. A test that cares about the number of boxes must check
        // the size itself, and clear the list first if it repeats the check.
        const ui::MessageRequest &r = boxes.shown.back();
        EXPECT_EQ(r.text, text);
        EXPECT_EQ(r.caption, QStringLiteral("Zernodesk"));
        EXPECT_EQ(r.icon, ui::Icon::Information);
        EXPECT_TRUE(r.systemModal);
    }

    // Time stands still at 12.03.2024, which gives the pickers a known starting date in the tests
    // that expect "today".
    zd::FakeClock clock{QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC)};
    // Boxes are recorded in `shown` and need no answer, so a click that raises one returns to the
    // test.
    ui::RecordingMessageBoxes boxes;
    sim::TradingServerSim server;
    // The path of the running program matters: boxes for server and transport errors are expected
    // to carry its file name as caption.
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TTraderHeader header{17, 4, 1, 8812, 3, 1, QStringLiteral("ключ")};
    TSessionData session;
    const QStringList volumes = zdtest::PaymentVolumes();
    const QStringList moments = zdtest::PaymentMoments();
    const QStringList conditions = zdtest::PaymentConditions();
    const QStringList methods = zdtest::DeliveryMethods();
    const QStringList terms = zdtest::DeliveryTerms();
};

// 30 % prepaid within 5 bank days from signing, 70 % deferred to 30.04.2024; the caller's copy
// also holds values of its own in the three fields that the dialog resets.
TPaymentCondition PartPrepaid()
{
    // The values go by position. At opening, the 0, 4 and 8 after the 70 are expected to become
    // -1, the 9 to become 6 and the text to become empty; the other values are sent unchanged.
    return {
        5001, 1, 30, 5, 1, 1, 70, 0, 4, 8, 3, -1, 0, Day(2024, 4, 30), 9, QStringLiteral("прежний текст")};
}

// Terms with nothing chosen but the goods and the volume. Both shares start at 0, so they do not
// add up to 100 until the prepayment is changed.
TPaymentCondition Unset(std::int32_t volume)
{
    TPaymentCondition pc;
    ResetPaymentCondition(pc);
    pc.p_ID_GOOD = 5001;
    pc.p_DELIVERIES = volume;
    return pc;
}

TEST_F(TermsDialogs, PaymentOpensWithTheCopySentOnceAndSavesIt)
{
    const TPaymentCondition callers = PartPrepaid();
    auto d = Payment(callers);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Условия оплаты"));
    ExpectDesignSize(d.get(), QSize(396, 320));

    // Filling the controls changes many of them in turn. The single logged request shows that
    // those changes do not each ask the server.
    const std::vector<TPaymentCondition> sent = PaymentRequests();
    ASSERT_EQ(sent.size(), 1u) << "one request at the end of setting the values";
    const TPaymentCondition expected{5001, 1,        30, 5, 1, 1, 70, -1, -1, -1, 3, -1, 0, Day(2024, 4, 30),
                                     6,    QString()};
    EXPECT_EQ(sent[0], expected);
    // The wording is checked against the terms as sent, not as passed in, since the two differ in
    // the reset fields.
    EXPECT_EQ(d->mPayCondition->toPlainText(), PaymentWording(expected));

    EXPECT_EQ(d->cbDeliveryValue->currentText(), QStringLiteral("Весь объём"));
    EXPECT_EQ(Items(d->cbDeliveryValue),
              (QStringList{QStringLiteral("Весь объём"), QStringLiteral("Каждая партия")}));
    EXPECT_EQ(d->nePrepayment->value(), 30);
    EXPECT_EQ(d->neDelay->value(), 70);
    // The deferred share follows from the prepaid one, 100 - 30 = 70, so it is shown but cannot be
    // edited.
    EXPECT_FALSE(d->neDelay->isEnabled());
    // The moments of volume 1, part prepaid, in list order with the repeated row kept.
    EXPECT_EQ(Items(d->cbPrepaymentMoment),
              (QStringList{QStringLiteral("с даты заключения договора"),
                           QStringLiteral("с даты заключения договора"), QStringLiteral("не позднее"),
                           QStringLiteral("с даты заключения договора")}));
    EXPECT_TRUE(d->cbPrepaymentMoment->isEnabled());
    EXPECT_EQ(Items(d->cbDelayMoment),
              (QStringList{QStringLiteral("с даты поставки"), QStringLiteral("не позднее"),
                           QStringLiteral("с даты поставки")}));
    EXPECT_EQ(d->cbDelayMoment->currentText(), QStringLiteral("не позднее"));
    // Prepayment in bank days, the deferred part to a date.
    EXPECT_FALSE(d->nePrepaymentPeriod->isHidden());
    EXPECT_FALSE(d->cbPrepaymentPeriod->isHidden());
    EXPECT_TRUE(d->dtpPrepaymentDate->isHidden());
    // isHidden() reads the widget's own flag, so it tells which of term and date the dialog has
    // chosen, whatever the state of the window around it.
    EXPECT_TRUE(d->neDelayPeriod->isHidden());
    EXPECT_FALSE(d->dtpDelayDate->isHidden());
    EXPECT_EQ(d->dtpDelayDate->date(), QDate(2024, 4, 30));

    Click(d->btnSave);
    EXPECT_EQ(d->result(), TFPaymentConditions::ResultSaved);
    EXPECT_TRUE(boxes.shown.empty());
    // The saved terms are the ones sent plus the wording received; nothing else may change between
    // the request and the save.
    TPaymentCondition saved = expected;
    saved.p_P_C_TEXT = PaymentWording(expected);
    EXPECT_EQ(d->FPayCondition, saved) << "-1, -1 and 6 whatever the caller's terms held";
    EXPECT_EQ(PaymentRequests().size(), 1u) << "saving asks nothing";
}

TEST_F(TermsDialogs, PaymentShareChangesRefillMomentsAndAskOncePerChange)
{
    auto d = Payment(Unset(1));
    ASSERT_EQ(PaymentRequests().size(), 1u);
    // Nothing prepaid: no prepayment moment, two deferred ones.
    EXPECT_EQ(d->nePrepayment->value(), 0);
    // Still 0 and not 100: the remainder is worked out when the prepayment changes, not when reset
    // terms are loaded.
    EXPECT_EQ(d->neDelay->value(), 0);
    EXPECT_EQ(d->cbPrepaymentMoment->count(), 0);
    EXPECT_EQ(Items(d->cbDelayMoment),
              (QStringList{QStringLiteral("с даты поставки"), QStringLiteral("не позднее")}));
    EXPECT_FALSE(d->nePrepaymentPeriod->isEnabled());
    EXPECT_FALSE(d->neDelayPeriod->isEnabled());
    EXPECT_EQ(d->dtpPrepaymentDate->date(), QDate(2024, 3, 12)) << "today";

    struct Case
    {
        QString typed;
        int delay;
        int preMoments, delayMoments;
        bool preOn, delayOn;
    };
    // The cases share one dialog, so each starts from the state the one before left. The order
    // matters: "0" comes after "100", where the deferred term is disabled.
    const Case cases[] = {
        {QStringLiteral("30"), 70, 4, 3, true, true},
        {QStringLiteral("100"), 0, 2, 0, true, false},
        {QStringLiteral("0"), 100, 0, 2, false, true},
    };
    for (const Case &c : cases) {
        if (c.typed == QStringLiteral("0"))
            Type(d->neDelayPeriod, QString()); // disabled: nothing happens
        // Counted after the attempt on the disabled edit and before the typing, so the difference
        // belongs to the prepayment alone.
        const size_t before = PaymentRequests().size();
        Type(d->nePrepayment, c.typed);
        // Each intermediate value asks too: "30" passes through 3 and makes two requests, "100"
        // passes through 1 and 10 and makes three.
        EXPECT_EQ(PaymentRequests().size(), before + size_t(c.typed.size()))
            << "one request per keystroke: " << c.typed.toStdString();
        EXPECT_EQ(d->neDelay->value(), c.delay) << c.typed.toStdString();
        EXPECT_EQ(d->cbPrepaymentMoment->count(), c.preMoments) << c.typed.toStdString();
        EXPECT_EQ(d->cbDelayMoment->count(), c.delayMoments) << c.typed.toStdString();
        // A refilled list starts at its first row; an empty one has index -1.
        EXPECT_EQ(d->cbPrepaymentMoment->currentIndex(), c.preMoments ? 0 : -1) << "the first is chosen";
        EXPECT_EQ(d->nePrepaymentPeriod->isEnabled(), c.preOn) << c.typed.toStdString();
        EXPECT_EQ(d->dtpPrepaymentDate->isEnabled(), c.preOn) << c.typed.toStdString();
        EXPECT_EQ(d->neDelayPeriod->isEnabled(), c.delayOn) << c.typed.toStdString();
        if (!c.delayOn) {
            EXPECT_EQ(d->neDelayPeriod->text(), QStringLiteral("0")) << "a disabled term edit holds 0";
        }
        const TPaymentCondition last = PaymentRequests().back();
        // A part without moments is sent as -1, not as the 0 on the screen. With "100" the
        // deferred edit shows 0 and -1 is sent; with "0" it is the prepayment that goes as -1,
        // beside a deferred 100.
        EXPECT_EQ(last.p_PREPAYMENT, c.preMoments ? std::stoi(c.typed.toStdString()) : -1)
            << c.typed.toStdString();
        EXPECT_EQ(last.p_DEFERRED_1, c.delayMoments ? c.delay : -1) << c.typed.toStdString();
        EXPECT_EQ(d->mPayCondition->toPlainText(), PaymentWording(last));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TermsDialogs, PaymentImpossibleCombinationShowsItsBoxAndAsksNothing)
{
    // Volume 2 with everything prepaid is a combination the dialog can offer, so it opens with one
    // request and a wording that the later checks compare against.
    TPaymentCondition pc = Unset(2);
    pc.p_PREPAYMENT = 100;
    pc.p_PREPAYMENT_TERM = 3;
    pc.p_PREPAYMENT_MOMENT = 1;
    pc.p_PREPAYMENT_DAY = 1;
    auto d = Payment(pc);
    // Volume 2 allows one moment: chosen, and its box disabled.
    EXPECT_EQ(Items(d->cbPrepaymentMoment), QStringList{QStringLiteral("с даты заключения договора")});
    EXPECT_FALSE(d->cbPrepaymentMoment->isEnabled());
    const QString wording = d->mPayCondition->toPlainText();
    ASSERT_FALSE(wording.isEmpty());

    Type(d->nePrepayment, QStringLiteral("5"));
    ExpectInfo(QStringLiteral("Невозможно установить данное условие оплаты"));
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(PaymentRequests().size(), 1u);
    EXPECT_EQ(d->mPayCondition->toPlainText(), wording) << "the wording stays";
    // The remainder is still worked out, 100 - 5 = 95, although the combination is refused and the
    // server not asked.
    EXPECT_EQ(d->neDelay->value(), 95);

    // Going back to a possible share asks again.
    Type(d->nePrepayment, QStringLiteral("100"));
    // The keys give 1, 10 and 100. The first two leave a deferred part that this volume does not
    // allow, so just the third reaches the server.
    EXPECT_EQ(PaymentRequests().size(), 2u) << "only \"100\" is possible on the way";
}

TEST_F(TermsDialogs, PaymentMomentsDecideBetweenTermAndDate)
{
    auto d = Payment(PartPrepaid());
    // Prepayment to a date: the picker takes the term's place.
    d->cbPrepaymentMoment->setCurrentIndex(2);
    EXPECT_TRUE(d->nePrepaymentPeriod->isHidden());
    EXPECT_TRUE(d->cbPrepaymentPeriod->isHidden());
    EXPECT_FALSE(d->dtpPrepaymentDate->isHidden());
    EXPECT_EQ(Items(d->cbDelayMoment), QStringList{QStringLiteral("с даты поставки")})
        << "refilled for moment 3";
    EXPECT_FALSE(d->cbDelayMoment->isEnabled());
    EXPECT_FALSE(d->neDelayPeriod->isHidden()) << "the deferred part now counts days";
    // The new moment also refills the deferred list and changes its choice, yet the whole chain
    // ends in one further request.
    EXPECT_EQ(PaymentRequests().size(), 2u);

    // The picker stands at today, the session's own date, which passes.
    Type(d->neDelayPeriod, QStringLiteral("9"));
    EXPECT_EQ(PaymentRequests().size(), 3u);
    Click(d->btnSave);
    ASSERT_EQ(d->result(), TFPaymentConditions::ResultSaved)
        << (boxes.shown.empty() ? "" : boxes.lastText().toStdString());
    const TPaymentCondition &s = d->FPayCondition;
    // The code is saved, not the row index. The part that runs to a date has -1 for its term and
    // day; the part that counts days has 0.0 for its date. So each part carries just one of the
    // two forms.
    EXPECT_EQ(s.p_PREPAYMENT_MOMENT, 3);
    EXPECT_EQ(s.p_PREPAYMENT_DATE, Day(2024, 3, 12));
    EXPECT_EQ(s.p_PREPAYMENT_TERM, -1);
    EXPECT_EQ(s.p_PREPAYMENT_DAY, -1);
    EXPECT_EQ(s.p_DEFERRED_MOMENT, 2);
    EXPECT_EQ(s.p_DEFERRED_TERM_1, 9);
    EXPECT_EQ(s.p_DEFERRED_DAY, 1);
    EXPECT_EQ(s.p_DEFERRED_DATE, 0.0);
    EXPECT_EQ(s.p_P_C_TEXT, d->mPayCondition->toPlainText());
}

TEST_F(TermsDialogs, PaymentSaveChecksKeepTheDialogOpen)
{
    auto d = Payment(Unset(1));
    // Reset terms have shares 0 and 0, so the sum check is the first to refuse.
    Click(d->btnSave);
    ExpectInfo(QStringLiteral("Сумма процентов предоплаты и осрочки должна равняться 100"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->result(), TFPaymentConditions::ResultSaved);

    Type(d->nePrepayment, QStringLiteral("30"));
    Click(d->btnSave);
    // 30 and 70 now pass the sum, and both parts stand at their first moment, so the next thing
    // lacking is the prepayment term. The boxes are not cleared, but the different text shows that
    // a new one came.
    ExpectInfo(QStringLiteral("Необходимо заполнить поле \"Срок предоплаты\""));
    Type(d->nePrepaymentPeriod, QStringLiteral("5"));
    Type(d->neDelayPeriod, QStringLiteral("10"));
    d->dtpPrepaymentDate->setDate(QDate(2024, 3, 1)); // hidden: the term counts
    Click(d->btnSave);
    EXPECT_EQ(d->result(), TFPaymentConditions::ResultSaved) << boxes.lastText().toStdString();
    // The date set in the hidden picker is dropped, since the first moment counts days.
    EXPECT_EQ(d->FPayCondition.p_PREPAYMENT_DATE, 0.0);
}

TEST_F(TermsDialogs, PaymentWordingFailuresEmptyTheWordingAndRefuseTheSave)
{
    struct Case
    {
        const char *what;
        sim::Outcome outcome;
        bool fault;
    };
    const std::vector<Case> cases{
        {"error code", sim::Outcome::error(14, QStringLiteral("Условие недопустимо")), false},
        {"transport", sim::Outcome::dropConnection(), false},
        {"HTTP status", sim::Outcome::http(503, "Service Unavailable"), false},
        {"SOAP fault", sim::Outcome::soapFault(QStringLiteral("Сервер перегружен")), true},
    };
    for (const Case &c : cases) {
        // Each case expects exactly one box after its failure, so those of the case before must
        // go.
        boxes.shown.clear();
        auto d = Payment(PartPrepaid());
        ASSERT_FALSE(d->mPayCondition->toPlainText().isEmpty());
        // Scripted only after opening, because a failure then could throw. The outcome serves one
        // request, and "7" is a single key, so it is used up by that change.
        server.script(QStringLiteral("GetPaymentConditionText"), c.outcome);
        Type(d->nePrepaymentPeriod, QStringLiteral("7"));
        ASSERT_EQ(boxes.shown.size(), 1u) << c.what;
        if (c.fault) {
            ExpectInfo(QStringLiteral("Сервер перегружен"));
        } else {
            EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error) << c.what;
            EXPECT_EQ(boxes.shown[0].caption, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
            // The box's text is compared just where the outcome carries an error code with a
            // message of its own; for a broken connection or an HTTP status the icon and caption
            // are enough.
            if (c.outcome.errCode) {
                EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Условие недопустимо"));
            }
        }
        EXPECT_TRUE(d->mPayCondition->toPlainText().isEmpty()) << c.what;
        // The terms themselves are complete here. The save is refused because the wording is
        // empty, so terms never leave with a text that belongs to earlier values.
        Click(d->btnSave);
        ExpectInfo(QStringLiteral("Текст условия оплаты не сформирован."));
        EXPECT_NE(d->result(), TFPaymentConditions::ResultSaved) << c.what;

        Type(d->nePrepaymentPeriod, QStringLiteral("8"));
        EXPECT_FALSE(d->mPayCondition->toPlainText().isEmpty()) << "a later change brings the wording back";
        Click(d->btnSave);
        EXPECT_EQ(d->result(), TFPaymentConditions::ResultSaved) << c.what;
        EXPECT_EQ(d->FPayCondition.p_PREPAYMENT_TERM, 8);
    }
}

TEST_F(TermsDialogs, PaymentOpeningFailsOnAnErrorCodeAndOpensAfterAFault)
{
    server.script(QStringLiteral("GetPaymentConditionText"),
                  sim::Outcome::error(3, QStringLiteral("Сессия закрыта")));
    // Each scripted outcome is consumed by the one request of one opening, so the three openings
    // do not disturb each other.
    EXPECT_THROW(Payment(PartPrepaid()), soap::ServerError);
    server.script(QStringLiteral("GetPaymentConditionText"), sim::Outcome::dropConnection());
    EXPECT_THROW(Payment(PartPrepaid()), soap::HttpError);
    EXPECT_TRUE(boxes.shown.empty()) << "the screen shows the failure";

    // A SOAP fault is handled differently from the two failures above: the dialog reports it
    // itself and opens, with no wording.
    server.script(QStringLiteral("GetPaymentConditionText"),
                  sim::Outcome::soapFault(QStringLiteral("Нет связи с БД")));
    auto d = Payment(PartPrepaid());
    ExpectInfo(QStringLiteral("Нет связи с БД"));
    EXPECT_TRUE(d->mPayCondition->toPlainText().isEmpty());
}

TEST_F(TermsDialogs, PaymentWithAnUnlistedVolumeOpensWithoutVolumeAndMoments)
{
    TPaymentCondition pc = PartPrepaid();
    // No row has this code. The moments depend on the volume, so without one both moment lists
    // stay empty.
    pc.p_DELIVERIES = 9;
    auto d = Payment(pc);
    EXPECT_EQ(d->cbDeliveryValue->currentIndex(), -1);
    EXPECT_EQ(d->cbPrepaymentMoment->count(), 0);
    EXPECT_EQ(d->cbDelayMoment->count(), 0);
    // Parts without a moment follow code -1: a term in days.
    EXPECT_FALSE(d->nePrepaymentPeriod->isHidden());
    EXPECT_FALSE(d->neDelayPeriod->isHidden());
    EXPECT_TRUE(d->dtpDelayDate->isHidden());
    ASSERT_EQ(PaymentRequests().size(), 1u);
    EXPECT_EQ(PaymentRequests()[0].p_DELIVERIES, -1);
    // The caller's 30 % is sent as -1 since there is no moment for it.
    EXPECT_EQ(PaymentRequests()[0].p_PREPAYMENT, -1);
    Click(d->btnSave);
    // The shares still add up, 30 + 70, so the check gets as far as the missing moment.
    ExpectInfo(QStringLiteral("Необходимо заполнить поле \"Момент предоплаты\""));

    // The trader picks a volume: the moments come.
    d->cbDeliveryValue->setCurrentIndex(0);
    // Four moments are those of a partly prepaid volume 1, so the shares in the edits outlived the
    // missing volume.
    EXPECT_EQ(d->cbPrepaymentMoment->count(), 4);
    EXPECT_EQ(PaymentRequests().size(), 2u);
    EXPECT_EQ(PaymentRequests().back().p_DELIVERIES, 1);
}

TEST_F(TermsDialogs, PaymentExitLeavesTheCallersTermsAndSaveTakesTheFocus)
{
    const TPaymentCondition callers = PartPrepaid();
    auto d = Payment(callers);
    QApplication::setActiveWindow(d.get());
    d->nePrepaymentPeriod->setFocus();
    const QPointF at(5, 5);
    // The enter event is built and sent by hand, so the test does not depend on where the real
    // pointer is.
    QEnterEvent enter(at, at, d->btnSave->mapToGlobal(at));
    QApplication::sendEvent(d->btnSave, &enter);
    EXPECT_EQ(d->focusWidget(), d->btnSave);
    EXPECT_TRUE(d->dtpPrepaymentDate->keyboardInput()) << "the payment pickers take keys";

    // Changes the dialog's own terms before it is closed, so the comparison at the end shows that
    // they did not reach the caller's.
    Type(d->nePrepayment, QStringLiteral("50"));
    Click(d->btnClose);
    EXPECT_EQ(d->result(), TFPaymentConditions::ResultClosed);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(callers, PartPrepaid());
}

TEST_F(TermsDialogs, LongReferenceNamesShowWhole)
{
    const QString longVolume = QStringLiteral("Каждая партия, поставляемая по отдельной заявке покупателя");
    const QString longMoment = QStringLiteral("с даты подписания спецификации к договору купли-продажи");
    const QString longMethod = QStringLiteral("с даты регистрации биржевой сделки на товарной бирже");
    const QString longTerm = QStringLiteral("в течение 30 календарных дней равными партиями");
    // Local copies hide the fixture's lists. One entry of each is replaced in place, so the codes
    // around the names stay valid. The dialogs are built directly because Payment() and Delivery()
    // pass the fixture's lists.
    QStringList volumes = zdtest::PaymentVolumes();
    volumes[3] = longVolume;
    QStringList moments = zdtest::PaymentMoments();
    moments[4] = longMoment;
    TPaymentCondition pc = PartPrepaid();
    TFPaymentConditions payment(nullptr, header, settings, session, volumes, moments, conditions, pc);
    payment.show();
    ExpectDesignSize(&payment, QSize(396, 320));
    // ShowsWhole() measures the text it is given and not the current row, so a name need not be
    // chosen to be checked.
    EXPECT_TRUE(ShowsWhole(payment.cbDeliveryValue, longVolume));
    EXPECT_TRUE(ShowsWhole(payment.cbPrepaymentMoment, longMoment));
    EXPECT_TRUE(ShowsWhole(payment.cbDelayMoment, longMoment));

    QStringList methods = zdtest::DeliveryMethods();
    methods[7] = longMethod;
    QStringList terms = zdtest::DeliveryTerms();
    terms[18] = longTerm;
    // This method and term use both dates, so the end-date picker is shown and its right edge can
    // be checked below.
    TDeliveryPeriod dp{4, 3, Day(2024, 3, 20), Day(2024, 5, 31), QString()};
    TFDeliveryPeriod delivery(nullptr, header, settings, session, methods, terms, dp);
    delivery.show();
    ExpectDesignSize(&delivery, QSize(615, 177));
    EXPECT_TRUE(ShowsWhole(delivery.cbDeliveryMethod, longMethod));
    EXPECT_TRUE(ShowsWhole(delivery.cbDeliveryTerm, longTerm));
    const QWidget *picker = delivery.dtpDeliveryDateTo;
    EXPECT_LE(picker->mapTo(&delivery, QPoint(picker->width(), 0)).x(), delivery.width());
}

TEST_F(TermsDialogs, DeliveryResetPeriodOpensEmptyWithoutRequest)
{
    TDeliveryPeriod dp;
    ResetDeliveryPeriod(dp);
    auto d = Delivery(dp);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Срок поставки"));
    ExpectDesignSize(d.get(), QSize(615, 177));
    EXPECT_EQ(d->cbDeliveryMethod->count(), 4);
    EXPECT_EQ(d->cbDeliveryMethod->currentIndex(), -1);
    EXPECT_EQ(d->cbDeliveryTerm->count(), 0);
    for (QWidget *w : std::initializer_list<QWidget *>{d->lblDeliveryDateFrom, d->dtpDeliveryDateFrom,
                                                       d->lblDeliveryDateTo, d->dtpDeliveryDateTo})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // The hidden pickers already stand at the clock's day, so a method that shows them later
    // starts from today.
    EXPECT_EQ(d->dtpDeliveryDateFrom->date(), QDate(2024, 3, 12));
    EXPECT_EQ(d->dtpDeliveryDateTo->date(), QDate(2024, 3, 12));
    EXPECT_TRUE(d->mDeliveryPeriod->toPlainText().isEmpty());
    EXPECT_TRUE(DeliveryRequests().empty()) << "no method: setting the values stops before asking";
    Click(d->btnSave);
    // The method is the first thing the save looks for; without it neither term nor wording is
    // mentioned.
    ExpectInfo(QStringLiteral("Необходимо заполнить поле \"Начало поставки:\""));
    EXPECT_TRUE(d->isVisible());
}

TEST_F(TermsDialogs, DeliveryChoosingAMethodFillsItsTermsAndAsksOnce)
{
    TDeliveryPeriod dp;
    ResetDeliveryPeriod(dp);
    auto d = Delivery(dp);
    d->cbDeliveryMethod->setCurrentIndex(2); // "с даты": a start date, terms 4 and 5
    EXPECT_EQ(Items(d->cbDeliveryTerm),
              (QStringList{QStringLiteral("по дату"), QStringLiteral("в течение 60 дней")}));
    EXPECT_EQ(d->cbDeliveryTerm->currentIndex(), 0);
    EXPECT_FALSE(d->dtpDeliveryDateFrom->isHidden());
    EXPECT_FALSE(d->lblDeliveryDateFrom->isHidden());
    EXPECT_FALSE(d->dtpDeliveryDateTo->isHidden()) << "the first term asks for an end date";
    ASSERT_EQ(DeliveryRequests().size(), 1u);
    // The term comes first and the method second: 4 is "по дату", 3 is "с даты". Filling the terms
    // also chooses the first one, but that makes no request of its own.
    const TDeliveryPeriod sent{4, 3, Day(2024, 3, 12), Day(2024, 3, 12), QString()};
    EXPECT_EQ(DeliveryRequests()[0], sent);
    EXPECT_EQ(d->mDeliveryPeriod->toPlainText(), DeliveryWording(sent));

    d->cbDeliveryTerm->setCurrentIndex(1);
    EXPECT_TRUE(d->dtpDeliveryDateTo->isHidden());
    ASSERT_EQ(DeliveryRequests().size(), 2u);
    // The hidden end date is sent as 0, although its picker still holds a day.
    EXPECT_EQ(DeliveryRequests()[1].p_DELIVERY_DATE_END, 0.0);

    d->cbDeliveryMethod->setCurrentIndex(0);
    EXPECT_TRUE(d->dtpDeliveryDateFrom->isHidden());
    EXPECT_EQ(Items(d->cbDeliveryTerm),
              (QStringList{QStringLiteral("в течение 10 дней"), QStringLiteral("в течение 30 дней")}));
    ASSERT_EQ(DeliveryRequests().size(), 3u);
    // The copy sent carries the wording shown until then.
    EXPECT_EQ(DeliveryRequests()[2], (TDeliveryPeriod{1, 1, 0, 0, DeliveryWording(DeliveryRequests()[1])}));
    EXPECT_EQ(d->mDeliveryPeriod->toPlainText(), DeliveryWording(DeliveryRequests()[2]));
}

TEST_F(TermsDialogs, DeliveryMethodWithoutTermsAsksNothingAndEmptiesTheWording)
{
    auto d = Delivery(TDeliveryPeriod{1, 1, 0, 0, QStringLiteral("прежний")});
    ASSERT_EQ(DeliveryRequests().size(), 1u);
    ASSERT_FALSE(d->mDeliveryPeriod->toPlainText().isEmpty());
    // With no terms to choose from there is nothing to ask, so the old wording must be cleared
    // here; otherwise it would stand beside a method it does not describe.
    d->cbDeliveryMethod->setCurrentIndex(3); // "по готовности": no terms
    EXPECT_EQ(d->cbDeliveryTerm->count(), 0);
    EXPECT_TRUE(d->dtpDeliveryDateTo->isHidden());
    EXPECT_EQ(DeliveryRequests().size(), 1u);
    EXPECT_TRUE(d->mDeliveryPeriod->toPlainText().isEmpty());
    EXPECT_EQ(d->FDelivPeriod.p_STAT_TERM, -1);
    EXPECT_EQ(d->FDelivPeriod.p_DELIVERY_METHOD, 4);
    EXPECT_TRUE(d->FDelivPeriod.p_D_P_TEXT.isEmpty());
    EXPECT_TRUE(boxes.shown.empty());
    // Both the term and the wording are missing now, and the term is reported.
    Click(d->btnSave);
    ExpectInfo(QStringLiteral("Необходимо заполнить поле \"Срок поставки:\""));
}

TEST_F(TermsDialogs, DeliveryPickersIgnoreKeysAndTakeTheCalendar)
{
    auto d = Delivery(TDeliveryPeriod{4, 3, Day(2024, 3, 20), Day(2024, 5, 1), QString()});
    ASSERT_EQ(DeliveryRequests().size(), 1u);
    EXPECT_EQ(d->dtpDeliveryDateFrom->date(), QDate(2024, 3, 20));
    EXPECT_EQ(d->dtpDeliveryDateTo->date(), QDate(2024, 5, 1));
    EXPECT_EQ(DeliveryRequests()[0], (TDeliveryPeriod{4, 3, Day(2024, 3, 20), Day(2024, 5, 1), QString()}));
    for (ui::DatePicker *picker : {d->dtpDeliveryDateFrom, d->dtpDeliveryDateTo}) {
        const QDate before = picker->date();
        picker->setFocus();
        QTest::keyClicks(picker, QStringLiteral("1"));
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_Delete, Qt::Key_Backspace})
            QTest::keyClick(picker, key);
        // A key sent to the picker does not by itself reach the line edit inside it, so that one
        // is tried separately.
        QTest::keyClick(picker->findChild<QLineEdit *>(), Qt::Key_Up);
        // An angle delta of 120 is one notch of an ordinary wheel, enough to step a date edit that
        // accepts it.
        QWheelEvent wheel(QPointF(5, 5), picker->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker, &wheel);
        EXPECT_EQ(picker->date(), before) << picker->objectName().toStdString();
    }
    EXPECT_EQ(DeliveryRequests().size(), 1u);
    EXPECT_TRUE(d->isVisible()) << "Esc and Enter close nothing";

    // A date set this way does ask the server, even one before the start date. The order of the
    // dates is checked at the save: 19.03 against 20.03 is refused.
    d->dtpDeliveryDateTo->setDate(QDate(2024, 3, 19)); // the calendar
    EXPECT_EQ(DeliveryRequests().size(), 2u);
    Click(d->btnSave);
    ExpectInfo(QStringLiteral("Дата окончания поставки должна быть больше даты начала поставки!"));
    // The start moves first, so the end is not before it at either step. Equal dates, 12.03 and
    // 12.03, are accepted.
    d->dtpDeliveryDateFrom->setDate(QDate(2024, 3, 12));
    d->dtpDeliveryDateTo->setDate(QDate(2024, 3, 12));
    Click(d->btnSave);
    EXPECT_EQ(d->result(), TFDeliveryPeriod::ResultSaved) << boxes.lastText().toStdString();
    EXPECT_EQ(d->FDelivPeriod.p_DELIVERY_DATE_BEGIN, Day(2024, 3, 12));
    EXPECT_EQ(d->FDelivPeriod.p_DELIVERY_DATE_END, Day(2024, 3, 12));
}

TEST_F(TermsDialogs, DeliverySavedCopyHasZeroForHiddenDates)
{
    const TDeliveryPeriod callers{1, 1, Day(2024, 3, 20), Day(2024, 5, 1), QString()};
    auto d = Delivery(callers);
    ASSERT_EQ(DeliveryRequests().size(), 1u);
    // This method and term use no dates, so the caller's 20.03 and 01.05 are sent as 0, and the
    // saved copy below keeps those zeros.
    EXPECT_EQ(DeliveryRequests()[0], (TDeliveryPeriod{1, 1, 0, 0, QString()}));
    Click(d->btnSave);
    ASSERT_EQ(d->result(), TFDeliveryPeriod::ResultSaved);
    EXPECT_EQ(d->FDelivPeriod, (TDeliveryPeriod{1, 1, 0, 0, d->mDeliveryPeriod->toPlainText()}));

    auto e = Delivery(callers);
    Click(e->btnClose);
    EXPECT_EQ(e->result(), TFDeliveryPeriod::ResultClosed);
    EXPECT_EQ(callers, (TDeliveryPeriod{1, 1, Day(2024, 3, 20), Day(2024, 5, 1), QString()}));
}

TEST_F(TermsDialogs, DeliveryFailuresAtOpeningAreSwallowedLaterOnesEmptyTheWording)
{
    // An unknown method: setting stops before the terms; no request, no box.
    auto unknown = Delivery(TDeliveryPeriod{1, 9, 0, 0, QString()});
    EXPECT_EQ(unknown->cbDeliveryMethod->currentIndex(), -1);
    EXPECT_EQ(unknown->cbDeliveryTerm->count(), 0);
    // An unknown term: the method's terms, no term chosen, no request.
    auto badTerm = Delivery(TDeliveryPeriod{9, 3, 0, 0, QString()});
    EXPECT_EQ(badTerm->cbDeliveryTerm->count(), 2);
    EXPECT_EQ(badTerm->cbDeliveryTerm->currentIndex(), -1);
    // Covers both dialogs above, since neither may have asked.
    EXPECT_TRUE(DeliveryRequests().empty());

    server.script(QStringLiteral("GetDeliveryPeriodText"),
                  sim::Outcome::error(3, QStringLiteral("Сессия закрыта")));
    // The scripted error meets the opening request. Unlike the payment dialog, this one neither
    // throws nor shows a box.
    auto d = Delivery(TDeliveryPeriod{1, 1, 0, 0, QString()});
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->mDeliveryPeriod->toPlainText().isEmpty());
    EXPECT_TRUE(boxes.shown.empty());
    d->cbDeliveryTerm->setCurrentIndex(1);
    EXPECT_FALSE(d->mDeliveryPeriod->toPlainText().isEmpty()) << "the next change works";

    struct Case
    {
        sim::Outcome outcome;
        ui::Icon icon;
        QString text;
    };
    const Case cases[] = {
        {sim::Outcome::error(11, QStringLiteral("Срок недопустим")), ui::Icon::Error,
         QStringLiteral("Срок недопустим")},
        {sim::Outcome::dropConnection(), ui::Icon::Error, QString()},
        {sim::Outcome::soapFault(QStringLiteral("Сервер перегружен")), ui::Icon::Information,
         QStringLiteral("Сервер перегружен")},
    };
    for (const Case &c : cases) {
        boxes.shown.clear();
        server.script(QStringLiteral("GetDeliveryPeriodText"), c.outcome);
        // Flips between rows 0 and 1. Setting the current index again would raise no change and so
        // no request, and the scripted outcome would stay unused.
        d->cbDeliveryTerm->setCurrentIndex(1 - d->cbDeliveryTerm->currentIndex());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].icon, c.icon);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(boxes.shown[0].text, c.text);
        }
        EXPECT_TRUE(d->mDeliveryPeriod->toPlainText().isEmpty());
        Click(d->btnSave);
        // The term is still chosen after the failure, so the save gets past it and stops at the
        // empty wording.
        ExpectInfo(QStringLiteral("Текст срока поставки не сформирован."));
        EXPECT_NE(d->result(), TFDeliveryPeriod::ResultSaved);
    }
}

} // namespace
