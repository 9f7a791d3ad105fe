/*
 * Lets a signing on any thread ask for a container's PIN in a dialog on the main thread.
 * InstallPinPrompt registers askPin with the cryptographic layer, and askPin shows the form there
 * and reports whether a PIN was given. TPinPromptScope sets a per-thread check that can keep the
 * prompt from showing. Scopes therefore have to end on the thread that made them, in reverse order
 * of creation.
 */
#include "components/login/EnterPinForm.h"

#include "components/login/SecretText.h"
#include "platform/crypto/KeyContainer.h"
#include "platform/thread/MainThread.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

thread_local std::function<bool()> t_abandoned;

bool askPin(const zd::crypto::PinRequest &request, QString &pin)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false; // nobody to ask
    // Copied here, on the signing thread, because the variable is thread-local: read on the main
    // thread, it would be that thread's own check.
    const std::function<bool()> abandoned = t_abandoned;
    bool given = false;
    try {
        zd::runOnMainThread(
            [&] {
                // An open modal dialog is preferred as the parent, so that the prompt belongs to
                // the window the user is working in.
                QWidget *owner = QApplication::activeModalWidget();
                TEnterPinForm form(request.containerName, owner ? owner : QApplication::activeWindow());
                if (form.exec() == QDialog::Accepted) {
                    pin = form.edtPin->text();
                    given = true;
                }
                // Runs after a cancel too, since something may have been typed before it.
                WipeEdit(form.edtPin);
            },
            abandoned);
    } catch (...) {
        // The exception must not reach the cryptographic layer, which expects only a yes or no
        // here.
        return false; // the window could not be shown: as if cancelled
    }
    return given;
}

} // namespace

TEnterPinForm::TEnterPinForm(const QString &containerName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnterPinForm"));
    setWindowTitle(QStringLiteral("Введите PIN-код"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    lblPin = new QLabel(QStringLiteral("PIN-код для доступа к контейнеру \"%1\":").arg(containerName), this);
    lblPin->setObjectName(QStringLiteral("lblPin"));
    lblPin->setWordWrap(true);
    edtPin = new QLineEdit(this);
    edtPin->setObjectName(QStringLiteral("edtPin"));
    edtPin->setEchoMode(QLineEdit::Password);
    btnOk = new QPushButton(QStringLiteral("Ввод"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Keeps the focus from turning this into the dialog's default button.
    btnCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(lblPin);
    all->addWidget(edtPin);
    all->addLayout(buttons);
    setMinimumWidth(418);
    // The height follows the layout, while the width is 418 or more if the contents ask for it.
    setFixedSize(sizeHint().expandedTo(QSize(418, 0)));

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEnterPinForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    edtPin->setFocus();
}

void InstallPinPrompt()
{
    zd::crypto::setPinPrompt(askPin);
}

TPinPromptScope::TPinPromptScope(std::function<bool()> abandoned) : m_previous(std::move(t_abandoned))
{
    t_abandoned = std::move(abandoned);
}

TPinPromptScope::~TPinPromptScope()
{
    // Puts back the check of the enclosing scope, or an empty one if there was none.
    t_abandoned = std::move(m_previous);
}
