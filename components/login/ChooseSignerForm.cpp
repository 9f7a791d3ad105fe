/*
 * Builds a small fixed-size dialog with a drop-down list of certificate names and two buttons, one
 * accepting and one rejecting. The list is public and is filled from outside; each change of its
 * index passes through one slot, which lets the accepting button work only while a line is chosen.
 */
#include "components/login/ChooseSignerForm.h"

#include "platform/ui/MessageBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TChooseSignerForm::TChooseSignerForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChooseSignerForm"));
    setWindowTitle(QStringLiteral("Выберите сертификат для подписи:"));
    // A single border without the title bar's buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(428, 119);

    lblCertName = new QLabel(QStringLiteral("Владелец:"), this);
    lblCertName->setObjectName(QStringLiteral("lblCertName"));
    lblCertName->setGeometry(16, 16, 396, 16);
    edtCertName = new QComboBox(this);
    edtCertName->setObjectName(QStringLiteral("edtCertName"));
    edtCertName->setGeometry(16, 36, 396, 24);
    // Certificate names are long: the dropped-down list shows them whole.
    edtCertName->view()->setTextElideMode(Qt::ElideNone);
    btnChoose = new QPushButton(QStringLiteral("Выбрать"), this);
    btnChoose->setObjectName(QStringLiteral("btnChoose"));
    btnChoose->setGeometry(232, 80, 87, 27);
    btnChoose->setDefault(true);
    // Disabled until an index change reports a chosen line, so an empty list cannot be accepted.
    btnChoose->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(325, 80, 87, 27);

    connect(edtCertName, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { edtCertNameChange(); }); });
    connect(btnChoose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TChooseSignerForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Measured when the dialog is shown, so lines added later don't widen the list. The 24 pixels
    // leave room around the text: a 500-pixel name makes the list 524 wide while the closed box
    // stays at 396.
    int widest = edtCertName->width();
    for (int i = 0; i < edtCertName->count(); ++i)
        widest =
            std::max(widest, edtCertName->fontMetrics().horizontalAdvance(edtCertName->itemText(i)) + 24);
    edtCertName->view()->setMinimumWidth(widest);
    edtCertName->setFocus();
}

void TChooseSignerForm::edtCertNameChange()
{
    // An index of -1 means no line is chosen: the button goes off and the hint is emptied.
    const bool chosen = edtCertName->currentIndex() >= 0;
    btnChoose->setEnabled(chosen);
    edtCertName->setToolTip(chosen ? edtCertName->currentText() : QString());
}
