/*
 * Lists the consignees of a lot and lets the user drop them and bring them back before saving the
 * new total volume. The row buttons go through SetCurrentRow(), which changes the caller's dataset
 * at once, so the grid, its footer and its colours follow the edited data. showEvent() takes a
 * copy of the rows first; done() either keeps the edits or puts that copy back. Saving also writes
 * the total to the session state, which, like the dataset and the session data, is held by
 * reference and must outlive the form.
 */
#include "client/demands/UCargoThirdPeriod.h"

#include "client/core/ZDReferenceShapes.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/MessageBox.h"

namespace Cargo = reference_shapes::Cargo;

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using data::kBlack;
using data::kRed;
using data::kSilver;

// Named apart from the screens' Volume, which a unity build may bring into this file's scope.
QString CargoVolume(const QVariant &value)
{
    // The pattern asks for grouped thousands and at most four decimals, dropping trailing zeros:
    // 2.5000 shows 2 and 5 around the regional decimal separator.
    return zd::FormatFloat(QStringLiteral(",0.####"), value.toDouble(), zd::regionalFormats()).trimmed();
}

} // namespace

TCargoThirdPeriod *CargoThirdPeriod = nullptr;

TCargoThirdPeriod::TCargoThirdPeriod(data::DataSet &ACargo, const TSessionData &ASessionData,
                                     TSessionState &ASessionState, QWidget *parent)
    : QDialog(parent), cxStyle15{kSilver, kBlack, true}, cxStyleCargoDelete{data::tcolorFromRgb(176, 176,
                                                                                                176),
                                                                            kRed, true},
      m_cargo(ACargo), m_session(ASessionData), m_state(ASessionState)
{
    setObjectName(QStringLiteral("CargoThirdPeriod"));
    setWindowTitle(QStringLiteral("Грузополучатели"));
    resize(1100, 320);

    erRepository = new ui::EditRepository(QStringLiteral("cxEditRepository1"), this);
    erForButtonDelete = erRepository->add(ui::EditorItem::Kind::Button, QStringLiteral("erForButtonDelete"));
    erForButtonDelete->setCaption(QStringLiteral("Удалить"));
    erForButtonReturn = erRepository->add(ui::EditorItem::Kind::Button, QStringLiteral("erForButtonReturn"));
    erForButtonReturn->setCaption(QStringLiteral("Вернуть"));
    erForButtonDelete->setOnClick([this](int) { erForButtonPropertiesButtonClick(); });
    erForButtonReturn->setOnClick([this](int) { erForButtonReturnPropertiesButtonClick(); });

    const auto col = [](const char *name, const char *field, const QString &caption, int width) {
        // The column name and the field are given apart because they often differ: the column
        // ending in Marka shows LOCATION, and the one ending in Wood shows NAME_FINANCE. Go by the
        // field to learn what a column holds.
        ui::DataGridView::Column c{QStringLiteral("GridGoodCargoDBTableView1") + QLatin1String(name),
                                   {QLatin1String(field), caption}};
        c.width = width;
        return c;
    };
    ui::DataGridView::Column num = col("Column1", "Num", QString(), 32);
    num.def.editable = true;
    ui::DataGridView::Column firm =
        col("CodeTNVED", "NAME_FIRM", QStringLiteral("Наименование грузополучателя"), 230);
    firm.def.footer = data::DataSetModel::Footer::Count;
    ui::DataGridView::Column value =
        col("NameGood", "CARGO_VALUE", QStringLiteral("Текущий объем поставки"), 130);
    value.def.footer = data::DataSetModel::Footer::Sum;
    // The footer adds up CARGO_VALUE, the field that the save button totals, so a drop or a return
    // shows in it before anything is saved.
    value.def.footerFormat = CargoVolume;
    ui::DataGridView::Column old =
        col("CARGO_VALUE_OLD", "CARGO_VALUE_OLD", QStringLiteral("Первоначальный объем поставки"), 130);
    old.def.editable = true;
    ui::DataGridView::Column remove = col("CARGO_DELETE", "CARGO_DELETE", QString(), 80);
    GridGoodCargo = new ui::DataGridView(
        &ACargo,
        {num, firm, value, old, col("Marka", "LOCATION", QStringLiteral("Место поставки"), 170),
         col("Wood", "NAME_FINANCE", QStringLiteral("Источник финансирования"), 150),
         col("NameDoc", "NAME_DOCUM_INVENTORY", QStringLiteral("Вид договора"), 120), remove},
        this);
    GridGoodCargo->setObjectName(QStringLiteral("GridGoodCargo"));
    GridGoodCargo->setEmptyText(QStringLiteral("<Нет данных>"));
    GridGoodCargo->setColumnAutoWidth(true);
    GridGoodCargo->setCellHints(true);
    GridGoodCargo->setRowAutoHeight(true);
    GridGoodCargo->setHeaderAutoHeight(true);
    const auto find = [this](const char *name) {
        return GridGoodCargo->column(QStringLiteral("GridGoodCargoDBTableView1") + QLatin1String(name));
    };
    GridGoodCargoDBTableView1Column1 = find("Column1");
    GridGoodCargoDBTableView1CodeTNVED = find("CodeTNVED");
    GridGoodCargoDBTableView1NameGood = find("NameGood");
    GridGoodCargoDBTableView1CARGO_VALUE_OLD = find("CARGO_VALUE_OLD");
    GridGoodCargoDBTableView1Marka = find("Marka");
    GridGoodCargoDBTableView1Wood = find("Wood");
    GridGoodCargoDBTableView1NameDoc = find("NameDoc");
    GridGoodCargoDBTableView1CARGO_DELETE = find("CARGO_DELETE");
    // The button reads "Удалить" on a consignee that stays, "Вернуть" on a dropped one.
    const int deleteField = ACargo.field(Cargo::CARGO_DELETE).index();
    // A flag of 0 offers the drop button, any other value the return button. Each button writes
    // the value that brings up the other one.
    GridGoodCargoDBTableView1CARGO_DELETE->setRowEditor([this, deleteField](int row) {
        return m_cargo.valueAt(row, deleteField).toInt() == 0 ? erForButtonDelete : erForButtonReturn;
    });
    GridGoodCargo->setStyleHook([this](int row, int column, bool) { return CellStyle(row, column); });

    // Both buttons sit in a panel of their own, so a screen can hide them with a single call.
    RzPanel2 = new QWidget(this);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    cxBtnCargoSave = new QPushButton(QStringLiteral("Сохранить"), RzPanel2);
    cxBtnCargoSave->setObjectName(QStringLiteral("cxBtnCargoSave"));
    cxButton1 = new QPushButton(QStringLiteral("Отмена"), RzPanel2);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    for (QPushButton *b : {cxBtnCargoSave, cxButton1}) {
        b->setMinimumSize(110, 26);
        b->setAutoDefault(false);
    }
    connect(cxBtnCargoSave, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { cxBtnCargoSaveClick(); }); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    auto *buttons = new QHBoxLayout(RzPanel2);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(cxBtnCargoSave);
    buttons->addWidget(cxButton1);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addWidget(GridGoodCargo, 1);
    all->addWidget(RzPanel2);
}

