// The analogues, destination and consignees forms on the global data module's datasets, driven
// through the mouse as a trader drives them; controls found by their object names.

#include "client/demands/DestBuy.h"
#include "client/demands/GoodsAnalog.h"
#include "client/demands/UCargoThirdPeriod.h"
#include "platform/sys/Formats.h"
#include "platform/ui/AppState.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/MessageBox.h"
#include "tests/demands/DemandFormsFixture.h"
#include "tests/support/Named.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using zdtest::named;

// The rectangle comes from visualRect, so the point is in viewport coordinates and a click at it
// must go to the grid's viewport, not to the grid itself. The row counts from 0.
QPoint CellCenter(const ui::DataGridView *grid, int row, const ui::DataGridColumn *column)
{
    return grid->visualRect(grid->dataModel()->index(row, column->index())).center();
}

// One full press and release. Whether an editor opens depends on the column being editable at that
// moment, which is why some tests click the same cell twice.
void ClickCell(ui::DataGridView *grid, int row, const ui::DataGridColumn *column)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(grid, row, column));
}

// Asks the model for the colour instead of grabbing pixels, so the window need not be painted. An
// invalid colour means the model gives none and the grid's own look applies.
QColor Background(const ui::DataGridView *grid, int row, int column)
{
    return grid->model()->data(grid->model()->index(row, column), Qt::BackgroundRole).value<QColor>();
}

// Rows count from 0 here, while setRecNo counts from 1: the record chosen by setRecNo(2) is read
// back as row 1.
QString Text(const data::DataSet &ds, int row, const char *field)
{
    return ds.recordAt(row).asString(QLatin1String(field));
}

// An open list editor of the grid, or nullptr.
QComboBox *OpenList(ui::DataGridView *grid)
{
    // Closed editors can linger as hidden children of the viewport until the event loop deletes
    // them, so only a visible box counts as open.
    for (QComboBox *box : grid->viewport()->findChildren<QComboBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

// Gives each test its own data module, so rows changed by one test never reach the next. The
// number formats and the application state are process-wide and therefore have to be put back by
// hand after each test.
class DemandForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A Russian desktop's formats, pinned.
        zd::Formats f = zd::regionalFormats();
        // The footer checks depend on these two separators: 2099.9999 has to read "2 099,9999"
        // whatever the locale of the machine running the tests.
        f.decimalSeparator = u',';
        f.thousandSeparator = u' ';
        // Setting the formats hands back the ones in force before, which TearDown needs to restore
        // them.
        m_saved = zd::setRegionalFormats(f);
        ui::AppState::reset();
        dm = zdtest::GlobalModule();
        // Must be filled before a form builds its country lists, since their entries are these
        // countries in this order.
        zdtest::FillCountries(dm->cdsCountry);
        // A marker value that no sum in these tests produces, so a total still at 777 shows that
        // nothing was saved.
        dm->FSessionState.CargoTotalValue = 777;
    }
    // Runs after a failed ASSERT too, so a test that stops halfway still leaves the shared state
    // as it found it.
    void TearDown() override
    {
        ui::AppState::reset();
        zd::setRegionalFormats(m_saved);
    }

    zd::Formats m_saved;

    ui::RecordingMessageBoxes boxes;
    // The forms work directly on the datasets of this module, so it has to outlive them. It does,
    // because they are locals of the test bodies and go first.
    std::unique_ptr<TGlobalDataModule> dm;
};

