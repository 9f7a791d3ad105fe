/*
 * Shows message boxes through a replaceable service and turns exceptions into error boxes. The
 * show functions end in showMessage, which fills a MessageRequest and hands it to messageBoxes():
 * the installed service, or the built-in Qt one when none is installed. guarded catches what a
 * callback throws, reportFailure sorts it by type and showDefaultError picks the text. The
 * installed service is a bare global pointer without a lock, so it must stay alive until it is
 * replaced.
 */
#include "platform/ui/MessageBox.h"

#include "platform/sys/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

class RealMessageBoxes : public MessageBoxService
{
public:
    Answer show(const MessageRequest &r) override
    {
        QMessageBox box(r.parent);
        box.setText(r.text);
        box.setWindowTitle(r.caption);
        switch (r.icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        }
        // Pairs each button with its answer. The buttons are added with their own texts instead of
        // Qt's standard codes, so the answer is found after exec() by comparing pointers.
        std::vector<std::pair<QAbstractButton *, Answer>> buttons;
        const auto add = [&](const QString &text, QMessageBox::ButtonRole role, Answer a) {
            buttons.emplace_back(box.addButton(text, role), a);
        };
        switch (r.buttons) {
        case Buttons::Ok:
            add(QStringLiteral("ОК"), QMessageBox::AcceptRole, Answer::Ok);
            break;
        case Buttons::OkCancel:
            add(QStringLiteral("ОК"), QMessageBox::AcceptRole, Answer::Ok);
            add(QStringLiteral("Отмена"), QMessageBox::RejectRole, Answer::Cancel);
            break;
        case Buttons::YesNo:
            add(QStringLiteral("Да"), QMessageBox::YesRole, Answer::Yes);
            add(QStringLiteral("Нет"), QMessageBox::NoRole, Answer::No);
            break;
        case Buttons::YesNoCancel:
            add(QStringLiteral("Да"), QMessageBox::YesRole, Answer::Yes);
            add(QStringLiteral("Нет"), QMessageBox::NoRole, Answer::No);
            add(QStringLiteral("Отмена"), QMessageBox::RejectRole, Answer::Cancel);
            break;
        case Buttons::RetryCancel:
            add(QStringLiteral("Повтор"), QMessageBox::AcceptRole, Answer::Retry);
            add(QStringLiteral("Отмена"), QMessageBox::RejectRole, Answer::Cancel);
            break;
        }
        // The first button stays the default when defaultAnswer is None or names an answer this
        // box has no button for: YesNo with Cancel starts on Yes.
        QAbstractButton *def = buttons.front().first;
        for (const auto &[b, a] : buttons) {
            if (a == r.defaultAnswer)
                def = b;
        }
        if (auto *pb = qobject_cast<QPushButton *>(def))
            box.setDefaultButton(pb);
        // Set before the box is shown, since changing window flags hides a window that is already
        // visible.
        if (r.systemModal) {
            box.setWindowModality(Qt::ApplicationModal);
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        }
        // Runs a nested event loop, so other handlers of the program can run before this returns.
        // The box owns the buttons and lives to the end of the method, so the stored pointers stay
        // valid.
        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        for (const auto &[b, a] : buttons) {
            if (b == clicked)
                return a;
        }
        // Closed without a button (Esc or the title bar): the box's cancel, or its only button.
        switch (r.buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    }
};

// Built on first use and kept until the program ends; it holds no state between boxes.
RealMessageBoxes &realService()
{
    static RealMessageBoxes s;
    return s;
}

MessageBoxService *g_service = nullptr;

} // namespace

MessageBoxService &messageBoxes()
{
    return g_service ? *g_service : realService();
}

void setMessageBoxService(MessageBoxService *service)
{
    g_service = service;
}

// Leaves systemModal false: a caller that needs such a box fills a MessageRequest and calls
// messageBoxes().show itself.
Answer showMessage(const QString &text, const QString &caption, Icon icon, Buttons buttons,
                   Answer defaultAnswer, QWidget *parent)
{
    MessageRequest r;
    r.text = text;
    r.caption = caption;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultAnswer = defaultAnswer;
    r.parent = parent;
    return messageBoxes().show(r);
}

void showPlainMessage(const QString &text, QWidget *parent)
{
    // completeBaseName cuts only at the last dot, so a program file "app.main.exe" gives the
    // caption "app.main".
    const QString caption = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    showMessage(text, caption, Icon::None, Buttons::Ok, Answer::None, parent);
}

void showDefaultError(const QString &message)
{
    const QString caption = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    showMessage(message, caption, Icon::Error);
}

void showDefaultError(const std::exception &e)
{
    // A zd::Exception has its text as a QString already; the bytes of any other what() are decoded
    // with the local 8-bit encoding.
    if (const auto *z = dynamic_cast<const zd::Exception *>(&e))
        showDefaultError(z->message());
    else
        showDefaultError(QString::fromLocal8Bit(e.what()));
}

void reportFailure(const std::exception_ptr &failure)
{
    if (!failure)
        return;
    // An exception_ptr reveals its type only when rethrown. Abort is caught first, so it stays
    // silent even if it also matches the broader handler below.
    try {
        std::rethrow_exception(failure);
    } catch (const zd::Abort &) {
        // cancelled by the user: nothing to show
    } catch (const std::exception &e) {
        showDefaultError(e);
    } catch (...) {
        showDefaultError(QStringLiteral("Неизвестная ошибка"));
    }
}

// A user's cancel also returns false, though no box appears. An empty `f` throws bad_function_call
// inside the try and is reported like any other failure.
bool guarded(const std::function<void()> &f)
{
    try {
        f();
        return true;
    } catch (...) {
        reportFailure(std::current_exception());
    }
    return false;
}

// The request is stored before the hook runs, and the script is read after it, so a hook can
// inspect `shown` and still push the answer for this very box. With no script and no default
// answer the result is the first button's, as in the real box: YesNo gives Yes, RetryCancel gives
// Retry.
Answer RecordingMessageBoxes::show(const MessageRequest &request)
{
    shown.push_back(request);
    if (onShow)
        onShow(request);
    if (!answers.empty()) {
        const Answer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    if (request.defaultAnswer != Answer::None)
        return request.defaultAnswer;
    switch (request.buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Answer::Yes;
    case Buttons::RetryCancel:
        return Answer::Retry;
    default:
        return Answer::Ok;
    }
}

} // namespace ui
