#pragma once

#include <QComboBox>
#include <QDialog>
#include <memory>
#include <optional>

// A fixed list whose drop-down reports when it closes, picked or not.
class TCloseUpComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void hidePopup() override;

Q_SIGNALS:
    void closeUp();
};

// The destination form "Место назначения": a small picker of the destination of a buyer's bid
// among those that the lot offers. One instance lives for the whole run; its caller fills it,
// places it and reads the choice back:
//
//   Form2->cbDestBuy->clear();
//   for (...) Form2->cbDestBuy->addItem(name, code);
//   Form2->move(...);
//   Form2->cbDestBuy->setCurrentIndex(Form2->cbDestBuy->findText(preselected)); // when there is one
//   if (Form2->exec() == QDialog::Accepted) { name = Form2->cbDestBuy->currentText(); code =
//   Form2->SelectedCode(); }
//
// Closing the drop-down, with or without a new choice, closes the form with QDialog::Accepted.
class TForm2 : public QDialog
{
public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    // The main block's step: created only while the application is still set to show its main
    // window (else none); Form2 points to it while it lives.
    static std::unique_ptr<TForm2> CreateForm(QWidget *parent = nullptr);

    // The code of the selected destination; none when nothing is selected.
    std::optional<int> SelectedCode() const;

    void cbDemandFilterThirdPropertiesCloseUp();

    TCloseUpComboBox *cbDestBuy;
};

extern TForm2 *Form2;