TEST_F(DemandForms, AnaloguesColumnsCaptionsAndLooks)
{
    zdtest::FillGoods(dm->cdsGoodAnalog);
    TForm1 form(dm->cdsGoodAnalog, dm->cdsCountry);
    // View 3 is the counter-demand view, the one where the country cells are white and a country
    // is required.
    form.SetDataSource(&dm->cdsGoodAnalog, 3);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Аналоги"));
    ui::DataGridView *grid = named<ui::DataGridView>(&form, "GridGoodAnalog");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->emptyText(), QStringLiteral("<Нет данных>"));
    // Pairs of object name suffix and caption, in column order. Captions are compared character by
    // character, so the two spaces in the Wood caption belong to the expected text.
    const std::vector<std::pair<QString, QString>> columns{
        {QStringLiteral("CodeTNVED"), QStringLiteral("Код ТНВЭД")},
        {QStringLiteral("NameGood"), QStringLiteral("Наименование товара")},
        {QStringLiteral("Wood"), QStringLiteral("Уточнение  наименования 1")},
        {QStringLiteral("Marka"), QStringLiteral("Уточнение наименования 2")},
        {QStringLiteral("Size_Good"), QStringLiteral("Характеристика товара")},
        {QStringLiteral("Sort"), QStringLiteral("Сорт")},
        {QStringLiteral("standart"), QStringLiteral("Качество товара (стандарт)")},
        {QStringLiteral("packet"), QStringLiteral("Упаковка и маркировка (стандарт)")},
        {QStringLiteral("NameEdIzm"), QStringLiteral("Единица измерения")},
        {QStringLiteral("NameEdIzmBuy"), QStringLiteral("Единица измерения заявки на покупку")},
        {QStringLiteral("Country"), QStringLiteral("Страна происхождения")},
    };
    // Stops the test on a mismatch, because the loop below indexes the expected list by the grid's
    // column number and would read past its end if the grid had more columns.
    ASSERT_EQ(grid->columnCount(), int(columns.size()));
    for (int i = 0; i < grid->columnCount(); ++i) {
        // Column objects are named by a common prefix plus the suffix from the table: for i = 1
        // this looks for GridGoodAnalogDBTableView1NameGood.
        const ui::DataGridColumn *c = form.findChild<ui::DataGridColumn *>(
            QStringLiteral("GridGoodAnalogDBTableView1") + columns[size_t(i)].first);
        ASSERT_TRUE(c) << columns[size_t(i)].first.toStdString();
        EXPECT_EQ(c->index(), i);
        EXPECT_EQ(grid->model()->headerData(i, Qt::Horizontal).toString(), columns[size_t(i)].second);
        EXPECT_FALSE(c->isEditable());
        // NameEdIzm is hidden but keeps its place at index 8, so the columns after it are not
        // renumbered and Country stays at 10.
        EXPECT_EQ(c->isVisible(), columns[size_t(i)].first != QStringLiteral("NameEdIzm"));
    }
    EXPECT_EQ(form.GridGoodAnalogDBTableView1Country->text(0), QStringLiteral("Беларусь"));
    EXPECT_EQ(named<QPushButton>(&form, "cxBtnGoodAnalog")->text(), QStringLiteral("Изменить товар"));
    EXPECT_EQ(named<QPushButton>(&form, "cxBtnCancel")->text(), QStringLiteral("Отмена"));

    // Country cells: white in the counter-demand view, silver otherwise, bold in both.
    const int country = form.GridGoodAnalogDBTableView1Country->index();
    EXPECT_EQ(Background(grid, 1, country), QColor(255, 255, 255));
    EXPECT_TRUE(grid->model()->data(grid->model()->index(1, country), Qt::FontRole).value<QFont>().bold());
    // Same form and same rows, only the view number changes: the cell colours must follow the view
    // set last, not the one the form was first shown with.
    form.SetDataSource(&dm->cdsGoodAnalog, 2);
    EXPECT_EQ(Background(grid, 1, country), QColor(192, 192, 192));
    EXPECT_FALSE(Background(grid, 1, 0).isValid()) << "other columns keep the grid's look";

    // The buttons light up under the mouse and go back to their resting grey.
    for (QPushButton *b :
         {named<QPushButton>(&form, "cxBtnGoodAnalog"), named<QPushButton>(&form, "cxBtnCancel")}) {
        EXPECT_EQ(b->palette().color(QPalette::Button), QColor(143, 143, 143));
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), QColor(255, 255, 255));
        // The event is delivered straight to the button and handled before sendEvent returns, so
        // the palette can be checked at once and the real pointer position does not matter.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(b, &enter);
        EXPECT_EQ(b->palette().color(QPalette::Button), QColor(212, 212, 212));
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), QColor(69, 69, 69));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(b, &leave);
        EXPECT_EQ(b->palette().color(QPalette::Button), QColor(143, 143, 143));
    }
}