TCargoThirdPeriod::~TCargoThirdPeriod()
{
    // The pointer is cleared only if it still refers to this form, so another form's pointer is
    // left in place.
    if (CargoThirdPeriod == this)
        CargoThirdPeriod = nullptr;
}

// The order of the tests matters. The button column is settled first and keeps its silver look
// even on a dropped row; then a nonzero s_IsCpNoOrg leaves the other columns without a style; only
// after that does the drop flag choose between the red and the silver look.
std::optional<data::CellStyle> TCargoThirdPeriod::CellStyle(int row, int column) const
{
    if (column == GridGoodCargoDBTableView1CARGO_DELETE->index())
        return cxStyle15;
    if (m_session.s_IsCpNoOrg != 0)
        return std::nullopt;
    const bool dropped = m_cargo.recordAt(row).asInteger(Cargo::CARGO_DELETE) == 1;
    return dropped ? cxStyleCargoDelete : cxStyle15;
}

// Changes the flag and the volume in one edit, so that they cannot disagree. With an old volume of
// 12.5, a drop gives flag 1 and volume 0, and a return gives flag 0 and volume 12.5. A volume
// changed since the start is therefore not what a return brings back. An empty list has no current
// row and is left alone.
void TCargoThirdPeriod::SetCurrentRow(int cargoDelete, bool restoreValue)
{
    if (m_cargo.isEmpty())
        return;
    // The guard lives until the method returns, so it covers both field writes and the post.
    data::ControlsDisabled quiet(m_cargo);
    m_cargo.edit();
    m_cargo.field(Cargo::CARGO_DELETE).setAsInteger(cargoDelete);
    data::Field &value = m_cargo.field(Cargo::CARGO_VALUE);
    if (restoreValue)
        value.setValue(m_cargo.field(Cargo::CARGO_VALUE_OLD).value());
    else
        value.setAsFloat(0);
    m_cargo.post();
}

