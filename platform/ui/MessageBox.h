#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <vector>

class QWidget;

namespace ui {

enum class Icon
{
    None,
    Information,
    Warning,
    Error,
    Question
};
enum class Buttons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel
};
enum class Answer
{
    None,
    Ok,
    Cancel,
    Yes,
    No,
    Retry
};

// One message box as the code asks for it. `defaultAnswer` None = the first button.
// `systemModal` boxes are application-modal and stay on top.
struct MessageRequest
{
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::None;
    bool systemModal = false;
    QWidget *parent = nullptr;
};

// The one way the system shows message boxes. Button texts are Russian ("ОК", "Да", "Нет",
// "Отмена", "Повтор") whatever the locale.
class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    virtual Answer show(const MessageRequest &request) = 0;
};

// The installed service (the real one unless a test installs another).
MessageBoxService &messageBoxes();
// Installs `service` (not owned); nullptr restores the real one.
void setMessageBoxService(MessageBoxService *service);

// Shorthand for messageBoxes().show(...).
Answer showMessage(const QString &text, const QString &caption, Icon icon = Icon::None,
                   Buttons buttons = Buttons::Ok, Answer defaultAnswer = Answer::None,
                   QWidget *parent = nullptr);

// The application's plain message: the text, captioned with the program's name (the file name
// without extension), no icon, one OK button.
void showPlainMessage(const QString &text, QWidget *parent = nullptr);

// The application's default error box: the message, captioned with the program's file name.
void showDefaultError(const QString &message);
void showDefaultError(const std::exception &e);

// Shows a caught failure in the default error box; a user's cancel (zd::Abort) shows nothing.
void reportFailure(const std::exception_ptr &failure);

// Runs `f`; an exception that escapes it goes to reportFailure and no further, so no exception
// unwinds through Qt. Returns false when `f` failed.
bool guarded(const std::function<void()> &f);

// A recording fake for tests: keeps every request and answers from a script (Ok, or the default
// answer of the box, when the script is empty). An optional hook runs inside show(), as a modal
// box's nested loop would.
class RecordingMessageBoxes : public MessageBoxService
{
public:
    RecordingMessageBoxes() { setMessageBoxService(this); }
    ~RecordingMessageBoxes() override { setMessageBoxService(nullptr); }
    RecordingMessageBoxes(const RecordingMessageBoxes &) = delete;
    RecordingMessageBoxes &operator=(const RecordingMessageBoxes &) = delete;

    Answer show(const MessageRequest &request) override;

    std::vector<MessageRequest> shown;
    std::vector<Answer> answers; // taken from the front
    std::function<void(const MessageRequest &)> onShow;

    QString lastText() const { return shown.empty() ? QString() : shown.back().text; }
};

} // namespace ui