// Follows the country column through three kinds of row in one form: unknown country, known
// country, and a row added after the lists were built. The order matters, since each click starts
// from the editability the row before has left behind.
TEST_F(DemandForms, AnaloguesCountryListsPerRowSetNameAndCode)
{
    zdtest::FillGoods(dm->cdsGoodAnalog);
    TForm1 form(dm->cdsGoodAnalog, dm->cdsCountry);
    form.show();
    ui::DataGridView *grid = named<ui::DataGridView>(&form, "GridGoodAnalog");
    ui::DataGridColumn *country = form.GridGoodAnalogDBTableView1Country;
    // Builds one list for each row present at this moment, named by row number from 0. The three
    // goods give EditItem_0 to EditItem_2; rows added later are not covered.
    form.CreateCombobox();
    EXPECT_TRUE(country->isEditable());
    EXPECT_EQ(form.erForGoodComb->names(),
              (QStringList{QStringLiteral("EditItem_0"), QStringLiteral("EditItem_1"),
                           QStringLiteral("EditItem_2")}));
    const QStringList names{QStringLiteral("Беларусь"), QStringLiteral("Россия"),
                            QStringLiteral("Казахстан")};
    for (const QString &name : form.erForGoodComb->names()) {
        QStringList texts;
        for (const ui::Choice &c : form.erForGoodComb->item(name)->choices())
            texts << c.text;
        EXPECT_EQ(texts, names) << name.toStdString();
    }

    // A row whose country is unknown drops its list; picking sets the name and the code.
    ClickCell(grid, 1, country);
    QComboBox *list = OpenList(grid);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->objectName(), QStringLiteral("EditItem_1"));
    // The popup opens through the event loop. The entry's rectangle below is used only once the
    // view is on screen, otherwise the click could miss it.
    ASSERT_TRUE(zdtest::waitUntil([&] { return list->view()->isVisible(); }, 2000));
    // Entry 2 of the list is the third country, Казахстан, whose code 398 is expected in the
    // record below.
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->view()->visualRect(list->view()->model()->index(2, 0)).center());
    // The choice is not assumed to reach the dataset within the click itself, so the test waits
    // for the name to be filled before it reads the other fields.
    ASSERT_TRUE(
        zdtest::waitUntil([&] { return !Text(dm->cdsGoodAnalog, 1, "NameCountry").isEmpty(); }, 2000));
    EXPECT_EQ(Text(dm->cdsGoodAnalog, 1, "NameCountry"), QStringLiteral("Казахстан"));
    EXPECT_EQ(Text(dm->cdsGoodAnalog, 1, "CodeCountry"), QStringLiteral("398"));
    EXPECT_EQ(Text(dm->cdsGoodAnalog, 1, "ID_COUNTRY"), QStringLiteral("000"))
        << "the choice may still change";
    // The choice has been posted: the record is not left in an open edit that a later cancel could
    // undo.
    EXPECT_EQ(dm->cdsGoodAnalog.state(), data::DataSet::State::Browse);
    zdtest::pump(50);

    // A row whose country is known offers nothing, and the column is no longer editable there.
    grid->setFocus();
    // Editability belongs to the column, not to the cell. Row 1 left it switched on, so this first
    // click on row 0 still opens an editor, but one without entries. After that the column is
    // switched off and the next click opens nothing.
    ClickCell(grid, 0, country);
    QComboBox *known = OpenList(grid);
    ASSERT_TRUE(known) << "the column was still editable from the row before";
    EXPECT_EQ(known->count(), 0) << "a known country never offers the list";
    QTest::keyClick(known, Qt::Key_Escape);
    zdtest::pump(50);
    EXPECT_FALSE(country->isEditable());
    ClickCell(grid, 0, country);
    EXPECT_FALSE(OpenList(grid));
    EXPECT_EQ(Text(dm->cdsGoodAnalog, 0, "NameCountry"), QStringLiteral("Беларусь"));

    // A row added after the lists were built gets an empty one; closing it changes nothing.
    zdtest::AddGood(dm->cdsGoodAnalog, QStringLiteral("1005900000"), QStringLiteral("Кукуруза"),
                    QStringLiteral("000"), QString());
    // Two clicks are needed because row 0 left the column read-only: the first moves to the new
    // row and makes the column editable again, the second opens its list.
    ClickCell(grid, 3, country);
    ClickCell(grid, 3, country);
    QComboBox *empty = OpenList(grid);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count(), 0);
    QTest::keyClick(empty, Qt::Key_Escape);
    grid->setFocus();
    zdtest::pump(50);
    EXPECT_EQ(Text(dm->cdsGoodAnalog, 3, "NameCountry"), QString());
    EXPECT_EQ(Text(dm->cdsGoodAnalog, 3, "CodeCountry"), QStringLiteral("000"));
    EXPECT_TRUE(boxes.shown.empty());
}

