#pragma once

#include "client/core/ZDSessionState.h"
#include "client/polevod/PolevodClasses.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"

#include <QDialog>
#include <memory>

class QPushButton;
namespace ui {
class DataGridColumn;
class DataGridView;
class EditRepository;
class EditorItem;
} // namespace ui

// The consignees form "Грузополучатели": the consignees of the lot on the card with their
// volumes, places, funding sources and contract kinds; the trader may drop consignees from the
// demand and bring them back. The screens create it for one use (no owner), choose the columns
// and buttons it shows, show it modally and free it:
//
//   TCargoThirdPeriod form(Shared().cdsCargo, Shared().FSessionData, State());
//   form.GridGoodCargoDBTableView1CARGO_DELETE->setVisible(...);
//   form.RzPanel2->setVisible(...);
//   form.GridGoodCargoDBTableView1CARGO_VALUE_OLD->setEditable(...);
//   if (form.exec() == QDialog::Accepted)
//       ... the lot's volume becomes the state's CargoTotalValue ...
//
// "Сохранить" stores the new total volume in the session state's CargoTotalValue. Every other
// close puts the consignees back as they were when the form was shown, so a cancelled drop never
// reaches a demand.
class TCargoThirdPeriod : public QDialog
{
public:
    // `ACargo`: the global data module's cdsCargo, filled before the form is shown.
    TCargoThirdPeriod(data::DataSet &ACargo, const TSessionData &ASessionData, TSessionState &ASessionState,
                      QWidget *parent = nullptr);
    ~TCargoThirdPeriod() override;

    void erForButtonPropertiesButtonClick();       // "Удалить" on the current row
    void erForButtonReturnPropertiesButtonClick(); // "Вернуть" on the current row
    void cxBtnCargoSaveClick();
    void cxButton1Click();

    ui::DataGridView *GridGoodCargo;
    ui::DataGridColumn *GridGoodCargoDBTableView1Column1;
    ui::DataGridColumn *GridGoodCargoDBTableView1CodeTNVED;
    ui::DataGridColumn *GridGoodCargoDBTableView1NameGood;
    ui::DataGridColumn *GridGoodCargoDBTableView1CARGO_VALUE_OLD;
    ui::DataGridColumn *GridGoodCargoDBTableView1Marka;
    ui::DataGridColumn *GridGoodCargoDBTableView1Wood;
    ui::DataGridColumn *GridGoodCargoDBTableView1NameDoc;
    ui::DataGridColumn *GridGoodCargoDBTableView1CARGO_DELETE;
    QWidget *RzPanel2;
    QPushButton *cxBtnCargoSave;
    QPushButton *cxButton1;
    ui::EditRepository *erRepository;
    ui::EditorItem *erForButtonDelete;
    ui::EditorItem *erForButtonReturn;

    const data::CellStyle cxStyle15;
    const data::CellStyle cxStyleCargoDelete;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SetCurrentRow(int cargoDelete, bool restoreValue);
    std::optional<data::CellStyle> CellStyle(int row, int column) const;

    data::DataSet &m_cargo;
    const TSessionData &m_session;
    TSessionState &m_state;
    std::unique_ptr<data::DataSet> m_snapshot; // the consignees as they were when shown
};

// The consignees form while a screen shows it.
extern TCargoThirdPeriod *CargoThirdPeriod;
