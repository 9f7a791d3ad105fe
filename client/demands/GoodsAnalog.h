#pragma once

#include "platform/data/DataSetModel.h"

#include <QDialog>
#include <memory>

class QPushButton;
namespace data {
class DataSet;
}
namespace ui {
class DataGridColumn;
class DataGridView;
class EditRepository;
class EditorItem;
} // namespace ui

// The analogues form "Аналоги": a modal list of goods from which the trader picks one (an
// analogue good of a lot, or the initial good of a purchase demand on the corrections screen).
// One instance lives for the whole run; each caller prepares it before use:
//
//   Form1->setWindowTitle(QStringLiteral("Аналоги"));
//   Form1->cxBtnGoodAnalog->setText(QStringLiteral("Изменить товар"));
//   Form1->cxBtnGoodAnalog->setVisible(true);
//   Form1->SetDataSource(&Shared().cdsGoodAnalog, State().PressedButtonID); // or a screen's own list
//   Form1->CreateCombobox();                       // when a country may be chosen
//   if (Form1->exec() == QDialog::Accepted)
//       ... the chosen good is the current record of the dataset shown ...
//
// For first-period analogue goods whose country is not yet known ("000") the trader picks one
// from per-row lists; that applies only while the form shows the global analogue list.
class TForm1 : public QDialog
{
public:
    // `AGoodAnalog`, `ACountry`: the global data module's cdsGoodAnalog and cdsCountry.
    TForm1(data::DataSet &AGoodAnalog, data::DataSet &ACountry, QWidget *parent = nullptr);
    ~TForm1() override;

    // The main block's step: the one instance, created only while the application is still set
    // to show its main window (else none); Form1 points to it while it lives.
    static std::unique_ptr<TForm1> CreateForm(data::DataSet &AGoodAnalog, data::DataSet &ACountry,
                                              QWidget *parent = nullptr);

    // The dataset that the grid shows (the global analogue list by default) and the demands
    // screen's card view it is shown for (PressedButtonID; 3 lets the trader pick a country).
    void SetDataSource(data::DataSet *ADataSet, int APressedButtonID);
    data::DataSet *DataSource() const;

    // Rebuilds the per-row country lists, one per row of the global analogue list, each with
    // every country name, and makes the country column editable.
    void CreateCombobox();

    void cxBtnGoodAnalogClick();
    void cxBtnCancelClick();
    void GridGoodAnalogDBTableView1CellClick();

    ui::DataGridView *GridGoodAnalog;
    ui::DataGridColumn *GridGoodAnalogDBTableView1Country;
    QPushButton *cxBtnGoodAnalog;
    QPushButton *cxBtnCancel;
    ui::EditRepository *erForGoodComb;
    ui::EditRepository *cxEditRepository1;
    ui::EditorItem *cxEditRepository1Label1;

    const data::CellStyle StyleEdit;
    const data::CellStyle cxStyle15;

private:
    // The country rule reads and writes the global list; it holds only while the grid shows it.
    bool ShowsGlobalList() const;
    bool CountryUnknown(int row) const; // ID_COUNTRY of the global list's row is "000"
    ui::EditorItem *CountryEditor(int row) const;
    void CountryCloseUp(const QString &AText);

    data::DataSet &m_goodAnalog;
    data::DataSet &m_country;
    int m_pressedButtonID = 0;
    ui::EditorItem *m_noCountries; // the empty list of a row that offers none
};

extern TForm1 *Form1;
