// The data grid and the card views, driven as a trader drives them: through the mouse and the
// keyboard on small example forms, controls found by their object names.

#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PanelButton.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace ui;
using data::CellStyle;
using data::DataSet;
using data::FieldType;

namespace {

// Regional formats of a Russian desktop, so that texts do not depend on the machine.
class RussianFormats
{
public:
    // The setter hands back the formats it replaces, so one call both installs the Russian ones
    // and saves the old.
    RussianFormats() : m_saved(zd::setRegionalFormats(russian())) {}
    // Two forms that each hold such an object may live at once: they are destroyed in reverse
    // order, so the inner one brings back the outer one's formats and the outer one those from
    // before the test.
    ~RussianFormats() { zd::setRegionalFormats(m_saved); }

private:
    // Static because it runs while m_saved is still being initialised, before the object is
    // complete.
    static zd::Formats russian()
    {
        zd::Formats f;
        f.decimalSeparator = u',';
        f.thousandSeparator = u' ';
        f.dateSeparator = u'.';
        f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
        return f;
    }
    zd::Formats m_saved;
};

// Confirms what was typed into an editor (the view takes it in on the next turn of the loop).
void confirm(QWidget *editor)
{
    // The view may delete the editor while the loop runs. The QPointer then turns null, and the
    // wait ends without touching a freed widget. An editor that is merely hidden counts as closed
    // too. Running out of time is not reported here; the caller's next check shows it.
    QPointer<QWidget> watched(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    zdtest::waitUntil([&] { return !watched || !watched->isVisible(); }, 2000);
}

// Grabs the viewport, not the whole view, so that positions taken from visualRect fit the picture
// without adding the header or the frame. Each call paints anew and therefore shows the state at
// that moment.
QColor pixel(QAbstractItemView *view, const QPoint &at)
{
    return view->viewport()->grab().toImage().pixelColor(at);
}

// Whether the view shows an open editor.
bool editing(QAbstractItemView *view)
{
    // Editors are direct children of the viewport. A closed one may still exist until the event
    // loop deletes it, so visibility decides, not existence.
    for (const QWidget *w : view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisible())
            return true;
    }
    return false;
}

// Item views take mouse events on their viewport, and the positions from cellCenter, valueCenter
// and buttonRect are in its coordinates.
void click(QAbstractItemView *view, const QPoint &at)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// A double click as the window system delivers it: press, release, double click, release.
void doubleClick(QAbstractItemView *view, const QPoint &at)
{
    QWidget *viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    // Takes the place of the second press. sendEvent delivers it before returning, so the last
    // release meets a view that has already handled the double click, just as with a real mouse.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
}

// Picks entry `i` of an open list editor with the mouse.
void pick(QComboBox *combo, int i)
{
    // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
    // checks. The wait is needed because the list drops down some time after the click that opened
    // the cell, and a click before that would hit nothing.
    ASSERT_TRUE(zdtest::waitUntil([&] { return combo->view()->isVisible(); }, 2000))
        << "the list dropped down";
    QAbstractItemView *list = combo->view();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(i, 0)).center());
}

// An example form: the consignees of a lot with their volumes, a drop and return button per row,
// a country list per row and the funding source looked up in a reference list.
struct CargoForm
{
    // The order of these members matters. The formats come first, so they are in force before any
    // text is made and are restored last. The form comes after the data sets and repositories, so
    // it is destroyed before them, and its grid does not outlive the records and editor items it
    // points to.
    RussianFormats formats;
    DataSet funds{QStringLiteral("cdsFunds")};
    DataSet cargo{QStringLiteral("cdsCargo")};
    EditRepository buttons{QStringLiteral("erButtons")};
    EditRepository countries{QStringLiteral("erForGoodComb")};
    QWidget form;
    // Plain pointers, owned elsewhere: the form deletes the grid as its child, and the two items
    // belong to the buttons repository.
    DataGridView *grid = nullptr;
    EditorItem *drop = nullptr;
    EditorItem *restore = nullptr;

    CargoForm()
    {
        // The reference list: key 1 is the firm's own means, key 2 the budget. Records are made in
        // the same three steps throughout: append, set the fields, post.
        funds.addField(QStringLiteral("IdF"), FieldType::Integer);
        funds.addField(QStringLiteral("NameF"), FieldType::String, 100);
        for (const auto &[id, name] : {std::pair{1, "Собственные средства"}, std::pair{2, "Бюджет"}}) {
            funds.append();
            funds.fieldByName(QStringLiteral("IdF")).setAsInteger(id);
            funds.fieldByName(QStringLiteral("NameF")).setAsString(QString::fromUtf8(name));
            funds.post();
        }
        cargo.addField(QStringLiteral("Num"), FieldType::Integer);
        cargo.addField(QStringLiteral("NAME_FIRM"), FieldType::String, 200);
        cargo.addField(QStringLiteral("CARGO_VALUE"), FieldType::Float);
        cargo.addField(QStringLiteral("CARGO_VALUE_OLD"), FieldType::Float);
        cargo.addField(QStringLiteral("NameCountry"), FieldType::String, 100);
        cargo.addField(QStringLiteral("IdF"), FieldType::Integer);
        cargo.addField(QStringLiteral("CARGO_DELETE"), FieldType::Integer);
        cargo.addField(QStringLiteral("ID"), FieldType::Integer);

        drop = buttons.add(EditorItem::Kind::Button, QStringLiteral("erForButtonDelete"));
        drop->setCaption(QStringLiteral("Удалить"));
        restore = buttons.add(EditorItem::Kind::Button, QStringLiteral("erForButtonReturn"));
        restore->setCaption(QStringLiteral("Вернуть"));

        // The mask groups thousands and writes at most four decimals, so 1250.5 becomes "1 250,5"
        // and 49.4999 stays whole. A missing value gives an empty text instead of a zero. The same
        // function serves the value column's cells and its footer, which keeps the sum in the look
        // of the numbers above it.
        const auto amount = [](const QVariant &v) {
            return v.isValid()
                       ? zd::FormatFloat(QStringLiteral(",0.####"), v.toDouble(), zd::regionalFormats())
                             .trimmed()
                       : QString();
        };
        // A column is given by its object name, by which tests find it, and by a field with a
        // caption. Width, visibility, alignment, lookup and footer are set on the value before the
        // grid is built from the list.
        DataGridView::Column num{QStringLiteral("GridGoodCargoDBTableView1Column1"),
                                 {QStringLiteral("Num"), QString()}};
        num.width = 30;
        DataGridView::Column firm{
            QStringLiteral("GridGoodCargoDBTableView1CodeTNVED"),
            {QStringLiteral("NAME_FIRM"), QStringLiteral("Наименование грузополучателя")}};
        firm.width = 220;
        firm.def.footer = data::DataSetModel::Footer::Count;
        DataGridView::Column value{QStringLiteral("GridGoodCargoDBTableView1NameGood"),
                                   {QStringLiteral("CARGO_VALUE"), QStringLiteral("Текущий объем поставки")}};
        value.width = 130;
        value.def.format = amount;
        value.def.alignment = Qt::AlignRight | Qt::AlignVCenter;
        value.def.footer = data::DataSetModel::Footer::Sum;
        value.def.footerFormat = amount;
        DataGridView::Column old{
            QStringLiteral("GridGoodCargoDBTableView1CARGO_VALUE_OLD"),
            {QStringLiteral("CARGO_VALUE_OLD"), QStringLiteral("Первоначальный объем поставки")}};
        old.width = 130;
        DataGridView::Column country{QStringLiteral("GridGoodCargoDBTableView1Country"),
                                     {QStringLiteral("NameCountry"), QStringLiteral("Страна происхождения")}};
        country.width = 150;
        DataGridView::Column fund{QStringLiteral("GridGoodCargoDBTableView1Wood"),
                                  {QStringLiteral("IdF"), QStringLiteral("Источник финансирования")}};
        // The cell's own value is the key; the text comes from the record of funds with that key.
        // A row with IdF 2 shows the budget entry. The lookup keeps a pointer to funds, so that
        // data set must outlive the grid.
        fund.def.lookup = data::Lookup{&funds, QStringLiteral("IdF"), QStringLiteral("NameF")};
        fund.width = 170;
        DataGridView::Column remove{QStringLiteral("GridGoodCargoDBTableView1CARGO_DELETE"),
                                    {QStringLiteral("CARGO_DELETE"), QString()}};
        remove.width = 80;
        DataGridView::Column id{QStringLiteral("GridGoodCargoDBTableView1ID"),
                                {QStringLiteral("ID"), QString()}};
        // Hidden, not left out: the column still has an index, and its object can be found and
        // asked.
        id.visible = false;

        grid = new DataGridView(&cargo, {num, firm, value, old, country, fund, remove, id}, &form);
        grid->setObjectName(QStringLiteral("GridGoodCargo"));
        grid->setEmptyText(QStringLiteral("<Нет данных>"));
        // The item is chosen by row whenever it is asked for, so posting a new CARGO_DELETE turns
        // the drop button into the return button without a call to the grid. All rows share the
        // same two items, which is why their click handlers are told the row.
        grid->column(QStringLiteral("GridGoodCargoDBTableView1CARGO_DELETE"))->setRowEditor([this](int row) {
            return cargo.valueAt(row, cargo.fieldIndex(QStringLiteral("CARGO_DELETE"))).toInt() == 0
                       ? drop
                       : restore;
        });
        // List items are matched to rows by a name with the zero-based row number, such as
        // EditItem_2. A row that has no such item falls back to the item given with setEditor, and
        // without that to a plain text editor.
        grid->column(QStringLiteral("GridGoodCargoDBTableView1Country"))->setRowEditor([this](int row) {
            return countries.item(QStringLiteral("EditItem_%1").arg(row));
        });
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(grid);
        form.resize(1000, 260);
    }

    // The old volume starts equal to the current one, which the return button relies on later. The
    // country is left unset, so its value is invalid until a list entry is picked. The cursor
    // stays on the new record; fill moves it back to the first.
    void add(int num, const QString &firm, double value, int fund = 1)
    {
        cargo.append();
        cargo.fieldByName(QStringLiteral("Num")).setAsInteger(num);
        cargo.fieldByName(QStringLiteral("NAME_FIRM")).setAsString(firm);
        cargo.fieldByName(QStringLiteral("CARGO_VALUE")).setAsFloat(value);
        cargo.fieldByName(QStringLiteral("CARGO_VALUE_OLD")).setAsFloat(value);
        cargo.fieldByName(QStringLiteral("IdF")).setAsInteger(fund);
        cargo.fieldByName(QStringLiteral("CARGO_DELETE")).setAsInteger(0);
        cargo.fieldByName(QStringLiteral("ID")).setAsInteger(num * 100);
        cargo.post();
    }

