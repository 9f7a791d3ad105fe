/*
 * Drives the session chooser form without a server: a test builds it from tab-separated session
 * rows, then calls its handlers or sends its buttons clicks and mouse events. Choosing reads the
 * current row of cdsSetSessions into the form's result fields and into the TSessionData it points
 * to, so that pointer is set before choosing. A refresh is a direct call of TimerSessionsTimer,
 * which takes the new list from FCallBackSessionFunction. Errors end up in the fixture's recording
 * message boxes, where their number and text are checked.
 */
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDSessionsForm.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/data/DataSet.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Formats.h"
#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"
#include "tests/support/Named.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using zdtest::named;

// One session row of twenty columns. Counted from 0, id is column 0, stage column 9, col16 column
// 16 and step column 17; the default step has spaces and a decimal comma on purpose, and must
// still read as 0.5.
QString row(int id, int stage, const QString &col16 = QString(),
            const QString &step = QStringLiteral(" 0,5 "))
{
    // arg(id) fills both places marked %1, so session 7 is also named "Сессия 7". The last two
    // texts go in with one call, so a percent sign inside col16 cannot be taken for the next
    // placeholder.
    return QStringLiteral("%1\t3\t12.12.2026\t5\t0\t1\t0\t1\tСессия %1\t%2\t\t12.12.2026 "
                          "10:00:00\t\tТорги\t0\t1\t%3\t%4\t1\t0")
        .arg(id)
        .arg(stage)
        .arg(col16, step);
}

class SessionsForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rows carry dates as dd.mm.yyyy and numbers with a comma, so the formats must be in
        // force before a test body builds its form.
        zd::setRegionalFormats(zd::Formats::fromLocale(QLocale(QLocale::Russian, QLocale::Russia)));
    }
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TSessionData session;
    ui::RecordingMessageBoxes boxes;
};

TEST_F(SessionsForm, ChoosingFillsTheSessionRecord)
{
    TSessionsForm f(row(7, 15, QStringLiteral("мусор"))); // column 16 is not read
    f.FAppSettings = &settings;
    f.FSessionData = &session;
    ASSERT_EQ(f.cdsSetSessions.recordCount(), 1);
    f.btnOkClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.FIdSession, 7);
    EXPECT_EQ(f.FIdSection, 3);
    EXPECT_EQ(f.FIsGroupAnalogues, 1);
    EXPECT_EQ(session.s_ID_Stage_Session, 15);
    EXPECT_EQ(session.s_NameSession, QStringLiteral("Сессия 7"));
    // Dates are day counts from 30.12.1899: 01.01.2026 is 46023, and 345 days later is 46368.
    EXPECT_DOUBLE_EQ(session.s_Date_Reg, 46368.0); // 12.12.2026
    EXPECT_DOUBLE_EQ(session.s_Price_Step, 0.5);
    EXPECT_EQ(session.s_IsAddressDeals, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SessionsForm, RefreshKeepsTheSelectionAndAnEmptyListDisablesChoosing)
{
    TSessionsForm f(row(7, 15) + u'\n' + row(9, 15) + u'\n' + row(11, 15));
    ASSERT_TRUE(f.cdsSetSessions.locate(QStringLiteral("IdSession"), {9}));
    QString next = row(11, 15) + u'\n' + row(9, 24);
    // next is captured by reference, so assigning it changes what the following refresh receives.
    // A return of 0 means success; the first parameter would carry an error text.
    f.FCallBackSessionFunction = [&next](QString &, QString &list) {
        list = next;
        return 0;
    };
    f.TimerSessionsTimer();
    EXPECT_EQ(f.cdsSetSessions.recordCount(), 2);
    EXPECT_EQ(f.cdsSetSessions.fieldByName(QStringLiteral("IdSession")).asInteger(), 9);
    // Stage 24 instead of 15 shows that the kept selection stands on the new row, not on a copy of
    // the old one.
    EXPECT_EQ(f.cdsSetSessions.fieldByName(QStringLiteral("IdSessionStage")).asInteger(), 24);

    next = row(11, 15);
    f.TimerSessionsTimer();
    EXPECT_EQ(f.cdsSetSessions.fieldByName(QStringLiteral("IdSession")).asInteger(), 11); // gone: the first

    next.clear();
    f.TimerSessionsTimer();
    EXPECT_FALSE(named<QPushButton>(&f, "btnOk")->isEnabled());
    // The timer goes on with an empty list, so a later refresh can still bring sessions.
    EXPECT_TRUE(f.TimerSessions->enabled());
}

