/*
 * Builds a fixed-size window with a read-only text area above a centred close button; the caller
 * fills in the text before showing it.
 */
#include "components/notices/MessageBoardFm.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfmMessageBoard::TfmMessageBoard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmMessageBoard"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    setFixedSize(480, 360);

    memNotices = new QPlainTextEdit(this);
    memNotices->setObjectName(QStringLiteral("memNotices"));
    memNotices->setReadOnly(true);
    // A permanent scroll bar keeps the line width the same for short and long texts.
    memNotices->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f = memNotices->font();
    f.setPointSize(10);
    memNotices->setFont(f);

    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setMinimumWidth(100);
    // Takes the same way out as Escape, ending a modal exec.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(memNotices, 1);
    layout->addWidget(btnClose, 0, Qt::AlignHCenter);
}