    // The volumes add up to 1250.5 + 800 + 49.4999 = 2099.9999, the sum the footer checks start
    // from. The third record alone uses the second funding source.
    void fill()
    {
        add(1, QStringLiteral("ОАО «Зерновой терминал»"), 1250.5);
        add(2, QStringLiteral("ЗАО «Агрокомбинат Восход»"), 800);
        add(3, QStringLiteral("КФХ «Рассвет»"), 49.4999, 2);
        cargo.first();
    }

    // The suffix belongs to the column's object name and need not match its field: NameGood shows
    // CARGO_VALUE, CodeTNVED shows NAME_FIRM and Wood shows IdF. An unknown suffix gives a null
    // pointer.
    DataGridColumn *col(const char *suffix) const
    {
        return form.findChild<DataGridColumn *>(QStringLiteral("GridGoodCargoDBTableView1") +
                                                QLatin1String(suffix));
    }

    // Rows count from zero here and in the grid's handlers, while the data set's recNo counts from
    // one: row 1 is record 2. The form must be shown first, or the layout has not given the cells
    // their final places.
    QPoint cellCenter(int row, const char *suffix) const
    {
        return grid->visualRect(grid->dataModel()->index(row, col(suffix)->index())).center();
    }

    // Reads any row without moving the cursor, so checking a value does not disturb the focused
    // row under test.
    QVariant value(int row, const char *field) const
    {
        return cargo.valueAt(row, cargo.fieldIndex(QLatin1String(field)));
    }
};

TEST(DataGridView, ColumnsAreFoundByNameAndCarryCaptionsWidthsVisibilityAndEditability)
{
    CargoForm f;
    f.fill();
    f.form.show();
    DataGridView *grid = f.form.findChild<DataGridView *>(QStringLiteral("GridGoodCargo"));
    ASSERT_EQ(grid, f.grid);
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), DataGridView::kRowHeight);

    DataGridColumn *firm = f.col("CodeTNVED");
    ASSERT_TRUE(firm);
    EXPECT_EQ(grid->model()->headerData(firm->index(), Qt::Horizontal).toString(),
              QStringLiteral("Наименование грузополучателя"));
    EXPECT_EQ(grid->columnWidth(firm->index()), 220);
    // Asks the model, so this is the text after the display format, not the raw 1250.5.
    EXPECT_EQ(grid->dataModel()->data(grid->dataModel()->index(0, f.col("NameGood")->index())).toString(),
              QStringLiteral("1 250,5"));
    EXPECT_EQ(f.col("Wood")->text(2), QStringLiteral("Бюджет")) << "a lookup column shows the reference text";

    DataGridColumn *id = f.col("ID");
    EXPECT_FALSE(id->isVisible());
    EXPECT_TRUE(grid->isColumnHidden(id->index()));
    // Hidden and shown through the column object, and checked on the grid. Turning it on while the
    // form is hidden tells the column's flag from a widget's visibility, which would be false
    // then.
    f.col("NameGood")->setVisible(false);
    EXPECT_TRUE(grid->isColumnHidden(f.col("NameGood")->index()));
    f.form.hide();
    f.col("NameGood")->setVisible(true);
    EXPECT_TRUE(f.col("NameGood")->isVisible()) << "the column's own flag, whatever the form";
    f.form.show();

    firm->setCaption(QStringLiteral("Грузополучатель"));
    EXPECT_EQ(grid->model()->headerData(firm->index(), Qt::Horizontal).toString(),
              QStringLiteral("Грузополучатель"));
    f.col("NameGood")->setWidth(90);
    EXPECT_EQ(grid->columnWidth(f.col("NameGood")->index()), 90);
    // The new minimum lifts the width from 90 to 120 at once. The resize to 40 that follows stands
    // for a drag of the header's edge and is held at the same minimum.
    f.col("NameGood")->setMinWidth(120);
    EXPECT_EQ(grid->columnWidth(f.col("NameGood")->index()), 120);
    grid->horizontalHeader()->resizeSection(f.col("NameGood")->index(), 40);
    EXPECT_EQ(grid->columnWidth(f.col("NameGood")->index()), 120) << "not below the minimum width";

    // A read-only column opens nothing on a click; an editable one opens its editor at once.
    click(grid, f.cellCenter(1, "CARGO_VALUE_OLD"));
    EXPECT_FALSE(editing(grid));
    // The click hit row index 1, which is record number 2.
    EXPECT_EQ(f.cargo.recNo(), 2) << "the click moved the dataset's cursor";
    f.col("CARGO_VALUE_OLD")->setEditable(true);
    EXPECT_TRUE(f.col("CARGO_VALUE_OLD")->isEditable());
    click(grid, f.cellCenter(1, "CARGO_VALUE_OLD"));
    // The line edit of a column without an editor item carries this fixed name; an editor made
    // from an item carries the item's name.
    auto *editor = grid->findChild<QLineEdit *>(QStringLiteral("cellEditor"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("800")) << "the field's own text, no display format";
    editor->selectAll();
    // The typed text replaces the selected one and is read with the regional decimal comma, so
    // 812,1255 is stored as 812.1255.
    QTest::keyClicks(editor, QStringLiteral("812,1255"));
    confirm(editor);
    EXPECT_EQ(f.value(1, "CARGO_VALUE_OLD").toDouble(), 812.1255) << "four decimals kept, nothing rounded";
    // Back in browse state: the view has posted the record itself and left no edit open.
    EXPECT_EQ(f.cargo.state(), DataSet::State::Browse);
}

TEST(DataGridView, FooterShowsSumsAndCountsUnderTheirColumnsAndFollowsTheData)
{
    CargoForm f;
    f.form.show();
    DataGridView *grid = f.grid;
    const int value = f.col("NameGood")->index();
    const int firm = f.col("CodeTNVED")->index();
    ASSERT_TRUE(grid->hasFooter());
    // With no records the sum and the count are both zero, written as text. A column that asks for
    // no footer has an empty one instead.
    EXPECT_EQ(grid->footerText(value), QStringLiteral("0"));
    EXPECT_EQ(grid->footerText(firm), QStringLiteral("0"));
    EXPECT_EQ(grid->footerText(f.col("Column1")->index()), QString());

    f.fill();
    // Nothing tells the grid to add up again; the footer follows from the posts themselves.
    // Setting the third volume to zero then takes off 49.4999 and leaves 2050.5.
    EXPECT_EQ(grid->footerText(value), QStringLiteral("2 099,9999"));
    EXPECT_EQ(grid->footerText(firm), QStringLiteral("3"));
    f.cargo.last();
    f.cargo.edit();
    f.cargo.fieldByName(QStringLiteral("CARGO_VALUE")).setAsFloat(0);
    f.cargo.post();
    EXPECT_EQ(grid->footerText(value), QStringLiteral("2 050,5"));
    f.cargo.empty();
    EXPECT_EQ(grid->footerText(firm), QStringLiteral("0"));

    // The footer strip lies right under the rows and above the scroll bar.
    auto *footer = grid->findChild<QWidget *>(QStringLiteral("footer"));
    ASSERT_TRUE(footer);
    EXPECT_TRUE(footer->isVisibleTo(grid));
    // QRect::bottom is the last pixel line inside the rectangle, so the strip begins one below it,
    // with neither gap nor overlap.
    EXPECT_EQ(footer->geometry().top(), grid->viewport()->geometry().bottom() + 1);
    EXPECT_GT(footer->height(), 10);

    // Without a footer column the strip still exists as a widget but stays hidden, and the
    // viewport gets its room: it reaches down to the lower edge of the view's contents.
    DataSet plain;
    plain.addField(QStringLiteral("A"), FieldType::Integer);
    DataGridView bare(&plain, {{QStringLiteral("colA"), {QStringLiteral("A"), QStringLiteral("А")}}});
    bare.show();
    EXPECT_FALSE(bare.hasFooter());
    EXPECT_FALSE(bare.findChild<QWidget *>(QStringLiteral("footer"))->isVisibleTo(&bare));
    EXPECT_EQ(bare.viewport()->geometry().bottom(), bare.contentsRect().bottom());
}

TEST(DataGridView, RowStylesComeFromTheHookAlsoOnTheFocusedRow)
{
    CargoForm f;
    f.fill();
    // Own rows silver, the focused row dark blue with white text, as the screens paint them.
    f.grid->setStyleHook([&f](int row, int, bool current) -> std::optional<CellStyle> {
        // The focused row is asked about first, so it wins over the silver of row 2 when both
        // apply. That is what the second half of the test checks after the cursor moves to the
        // last record.
        if (current)
            return CellStyle{data::tcolorFromRgb(10, 36, 106), 0xFFFFFF, true};
        if (f.value(row, "Num").toInt() == 3)
            return CellStyle{data::tcolorFromRgb(192, 192, 192), 0, true};
        // No style means the grid's own look, as for row 1.
        return std::nullopt;
    });
    f.form.show();
    QApplication::setActiveWindow(&f.form);
    const QPoint firm2 = f.cellCenter(2, "CodeTNVED") + QPoint(100, 0); // past the text
    const QPoint firm0 = f.cellCenter(0, "CodeTNVED") + QPoint(100, 0);
    // Row 2 holds the record with Num 3, so it is silver while the focus is on row 0.
    EXPECT_EQ(pixel(f.grid, firm2), QColor(192, 192, 192));
    EXPECT_EQ(pixel(f.grid, firm0), QColor(10, 36, 106)) << "the hook's look, not the selection colour";
    f.cargo.last();
    // Moving the cursor in the data set must be enough to repaint both rows: the dark look goes to
    // row 2, and row 0 gives it up.
    EXPECT_EQ(pixel(f.grid, firm2), QColor(10, 36, 106));
    EXPECT_NE(pixel(f.grid, firm0), QColor(10, 36, 106));
}

