#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// The choice of the signing certificate: one line a container.
class TChooseSignerForm : public QDialog
{
public:
    explicit TChooseSignerForm(QWidget *parent = nullptr);

    QLabel *lblCertName;
    QComboBox *edtCertName;
    QPushButton *btnChoose;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void edtCertNameChange();
};
