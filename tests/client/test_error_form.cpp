/*
 * Drives the modal error form through ShowErrorForm, which returns only once the dialog has closed
 * and answers true for a retry, false for giving up. Each test therefore queues its checks with
 * whenModal before making the call, and the queued code must close the dialog itself, or the call
 * would never come back. The fixture supplies the main window whose caption the form repeats.
 */
#include "client/core/ZDErrorForm.h"
#include "platform/ui/AppState.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/Named.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using zdtest::named;

// Runs `f` on the modal dialog once it is up.
void whenModal(std::function<void(TErrorForm *)> f)
{
    zdtest::whenModal<TErrorForm>(std::move(f));
}

class ErrorForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main.setWindowTitle(QStringLiteral("Zernodesk 1.0.0.0 - Основной сервер"));
        ui::AppState::setMainWindow(&main);
    }
    // AppState holds a pointer to this fixture's own window, so it is cleared before the window is
    // destroyed.
    void TearDown() override { ui::AppState::reset(); }
    QMainWindow main;
};

TEST_F(ErrorForm, RetryAnswersTrueAndShowsTheTextUnderTheMainCaption)
{
    bool seenOpen = false;
    whenModal([&](TErrorForm *f) {
        seenOpen = ErrorFormIsShown();
        EXPECT_EQ(f->windowTitle(), main.windowTitle());
        EXPECT_EQ(named<QPlainTextEdit>(f, "MemoSystemError")->toPlainText(),
                  QStringLiteral("Сервис недоступен"));
        EXPECT_TRUE(named<QLabel>(f, "LabelRetrayConnent")->isHidden());
        EXPECT_FALSE(named<QLabel>(f, "LabelMsgWorning")->isHidden());
        EXPECT_TRUE(named<QPushButton>(f, "btnCancel")->isHidden());
        QPushButton *retry = named<QPushButton>(f, "btnOK");
        EXPECT_EQ(retry->text(), QStringLiteral("Повторить попытку"));
        QTest::keyClick(f, Qt::Key_Escape); // does nothing
        EXPECT_TRUE(f->isVisible());
        // This click ends the modal call and makes it answer true; Escape above must have left the
        // dialog open for it.
        retry->click();
    });
    EXPECT_TRUE(ShowErrorForm(QStringLiteral("Сервис недоступен")));
    EXPECT_TRUE(seenOpen);
    EXPECT_FALSE(ErrorFormIsShown());
}

TEST_F(ErrorForm, ClosingTheWindowGivesUp)
{
    whenModal([](TErrorForm *f) {
        // Window managers refuse the closing command to a window that does not say it may close.
        EXPECT_TRUE(f->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        f->close();
    });
    EXPECT_FALSE(ShowErrorForm(QStringLiteral("x")));
}

} // namespace
