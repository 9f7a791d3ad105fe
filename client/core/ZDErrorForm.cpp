/*
 * Asks the user whether to retry after a lost connection or to give up, and tells the caller
 * which. ShowErrorForm builds a new dialog for each call, puts in the system error text, runs it
 * modally and returns true for a retry and false for closing. A flag shared within the file is up
 * while the dialog runs, so code reached from its event loop can ask ErrorFormIsShown.
 */
#include "client/core/ZDErrorForm.h"

#include "platform/ui/AppState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
bool g_errorFormShown = false;
}

TErrorForm::TErrorForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ErrorForm"));
    // No minimise, maximise or help buttons; the window-closing command must still close it
    // (giving up), and a window manager offers that only to windows it may close.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(456, 280);

    // The widgets get the dialog as their parent, so Qt deletes them together with it.
    auto *imgAttation = new QLabel(this);
    imgAttation->setObjectName(QStringLiteral("imgAttation"));
    imgAttation->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    imgAttation->setFixedSize(64, 64);

    LabelMsgWorning = new QLabel(QStringLiteral("Возникла ошибка соединения:"), this);
    LabelMsgWorning->setObjectName(QStringLiteral("LabelMsgWorning"));
    QFont bold = LabelMsgWorning->font();
    bold.setBold(true);
    LabelMsgWorning->setFont(bold);
    LabelRetrayConnent = new QLabel(QStringLiteral("Повторная попытка подключения"), this);
    LabelRetrayConnent->setObjectName(QStringLiteral("LabelRetrayConnent"));
    LabelRetrayConnent->setFont(bold);
    // A hidden widget takes no room in the layout, so the texts below move up until this label is
    // shown.
    LabelRetrayConnent->hide();

    MemoMsgWorning = new QPlainTextEdit(this);
    MemoMsgWorning->setObjectName(QStringLiteral("MemoMsgWorning"));
    MemoMsgWorning->setPlainText(
        QStringLiteral("Связь с торговой системой отсутствует.\n"
                       "Проверьте подключен ли Интернет.\n"
                       "Для получения дополнительной информации позвоните маклеру или \n"
                       "в службу технической поддержки биржи."));
    // Disabled, so the fixed advice takes neither focus nor selection. The system error below is
    // read-only instead, and its text can be selected and copied.
    MemoMsgWorning->setEnabled(false);
    MemoMsgWorning->setFrameShape(QFrame::NoFrame);
    MemoMsgWorning->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    LabelSystemError = new QLabel(QStringLiteral("Системная ошибка:"), this);
    LabelSystemError->setObjectName(QStringLiteral("LabelSystemError"));
    MemoSystemError = new QPlainTextEdit(this);
    MemoSystemError->setObjectName(QStringLiteral("MemoSystemError"));
    MemoSystemError->setReadOnly(true);
    MemoSystemError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnOK = new QPushButton(QStringLiteral("Повторить попытку"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // As the default button it also answers Enter, so the plain keyboard reply is to retry.
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("Закрыть приложение"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // While this button is hidden, giving up goes through the window's close command, which ends
    // in the same reject.
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(imgAttation, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(LabelMsgWorning);
    texts->addWidget(LabelRetrayConnent);
    texts->addWidget(MemoMsgWorning, 1);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top, 3);
    all->addWidget(LabelSystemError);
    all->addWidget(MemoSystemError, 2);
    all->addLayout(buttons);
}

void TErrorForm::keyPressEvent(QKeyEvent *e)
{
    // Esc does not close the dialog: only the retry button or closing the window answer it.
    if (e->key() == Qt::Key_Escape) {
        // QDialog's own handler would call reject on Esc, and ShowErrorForm would report that as
        // giving up. Accepting the event also keeps it from going on to the parent.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool ShowErrorForm(const QString &text)
{
    QWidget *main = ui::AppState::mainWindow();
    // Before a main window exists the pointer is null; the dialog then has no parent and an empty
    // title.
    TErrorForm form(main);
    form.setWindowTitle(main ? main->windowTitle() : QString());
    form.MemoSystemError->appendPlainText(text);
    form.LabelRetrayConnent->hide();
    g_errorFormShown = true;
    // exec holds the caller here but goes on delivering events such as timers. The flag is
    // therefore raised before it and lowered only after it returns.
    const int result = form.exec();
    g_errorFormShown = false;
    return result == QDialog::Accepted;
}

bool ErrorFormIsShown()
{
    return g_errorFormShown;
}