// Runs the choose button through pairs of view and country code. Only view 3 with code 000 is
// refused; the same code passes in views 2 and 5, and view 3 passes once the code is 398.
TEST_F(DemandForms, AnaloguesChooseButtonWantsACountryInTheCounterDemandViewOnly)
{
    struct Case
    {
        int view;
        const char *code;
        bool accepted;
    };
    const Case cases[] = {{3, "000", false}, {3, "398", true}, {2, "000", true}, {5, "000", true}};
    for (const Case &c : cases) {
        boxes.shown.clear();
        // Each pass writes its own code into the second record, so the rows are rebuilt to keep
        // one case from leaking into the next.
        dm->cdsGoodAnalog.empty();
        zdtest::FillGoods(dm->cdsGoodAnalog);
        // The button judges the current record, so the second one is made current and its code is
        // posted before the form is created.
        dm->cdsGoodAnalog.setRecNo(2);
        dm->cdsGoodAnalog.edit();
        dm->cdsGoodAnalog.fieldByName(QStringLiteral("CodeCountry")).setAsString(QLatin1String(c.code));
        dm->cdsGoodAnalog.post();
        TForm1 form(dm->cdsGoodAnalog, dm->cdsCountry);
        form.SetDataSource(&dm->cdsGoodAnalog, c.view);
        form.show();
        QTest::mouseClick(named<QPushButton>(&form, "cxBtnGoodAnalog"), Qt::LeftButton);
        EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted) << c.view << " " << c.code;
        // A refusal leaves the form open so that the user can still pick a country; acceptance
        // closes it.
        EXPECT_EQ(form.isVisible(), !c.accepted);
        if (!c.accepted) {
            // Has to hold before shown[0] is read below, as an empty list has no first box.
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Необходимо указать Страну происхождения"));
            // The box carries the program's own name as caption: the executable's file name
            // without its last suffix. It is computed here because the test binary's name differs
            // from the client's.
            EXPECT_EQ(boxes.shown[0].caption,
                      QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
            EXPECT_EQ(boxes.shown[0].icon, ui::Icon::None);
        } else {
            EXPECT_TRUE(boxes.shown.empty());
        }
    }
    TForm1 form(dm->cdsGoodAnalog, dm->cdsCountry);
    form.show();
    QTest::mouseClick(named<QPushButton>(&form, "cxBtnCancel"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(DemandForms, AnaloguesCountryRuleHoldsOnlyForTheGlobalList)
{
    // The global list still holds a row of another screen whose country is unknown.
    zdtest::FillGoods(dm->cdsGoodAnalog);
    // Leaves the global list standing on a record with no country, the very state that would block
    // the choose button if the form looked there instead of at its own list.
    dm->cdsGoodAnalog.setRecNo(2);
    TForm1 form(dm->cdsGoodAnalog, dm->cdsCountry);
    form.CreateCombobox();
    // The corrections screen shows the initial good of a purchase demand in a list of its own.
    data::DataSet original(QStringLiteral("cdsGoodOriginal"));
    // Copies only the names and types of the fields, so the second list has the same structure but
    // starts without rows.
    for (int i = 0; i < dm->cdsGoodAnalog.fieldCount(); ++i)
        original.addField(dm->cdsGoodAnalog.field(i).name(), dm->cdsGoodAnalog.field(i).type());
    zdtest::AddGood(original, QStringLiteral("1001990000"), QStringLiteral("Пшеница твёрдая"),
                    QStringLiteral("000"), QString());
    form.setWindowTitle(QStringLiteral("Первоначальный товар заявки на покупку"));
    form.SetDataSource(&original, 3);
    form.show();
    EXPECT_EQ(form.DataSource(), &original);
    ui::DataGridView *grid = named<ui::DataGridView>(&form, "GridGoodAnalog");
    EXPECT_EQ(grid->dataModel()->text(0, 1), QStringLiteral("Пшеница твёрдая"));
    EXPECT_FALSE(form.GridGoodAnalogDBTableView1Country->isEditable());
    // Clicked twice, since a first click may only switch the column's editability and a second
    // would then open the list.
    ClickCell(grid, 0, form.GridGoodAnalogDBTableView1Country);
    ClickCell(grid, 0, form.GridGoodAnalogDBTableView1Country);
    EXPECT_FALSE(OpenList(grid)) << "no country is offered for another list";
    QTest::mouseClick(named<QPushButton>(&form, "cxBtnGoodAnalog"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted) << "the stale global row blocks nothing";
    EXPECT_TRUE(boxes.shown.empty());

    // Back on the global list the rule applies again.
    form.SetDataSource(&dm->cdsGoodAnalog, 3);
    // The same form and view are now refused, so the rule depends on which dataset is set and not
    // on anything remembered from the accepted round.
    dm->cdsGoodAnalog.setRecNo(2);
    form.show();
    QTest::mouseClick(named<QPushButton>(&form, "cxBtnGoodAnalog"), Qt::LeftButton);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Необходимо указать Страну происхождения"));
}

TEST_F(DemandForms, AnaloguesAndDestinationFormsAreCreatedOnlyWhileTheMainWindowIsToShow)
{
    // With the main window not to be shown, CreateForm must return nothing and leave the global
    // pointers alone. They are set to null first so that the checks below start from a known
    // value.
    ui::AppState::setShowMainForm(false);
    Form1 = nullptr;
    Form2 = nullptr;
    EXPECT_FALSE(TForm1::CreateForm(dm->cdsGoodAnalog, dm->cdsCountry));
    EXPECT_FALSE(TForm2::CreateForm());
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Form2, nullptr);
    ui::AppState::setShowMainForm(true);
    {
        auto form1 = TForm1::CreateForm(dm->cdsGoodAnalog, dm->cdsCountry);
        auto form2 = TForm2::CreateForm();
        ASSERT_TRUE(form1);
        ASSERT_TRUE(form2);
        // The global pointer only refers to the form; the returned pointer owns it. Leaving this
        // block destroys both forms, and the globals must then be null again rather than dangling.
        EXPECT_EQ(Form1, form1.get());
        EXPECT_EQ(Form2, form2.get());
        EXPECT_EQ(Form2->windowTitle(), QStringLiteral("Место назначения"));
    }
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Form2, nullptr);
}

// The destination dialog has no close button in its title bar: closing its drop-down list is what
// ends it, with or without a pick.
TEST_F(DemandForms, DestinationClosesWhenItsListClosesAndNamesTheCodeOfTheChoice)
{
    TForm2 form;
    EXPECT_EQ(form.size(), QSize(373, 35));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    TCloseUpComboBox *list = named<TCloseUpComboBox>(&form, "cbDestBuy");
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(list->width(), 360);

    // Nothing selected: no code at all.
    EXPECT_EQ(form.SelectedCode(), std::nullopt);
    // The second argument is the item's data, the code that SelectedCode returns for the chosen
    // entry.
    list->addItem(QStringLiteral("г. Минск"), 11);
    list->addItem(QStringLiteral("г. Брест"), 12);
    // Adding the first item to an empty combo box selects it, so the selection is cleared to test
    // a filled list with nothing chosen.
    list->setCurrentIndex(-1);
    EXPECT_EQ(form.SelectedCode(), std::nullopt);

    // Opening and closing the list without picking ends the dialog with what stood there.
    list->setCurrentIndex(list->findText(QStringLiteral("г. Брест")));
    form.show();
    list->showPopup();
    ASSERT_TRUE(zdtest::waitUntil([&] { return list->view()->isVisible(); }, 2000));
    // Escape goes to the popup's view, so it closes the list and not the dialog. The dialog then
    // closes by itself, still as accepted, with Брест and its code 12 unchanged.
    QTest::keyClick(list->view(), Qt::Key_Escape);
    ASSERT_TRUE(zdtest::waitUntil([&] { return !form.isVisible(); }, 2000));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(list->currentText(), QStringLiteral("г. Брест"));
    EXPECT_EQ(form.SelectedCode(), 12);

    // A pick closes it with the new choice.
    form.setResult(0);
    form.show();
    list->showPopup();
    ASSERT_TRUE(zdtest::waitUntil([&] { return list->view()->isVisible(); }, 2000));
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->view()->visualRect(list->view()->model()->index(0, 0)).center());
    ASSERT_TRUE(zdtest::waitUntil([&] { return !form.isVisible(); }, 2000));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.SelectedCode(), 11);
    EXPECT_EQ(list->currentText(), QStringLiteral("г. Минск"));
}