TEST(DataGridView, ButtonColumnShowsTheRowsItemAndClicksActOnTheClickedRow)
{
    CargoForm f;
    f.fill();
    ui::RecordingMessageBoxes boxes;
    std::vector<int> drops;
    // The consignees form's drop and return: set on the current row, posted at once.
    f.drop->setOnClick([&](int row) {
        // The row is noted just for the check. The edit below goes to the data set's current
        // record, so this handler works on the right row because the grid moves the cursor to the
        // clicked row before it calls.
        drops.push_back(row);
        f.cargo.edit();
        f.cargo.fieldByName(QStringLiteral("CARGO_DELETE")).setAsInteger(1);
        f.cargo.fieldByName(QStringLiteral("CARGO_VALUE")).setAsFloat(0);
        f.cargo.post();
    });
    f.restore->setOnClick([&](int) {
        f.cargo.edit();
        f.cargo.fieldByName(QStringLiteral("CARGO_DELETE")).setAsInteger(0);
        // The old volume is copied back, so a drop followed by a return leaves the record as it
        // was: row 1 goes from 800 to 0 and to 800 again.
        f.cargo.fieldByName(QStringLiteral("CARGO_VALUE"))
            .setAsFloat(f.cargo.fieldByName(QStringLiteral("CARGO_VALUE_OLD")).asFloat());
        f.cargo.post();
    });
    int dblClicks = 0;
    f.grid->setOnCellDblClick([&](int, int) { ++dblClicks; });
    f.form.show();
    const int remove = f.col("CARGO_DELETE")->index();
    EXPECT_EQ(f.col("CARGO_DELETE")->editorAt(0)->caption(), QStringLiteral("Удалить"));

    click(f.grid, f.grid->buttonRect(1, remove).center());
    EXPECT_EQ(drops, std::vector<int>{1});
    EXPECT_EQ(f.cargo.recNo(), 2) << "the clicked row became the current one first";
    EXPECT_EQ(f.value(1, "CARGO_DELETE").toInt(), 1);
    EXPECT_EQ(f.col("CARGO_DELETE")->editorAt(1)->caption(), QStringLiteral("Вернуть"));
    // The dropped row now counts as zero: 2099.9999 less 800 is 1299.9999.
    EXPECT_EQ(f.grid->footerText(f.col("NameGood")->index()), QStringLiteral("1 299,9999"));

    click(f.grid, f.grid->buttonRect(1, remove).center());
    EXPECT_EQ(f.value(1, "CARGO_VALUE").toDouble(), 800.0) << "returned with its old volume";
    EXPECT_FALSE(editing(f.grid)) << "a button opens no editor";

    // A double click on a button is one click, and no double click of the row.
    doubleClick(f.grid, f.grid->buttonRect(2, remove).center());
    // One entry from the first click on row 1 and one from this double click. Had the double click
    // counted twice, its second half would have hit the return button that had just appeared and
    // set CARGO_DELETE back to 0.
    EXPECT_EQ(drops.size(), 2u);
    EXPECT_EQ(f.value(2, "CARGO_DELETE").toInt(), 1) << "dropped once, not returned at once";
    EXPECT_EQ(dblClicks, 0);
    doubleClick(f.grid, f.cellCenter(0, "CodeTNVED"));
    EXPECT_EQ(dblClicks, 1);

    // A disabled button takes no click; a failing handler reaches the error box.
    f.drop->setEnabled(false);
    click(f.grid, f.grid->buttonRect(0, remove).center());
    // The number of drops stays at two, so the disabled button did not pass the click on to its
    // handler.
    EXPECT_EQ(drops.size(), 2u);
    f.drop->setEnabled(true);
    // Qt does not support exceptions passing through its event delivery, so the grid has to catch
    // this one inside the click and turn it into a message.
    f.drop->setOnClick([](int) { throw zd::Exception(QStringLiteral("Нельзя удалить")); });
    click(f.grid, f.grid->buttonRect(0, remove).center());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Нельзя удалить"));
    EXPECT_TRUE(f.grid->buttonRect(0, f.col("CodeTNVED")->index()).isNull()) << "plain cells have no button";
}

TEST(DataGridView, PerRowListsOfferTheRowsEntriesAndWriteWhatIsPicked)
{
    CargoForm f;
    f.fill();
    ui::RecordingMessageBoxes boxes;
    // Rows 0 and 2 get a list of their own and row 1 gets none. A choice is a text and a value;
    // here the text goes into the field, and the value is passed to the change handler.
    for (int row : {0, 2}) {
        EditorItem *list = f.countries.add(EditorItem::Kind::List, QStringLiteral("EditItem_%1").arg(row));
        list->setChoices({{QStringLiteral("Беларусь"), 112}, {QStringLiteral("Казахстан"), 398}});
    }
    std::vector<std::pair<int, QVariant>> picked;
    for (const QString &name : f.countries.names())
        f.countries.item(name)->setOnChange(
            [&](int row, const Choice &c) { picked.emplace_back(row, c.value); });
    f.form.show();
    DataGridColumn *country = f.col("Country");
    // The fallback for rows without their own list. It lives in the same repository as the others,
    // so clearing that repository later removes it too.
    country->setEditor(f.countries.add(EditorItem::Kind::List, QStringLiteral("erNoCountries")));

    click(f.grid, f.cellCenter(2, "Country"));
    EXPECT_FALSE(f.grid->findChild<QComboBox *>()) << "read-only until the screen makes it editable";
    country->setEditable(true);
    click(f.grid, f.cellCenter(2, "Country"));
    auto *combo = f.grid->findChild<QComboBox *>(QStringLiteral("EditItem_2"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 2);
    // The row's country is unset and matches no entry, so the list starts with no choice instead
    // of quietly taking the first.
    EXPECT_EQ(combo->currentIndex(), -1) << "nothing chosen yet";
    pick(combo, 1);
    // The pick is written on a later turn of the event loop, so the test waits for the field to
    // hold something before it reads the value.
    ASSERT_TRUE(zdtest::waitUntil([&] { return f.value(2, "NameCountry").isValid(); }, 2000));
    EXPECT_EQ(f.value(2, "NameCountry").toString(), QStringLiteral("Казахстан"))
        << "the text goes into the field";
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], (std::pair<int, QVariant>{2, 398})) << "the handler learns the entry's value";
    EXPECT_EQ(f.cargo.state(), DataSet::State::Browse);

    // A row without a list of its own offers an empty one; closing it changes nothing.
    ASSERT_TRUE(zdtest::waitUntil([&] { return !editing(f.grid); }, 2000)) << "the picked list closed";
    // Opens the fallback list, which has no entries. Giving it up with Escape and moving the focus
    // away must leave the field unset and call no change handler.
    click(f.grid, f.cellCenter(1, "Country"));
    combo = f.grid->findChild<QComboBox *>(QStringLiteral("erNoCountries"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 0);
    QTest::keyClick(combo, Qt::Key_Escape);
    f.grid->setFocus();
    zdtest::pump(50);
    EXPECT_FALSE(f.value(1, "NameCountry").isValid());
    EXPECT_EQ(picked.size(), 1u);

    // Rebuilding the lists drops the old ones; the grid keeps painting.
    f.countries.clear();
    EXPECT_EQ(f.countries.count(), 0);
    // With the row lists and the fallback both gone, no row has an item. The column is still
    // editable, so a click now opens the plain text editor.
    EXPECT_FALSE(country->editorAt(0));
    f.grid->viewport()->repaint();
    click(f.grid, f.cellCenter(0, "Country"));
    EXPECT_TRUE(f.grid->findChild<QLineEdit *>(QStringLiteral("cellEditor")))
        << "plain text without any item";
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(DataGridView, FocusWheelClicksAndDoubleClicksReachTheirHandlers)
{
    CargoForm f;
    f.fill();
    std::vector<std::pair<int, int>> focus;
    std::vector<bool> wheel;
    std::vector<std::pair<int, int>> clicks;
    f.grid->setOnFocusedRowChanged([&](int previous, int current) { focus.emplace_back(previous, current); });
    f.grid->setOnCellClick([&](int row, int column) { clicks.emplace_back(row, column); });
    // The lists' wheel moves the focus instead of scrolling.
    f.grid->setOnMouseWheel([&](bool down) {
        // Called once for each whole notch, with true for a turn towards the user. The handler
        // decides what the wheel does; here it moves the focus by one row.
        wheel.push_back(down);
        f.grid->moveFocus(down ? 1 : -1);
    });
    f.form.show();

    // A notch is 120 units in Qt and a turn towards the user is negative. The event is built by
    // hand because the size of the turn, such as half a notch, has to be chosen.
    const auto turn = [&](int delta) {
        const QPoint at = f.cellCenter(0, "CodeTNVED");
        QWheelEvent e(at, f.grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.grid->viewport(), &e);
    };
    turn(-120);
    turn(-60);
    turn(-60); // a fine-grained wheel adds up to one notch
    turn(-120);
    // The two half turns made one step, so the handler ran three times: from record 1 to 2, to 3,
    // and once more with nowhere to go. That last call changes no row and so adds no entry to the
    // focus list.
    EXPECT_EQ(f.cargo.recNo(), 3) << "stops at the last row";
    EXPECT_EQ(wheel, (std::vector<bool>{true, true, true}));
    // Two notches in one event give two steps up, from record 3 to 1, and two separate focus
    // changes.
    turn(240);
    EXPECT_EQ(f.cargo.recNo(), 1);
    EXPECT_EQ(f.grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(focus, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 1}, {1, 0}}));

    focus.clear();
    f.cargo.setRecNo(3); // code moves the cursor: the handler hears it too
    click(f.grid, f.cellCenter(1, "CodeTNVED"));
    // The jump made by code is reported like the click that follows it, from row 0 to 2 and then
    // from 2 to 1. The click handler heard just the click.
    EXPECT_EQ(focus, (std::vector<std::pair<int, int>>{{0, 2}, {2, 1}}));
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{1, f.col("CodeTNVED")->index()}}));

    // A new page: no previous row, as after any reload.
    focus.clear();
    // The page gets the same fields as the cargo, then replaces its contents in one go. The old
    // rows are gone, so the focus change names -1 as the previous row and 0 as the current one.
    DataSet page;
    for (int i = 0; i < f.cargo.fieldCount(); ++i)
        page.addField(f.cargo.field(i).name(), f.cargo.field(i).type());
    page.append();
    page.fieldByName(QStringLiteral("Num")).setAsInteger(9);
    page.post();
    f.cargo.copyFrom(page);
    EXPECT_EQ(focus, (std::vector<std::pair<int, int>>{{-1, 0}}));
}

