#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The PIN of a key container, asked for when a key needs one that the signing was not given (as
// the provider itself asks on the original platform).
class TEnterPinForm : public QDialog
{
public:
    explicit TEnterPinForm(const QString &containerName, QWidget *parent = nullptr);

    QLabel *lblPin;
    QLineEdit *edtPin;
    QPushButton *btnOk;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *e) override;
};

// Hands the cryptographic layer the prompt that shows TEnterPinForm on the main thread, whatever
// thread signs (once, at the start of the program).
void InstallPinPrompt();

// While it lives, a PIN prompt that the signing on this thread needs is not shown once
// `abandoned` says so (checked on the main thread right before the prompt would show): the
// attempt it serves has been given up, and the signing fails as if the prompt were cancelled.
class TPinPromptScope
{
public:
    explicit TPinPromptScope(std::function<bool()> abandoned);
    ~TPinPromptScope();
    TPinPromptScope(const TPinPromptScope &) = delete;
    TPinPromptScope &operator=(const TPinPromptScope &) = delete;

private:
    std::function<bool()> m_previous;
};
