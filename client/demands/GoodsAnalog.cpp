/*
 * Shows a list of goods in a modal grid and, while that list is the global one, lets the user give
 * a country to rows that lack it. SetDataSource() chooses the dataset and stores the button
 * number, then CreateCombobox() builds one country list per row, and the grid asks CountryEditor()
 * which editor a row gets. A choice goes through CountryCloseUp() into the current record, and
 * cxBtnGoodAnalogClick() tests that record before it accepts. Both datasets are held by reference,
 * so they must outlive the form.
 */
#include "client/demands/GoodsAnalog.h"

#include "client/core/ZDReferenceShapes.h"
#include "platform/data/DataSet.h"
#include "platform/ui/AppState.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"

namespace Country = reference_shapes::Country;

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TForm1 *Form1 = nullptr;

namespace {

using data::kBlack;
using data::kSilver;
using data::kWhite;

// Compared as text, so the three digits matter: a field that reads "0" is not taken for an unknown
// country.
const QString kUnknownCountry = QStringLiteral("000");

} // namespace

TForm1::TForm1(data::DataSet &AGoodAnalog, data::DataSet &ACountry, QWidget *parent)
    : QDialog(parent), StyleEdit{kWhite, kBlack, true}, cxStyle15{kSilver, kBlack, true},
      m_goodAnalog(AGoodAnalog), m_country(ACountry)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Аналоги"));
    resize(1180, 360);

    erForGoodComb = new ui::EditRepository(QStringLiteral("erForGoodComb"), this);
    cxEditRepository1 = new ui::EditRepository(QStringLiteral("cxEditRepository1"), this);
    cxEditRepository1Label1 =
        cxEditRepository1->add(ui::EditorItem::Kind::Text, QStringLiteral("cxEditRepository1Label1"));
    m_noCountries = cxEditRepository1->add(ui::EditorItem::Kind::List, QStringLiteral("erNoCountries"));

    const auto col = [](const char *field, const QString &caption, int width, bool visible = true) {
        ui::DataGridView::Column c{QStringLiteral("GridGoodAnalogDBTableView1") + QLatin1String(field),
                                   {QLatin1String(field), caption}};
        c.width = width;
        c.visible = visible;
        return c;
    };
    ui::DataGridView::Column country = col("NameCountry", QStringLiteral("Страна происхождения"), 120);
    // The helper would name this column after its field, NameCountry. The lookup below asks for
    // the name ending in Country, so both places must change together.
    country.name = QStringLiteral("GridGoodAnalogDBTableView1Country");
    GridGoodAnalog = new ui::DataGridView(
        &AGoodAnalog,
        {col("CodeTNVED", QStringLiteral("Код ТНВЭД"), 90),
         col("NameGood", QStringLiteral("Наименование товара"), 160),
         col("Wood", QStringLiteral("Уточнение  наименования 1"), 110),
         col("Marka", QStringLiteral("Уточнение наименования 2"), 110),
         col("Size_Good", QStringLiteral("Характеристика товара"), 110),
         col("Sort", QStringLiteral("Сорт"), 60),
         col("standart", QStringLiteral("Качество товара (стандарт)"), 120),
         col("packet", QStringLiteral("Упаковка и маркировка (стандарт)"), 120),
         col("NameEdIzm", QStringLiteral("Единица измерения"), 80, false),
         col("NameEdIzmBuy", QStringLiteral("Единица измерения заявки на покупку"), 110), country},
        this);
    GridGoodAnalog->setObjectName(QStringLiteral("GridGoodAnalog"));
    GridGoodAnalog->setEmptyText(QStringLiteral("<Нет данных>"));
    GridGoodAnalog->setColumnAutoWidth(true);
    GridGoodAnalog->setRowAutoHeight(true);
    GridGoodAnalog->setHeaderAutoHeight(true);
    GridGoodAnalog->setCellHints(true);
    GridGoodAnalogDBTableView1Country =
        GridGoodAnalog->column(QStringLiteral("GridGoodAnalogDBTableView1Country"));
    GridGoodAnalogDBTableView1Country->setEditor(cxEditRepository1Label1);
    // The editor is chosen anew for the row asked about, so one column can hold a country list in
    // one row and plain text in the next.
    GridGoodAnalogDBTableView1Country->setRowEditor([this](int row) { return CountryEditor(row); });

    const int countryColumn = GridGoodAnalogDBTableView1Country->index();
    GridGoodAnalog->setStyleHook(
        [this, countryColumn](int, int column, bool) -> std::optional<data::CellStyle> {
            // Columns other than the country get no style from here. The country column is white
            // for button 3, where a country has to be given, and silver for the rest.
            if (column != countryColumn)
                return std::nullopt;
            return m_pressedButtonID == 3 ? StyleEdit : cxStyle15;
        });
    GridGoodAnalog->setOnCellClick([this](int, int) { GridGoodAnalogDBTableView1CellClick(); });

    cxBtnGoodAnalog = new QPushButton(QStringLiteral("Изменить товар"), this);
    cxBtnGoodAnalog->setObjectName(QStringLiteral("cxBtnGoodAnalog"));
    cxBtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    cxBtnCancel->setObjectName(QStringLiteral("cxBtnCancel"));
    for (QPushButton *b : {cxBtnGoodAnalog, cxBtnCancel}) {
        b->setMinimumSize(130, 26);
        // Buttons in a QDialog are auto-default unless told otherwise, so Enter pressed in the
        // grid could click one of them.
        b->setAutoDefault(false);
        b->setFlat(true);
        // Resting grey with white text, lighter grey with dark text under the mouse.
        ui::setHoverLook(b, {data::tcolorFromRgb(143, 143, 143), kWhite, data::tcolorFromRgb(212, 212, 212),
                             data::tcolorFromRgb(69, 69, 69)});
    }
    connect(cxBtnGoodAnalog, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { cxBtnGoodAnalogClick(); }); });
    connect(cxBtnCancel, &QPushButton::clicked, this, [this] { cxBtnCancelClick(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxBtnGoodAnalog);
    buttons->addWidget(cxBtnCancel);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addWidget(GridGoodAnalog, 1);
    all->addLayout(buttons);
}

TForm1::~TForm1()
{
    // Cleared only while it still points here: a form created later has taken the pointer over,
    // and its pointer must stay.
    if (Form1 == this)
        Form1 = nullptr;
}

std::unique_ptr<TForm1> TForm1::CreateForm(data::DataSet &AGoodAnalog, data::DataSet &ACountry,
                                           QWidget *parent)
{
    if (!ui::AppState::showMainForm())
        return nullptr;
    auto form = std::make_unique<TForm1>(AGoodAnalog, ACountry, parent);
    Form1 = form.get();
    return form;
}

// The country column is only switched off here, for a list other than the global one. Switching it
// on is left to CreateCombobox(), so that call has to come after this one.
void TForm1::SetDataSource(data::DataSet *ADataSet, int APressedButtonID)
{
    m_pressedButtonID = APressedButtonID;
    GridGoodAnalog->setDataSet(ADataSet);
    if (!ShowsGlobalList())
        GridGoodAnalogDBTableView1Country->setEditable(false);
}

data::DataSet *TForm1::DataSource() const
{
    return GridGoodAnalog->dataSet();
}

bool TForm1::ShowsGlobalList() const
{
    return GridGoodAnalog->dataSet() == &m_goodAnalog;
}

// Takes a zero-based row of the global list, whatever the grid shows, so callers test
// ShowsGlobalList() first. A row outside the list counts as known and therefore offers no choice.
bool TForm1::CountryUnknown(int row) const
{
    if (row < 0 || row >= m_goodAnalog.recordCount())
        return false;
    return m_goodAnalog.recordAt(row).asString(QStringLiteral("ID_COUNTRY")) == kUnknownCountry;
}

ui::EditorItem *TForm1::CountryEditor(int row) const
{
    // A row whose country is known (or a list other than the global one) never offers a
    // country; a row without a list of its own offers an empty one. Nothing can be typed.
    if (!ShowsGlobalList() || !CountryUnknown(row))
        return GridGoodAnalogDBTableView1Country->isEditable() ? m_noCountries : cxEditRepository1Label1;
    // The name ties the list to the row's position: row 2 looks for EditItem_2. A row added after
    // the last CreateCombobox() finds no such item and gets the empty list.
    ui::EditorItem *item = erForGoodComb->item(QStringLiteral("EditItem_%1").arg(row));
    return item ? item : m_noCountries;
}

void TForm1::CreateCombobox()
{
    // Item names repeat from one build to the next, so the old lists go first. The lists follow
    // row positions and must be rebuilt when the number of goods changes.
    erForGoodComb->clear();
    QList<ui::Choice> countries;
    const int name = m_country.field(Country::NameCountry).index();
    const int code = m_country.field(Country::CodeCountry).index();
    for (int pos = 0; pos < m_country.recordCount(); ++pos)
        countries.append({m_country.valueAt(pos, name).toString(), m_country.valueAt(pos, code)});
    for (int row = 0; row < m_goodAnalog.recordCount(); ++row) {
        ui::EditorItem *item =
            erForGoodComb->add(ui::EditorItem::Kind::List, QStringLiteral("EditItem_%1").arg(row));
        item->setChoices(countries);
        // Only the chosen text is passed on, not the row. CountryCloseUp() writes to the current
        // record, so the edited row has to be the current one.
        item->setOnChange([this](int, const ui::Choice &written) { CountryCloseUp(written.text); });
    }
    GridGoodAnalogDBTableView1Country->setEditable(true);
}

void TForm1::CountryCloseUp(const QString &AText)
{
    if (AText.isEmpty() || !ShowsGlobalList())
        return;
    // The choice comes back as a name and is looked up again to get its code. A name that is not
    // in the country list leaves the good unchanged.
    const int at = m_country.find(Country::NameCountry, AText, Qt::CaseInsensitive);
    if (at < 0)
        return;
    const data::Record country = m_country.recordAt(at);
    // The form shows the global analogue list or a module's analogue goods, which have no shape
    // in common: their fields are reached by name.
    m_goodAnalog.edit();
    // Name and code are written together, while ID_COUNTRY is left alone here. CountryUnknown()
    // reads ID_COUNTRY, so a row that had "000" can still offer its list for another choice, and
    // the check on accepting reads CodeCountry, which now holds the chosen code.
    m_goodAnalog.fieldByName(QStringLiteral("NameCountry"))
        .setAsString(country.asString(Country::NameCountry));
    m_goodAnalog.fieldByName(QStringLiteral("CodeCountry"))
        .setAsString(country.asString(Country::CodeCountry));
    m_goodAnalog.post();
}

void TForm1::GridGoodAnalogDBTableView1CellClick()
{
    // Decided again at each click, because editability belongs to the whole column and not to a
    // row. recNo() counts from one, the rows from zero: record 1 is row 0.
    GridGoodAnalogDBTableView1Country->setEditable(ShowsGlobalList() &&
                                                   CountryUnknown(m_goodAnalog.recNo() - 1));
}

void TForm1::cxBtnGoodAnalogClick()
{
    // The country is demanded only for button 3 on the global list, and only of the current
    // record; other rows may keep "000". The empty test comes before the field is read. Returning
    // without accept() leaves the form open for the choice.
    if (ShowsGlobalList() && m_pressedButtonID == 3 && !m_goodAnalog.isEmpty() &&
        m_goodAnalog.fieldByName(QStringLiteral("CodeCountry")).asString() == kUnknownCountry) {
        ui::showPlainMessage(QStringLiteral("Необходимо указать Страну происхождения"), this);
        return;
    }
    accept();
}

void TForm1::cxBtnCancelClick()
{
    reject();
}