// A row selected without moving the focus (as an accessibility tool selects one) becomes the
// focused row, so that the screen's buttons act on the row shown selected; the next rewrite of
// the page's values does not take the selection back.
TEST(DataGridView, ASelectionMadeWithoutTheFocusMovesTheFocusedRow)
{
    CargoForm f;
    f.fill();
    std::vector<std::pair<int, int>> focus;
    f.grid->setOnFocusedRowChanged([&](int previous, int current) { focus.emplace_back(previous, current); });
    f.form.show();
    QItemSelectionModel *selection = f.grid->selectionModel();
    const data::DataSetModel *model = f.grid->dataModel();
    const auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex &i : selection->selectedRows())
            rows << i.row();
        return rows;
    };

    // Goes straight to the selection model and leaves the view's current index alone. The data
    // set's cursor, the grid's current row and the focus handler must all follow by themselves.
    selection->select(model->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(f.cargo.recNo(), 3);
    EXPECT_EQ(f.grid->currentRow(), 2);
    EXPECT_EQ(focus, (std::vector<std::pair<int, int>>{{0, 2}}));
    {
        // The walk moves the cursor through all the records, but inside this block the grid is not
        // told. The focus list later holds no entry from it. The cursor is put back to record 3
        // before the block ends, so the grid wakes up on the row it was showing.
        data::ControlsDisabled quiet(f.cargo);
        for (f.cargo.first(); !f.cargo.eof(); f.cargo.next()) {
            f.cargo.edit();
            f.cargo.fieldByName(QStringLiteral("CARGO_VALUE_OLD")).setAsFloat(1);
            f.cargo.post();
        }
        f.cargo.setRecNo(3);
    }
    // The rewrite must not bring back the row that was current before the outside selection.
    EXPECT_EQ(selectedRows(), QList<int>{2});
    EXPECT_EQ(f.grid->currentRow(), 2);

    // One cell of a row: the row is taken whole.
    selection->select(model->index(1, f.col("Country")->index()), QItemSelectionModel::ClearAndSelect);
    // A single selected cell is enough to name its row: the focus moves there, and the selection
    // grows to the whole row.
    EXPECT_EQ(f.cargo.recNo(), 2);
    EXPECT_EQ(selectedRows(), QList<int>{1});

    // Several rows, or none, name no row: the focus stays.
    selection->select(QItemSelection(model->index(0, 0), model->index(2, 0)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->clearSelection();
    // Three selected rows are ambiguous and an empty selection names nothing, so neither moves the
    // cursor from record 2 nor adds a focus change.
    EXPECT_EQ(f.cargo.recNo(), 2);
    EXPECT_EQ(focus, (std::vector<std::pair<int, int>>{{0, 2}, {2, 1}}));

    // The keyboard moves the focus and the selection together, once.
    f.grid->setFocus();
    // The key starts from row 1, since clearing the selection did not move the focus. A key
    // changes both the current index and the selection, which could be reported twice if each were
    // passed on.
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.cargo.recNo(), 3);
    EXPECT_EQ(focus.back(), (std::pair<int, int>{1, 2}));
    EXPECT_EQ(focus.size(), 3u) << "one focus change for one key";
}

TEST(DataGridView, EmptyTextHintsAndColumnsFittedToTheWidth)
{
    CargoForm f;
    f.form.show();
    // The data set has no records yet, so the grid paints its empty text. A second picture taken
    // after that text is cleared must differ.
    const QImage empty = f.grid->viewport()->grab().toImage();
    f.grid->setEmptyText(QString());
    EXPECT_NE(f.grid->viewport()->grab().toImage(), empty) << "the empty text was painted";

    f.grid->setColumnAutoWidth(true);
    // Adds up the widths of the columns that are not hidden. A fitted grid must give exactly the
    // width of the viewport, with no rest and no scroll bar.
    const auto shownWidth = [&] {
        int sum = 0;
        for (int c = 0; c < f.grid->columnCount(); ++c)
            sum += f.grid->isColumnHidden(c) ? 0 : f.grid->columnWidth(c);
        return sum;
    };
    EXPECT_EQ(shownWidth(), f.grid->viewport()->width());
    EXPECT_FALSE(f.grid->horizontalScrollBar()->isVisible());
    const int firm = f.grid->columnWidth(f.col("CodeTNVED")->index());
    const int old = f.grid->columnWidth(f.col("CARGO_VALUE_OLD")->index());
    // Fitting scales the given widths 220 and 130, a ratio of about 1.69. The tolerance covers
    // rounding to whole pixels.
    EXPECT_NEAR(double(firm) / old, 220.0 / 130.0, 0.05) << "in proportion to the widths";
    f.col("Wood")->setVisible(false);
    EXPECT_EQ(shownWidth(), f.grid->viewport()->width());
    // This column was given a width of 30, so a minimum of 300 takes far more than its share and
    // the others have to shrink.
    f.col("Column1")->setMinWidth(300);
    EXPECT_GE(f.grid->columnWidth(f.col("Column1")->index()), 300);
    EXPECT_EQ(shownWidth(), f.grid->viewport()->width()) << "the others give way to a minimum";
    f.form.resize(600, 260);
    ASSERT_TRUE(zdtest::waitUntil([&] { return f.grid->width() <= 600; }, 2000));
    EXPECT_GE(f.grid->columnWidth(f.col("Column1")->index()), 300) << "never below the minimum";

    // Unknown fields are refused when the grid is built.
    EXPECT_THROW(DataGridView(&f.cargo, {{QStringLiteral("x"), {QStringLiteral("Nope"), QString()}}}),
                 zd::Exception);
}

// A hidden column with a minimum width must take no room: the header once kept its section at
// the minimum, so an empty strip under the old caption stood between the columns.
TEST(DataGridView, HiddenColumnsLeaveNoGapInTheHeaderAndComeBackWhole)
{
    // Runs once with columns fitted to the viewport and once with widths the user may drag,
    // because the header treats its sections differently in the two modes.
    for (const bool autoWidth : {true, false}) {
        SCOPED_TRACE(autoWidth ? "fitted" : "interactive");
        CargoForm f;
        f.fill();
        f.grid->setColumnAutoWidth(autoWidth);
        // The minimums are set before the form is shown and before the columns are hidden, so a
        // header that held on to them would leave strips of 120 and 100 pixels.
        f.col("Wood")->setMinWidth(120);
        f.col("CARGO_VALUE_OLD")->setMinWidth(100);
        f.form.show();
        QHeaderView *header = f.grid->horizontalHeader();
        // Fitted columns fill the viewport once the form is laid out.
        const auto settled = [&] {
            // Fitting may take a turn of the event loop after the form is shown or a column
            // changes. Without fitting there is nothing to wait for, and the first look succeeds.
            return zdtest::waitUntil(
                [&] { return !autoWidth || header->length() == f.grid->viewport()->width(); }, 2000);
        };
        EXPECT_TRUE(settled());
        // Walks the shown sections from the left and adds up their sizes; each must start where
        // the one before it ended. A hidden column that kept 120 pixels would push the next
        // section 120 further than the sum. The total is returned to be compared with the
        // viewport.
        const auto contiguous = [&] {
            int at = 0;
            for (int c = 0; c < f.grid->columnCount(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                EXPECT_EQ(header->sectionPosition(c), at) << f.grid->column(c)->objectName().toStdString();
                at += header->sectionSize(c);
            }
            EXPECT_EQ(header->length(), at) << "the header's sections end with the last shown column";
            return at;
        };
        f.col("Wood")->setVisible(false);
        f.col("CARGO_VALUE_OLD")->setVisible(false);
        EXPECT_TRUE(settled());
        const int length = contiguous();
        // Only fitted columns have to fill the viewport; with free widths the sections just have
        // to join up.
        if (autoWidth) {
            EXPECT_EQ(length, f.grid->viewport()->width());
        }
        for (const char *hidden : {"Wood", "CARGO_VALUE_OLD"}) {
            const QRect strip = f.grid->visualRect(f.grid->dataModel()->index(0, f.col(hidden)->index()));
            EXPECT_LE(strip.width(), 0) << hidden;
        }
        // Shown again, each comes back at least at its minimum width.
        f.col("Wood")->setVisible(true);
        f.col("CARGO_VALUE_OLD")->setVisible(true);
        EXPECT_TRUE(settled());
        contiguous();
        // Hiding must not lose the minimum: a column that comes back narrower than before would
        // show a cut caption.
        EXPECT_GE(f.grid->columnWidth(f.col("Wood")->index()), 120);
        EXPECT_GE(f.grid->columnWidth(f.col("CARGO_VALUE_OLD")->index()), 100);
    }
}

// An example card: a demand's terms with a spin for the cost, reference lists, a date, a button
// that opens terms and a category row.
struct CardForm
{
    // Declared in the same order as in CargoForm and for the same reasons: formats first, then the
    // data sets and the repository, and the form with its grid last, so that it is destroyed
    // before what it points to.
    RussianFormats formats;
    DataSet acts{QStringLiteral("cdsAct")};
    DataSet card{QStringLiteral("cdsDemandInfo")};
    EditRepository repo{QStringLiteral("cxEditRepository1")};
    QWidget form;
    RecordGridView *grid = nullptr;
    EditorItem *spin = nullptr;
    EditorItem *act = nullptr;
    EditorItem *location = nullptr;
    EditorItem *terms = nullptr;
    EditorItem *date = nullptr;

    CardForm()
    {
        // The rates are kept as texts under the keys 1 to 3, because the last one is a phrase and
        // not a number. The card stores the key.
        acts.addField(QStringLiteral("ID"), FieldType::Integer);
        acts.addField(QStringLiteral("StrValue"), FieldType::String, 20);
        for (const auto &[id, text] : {std::pair{1, "20"}, std::pair{2, "10"}, std::pair{3, "Без НДС"}}) {
            acts.append();
            acts.fieldByName(QStringLiteral("ID")).setAsInteger(id);
            acts.fieldByName(QStringLiteral("StrValue")).setAsString(QString::fromUtf8(text));
            acts.post();
        }
        card.addField(QStringLiteral("NumLot"), FieldType::Integer);
        card.addField(QStringLiteral("LotValue"), FieldType::Float);
        card.addField(QStringLiteral("EdIzm"), FieldType::String, 20);
        card.addField(QStringLiteral("Act"), FieldType::Integer);
        card.addField(QStringLiteral("Cost"), FieldType::Float);
        card.addField(QStringLiteral("Location"), FieldType::String, 255);
        card.addField(QStringLiteral("UslOpl"), FieldType::String, 1000);
        card.addField(QStringLiteral("DatePost"), FieldType::DateTime);

        spin = repo.add(EditorItem::Kind::Spin, QStringLiteral("erForGridSpinCost"));
        spin->setMaximum(999999999999.0001);
        act = repo.add(EditorItem::Kind::List, QStringLiteral("erForGridLookupComboBoxAct"));
        // This list takes its entries from the acts data set, writing the first named field and
        // showing the second.
        act->setSource(&acts, QStringLiteral("ID"), QStringLiteral("StrValue"));
        location = repo.add(EditorItem::Kind::List, QStringLiteral("erForGridText"));
        // Fixed entries with an empty value: the text is all that matters here. Since free text is
        // allowed, the field may also hold something that is not in the list.
        location->setChoices({{QStringLiteral("Склад №1"), {}}, {QStringLiteral("Элеватор"), {}}});
        location->setFreeText(true);
        terms = repo.add(EditorItem::Kind::ButtonText, QStringLiteral("erUslOpl"));
        date = repo.add(EditorItem::Kind::Date, QStringLiteral("erDatePost"));

        using Item = data::DataSetRecordModel::Item;
        Item volume{QStringLiteral("LotValue"), QStringLiteral("Объём лота")};
        volume.format = [](const QVariant &v) {
            return v.isValid()
                       ? zd::FormatFloat(QStringLiteral(",0.####"), v.toDouble(), zd::regionalFormats())
                             .trimmed()
                       : QString();
        };
        // Field Act holds the key 1, and the lookup makes it read "20". The row's list uses the
        // same data set and the same two fields, so the closed cell and the open list show the
        // same texts.
        Item rate{QStringLiteral("Act"), QStringLiteral("Ставка НДС")};
        rate.lookup = data::Lookup{&acts, QStringLiteral("ID"), QStringLiteral("StrValue")};
        Item cost{QStringLiteral("Cost"), QStringLiteral("Стоимость (с уч. НДС)")};
        cost.format = [](const QVariant &v) {
            // Two fixed decimals, so 360060 is shown as "360 060,00", while the volume above drops
            // trailing zeros: 1500.25 is "1 500,25".
            return v.isValid() ? zd::FormatFloat(QStringLiteral(",0.00"), v.toDouble(), zd::regionalFormats())
                                     .trimmed()
                               : QString();
        };
        // A row is given by its object name and its items. One row has two items side by side, the
        // volume and its unit. The category has no items and just a caption. The last row's item
        // has no field, so there is nothing for it to show.
        grid = new RecordGridView(
            &card,
            {{QStringLiteral("GridDemandInfoNumLot"), {{QStringLiteral("NumLot"), QStringLiteral("Лот №")}}},
             {QStringLiteral("GridDemandInfoMultiEditorLotValue"),
              {volume, {QStringLiteral("EdIzm"), QStringLiteral("Ед. изм.")}}},
             {QStringLiteral("GridDemandInfoAct"), {rate}},
             {QStringLiteral("GridDemandInfoCost"), {cost}},
             {QStringLiteral("catTerms"), {}, QStringLiteral("Условия")},
             {QStringLiteral("GridDemandInfoLocation"),
              {{QStringLiteral("Location"), QStringLiteral("Местонахождение")}}},
             {QStringLiteral("GridDemandInfoUslOpl"),
              {{QStringLiteral("UslOpl"), QStringLiteral("Условия оплаты")}}},
             {QStringLiteral("GridDemandInfoDatePost"),
              {{QStringLiteral("DatePost"), QStringLiteral("Дата поставки")}}},
             {QStringLiteral("GridDemandInfoCodeClient"), {{QString(), QStringLiteral("Код клиента")}}}},
            &form);
        grid->setObjectName(QStringLiteral("GridDemandInfo"));
        // Giving a row an editor item does not make it editable; the tests turn that on row by row
        // with setEditable.
        row("Cost")->setEditor(spin);
        row("Act")->setEditor(act);
        row("Location")->setEditor(location);
        row("UslOpl")->setEditor(terms);
        row("DatePost")->setEditor(date);
        auto *layout = new QHBoxLayout(&form);
        layout->addWidget(grid);
        form.resize(560, 330);

        // The record is added after the grid was built, so the card has to pick it up from the
        // data set's signals. The delivery date is left unset for the test that enters one.
        card.append();
        card.fieldByName(QStringLiteral("NumLot")).setAsInteger(17);
        card.fieldByName(QStringLiteral("LotValue")).setAsFloat(1500.25);
        card.fieldByName(QStringLiteral("EdIzm")).setAsString(QStringLiteral("т"));
        card.fieldByName(QStringLiteral("Act")).setAsInteger(1);
        card.fieldByName(QStringLiteral("Cost")).setAsFloat(360060);
        card.fieldByName(QStringLiteral("Location")).setAsString(QStringLiteral("Склад №1"));
        card.fieldByName(QStringLiteral("UslOpl")).setAsString(QStringLiteral("Предоплата 100%"));
        card.post();
    }

    // Finds rows by the ending of their object names. The category is named differently and is
    // fetched through the grid's own row function.
    RecordGridRow *row(const char *suffix) const
    {
        return form.findChild<RecordGridRow *>(QStringLiteral("GridDemandInfo") + QLatin1String(suffix));
    }

    // Each item takes two columns, its caption and then its value, so item 0 has its value in
    // column 1 and item 1 in column 3.
    QPoint valueCenter(const char *suffix, int item = 0) const
    {
        return grid->visualRect(grid->recordModel()->index(row(suffix)->index(), 2 * item + 1)).center();
    }

    QVariant value(const char *field) const { return card.fieldByName(QLatin1String(field)).value(); }
};

TEST(RecordGridView, RowsAreFoundByNameShownEditableAndStyled)
{
    CardForm f;
    f.form.show();
    RecordGridView *grid = f.form.findChild<RecordGridView *>(QStringLiteral("GridDemandInfo"));
    ASSERT_EQ(grid, f.grid);
    EXPECT_EQ(grid->columnWidth(0), RecordGridView::kCaptionWidth);

    RecordGridRow *volume = f.row("MultiEditorLotValue");
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->caption(), QStringLiteral("Объём лота"));
    EXPECT_EQ(volume->caption(1), QStringLiteral("Ед. изм."));
    EXPECT_EQ(volume->text(), QStringLiteral("1 500,25"));
    EXPECT_EQ(volume->text(1), QStringLiteral("т"));
    EXPECT_EQ(f.row("Act")->text(), QStringLiteral("20"));
    EXPECT_EQ(f.row("CodeClient")->text(), QString()) << "an item with no field shows nothing";
    RecordGridRow *category = grid->row(QStringLiteral("catTerms"));
    ASSERT_TRUE(category);
    EXPECT_TRUE(category->isCategory());
    EXPECT_EQ(category->caption(), QStringLiteral("Условия"));
    // The two-item row makes the model at least four columns wide. Rows with less to show have to
    // span the rest: a category from column 0, a single value from column 1.
    EXPECT_EQ(grid->columnSpan(category->index(), 0), grid->model()->columnCount());
    EXPECT_EQ(grid->columnSpan(f.row("NumLot")->index(), 1), grid->model()->columnCount() - 1)
        << "a one-item value fills its row";

    // Hidden is the row's own flag, and a hidden row takes no room.
    RecordGridRow *cost = f.row("Cost");
    // The view and the row object are both asked, as a flag that did not reach the table would
    // leave an empty line on the card.
    cost->setVisible(false);
    EXPECT_TRUE(grid->isRowHidden(cost->index()));
    EXPECT_FALSE(cost->isVisible());
    cost->setVisible(true);
    EXPECT_FALSE(grid->isRowHidden(cost->index()));

    // Editable rows have the white look, read-only ones the silver one, set by the screen.
    const CellStyle edit{0xFFFFFF, 0, true};
    const CellStyle readOnly{data::tcolorFromRgb(192, 192, 192), 0, true};
    RecordGridRow *location = f.row("Location");
    location->setStyle(readOnly);
    // A point to the right of the text, where nothing but the background is painted. It is worked
    // out again on each call because rows change their height and place once they are fitted to
    // their texts.
    const auto past = [&] { return f.valueCenter("Location") + QPoint(120, 0); };
    EXPECT_TRUE(zdtest::waitUntil([&] { return pixel(grid, past()) == QColor(192, 192, 192); }, 2000));
    click(grid, f.valueCenter("Location"));
    EXPECT_FALSE(grid->findChild<QComboBox *>()) << "read-only: no editor";
    location->setEditable(true);
    location->setStyle(edit);
    EXPECT_TRUE(location->isEditable());
    EXPECT_EQ(location->style()->background, edit.background);
    // The clicked row is still the current one, which could change how it is painted. With no
    // current row the pixel shows the style alone.
    grid->setCurrentIndex(QModelIndex());
    EXPECT_EQ(pixel(grid, past()), QColor(Qt::white));

    // A free-text list takes typed text.
    click(grid, f.valueCenter("Location"));
    auto *combo = grid->findChild<QComboBox *>(QStringLiteral("erForGridText"));
    ASSERT_TRUE(combo);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Склад №1"));
    ASSERT_TRUE(zdtest::waitUntil([&] { return combo->view()->isVisible(); }, 2000))
        << "the list dropped down";
    // While the list is open it takes the keys. It is closed first so that the typed text goes
    // into the line edit.
    combo->hidePopup();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Port 3"));
    confirm(combo->lineEdit());
    EXPECT_EQ(f.value("Location").toString(), QStringLiteral("Port 3"));
    EXPECT_EQ(f.card.state(), DataSet::State::Browse);
}

TEST(RecordGridView, SpinButtonsAndArrowKeysCallTheStepHandlerWithinTheBounds)
{
    CardForm f;
    std::vector<int> steps;
    // The screen's handler moves the cost by one price step over the lot.
    f.spin->setOnStep([&](int direction) {
        // The handler is told just the direction, 1 for up and -1 for down, and changes the field
        // itself. The item does not write the value; it decides beforehand, from its step and
        // bounds, whether the handler is called at all.
        steps.push_back(direction);
        f.card.edit();
        f.card.fieldByName(QStringLiteral("Cost")).setAsFloat(f.value("Cost").toDouble() + direction * 60010);
        f.card.post();
    });
    // The same amount that the handler adds. The bounds are checked with this step, so the two
    // have to agree for the limits to hold.
    f.spin->setStep(60010);
    f.spin->setMinimum(60010);
    f.form.show();
    RecordGridRow *cost = f.row("Cost");
    EXPECT_TRUE(f.grid->buttonRect(QStringLiteral("GridDemandInfoCost")).isNull()) << "read-only: no buttons";
    click(f.grid, f.valueCenter("Cost"));
    EXPECT_TRUE(steps.empty());

    cost->setEditable(true);
    // The last argument picks the arrow: 0 is the upper one, 1 the lower one.
    ASSERT_FALSE(f.grid->buttonRect(QStringLiteral("GridDemandInfoCost"), 0, 0).isNull());
    // The arrows are as easy to hit in a one-line row as in a two-line one: the spin's row is
    // at least two lines high once the rows are fitted to their texts.
    const int oneLine = f.row("NumLot")->index();
    // The rows get their final heights some time after the form is shown. Arrow positions read
    // before that would be out of date by the time they are clicked.
    ASSERT_TRUE(zdtest::waitUntil([&] {
        return f.grid->rowHeight(oneLine) < 2 * f.grid->fontMetrics().height();
    })) << "the rows were not fitted to their texts";
    EXPECT_GE(f.grid->rowHeight(cost->index()), 2 * f.grid->fontMetrics().height());
    for (int part : {0, 1})
        EXPECT_GE(f.grid->buttonRect(QStringLiteral("GridDemandInfoCost"), 0, part).height(),
                  f.grid->fontMetrics().height());
    const QRect up = f.grid->buttonRect(QStringLiteral("GridDemandInfoCost"), 0, 0);
    const QRect down = f.grid->buttonRect(QStringLiteral("GridDemandInfoCost"), 0, 1);
    // A press on one arrow let go over the other is no click of either.
    QTest::mousePress(f.grid->viewport(), Qt::LeftButton, Qt::NoModifier, up.center());
    QTest::mouseRelease(f.grid->viewport(), Qt::LeftButton, Qt::NoModifier, down.center());
    // A click needs the press and the release on the same arrow, so neither direction was called.
    EXPECT_TRUE(steps.empty());
    click(f.grid, up.center());
    EXPECT_EQ(steps, std::vector<int>{1});
    // One step up from 360060 by 60010 gives 420070.
    EXPECT_EQ(cost->text(), QStringLiteral("420 070,00"));
    EXPECT_FALSE(editing(f.grid)) << "typing is off: no editor";
    // A point left of the arrows, on the value's text. Even there no line edit opens until typing
    // is switched on.
    click(f.grid, f.valueCenter("Cost") - QPoint(60, 0));
    EXPECT_FALSE(f.grid->findChild<QLineEdit *>());

    // The focused spin row takes Up and Down as its buttons; the focus stays.
    f.grid->setCurrentIndex(f.grid->recordModel()->index(cost->index(), 1));
    QTest::keyClick(f.grid, Qt::Key_Down);
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.grid->currentIndex().row(), cost->index());
    EXPECT_EQ(steps, (std::vector<int>{1, -1, -1}));
    // Two steps down from 420070: less 120020 gives 300050. The arrow keys went through the same
    // handler as the mouse.
    EXPECT_DOUBLE_EQ(f.value("Cost").toDouble(), 300050);
    // Four more steps down would leave the minimum after the fourth.
    for (int i = 0; i < 6; ++i)
        click(f.grid, down.center());
    EXPECT_DOUBLE_EQ(f.value("Cost").toDouble(), 60010) << "a step below the minimum is not taken";
    // Three steps so far and four more from 300050 down to 60010. The last two of the six clicks
    // would have gone below the minimum and did not reach the handler.
    EXPECT_EQ(steps.size(), 7u);
    f.spin->setMaximum(120020);
    // The first key goes from 60010 to 120020, exactly the maximum, and is allowed. The second
    // would pass it and is dropped.
    QTest::keyClick(f.grid, Qt::Key_Up);
    QTest::keyClick(f.grid, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(f.value("Cost").toDouble(), 120020);
    f.spin->setMaximum(std::nullopt);
    QTest::keyClick(f.grid, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(f.value("Cost").toDouble(), 180030) << "no maximum, no limit";

    // On another row the arrows move the focus as usual.
    f.grid->setCurrentIndex(f.grid->recordModel()->index(f.row("Act")->index(), 1));
    QTest::keyClick(f.grid, Qt::Key_Down);
    // The cost row comes right after the rate row, so the key lands on it. The spin takes arrow
    // keys only when its row was already the focused one.
    EXPECT_EQ(f.grid->currentIndex().row(), cost->index());
    EXPECT_EQ(steps.size(), 9u) << "the Down went to the focus, not the spin";

    // Where the screen switches typing on, the value is typed.
    f.spin->setTyping(true);
    click(f.grid, f.valueCenter("Cost") - QPoint(60, 0));
    auto *line = f.grid->findChild<QLineEdit *>(QStringLiteral("erForGridSpinCost"));
    ASSERT_TRUE(line);
    // The editor shows the bare number without grouping or fixed decimals, so the text can be read
    // back as it stands.
    EXPECT_EQ(line->text(), QStringLiteral("180030"));
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("1234,56"));
    confirm(line);
    EXPECT_DOUBLE_EQ(f.value("Cost").toDouble(), 1234.56);
}

TEST(RecordGridView, StepBoundsTable)
{
    // An empty optional means there is no bound on that side.
    struct Case
    {
        double value;
        int direction;
        std::optional<double> minimum;
        std::optional<double> maximum;
        double step;
        bool allowed;
    };
    const Case cases[] = {
        {100, -1, 50, std::nullopt, 50, true},    // lands on the minimum
        {99.99, -1, 50, std::nullopt, 50, false}, // would go below
        {0.3, -1, 0.2, std::nullopt, 0.1, true},  // binary noise does not refuse a step
        {100, 1, std::nullopt, 150, 50, true},           {100.01, 1, std::nullopt, 150, 50, false},
        {100, 1, 200, std::nullopt, 50, true}, // a minimum does not stop a step up
        {1e12, 1, std::nullopt, std::nullopt, 50, true}, {10, -1, std::nullopt, std::nullopt, 50, true},
    };
    for (const Case &c : cases) {
        // A spin on its own, with no grid and no handler, so the table tests just the decision. A
        // step is checked against the bound it moves towards: 99.99 - 50 is below 50 and refused.
        // 0.3 - 0.1 comes out a hair below 0.2 in binary and must still pass, so the comparison
        // needs some tolerance.
        EditorItem spin(EditorItem::Kind::Spin, QStringLiteral("spin"));
        spin.setMinimum(c.minimum);
        spin.setMaximum(c.maximum);
        spin.setStep(c.step);
        EXPECT_EQ(spin.stepAllowed(c.value, c.direction), c.allowed) << c.value << " " << c.direction;
    }
}

TEST(RecordGridView, ListsFromAReferenceWriteTheKeyButtonsAndDatesRunTheirHandlers)
{
    CardForm f;
    std::vector<Choice> changes;
    f.act->setOnChange([&](int, const Choice &c) { changes.push_back(c); });
    int termsClicks = 0;
    f.terms->setOnClick([&](int) { ++termsClicks; });
    f.form.show();
    for (const char *row : {"Act", "UslOpl", "DatePost"})
        f.row(row)->setEditable(true);

    // The reference list shows the visible rates in their order and writes the key.
    f.acts.setFilter([](const data::Record &r) { return r.asInteger(QStringLiteral("ID")) != 2; });
    // The filter drops the rate with key 2 and has no effect until it is switched on. The list is
    // left with keys 1 and 3, so entry 1 in the list is key 3: position and key no longer agree,
    // and a list that wrote its position would be caught.
    f.acts.setFiltered(true);
    click(f.grid, f.valueCenter("Act"));
    auto *combo = f.grid->findChild<QComboBox *>(QStringLiteral("erForGridLookupComboBoxAct"));
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Без НДС"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("20"));
    pick(combo, 1);
    // The handler is called when the pick has been taken in, so its first entry is the sign that
    // the field can be read.
    ASSERT_TRUE(zdtest::waitUntil([&] { return !changes.empty(); }, 2000));
    EXPECT_EQ(f.value("Act").toInt(), 3);
    EXPECT_EQ(f.row("Act")->text(), QStringLiteral("Без НДС"));
    EXPECT_EQ(changes[0].text, QStringLiteral("Без НДС"));
    // The handler gets both sides of the choice, the text shown and the key written to the field.
    EXPECT_EQ(changes[0].value.toInt(), 3);

    // A text with a button: the button runs the handler, the text opens a line edit.
    ASSERT_TRUE(zdtest::waitUntil([&] { return !editing(f.grid); }, 2000)) << "the picked list closed";
    // Asked for before any editor opens. The same rectangle is used below to check that the line
    // edit ends before the button begins.
    const QRect button = f.grid->buttonRect(QStringLiteral("GridDemandInfoUslOpl"));
    ASSERT_FALSE(button.isNull());
    click(f.grid, button.center());
    EXPECT_EQ(termsClicks, 1);
    // The button ran its handler and nothing else; the text editor opens on a click beside it.
    EXPECT_FALSE(f.grid->findChild<QLineEdit *>());
    click(f.grid, f.valueCenter("UslOpl") - QPoint(80, 0));
    auto *line = f.grid->findChild<QLineEdit *>(QStringLiteral("erUslOpl"));
    ASSERT_TRUE(line);
    EXPECT_LE(line->geometry().right(), button.left()) << "the editor leaves the button free";
    // Escape gives the edit up, so the field keeps the text it had.
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_EQ(f.value("UslOpl").toString(), QStringLiteral("Предоплата 100%"));

    // A date writes a day count.
    ASSERT_TRUE(zdtest::waitUntil([&] { return !editing(f.grid); }, 2000)) << "the line edit closed";
    click(f.grid, f.valueCenter("DatePost"));
    auto *date = f.grid->findChild<QDateEdit *>(QStringLiteral("erDatePost"));
    ASSERT_TRUE(date);
    date->setDate(QDate(2026, 3, 15));
    confirm(date);
    // 1 January 2026 is day 46023 and 15 March is 73 days later, so the field holds 46096 with no
    // fraction for a time.
    EXPECT_EQ(f.value("DatePost").toDouble(), 46096.0);
    EXPECT_EQ(f.row("DatePost")->text(), QStringLiteral("15.03.2026"));

    // A screen may hand another item to a row while the card is shown, or none.
    f.row("Location")->setEditor(nullptr);
    EXPECT_EQ(f.row("Location")->editor(), nullptr);
    f.repo.clear();
    // Clearing the repository deletes the items while rows still refer to them. The row must then
    // report no editor, and the repaint below must not reach for a freed one.
    EXPECT_EQ(f.row("Act")->editor(), nullptr) << "a freed item leaves the row";
    f.grid->viewport()->repaint();
}

// The models show nothing themselves: what fails in a write or in a move the trader made reaches
// the error box through the view, once.
TEST(GridViews, FailedWritesAndMovesReachTheErrorBoxOnce)
{
    RecordingMessageBoxes boxes;
    CargoForm f;
    f.fill();
    f.col("CARGO_VALUE_OLD")->setEditable(true);
    f.form.show();
    // Opens the old volume of a row, types over it and confirms, for input that is expected to
    // fail. The ASSERT inside leaves just the lambda; the checks after each call then show what
    // went wrong.
    const auto type = [&](int row, const QString &text) {
        click(f.grid, f.cellCenter(row, "CARGO_VALUE_OLD"));
        QLineEdit *editor = nullptr; // the open one: a closed editor is deleted later
        for (QLineEdit *e : f.grid->findChildren<QLineEdit *>(QStringLiteral("cellEditor")))
            editor = e->isVisible() ? e : editor;
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        confirm(editor);
    };
    type(1, QStringLiteral("abc"));
    // Exactly one box. The failure passes through the model and the view, and both could have
    // reported it.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("abc")));
    EXPECT_EQ(boxes.shown[0].icon, Icon::Error);
    // Text that is no number must not touch the stored value.
    EXPECT_EQ(f.value(1, "CARGO_VALUE_OLD").toDouble(), 800.0);

    // This handler runs when the field is set, so the second failure comes from a rule of the
    // screen and not from reading the number. Its own message must reach the user unchanged.
    f.cargo.fieldByName(QStringLiteral("CARGO_VALUE_OLD")).setOnChange([](data::Field &field) {
        if (field.asFloat() < 0)
            throw zd::Exception(QStringLiteral("Объем должен быть больше 0"));
    });
    type(0, QStringLiteral("-1"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Объем должен быть больше 0"));

    // Throws while the cursor is moving to the third row; positions count from zero here. The
    // click on that row starts the move, so the exception surfaces in the middle of the view's
    // mouse handling.
    QObject::connect(&f.cargo, &DataSet::cursorMoved, f.grid, [](int, int newPos) {
        if (newPos == 2)
            throw zd::Exception(QStringLiteral("Строка недоступна"));
    });
    click(f.grid, f.cellCenter(2, "CodeTNVED"));
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Строка недоступна"));

    // The same check for the card. The box recorder is shared, so the count goes on from three.
    CardForm c;
    c.card.fieldByName(QStringLiteral("Location")).setOnChange([](data::Field &field) {
        if (field.asString().isEmpty())
            throw zd::Exception(QStringLiteral("Не указано местонахождение"));
    });
    c.row("Location")->setEditable(true);
    c.form.show();
    click(c.grid, c.valueCenter("Location"));
    auto *combo = c.grid->findChild<QComboBox *>(QStringLiteral("erForGridText"));
    ASSERT_TRUE(combo);
    ASSERT_TRUE(zdtest::waitUntil([&] { return combo->view()->isVisible(); }, 2000));
    combo->hidePopup();
    combo->lineEdit()->selectAll();
    // Deletes the selected text, leaving an empty value for the handler above to refuse.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    confirm(combo->lineEdit());
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Не указано местонахождение"));
}

TEST(HoverLook, LightsUpUnderTheMouseAndWithTheFocus)
{
    QWidget form;
    auto *panel = new QPushButton(QStringLiteral("Отправить"), &form);
    panel->setObjectName(QStringLiteral("btnSend"));
    // The four colours are the face and caption at rest, then the face and caption when lit. The
    // last argument makes the keyboard focus light the button too.
    setHoverLook(panel, {9474192, 0xFFFFFF, 7592185, 3552822}, true);
    form.show();
    const auto colours = [&] {
        return std::pair{panel->palette().color(QPalette::Button),
                         panel->palette().color(QPalette::ButtonText)};
    };
    EXPECT_EQ(colours(), (std::pair{QColor(144, 144, 144), QColor(Qt::white)}));
    // Sent by hand, so the result does not depend on where the real mouse pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(panel, &enter);
    EXPECT_EQ(colours(), (std::pair{data::colorFromTColor(7592185), data::colorFromTColor(3552822)}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel, &leave);
    EXPECT_EQ(colours().first, QColor(144, 144, 144));
    // A widget gets the focus only in an active window, so the form is made active first and the
    // focus is waited for.
    QApplication::setActiveWindow(&form);
    panel->setFocus();
    ASSERT_TRUE(zdtest::waitUntil([&] { return panel->hasFocus(); }, 2000));
    EXPECT_EQ(colours().first, data::colorFromTColor(7592185)) << "with the keyboard focus";
    // Set again: the new colours replace the old, one filter stays.
    setHoverLook(panel, {0xFFFFFF, 0, 0, 0xFFFFFF});
    // The button still has the focus, but this second call did not ask for focus to count, so the
    // resting white is shown.
    EXPECT_EQ(colours().first, QColor(Qt::white));
    // The look is carried by a child object of this name. Setting it twice must replace that
    // object's colours or the object itself; two of them would fight over the palette.
    EXPECT_EQ(panel->findChildren<QObject *>(QStringLiteral("hoverLook")).size(), 1);
}

// Whether a cell shows a drop-down arrow at its right edge: more there than its own background.
bool showsArrow(QAbstractItemView *view, const QModelIndex &index)
{
    // Looks at a strip ten pixels wide near the right edge and counts its different colours. Three
    // pixels are left out at the borders because of grid lines. An empty strip has one colour and
    // a second is tolerated; an arrow with its frame and shading has more.
    const QImage image = view->viewport()->grab().toImage();
    const QRect cell = view->visualRect(index);
    QSet<QRgb> colours;
    for (int y = cell.top() + 3; y <= cell.bottom() - 3; ++y) {
        for (int x = cell.right() - 12; x <= cell.right() - 3; ++x)
            colours.insert(image.pixel(x, y));
    }
    return colours.size() > 2;
}

// A list in an editable cell looks like a drop-down before it is clicked (the trader has to see
// that the client is to be chosen); read-only cells and plain editable cells keep their look.
TEST(GridViews, EditableListsShowADropDownArrow)
{
    CardForm card;
    card.form.show();
    const auto value = [&](const char *row) {
        return card.grid->recordModel()->index(card.row(row)->index(), 1);
    };
    // Gives the three rows the same flat white background, so that an arrow is the one thing that
    // can bring more colours into the strip.
    for (const char *row : {"Act", "Location", "NumLot"})
        card.row(row)->setStyle(CellStyle{0xFFFFFF, 0, true});
    EXPECT_FALSE(showsArrow(card.grid, value("Act"))) << "read-only";
    card.row("Act")->setEditable(true);
    card.row("NumLot")->setEditable(true);
    EXPECT_TRUE(showsArrow(card.grid, value("Act"))) << "an editable list";
    EXPECT_FALSE(showsArrow(card.grid, value("Location"))) << "a read-only list";
    EXPECT_FALSE(showsArrow(card.grid, value("NumLot"))) << "editable text";

    // In the data grid the editable column's rows with a list show it, the others not.
    CargoForm cargo;
    cargo.fill();
    // Lists for the first and the last row. The middle one stays without, so one editable column
    // holds both kinds of cell.
    for (int row : {0, 2})
        cargo.countries.add(EditorItem::Kind::List, QStringLiteral("EditItem_%1").arg(row));
    cargo.form.show();
    const int country = cargo.col("Country")->index();
    const auto cell = [&](int row, int column) { return cargo.grid->dataModel()->index(row, column); };
    // The row already has its list, but the column is still read-only, and the arrow would promise
    // a choice that a click does not open.
    EXPECT_FALSE(showsArrow(cargo.grid, cell(0, country)));
    cargo.col("Country")->setEditable(true);
    cargo.col("CARGO_VALUE_OLD")->setEditable(true);
    EXPECT_TRUE(showsArrow(cargo.grid, cell(0, country)));
    EXPECT_TRUE(showsArrow(cargo.grid, cell(2, country)));
    EXPECT_FALSE(showsArrow(cargo.grid, cell(1, country))) << "no list on this row";
    EXPECT_FALSE(showsArrow(cargo.grid, cell(2, cargo.col("CARGO_VALUE_OLD")->index()))) << "editable text";
}

// What a button shows: its face (a point beside the caption) and its ink, the caption's pixel
// that stands out most from the face.
struct ButtonLook
{
    QColor face;
    QColor ink;
};

// The largest difference in any one channel. Between (10, 36, 106) and (192, 192, 192) the
// channels differ by 182, 156 and 86, so the distance is 182.
int colourDistance(const QColor &a, const QColor &b)
{
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

ButtonLook lookOf(const QImage &image)
{
    // Four pixels in from the left edge at half height, which must lie beside the caption. A
    // button too narrow for its text would have a letter taken for its face.
    ButtonLook look{image.pixelColor(4, image.height() / 2), {}};
    // Starts below zero so that the first pixel is taken even when the whole picture has one
    // colour; the ink then equals the face and not an invalid colour. Four pixels at either side
    // are skipped to leave out a frame.
    int farthest = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 4; x < image.width() - 4; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (colourDistance(c, look.face) > farthest) {
                farthest = colourDistance(c, look.face);
                look.ink = c;
            }
        }
    }
    return look;
}

ButtonLook lookOf(QWidget *button)
{
    return lookOf(button->grab().toImage());
}

// Enabled and disabled buttons are told apart at a glance, on every screen's colours: each
// kind of button-like control, in each screen's colours, has one and the same disabled look,
// far from its enabled look at rest and in its caption from its look under the mouse, and the
// mouse changes nothing on a disabled one.
TEST(HoverLook, DisabledButtonsHaveOneLookApartFromEveryEnabledOne)
{
    const HoverColors demands{data::tcolorFromRgb(143, 143, 143), data::kWhite,
                              data::tcolorFromRgb(212, 212, 212), data::tcolorFromRgb(69, 69, 69)};
    const HoverColors deposits{9474192, 0xFFFFFF, 7592185, 3552822};
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    struct Case
    {
        const char *name;
        QAbstractButton *button;
        // Decides whether the face is compared with the resting one. The palette's face is light
        // already, so for it the change has to show in the caption.
        bool coloured; // a screen's own face, not the palette's light one
    };
    auto *side = new QPushButton(QStringLiteral("Купить лот №104"), &form);
    side->setFlat(true);
    setHoverLook(side, demands);
    auto *flat = new PanelButton(QStringLiteral(">>"), &form, PanelButton::Face::Flat);
    setHoverLook(flat, deposits, true);
    auto *raised = new PanelButton(QStringLiteral("Сохранить"), &form);
    const Case cases[] = {{"push button, demands' colours", side, true},
                          {"flat panel, deposits' colours", flat, true},
                          {"raised panel, the palette's colours", raised, false}};
    for (const Case &c : cases) {
        // One size for all, so that the pixels looked at lie in the same part of every button.
        c.button->setFixedSize(140, 28);
        layout->addWidget(c.button);
    }
    form.show();

    // Filled by the first button; the others are compared with it. This is what ties the three
    // kinds of button, with their three sets of colours, to a single disabled look.
    std::optional<ButtonLook> disabledLook;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Three pictures are taken of each button in turn: at rest, under the mouse and disabled.
        // The mouse is sent away before disabling, so the disabled look does not start from the
        // lit one.
        const ButtonLook rest = lookOf(c.button);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(c.button, &enter);
        const ButtonLook hover = lookOf(c.button);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.button, &leave);

        c.button->setEnabled(false);
        const QImage disabled = c.button->grab().toImage();
        const ButtonLook off = lookOf(c.button);
        if (c.coloured) {
            EXPECT_GE(colourDistance(off.face, rest.face), 48) << "face at rest";
        }
        // The outermost pixel has the colour of the face, so no border is drawn.
        EXPECT_EQ(disabled.pixelColor(0, disabled.height() / 2), off.face) << "a flat face, no frame";
        EXPECT_GE(colourDistance(off.ink, rest.ink), 64) << "caption at rest";
        EXPECT_GE(colourDistance(off.ink, hover.ink), 64) << "caption under the mouse";
        EXPECT_LT(colourDistance(off.ink, off.face), colourDistance(rest.ink, rest.face))
            << "the caption is dimmed";
        if (!disabledLook)
            disabledLook = off;
        EXPECT_LE(colourDistance(off.face, disabledLook->face), 2) << "one disabled look";
        // The caption gets more room than the face because the texts differ, and smoothed letters
        // do not all reach the full text colour.
        EXPECT_LE(colourDistance(off.ink, disabledLook->ink), 8) << "one disabled look";

        QApplication::sendEvent(c.button, &enter);
        // Compares whole pictures, so a change of any pixel would count.
        EXPECT_EQ(c.button->grab().toImage(), disabled) << "the mouse changes nothing on a disabled button";
        QApplication::sendEvent(c.button, &leave);
        c.button->setEnabled(true);
        // The colours from before must come back. A look that remembered the disabled face, or the
        // mouse event sent meanwhile, would show here.
        EXPECT_EQ(colourDistance(lookOf(c.button).face, rest.face), 0) << "enabled again, at rest";
    }
}

// A button drawn in a grid cell looks like every other button of the client: disabled, it has
// the one disabled look, apart from its enabled look; and a screen reader reads its caption.
TEST(GridViews, ButtonsInCellsLookDisabledAsEveryButtonAndReadTheirCaptions)
{
    CargoForm f;
    f.fill();
    // Declared after the form, so it is destroyed first and takes itself off the form's list of
    // children; the form then does not try to delete it.
    PanelButton reference(QStringLiteral("Удалить"), &f.form);
    reference.setFixedSize(140, 28);
    reference.move(0, 300);
    f.form.resize(f.form.width(), 340);
    f.form.show();
    reference.setEnabled(false);
    const ButtonLook disabledWidget = lookOf(&reference);
    const int column = f.col("CARGO_DELETE")->index();
    // Grabs just the button's rectangle out of the viewport, so the same measuring as for a real
    // button applies to the painted one.
    const auto cellLook = [&] {
        return lookOf(f.grid->viewport()->grab(f.grid->buttonRect(0, column)).toImage());
    };
    const ButtonLook enabled = cellLook();
    f.drop->setEnabled(false);
    // Gives the grid a turn of the event loop to take in the change of the item.
    zdtest::pump(5);
    const ButtonLook disabled = cellLook();
    EXPECT_LE(colourDistance(disabled.face, disabledWidget.face), 2) << "the one disabled face";
    EXPECT_LE(colourDistance(disabled.ink, disabledWidget.ink), 8) << "the one disabled caption";
    EXPECT_GE(colourDistance(disabled.ink, enabled.ink), 64) << "the caption is dimmed";
    // Face and caption together: with a light face most of the difference may lie in the caption
    // alone.
    EXPECT_GE(colourDistance(disabled.face, enabled.face) + colourDistance(disabled.ink, enabled.ink), 64);

    // Goes the way a screen reader does. A button painted into a cell is no widget of its own, so
    // its caption has to come from the cell's accessible name.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(f.grid);
    ASSERT_TRUE(table && table->tableInterface());
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row, column);
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->text(QAccessible::Name), f.col("CARGO_DELETE")->editorAt(row)->caption()) << row;
    }
    QAccessibleInterface *plain = table->tableInterface()->cellAt(0, f.col("CodeTNVED")->index());
    ASSERT_TRUE(plain);
    // A cell without a button is named by the text it shows.
    EXPECT_EQ(plain->text(QAccessible::Name), f.grid->column(f.col("CodeTNVED")->index())->text(0));
}

