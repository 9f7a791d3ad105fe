#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The connection-error dialog: explains that the trading system cannot be reached, shows the
// system's error text and lets the trader retry.
class TErrorForm : public QDialog
{
public:
    explicit TErrorForm(QWidget *parent = nullptr);

    QLabel *LabelMsgWorning;
    QPlainTextEdit *MemoMsgWorning;
    QLabel *LabelRetrayConnent;
    QLabel *LabelSystemError;
    QPlainTextEdit *MemoSystemError;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

// Shows the dialog modally with `text`; true when the trader chose "Повторить попытку".
bool ShowErrorForm(const QString &text);
// Whether a dialog shown by ShowErrorForm is open; callers ask before they show one.
bool ErrorFormIsShown();