TEST_F(DemandForms, ConsigneesColumnsFooterAndLooks)
{
    zdtest::FillConsignees(dm->cdsCargo);
    TSessionData session;
    TCargoThirdPeriod form(dm->cdsCargo, session, dm->FSessionState);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Грузополучатели"));
    ui::DataGridView *grid = named<ui::DataGridView>(&form, "GridGoodCargo");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->emptyText(), QStringLiteral("<Нет данных>"));
    // The object names do not tell what a column shows: CodeTNVED holds NAME_FIRM and NameGood
    // holds CARGO_VALUE. The table therefore pairs each name suffix with its dataset field, in
    // column order.
    struct Column
    {
        const char *name;
        QString caption;
        const char *field;
        bool editable;
    };
    const Column columns[] = {
        {"Column1", QString(), "Num", true},
        {"CodeTNVED", QStringLiteral("Наименование грузополучателя"), "NAME_FIRM", false},
        {"NameGood", QStringLiteral("Текущий объем поставки"), "CARGO_VALUE", false},
        {"CARGO_VALUE_OLD", QStringLiteral("Первоначальный объем поставки"), "CARGO_VALUE_OLD", true},
        {"Marka", QStringLiteral("Место поставки"), "LOCATION", false},
        {"Wood", QStringLiteral("Источник финансирования"), "NAME_FINANCE", false},
        {"NameDoc", QStringLiteral("Вид договора"), "NAME_DOCUM_INVENTORY", false},
        {"CARGO_DELETE", QString(), "CARGO_DELETE", false},
    };
    ASSERT_EQ(grid->columnCount(), 8);
    for (int i = 0; i < 8; ++i) {
        const Column &c = columns[i];
        const ui::DataGridColumn *col = form.findChild<ui::DataGridColumn *>(
            QStringLiteral("GridGoodCargoDBTableView1") + QLatin1String(c.name));
        ASSERT_TRUE(col) << c.name;
        EXPECT_EQ(col->index(), i);
        EXPECT_EQ(col->caption(), c.caption) << c.name;
        EXPECT_EQ(grid->dataModel()->column(i).field, QLatin1String(c.field));
        EXPECT_EQ(col->isEditable(), c.editable) << c.name;
    }
    EXPECT_EQ(form.GridGoodCargoDBTableView1CodeTNVED->text(0),
              QStringLiteral("ОАО «Минский комбинат хлебопродуктов»"));
    // The count under the consignee names, the sum of the current volumes under theirs.
    EXPECT_EQ(grid->footerText(form.GridGoodCargoDBTableView1CodeTNVED->index()), QStringLiteral("3"));
    // The three volumes are 1250.5, 800 and 49.4999, together 2099.9999, shown with the separators
    // pinned in SetUp.
    EXPECT_EQ(grid->footerText(form.GridGoodCargoDBTableView1NameGood->index()),
              QStringLiteral("2 099,9999"));
    EXPECT_EQ(grid->footerText(form.GridGoodCargoDBTableView1CARGO_VALUE_OLD->index()), QString());
    EXPECT_EQ(form.findChild<QPushButton *>(QStringLiteral("cxBtnCargoSave"))->text(),
              QStringLiteral("Сохранить"));
    EXPECT_EQ(form.findChild<QPushButton *>(QStringLiteral("cxButton1"))->text(), QStringLiteral("Отмена"));
    EXPECT_NE(named<QWidget>(&form, "RzPanel2"), nullptr);

    // Looks: dropped rows grey with red text, the others silver, the buttons silver; in a
    // session without the organiser's consignees the rows keep the grid's look.
    form.erForButtonPropertiesButtonClick(); // drops the current row, the first
    const int name = form.GridGoodCargoDBTableView1CodeTNVED->index();
    const int remove = form.GridGoodCargoDBTableView1CARGO_DELETE->index();
    // Like Background, but for the text colour: invalid when the model supplies none.
    const auto foreground = [&](int row, int column) {
        return grid->model()->data(grid->model()->index(row, column), Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_EQ(Background(grid, 0, name), QColor(176, 176, 176));
    EXPECT_EQ(foreground(0, name), QColor(255, 0, 0));
    EXPECT_EQ(Background(grid, 1, name), QColor(192, 192, 192));
    EXPECT_EQ(foreground(1, name), QColor(0, 0, 0));
    // The button column stays silver even in a dropped row; the grey and red apply to the other
    // cells.
    EXPECT_EQ(Background(grid, 0, remove), QColor(192, 192, 192));
    // The form reads the session it was given afresh for each cell, so changing it after the form
    // is shown changes the looks at once.
    session.s_IsCpNoOrg = 1;
    EXPECT_FALSE(Background(grid, 0, name).isValid());
    EXPECT_FALSE(foreground(0, name).isValid());
    EXPECT_EQ(Background(grid, 0, remove), QColor(192, 192, 192));
}

// A drop sets the flag and zeroes the current volume but keeps the old volume, and a return copies
// that one back. Saving then puts the sum of the current volumes into the session state.
TEST_F(DemandForms, ConsigneesDropReturnAndSaveTheTotal)
{
    zdtest::FillConsignees(dm->cdsCargo);
    TSessionData session;
    TCargoThirdPeriod form(dm->cdsCargo, session, dm->FSessionState);
    form.show();
    ui::DataGridView *grid = named<ui::DataGridView>(&form, "GridGoodCargo");
    const int remove = form.GridGoodCargoDBTableView1CARGO_DELETE->index();
    const int volume = form.GridGoodCargoDBTableView1NameGood->index();
    // Clicks the middle of the button drawn in the given row, in viewport coordinates. The same
    // button drops or returns, depending on the row's flag.
    const auto click = [&](int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->buttonRect(row, remove).center());
    };
    EXPECT_EQ(form.GridGoodCargoDBTableView1CARGO_DELETE->editorAt(1)->caption(), QStringLiteral("Удалить"));
    click(1);
    EXPECT_EQ(dm->cdsCargo.recordAt(1).asInteger(QStringLiteral("CARGO_DELETE")), 1);
    EXPECT_EQ(dm->cdsCargo.recordAt(1).asFloat(QStringLiteral("CARGO_VALUE")), 0.0);
    EXPECT_EQ(dm->cdsCargo.recordAt(1).asFloat(QStringLiteral("CARGO_VALUE_OLD")), 800.0);
    EXPECT_EQ(dm->cdsCargo.state(), data::DataSet::State::Browse) << "posted at once";
    EXPECT_EQ(form.GridGoodCargoDBTableView1CARGO_DELETE->editorAt(1)->caption(), QStringLiteral("Вернуть"));
    // The footer follows the drop without a refresh: 2099.9999 less 800 is 1299.9999.
    EXPECT_EQ(grid->footerText(volume), QStringLiteral("1 299,9999"));
    click(1);
    EXPECT_EQ(dm->cdsCargo.recordAt(1).asInteger(QStringLiteral("CARGO_DELETE")), 0);
    EXPECT_EQ(dm->cdsCargo.recordAt(1).asFloat(QStringLiteral("CARGO_VALUE")), 800.0)
        << "back with its old volume";

    // Row 1 is back at 800 by now, so dropping row 2 with its 49.4999 leaves 1250.5 + 800 = 2050.5
    // to be saved.
    click(2);
    QTest::mouseClick(named<QPushButton>(&form, "cxBtnCargoSave"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dm->FSessionState.CargoTotalValue, 2050.5);
    EXPECT_EQ(dm->cdsCargo.recordAt(2).asInteger(QStringLiteral("CARGO_DELETE")), 1) << "a saved drop stays";

    // Every consignee dropped: the total is 0.
    TCargoThirdPeriod again(dm->cdsCargo, session, dm->FSessionState);
    again.show();
    ui::DataGridView *againGrid = named<ui::DataGridView>(&again, "GridGoodCargo");
    for (int row = 0; row < 3; ++row) {
        // Row 2 is still dropped from the saved round. Clicking it again would return it, so only
        // rows not yet dropped are clicked.
        if (dm->cdsCargo.recordAt(row).asInteger(QStringLiteral("CARGO_DELETE")) == 0)
            QTest::mouseClick(againGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                              againGrid->buttonRect(row, remove).center());
    }
    QTest::mouseClick(named<QPushButton>(&again, "cxBtnCargoSave"), Qt::LeftButton);
    EXPECT_EQ(dm->FSessionState.CargoTotalValue, 0.0);

    // Volumes with decimals add up to the total they show, not to a binary neighbour of it.
    dm->cdsCargo.empty();
    zdtest::AddConsignee(dm->cdsCargo, 1, QStringLiteral("ОАО «Первый»"), 0.1);
    zdtest::AddConsignee(dm->cdsCargo, 2, QStringLiteral("ОАО «Второй»"), 0.2);
    TCargoThirdPeriod tenths(dm->cdsCargo, session, dm->FSessionState);
    tenths.show();
    QTest::mouseClick(named<QPushButton>(&tenths, "cxBtnCargoSave"), Qt::LeftButton);
    // An exact comparison on purpose: 0.1 + 0.2 in plain doubles gives 0.30000000000000004, which
    // would fail here although the screen shows 0,3.
    EXPECT_EQ(dm->FSessionState.CargoTotalValue, 0.3);
}

TEST_F(DemandForms, ConsigneesCancelPutsBackWhatStoodWhenShown)
{
    zdtest::FillConsignees(dm->cdsCargo);
    // A fourth consignee that is dropped before the form opens. Cancelling must bring it back to
    // dropped, not to some default state.
    zdtest::AddConsignee(dm->cdsCargo, 4, QStringLiteral("ЧУП «Давно исключённый»"), 10, 1);
    TSessionData session;
    // Both ways out, the cancel button and the window's close, run on the same dataset. The second
    // pass therefore also starts from what the first one restored.
    for (const bool byCloseBox : {false, true}) {
        TCargoThirdPeriod form(dm->cdsCargo, session, dm->FSessionState);
        form.show();
        // The drop and return handlers act on the current record, so it is chosen first. Records
        // count from 1 here, so 1 and 4 are rows 0 and 3 below.
        named<ui::DataGridView>(&form, "GridGoodCargo")->dataSet()->setRecNo(1);
        form.erForButtonPropertiesButtonClick();
        named<ui::DataGridView>(&form, "GridGoodCargo")->dataSet()->setRecNo(4);
        form.erForButtonReturnPropertiesButtonClick();
        // Proves that the drop really reached the dataset, so the zero expected after cancelling
        // is a restored value and not one that never changed.
        EXPECT_EQ(dm->cdsCargo.recordAt(0).asInteger(QStringLiteral("CARGO_DELETE")), 1);
        if (byCloseBox)
            form.close();
        else
            QTest::mouseClick(named<QPushButton>(&form, "cxButton1"), Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Rejected);
        // Restoring must neither lose nor add rows; the count is also needed before row 3 is read.
        ASSERT_EQ(dm->cdsCargo.recordCount(), 4);
        EXPECT_EQ(dm->cdsCargo.recordAt(0).asInteger(QStringLiteral("CARGO_DELETE")), 0) << byCloseBox;
        EXPECT_EQ(dm->cdsCargo.recordAt(0).asFloat(QStringLiteral("CARGO_VALUE")), 1250.5);
        EXPECT_EQ(dm->cdsCargo.recordAt(3).asInteger(QStringLiteral("CARGO_DELETE")), 1)
            << "dropped before it was shown";
        EXPECT_EQ(dm->cdsCargo.recordAt(3).asFloat(QStringLiteral("CARGO_VALUE")), 0.0);
        EXPECT_EQ(dm->FSessionState.CargoTotalValue, 777.0) << "the total is left alone";
    }
}

} // namespace