// Rows never move under the mouse, in each kind of grid: a click on a row shown in part, and the
// same row made current again by code (a list that came anew keeps its record), leave the rows
// where they are; the keys bring the current row into view, and so does code that makes a row
// current while none of it is in sight.
TEST(GridViews, RowsStayUnderTheMouseWhileTheKeysScroll)
{
    constexpr int kRows = 20;
    DataSet ds(QStringLiteral("cdsRows"));
    ds.addField(QStringLiteral("Name"), FieldType::String, 40);
    for (int r = 0; r < kRows; ++r) {
        ds.append();
        ds.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Строка %1").arg(r));
        ds.post();
    }
    ds.first();
    struct Case
    {
        const char *name;
        // Builds one kind of grid as a child of the given form. They share QTableView as base, so
        // the same steps can be run on all three, and the form deletes the view at the end of its
        // turn.
        std::function<QTableView *(QWidget *)> make;
    };
    const Case cases[] = {
        {"data grid",
         [&](QWidget *parent) -> QTableView * {
             return new DataGridView(
                 &ds, {{QStringLiteral("Name"), {QStringLiteral("Name"), QStringLiteral("Имя")}, 200}},
                 parent);
         }},
        {"string grid",
         [](QWidget *parent) -> QTableView * {
             auto *g = new StringGrid(1, parent);
             g->setRowCount(kRows);
             for (int r = 0; r < kRows; ++r)
                 g->setCell(r, 0, QStringLiteral("Строка %1").arg(r));
             return g;
         }},
        {"card",
         [&](QWidget *parent) -> QTableView * {
             // The card has as many rows as the other grids, all bound to the same field of one
             // record; just their number and height matter here.
             QList<data::DataSetRecordModel::Row> rows;
             for (int r = 0; r < kRows; ++r)
                 rows.append({QStringLiteral("row%1").arg(r),
                              {{QStringLiteral("Name"), QStringLiteral("Поле %1").arg(r)}}});
             return new RecordGridView(&ds, rows, parent);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        QTableView *view = c.make(&form);
        // Starts very low; the fitting below sets the real height once the rows have theirs.
        view->setGeometry(0, 0, 300, 10);
        form.resize(300, 200);
        form.show();
        ASSERT_TRUE(zdtest::waitUntil([&] { return view->rowHeight(0) > 0; }));
        // A height that shows three rows whole and half of the fourth (scroll bars come and go as
        // the height changes: fitted until it holds).
        const auto wanted = [&] { return view->rowViewportPosition(3) + view->rowHeight(3) / 2; };
        for (int k = 0; k < 5 && view->viewport()->height() != wanted(); ++k) {
            // The view's height less the viewport's is what the header, frame and scroll bar take
            // up. Adding the wanted height gives the next try, and a scroll bar that appears or
            // goes changes that share, so the loop tries up to five times.
            view->resize(300, view->height() - view->viewport()->height() + wanted());
            zdtest::pump(5);
        }
        const int column = view->model()->columnCount() - 1;
        const QModelIndex partial = view->model()->index(3, column);
        const QRect cell = view->visualRect(partial);
        // Confirms that row 3 really is cut by the lower edge; without that the checks below would
        // prove nothing.
        ASSERT_LT(cell.top(), view->viewport()->height());
        ASSERT_GT(cell.bottom(), view->viewport()->height());
        QScrollBar *bar = view->verticalScrollBar();
        const int top = bar->value();

        // Clicks midway between the top of the row and the edge of the viewport, in the half that
        // can be seen. The centre of the cell would lie right at the edge.
        click(view, QPoint(cell.center().x(), (cell.top() + view->viewport()->height()) / 2));
        // Scrolling may be put off to a later turn of the event loop, so the position is read
        // after one has passed.
        zdtest::pump(5);
        EXPECT_EQ(view->currentIndex().row(), 3) << "the row under the mouse became current";
        EXPECT_EQ(bar->value(), top) << "the click scrolled";
        // Setting the index that is already current would do nothing. It is cleared first so that
        // the row becomes current anew, as after a reload.
        view->selectionModel()->clearCurrentIndex();
        view->selectionModel()->setCurrentIndex(partial, QItemSelectionModel::ClearAndSelect);
        zdtest::pump(5);
        EXPECT_EQ(bar->value(), top) << "code made the row current again and the rows moved";

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(view->currentIndex().row(), 4);
        // Row 4 lies wholly below the edge, so the view has to scroll, and far enough to show the
        // row from top to bottom.
        EXPECT_GT(bar->value(), top) << "the key moved to a row out of sight without scrolling";
        const QRect shown = view->visualRect(view->currentIndex());
        EXPECT_TRUE(view->viewport()->rect().contains(shown)) << "the row the key moved to is in view whole";

        // Code makes a row current that is wholly out of sight: it comes into view.
        view->selectionModel()->setCurrentIndex(view->model()->index(kRows - 1, column),
                                                QItemSelectionModel::ClearAndSelect);
        zdtest::pump(5);
        // For code it is enough that some of the row can be seen; the key above had to bring it in
        // whole.
        EXPECT_TRUE(view->visualRect(view->currentIndex()).intersects(view->viewport()->rect()));
    }
}

// Both example forms side by side as a picture, for a look at the Cyrillic captions and the
// footer; written to $ZD_SCREENSHOT_DIR when it is set.
TEST(GridScreenshot, CaptionsFooterAndCardRender)
{
    CargoForm cargo;
    cargo.fill();
    // The focused row comes first again. Otherwise the button column and the last row are silver,
    // which puts the three looks into one picture.
    cargo.grid->setStyleHook([&cargo](int row, int column, bool current) -> std::optional<CellStyle> {
        if (current)
            return CellStyle{data::tcolorFromRgb(10, 36, 106), 0xFFFFFF, true};
        if (column == cargo.col("CARGO_DELETE")->index() || row == 2)
            return CellStyle{data::tcolorFromRgb(192, 192, 192), 0, true};
        return std::nullopt;
    });
    CardForm card;
    card.row("Cost")->setEditable(true);
    card.row("Cost")->setStyle(CellStyle{0xFFFFFF, 0, true});
    card.row("UslOpl")->setEditable(true);
    card.row("Act")->setEditable(true);
    card.row("Location")->setStyle(CellStyle{data::tcolorFromRgb(255, 202, 176), 0, true});
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Adding a form to the layout makes it a child of the window, although it is a local variable
    // of this test. That is undone at the end.
    layout->addWidget(&cargo.form);
    layout->addWidget(&card.form);
    window.resize(1000, 620);
    window.show();
    // The footer strip carries text: not a single colour.
    auto *footer = cargo.grid->findChild<QWidget *>(QStringLiteral("footer"));
    // Runs along the middle line of the strip and looks for a pixel that differs from the first
    // one. Text crossing that line is enough, whatever its font or colour.
    const auto inked = [&] {
        const QImage strip = footer->grab().toImage();
        for (int x = 0; x < strip.width(); ++x) {
            if (strip.pixelColor(x, strip.height() / 2) != strip.pixelColor(0, strip.height() / 2))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(zdtest::waitUntil(inked, 2000));
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QByteArray dir = qgetenv("ZD_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // A folder that cannot be written to fails the test, so a missing picture does not go
        // unnoticed.
        EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("grid_views.png"))));
    }
    layout->removeWidget(&cargo.form);
    layout->removeWidget(&card.form);
    // The window is destroyed before the two forms and deletes the children it still has. Both
    // forms are local objects, so they are taken out of it first and end their lives on their own.
    cargo.form.setParent(nullptr);
    card.form.setParent(nullptr);
}

} // namespace
