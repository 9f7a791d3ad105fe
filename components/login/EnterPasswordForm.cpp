/*
 * Lays out a small password dialog at fixed pixel positions and turns its two buttons into the
 * accepted or rejected result of exec(). The form only collects the text, and its caller reads the
 * edit field after acceptance.
 */
#include "components/login/EnterPasswordForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TEnterPasswordForm::TEnterPasswordForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnterPasswordForm"));
    // CustomizeWindowHint drops the default title-bar buttons, so only the hints named here
    // remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(418, 102);

    lblPassword = new QLabel(QStringLiteral("Пароль:"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setGeometry(16, 16, 386, 16);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setGeometry(16, 36, 386, 24);
    edtPassword->setEchoMode(QLineEdit::Password);
    btnOk = new QPushButton(QStringLiteral("Ввод"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(222, 66, 87, 27);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The right edge is 315 + 87 = 402, the same as that of the edit field, 16 + 386.
    btnCancel->setGeometry(315, 66, 87, 27);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEnterPasswordForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    edtPassword->setFocus();
}