TEST_F(SessionsForm, AFailingRefreshEmptiesTheListAndItsBoxesNeverPileUp)
{
    TSessionsForm f(row(7, 15));
    // Starts as true so that the check below also fails if onShow never ran.
    bool timerRanDuringTheBox = true;
    boxes.onShow = [&](const ui::MessageRequest &) { timerRanDuringTheBox = f.TimerSessions->enabled(); };
    f.FCallBackSessionFunction = [](QString &, QString &) -> std::int32_t {
        throw soap::HttpError(503, QStringLiteral("Service Unavailable"));
    };
    f.TimerSessionsTimer();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Service Unavailable"));
    EXPECT_FALSE(timerRanDuringTheBox);
    EXPECT_TRUE(f.TimerSessions->enabled());
    EXPECT_TRUE(f.cdsSetSessions.isEmpty());
    EXPECT_FALSE(named<QPushButton>(&f, "btnOk")->isEnabled());

    // The other way to fail: no exception, but a non-zero result with the text in err.
    f.FCallBackSessionFunction = [](QString &err, QString &) {
        err = QStringLiteral("Сессии недоступны");
        return 5;
    };
    f.TimerSessionsTimer();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Сессии недоступны"));
}

TEST_F(SessionsForm, ABadRowFailsTheCreationAndAnUnreadablePriceStepKeepsTheFormOpen)
{
    EXPECT_THROW(TSessionsForm(QStringLiteral("x\t3")), zd::Exception);

    // The price step is not checked while the form is built; the bad text comes to light only on
    // choosing.
    TSessionsForm f(row(7, 15, QString(), QStringLiteral("пол-рубля")));
    f.FAppSettings = &settings;
    f.FSessionData = &session;
    named<QPushButton>(&f, "btnOk")->click();
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.shown.size(), 1u); // the default error box
}

// "Выбрать" and "Отмена" read clearly while enabled, each apart from the one disabled look, and
// pointing at them recolours their texts: "Выбрать" from 4539717 to white, "Отмена" from white to
// 7592185. (A stylesheet once gave "Выбрать" grey text on a grey face, enabled or not.)
TEST_F(SessionsForm, ItsButtonsReadClearlyAndLookDisabledOnlyWhenTheyAre)
{
    TSessionsForm f(row(7, 15));
    f.show();
    QPushButton *ok = named<QPushButton>(&f, "btnOk");
    QPushButton *cancel = named<QPushButton>(&f, "btnCancel");
    const auto text = [](QPushButton *b) { return b->palette().color(QPalette::ButtonText); };
    const auto face = [](QPushButton *b) { return b->palette().color(QPalette::Button); };
    // Light and dark apart by more than half the grey scale.
    const auto contrast = [](const QColor &a, const QColor &b) {
        return std::abs(a.lightness() - b.lightness());
    };
    const auto enter = [](QPushButton *b, QEvent::Type t) {
        QEvent e(t);
        QApplication::sendEvent(b, &e);
    };
    EXPECT_EQ(text(ok), data::colorFromTColor(4539717));
    EXPECT_EQ(text(cancel), QColor(Qt::white));
    for (QPushButton *b : {ok, cancel}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // lightness() runs from 0 to 255, so this asks for a gap of more than a third of the
        // range.
        EXPECT_GT(contrast(text(b), face(b)), 90);
        enter(b, QEvent::Enter);
        EXPECT_GT(contrast(text(b), face(b)), 90) << "under the mouse";
        enter(b, QEvent::Leave);
    }
    enter(ok, QEvent::Enter);
    EXPECT_EQ(text(ok), QColor(Qt::white));
    enter(ok, QEvent::Leave);
    enter(cancel, QEvent::Enter);
    EXPECT_EQ(text(cancel), data::colorFromTColor(7592185));
    enter(cancel, QEvent::Leave);

    // What the trader sees: the enabled button's picture differs clearly from the disabled one's.
    const auto picture = [&] {
        // Mean grey of the drawn button without a border of 2 pixels, which is why the divisor
        // takes 4 off each side. The button must be larger than 4 pixels both ways.
        const QImage image = ok->grab().toImage();
        double sum = 0;
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                sum += qGray(image.pixel(x, y));
        return sum / ((image.width() - 4) * (image.height() - 4));
    };
    // Measured after the Leave events, so the hover colours do not enter the comparison.
    const double enabled = picture();
    if (const QString dir = qEnvironmentVariable("ZD_SCREENSHOT_DIR"); !dir.isEmpty())
        f.grab().save(dir + QStringLiteral("/sessions.png"));
    ok->setEnabled(false);
    EXPECT_GT(std::abs(picture() - enabled), 25.0);
    EXPECT_EQ(face(ok), data::colorFromTColor(ui::kDisabledButtonFace));
}

} // namespace
