/*
 * Declares a password dialog with public widgets, so that the caller can read and wipe the text
 * after exec().
 */
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The key container's password.
class TEnterPasswordForm : public QDialog
{
public:
    explicit TEnterPasswordForm(QWidget *parent = nullptr);

    QLabel *lblPassword;
    QLineEdit *edtPassword;
    QPushButton *btnOk;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *e) override;
};