void TCargoThirdPeriod::erForButtonPropertiesButtonClick()
{
    SetCurrentRow(1, false);
}

void TCargoThirdPeriod::erForButtonReturnPropertiesButtonClick()
{
    SetCurrentRow(0, true);
}

void TCargoThirdPeriod::cxBtnCargoSaveClick()
{
    double total = 0;
    const int field = m_cargo.field(Cargo::CARGO_VALUE).index();
    // Dropped rows are not skipped; they add nothing because SetCurrentRow() has set their volume
    // to 0. Volumes of 10, 0 (dropped) and 5.5 give 15.5.
    for (int pos = 0; pos < m_cargo.recordCount(); ++pos)
        total += m_cargo.valueAt(pos, field).toDouble();
    // A sum of binary fractions drifts off the decimal total (0.1 + 0.2); the lot's volume is
    // the total as 15 significant digits show it, never a neighbour above the volumes entered.
    const zd::Formats formats = zd::regionalFormats();
    // Writing and reading must use the same formats, or a decimal comma written by one would not
    // be understood by the other. In the case above, 0.30000000000000004 becomes the text for 0.3
    // and then the number 0.3. The total is stored before accept(), so the caller finds it there
    // when exec() returns.
    m_state.CargoTotalValue = zd::StrToFloat(zd::FloatToStr(total, formats), formats);
    accept();
}

void TCargoThirdPeriod::cxButton1Click()
{
    reject();
}

void TCargoThirdPeriod::showEvent(QShowEvent *event)
{
    // Qt can send a show event more than once while the form is open, for example when its window
    // is restored. A second copy would already contain the drops and could no longer undo them, so
    // the first one is kept.
    if (!m_snapshot) {
        m_snapshot = std::make_unique<data::DataSet>();
        // The copy gets the same fields in the same order, with name, type and size, before any
        // row is copied into it.
        for (int i = 0; i < m_cargo.fieldCount(); ++i) {
            const data::Field &f = m_cargo.field(i);
            m_snapshot->addField(f.name(), f.type(), f.size());
        }
        // An edit still pending from before the form was shown is posted first, so it belongs to
        // the state that a cancel returns to.
        if (m_cargo.state() != data::DataSet::State::Browse)
            m_cargo.post();
        m_snapshot->copyFrom(m_cargo);
    }
    QDialog::showEvent(event);
}

// accept(), reject() and closing the window all end here, which makes it the one place to decide
// between keeping and undoing. Rows put back by any other route would miss some way of closing.
void TCargoThirdPeriod::done(int result)
{
    if (result != QDialog::Accepted && m_snapshot) {
        // Closed without saving: drops and returns made meanwhile are undone.
        if (m_cargo.state() != data::DataSet::State::Browse)
            m_cargo.cancel();
        m_cargo.copyFrom(*m_snapshot);
    }
    // Dropped after either outcome, so the next time the form is shown it takes a fresh copy.
    m_snapshot.reset();
    QDialog::done(result);
}
