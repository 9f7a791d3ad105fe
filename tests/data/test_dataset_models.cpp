/*
 * Drives in-memory datasets through edits, sorting, filtering, copying and destruction, and checks
 * what the Qt models over them report to views, selection models and a grid. Changes flow from a
 * dataset through the model's signals to the view. The other way, a new current row in the view
 * moves the dataset's cursor, and setData() writes a field and posts. The protocol tests also run
 * Qt's model tester, whose complaints gather in a global list through a message handler installed
 * for the scope. That list must be checked at the end of the test, before the next scope clears
 * it.
 */
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSetRecordModel.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace data;

namespace {

// Collects the model tester's complaints, so that a protocol fault fails the test instead of
// aborting the process.
QStringList g_modelTestWarnings;
// Receives the messages that do not come from the model tester. ModelTesterScope sets it and puts
// this handler back when it ends.
QtMessageHandler g_previousHandler = nullptr;

// Has the signature Qt asks of a message handler, so it can reach its state through globals alone.
// Tester messages go into the list, and other messages go on to the handler that was installed
// before.
void collectModelTestWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message may carry no category, so the pointer is tested before it is wrapped. The prefix
    // match also takes in subcategories of the tester's logging category.
    if (context.category && QByteArray(context.category).startsWith("qt.modeltest"))
        g_modelTestWarnings << message;
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Keep one scope alive at a time, because the list and the previous handler are shared. A nested
// scope would save collectModelTestWarnings as its own predecessor, and the next ordinary message
// would then be forwarded to itself without end.
class ModelTesterScope
{
public:
    // The order matters: the tester runs its checks as soon as it is constructed, so the list must
    // be empty and the handler in place before that. Warning mode makes it log a complaint where
    // Fatal mode would abort.
    explicit ModelTesterScope(QAbstractItemModel *model)
    {
        g_modelTestWarnings.clear();
        g_previousHandler = qInstallMessageHandler(collectModelTestWarnings);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelTesterScope()
    {
        // The tester goes first, so that it never runs while the handler that collects its
        // complaints is already gone.
        m_tester.reset();
        qInstallMessageHandler(g_previousHandler);
    }

private:
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// A dataset of deals with direct references to its fields. The references are bound by calls on
// ds, so ds must stay declared before them. The order of the fields also fixes their indexes:
// NumLot is 0, Act 1, SumDeal 2 and IdTrader 3, and some hooks below read values by these numbers.
struct Deals
{
    DataSet ds{QStringLiteral("cdsDeals")};
    Field &numLot = ds.addField(QStringLiteral("NumLot"), FieldType::Integer);
    Field &act = ds.addField(QStringLiteral("Act"), FieldType::Integer);
    Field &sum = ds.addField(QStringLiteral("SumDeal"), FieldType::Float);
    Field &trader = ds.addField(QStringLiteral("IdTrader"), FieldType::Integer);

    // Appends and posts one record, which becomes current. Act and SumDeal are null when left out,
    // while IdTrader gets a real 0. With an index or a filter active, the post may move the new
    // record or hide it.
    void add(int lot, const QVariant &actId = QVariant(), const QVariant &sumValue = QVariant(),
             int traderId = 0)
    {
        ds.append();
        numLot.setAsInteger(lot);
        act.setValue(actId);
        sum.setValue(sumValue);
        trader.setAsInteger(traderId);
        ds.post();
    }
};

// The VAT rates of the reference data: ID -> StrValue.
struct Rates
{
    // Serves as the lookup source: a deal's Act holds an ID from here and its column shows the
    // matching StrValue. As in Deals, ds must come before the fields that refer to it.
    DataSet ds{QStringLiteral("cdsAct")};
    Field &id = ds.addField(QStringLiteral("ID"), FieldType::Integer);
    Field &text = ds.addField(QStringLiteral("StrValue"), FieldType::String, 32);

    void add(int rateId, const QString &rateText)
    {
        ds.append();
        id.setAsInteger(rateId);
        text.setAsString(rateText);
        ds.post();
    }
};

// Reads the lots through the model and not from the dataset, so a comparison shows what a view
// would get. The model must have NumLot as its column 0.
QList<int> lotsOf(const DataSetModel &model)
{
    QList<int> out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.data(model.index(r, 0), Qt::EditRole).toInt();
    return out;
}

// Takes one model through inserts, sorting, moves, a cancel, filtering, a copy and a quiet
// stretch, with the tester listening. The signal counts build up from step to step, so a step put
// in the middle changes the later expectations.
TEST(DataSetModelProtocol, EveryKindOfChangeKeepsTheModelConsistent)
{
    Deals d;
    DataSetModel model(&d.ds, {{QStringLiteral("NumLot"), QStringLiteral("Лот")},
                               {QStringLiteral("SumDeal"), QStringLiteral("Сумма")}});
    QTableView view;
    view.setModel(&model);
    // setModel() gives the view a new selection model, so attaching has to come after it.
    model.attachSelectionModel(view.selectionModel());
    view.show();
    ModelTesterScope tester(&model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

    // Without an index each record stays where it was appended: three insertions and no move,
    // which is why the move count below starts from zero.
    for (int lot : {30, 10, 20})
        d.add(lot);
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_EQ(lotsOf(model), (QList<int>{30, 10, 20}));

    d.ds.setIndexFieldNames(QStringLiteral("NumLot"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(lotsOf(model), (QList<int>{10, 20, 30}));

    d.add(15); // appended at the end, moved into place on post
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(lotsOf(model), (QList<int>{10, 15, 20, 30}));
    // Lot 10 is in row 0. Changed to 40 it sorts after 30, so the post takes it to row 3 and the
    // rows between shift up by one.
    ASSERT_TRUE(d.ds.locate(QStringLiteral("NumLot"), {10}));
    d.ds.edit();
    d.numLot.setAsInteger(40);
    d.ds.post(); // moves down
    EXPECT_EQ(lotsOf(model), (QList<int>{15, 20, 30, 40}));
    EXPECT_EQ(view.currentIndex().row(), 3) << "the view follows the moved record";

    // The appended row is shown at once, so the cancel has to take it away again with a removal of
    // its own.
    d.ds.append();
    d.ds.cancel();
    EXPECT_EQ(removed.count(), 1);

    d.ds.setFilter([](const Record &r) { return r.asInteger(QStringLiteral("NumLot")) < 35; });
    d.ds.setFiltered(true);
    EXPECT_EQ(lotsOf(model), (QList<int>{15, 20, 30}));
    // The first visible lot is 15. As 99 it fails the test for less than 35, so the post removes
    // row 0 and leaves 20 and 30. Lot 40 was hidden when the filter was switched on, without
    // adding to the removal count.
    d.ds.first();
    d.ds.edit();
    d.numLot.setAsInteger(99);
    d.ds.post(); // rejected by the filter: leaves the view
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(lotsOf(model), (QList<int>{20, 30}));

    Deals source;
    for (int lot : {7, 5, 6})
        source.add(lot);
    // Switching the filter may have reset the model, so the count starts afresh and shows the copy
    // alone.
    resets.clear();
    // The source holds 7, 5, 6 in order of insertion. The target keeps its own index and filter,
    // so the rows come out as 5, 6, 7.
    d.ds.copyFrom(source.ds);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(lotsOf(model), (QList<int>{5, 6, 7}));

    {
        // Inside this block the dataset shrinks from three records to two, while the model goes on
        // reporting three rows. Row 2 then has no record behind it, and reading or painting it
        // must still work.
        ControlsDisabled off(d.ds);
        d.ds.empty();
        d.add(1);
        d.add(2);
        EXPECT_EQ(model.rowCount(), 3) << "the views hear nothing while controls are disabled";
        EXPECT_FALSE(model.data(model.index(2, 0)).isValid())
            << "a row the dataset no longer has reads empty";
        view.repaint();
    }
    // One reset came from the copy and one from the end of the block. The clearing and the two
    // additions in it send nothing of their own.
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(lotsOf(model), (QList<int>{1, 2}));

    d.ds.empty();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(g_modelTestWarnings.isEmpty()) << g_modelTestWarnings.join(u'\n').toStdString();
}

// Three deals cover the lookup cases: Act 2 has a rate, Act 7 has none yet, and the third Act is
// null. The same rows serve the formatting, decoration and text hooks.
TEST(DataSetModelDisplay, FormatsLookupsTextHooksAndHeaders)
{
    Rates rates;
    rates.add(1, QStringLiteral("20"));
    rates.add(2, QStringLiteral("Без НДС"));
    Deals d;
    d.add(1, 2, 1234.5);
    d.add(2, 7, QVariant());
    d.add(3, QVariant(), 10);

    QList<DataSetModel::Column> columns(4);
    columns[0].field = QStringLiteral("NumLot");
    columns[0].caption = QStringLiteral("Лот");
    columns[0].decoration = [](const QVariant &v) {
        return v.toInt() == 1 ? QVariant(QStringLiteral("icon")) : QVariant();
    };
    columns[1].field = QStringLiteral("Act");
    columns[1].caption = QStringLiteral("Ставка НДС");
    columns[1].lookup = Lookup{&rates.ds, QStringLiteral("ID"), QStringLiteral("StrValue")};
    columns[2].field = QStringLiteral("SumDeal");
    columns[2].format = [](const QVariant &v) {
        return v.isValid() ? QStringLiteral("%1 р.").arg(v.toDouble(), 0, 'f', 2) : QString();
    };
    columns[2].alignment = Qt::AlignRight | Qt::AlignVCenter;
    columns[3].field = QStringLiteral("NumLot");
    columns[3].caption = QStringLiteral("Условия");
    // The hook needs the model, which is built from the columns that contain the hook. It
    // therefore captures this pointer by reference, and the pointer must be set before anything
    // asks for column 3.
    DataSetModel *modelPtr = nullptr;
    // Asks for the text of column 1, not of its own column, which would recurse. For row 0 the
    // lookup gives "Без НДС" and the column's own text is "1", joined as "Без НДС 1".
    columns[3].text = [&](int row, const QString &text) { return modelPtr->text(row, 1) + u' ' + text; };
    DataSetModel model(&d.ds, columns);
    modelPtr = &model;

    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ставка НДС"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Без НДС"));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole).toInt(), 2) << "editing a lookup edits its key";
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString()) << "no such rate";
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QString()) << "null key";
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("1234.50 р."));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString());
    EXPECT_EQ(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("Без НДС 1"));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DecorationRole).toString(), QStringLiteral("icon"));
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::DecorationRole).isValid());
    EXPECT_EQ(model.columnOf(QStringLiteral("sumdeal")), 2);

    model.setColumnCaption(2, QStringLiteral("Стоимость предложения"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Стоимость предложения"));

    // The reference data change after the grid is shown: the lookup column repaints.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The deal in row 1 has had Act 7 without a match, so this rate fills a cell that was empty.
    // Adding it takes several steps and may notify more than once, hence the lower bound on the
    // count and the look at the last signal.
    rates.add(7, QStringLiteral("10"));
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).value<QModelIndex>().column(), 1);
    // Row 2 is the last of the three deals: the repaint reaches the end of the column, not just
    // the row whose rate appeared.
    EXPECT_EQ(changed.last().at(1).value<QModelIndex>().row(), 2);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("10"));

    // Unknown fields fail when the model is built.
    EXPECT_THROW(DataSetModel(&d.ds, {{QStringLiteral("NoSuch"), QString()}}), zd::Exception);
    DataSetModel::Column badLookup;
    badLookup.field = QStringLiteral("Act");
    // The reference dataset has the fields ID and StrValue but no Text, so a wrong result field is
    // caught at construction as well.
    badLookup.lookup = Lookup{&rates.ds, QStringLiteral("ID"), QStringLiteral("Text")};
    EXPECT_THROW(DataSetModel(&d.ds, {badLookup}), zd::Exception);
}

TEST(DataSetModelDisplay, DestroyedDatasetsLeaveAnEmptyModel)
{
    // Both datasets are on the heap so that they can be destroyed while the model and the view
    // still exist.
    auto rates = std::make_unique<Rates>();
    rates->add(1, QStringLiteral("20"));
    auto deals = std::make_unique<Deals>();
    deals->add(1, 1);
    DataSetModel::Column lot{QStringLiteral("NumLot"), QStringLiteral("Лот")};
    DataSetModel::Column rate{QStringLiteral("Act"), QStringLiteral("НДС")};
    rate.lookup = Lookup{&rates->ds, QStringLiteral("ID"), QStringLiteral("StrValue")};
    DataSetModel model(&deals->ds, {lot, rate});
    QTableView view;
    view.setModel(&model);
    view.show();
    ModelTesterScope tester(&model);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("20"));

    // Losing the lookup source empties the looked-up text alone; the deal's own fields still read
    // normally.
    rates.reset();
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QString());
    EXPECT_EQ(model.data(model.index(0, 0)).toInt(), 1);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The model must tell the view that its rows are gone before the next paint. Afterwards its
    // dataset pointer is null, and row count and footer answer as for an empty table.
    deals.reset();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.dataSet(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.footerText(0), QString());
    view.repaint();
    EXPECT_TRUE(g_modelTestWarnings.isEmpty()) << g_modelTestWarnings.join(u'\n').toStdString();
}

TEST(DataSetModelStyle, TColorsCurrentRowAndRepaints)
{
    // A TColor keeps red in the lowest byte, then green, then blue. 6956042 is 0x6A240A, so red is
    // 0x0A = 10, green 0x24 = 36 and blue 0x6A = 106. The other way, 255 + 202 * 256 + 176 * 65536
    // gives 11586303.
    EXPECT_EQ(colorFromTColor(15658734), QColor(238, 238, 238));
    EXPECT_EQ(colorFromTColor(6956042), QColor(10, 36, 106));
    EXPECT_EQ(tcolorFromRgb(255, 202, 176), 11586303u);
    EXPECT_FALSE(colorFromTColor(0x80000005u).isValid()) << "system colours have no RGB value";

    Deals d;
    for (int lot : {1, 2, 3})
        d.add(lot, QVariant(), QVariant(), lot == 2 ? 77 : 0);
    DataSetModel model(&d.ds,
                       {{QStringLiteral("NumLot"), QString()}, {QStringLiteral("IdTrader"), QString()}});
    // Own rows in StyleMain, the focused row painted over.
    model.setStyleHook([&](int row, int, bool current) -> std::optional<CellStyle> {
        // The current row is tested first, so its look wins even on a row of trader 77. The three
        // values of a style are background, text colour and bold.
        if (current)
            return CellStyle{6956042, 0xFFFFFF, true};
        if (d.ds.valueAt(row, d.trader.index()).toInt() == 77)
            return CellStyle{15658734, 1865518, true};
        // No style means that the model gives no background, and the view falls back on its own
        // look.
        return std::nullopt;
    });
    d.ds.first();
    EXPECT_EQ(model.data(model.index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(10, 36, 106));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_TRUE(model.data(model.index(0, 1), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(238, 238, 238));
    EXPECT_FALSE(model.data(model.index(2, 0), Qt::BackgroundRole).isValid());

    // The cursor goes from row 0 to row 2. Both rows need a repaint because the hook's answer
    // depends on which row is current; row 1 is not touched.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    d.ds.last();
    QList<int> rows;
    for (const QList<QVariant> &args : changed)
        rows << args.at(0).value<QModelIndex>().row();
    EXPECT_EQ(rows, (QList<int>{0, 2})) << "the rows that lost and gained the current look";
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.data(model.index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(10, 36, 106));

    // A view fetches all roles of a cell at once: the same answers, one hook call per cell.
    int hookCalls = 0;
    model.setStyleHook([&](int, int, bool current) -> std::optional<CellStyle> {
        ++hookCalls;
        return current ? std::optional(CellStyle{6956042, 0xFFFFFF, true}) : std::nullopt;
    });
    // Row 0 is plain and row 2 is current, so the batch is compared both without a style and with
    // one.
    for (int row : {0, 2}) {
        QModelRoleData roles[] = {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::BackgroundRole),
                                  QModelRoleData(Qt::ForegroundRole), QModelRoleData(Qt::FontRole),
                                  QModelRoleData(EditTextRole)};
        // The counter is cleared for each row because the comparisons below call data() role by
        // role, which runs the hook again.
        hookCalls = 0;
        model.multiData(model.index(row, 1), roles);
        EXPECT_EQ(hookCalls, 1);
        for (const QModelRoleData &r : roles)
            EXPECT_EQ(r.data(), model.data(model.index(row, 1), r.role())) << row << " " << r.role();
    }
}

TEST(DataSetModelDisplay, UnboundColumnsShowOnlyWhatTheirHooksMakeAndAreNeverWritten)
{
    Deals d;
    d.add(4, QVariant(), 12.5);
    // This column names no field. It is marked editable on purpose: without a field to write, the
    // flag must have no effect on flags() or setData(). Its Count footer works all the same, since
    // it counts rows.
    DataSetModel::Column button{QString(), QString()};
    button.editable = true;
    button.footer = DataSetModel::Footer::Count;
    DataSetModel::Column combined{QString(), QStringLiteral("Лот и сумма")};
    // The text handed to an unbound column is empty, so the result is just what the hook builds
    // from fields 0 and 2: "4 / 12.5".
    combined.text = [&](int row, const QString &text) {
        return text + QStringLiteral("%1 / %2")
                          .arg(d.ds.valueAt(row, 0).toInt())
                          .arg(d.ds.valueAt(row, 2).toDouble());
    };
    DataSetModel model(&d.ds, {button, combined, {QStringLiteral("SumDeal"), QString()}});
    EXPECT_EQ(model.text(0, 0), QString());
    EXPECT_EQ(model.text(0, 1), QStringLiteral("4 / 12.5"));
    EXPECT_EQ(model.data(model.index(0, 2), EditTextRole).toString(), QStringLiteral("12.5"));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), 1));
    EXPECT_EQ(model.footerText(0), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(model.columnSum(1), 0);
}

TEST(DataSetModelFooter, SumsAndCountsOfVisibleRows)
{
    // The second deal has a null sum. It adds nothing to the total, 10.25 + 5.5 = 15.75, but it
    // still counts as a row, so the count is 3.
    Deals d;
    d.add(1, QVariant(), 10.25);
    d.add(2, QVariant(), QVariant());
    d.add(3, QVariant(), 5.5);
    DataSetModel::Column count{QStringLiteral("NumLot"), QString()};
    count.footer = DataSetModel::Footer::Count;
    DataSetModel::Column sum{QStringLiteral("SumDeal"), QString()};
    sum.footer = DataSetModel::Footer::Sum;
    sum.footerFormat = [](const QVariant &v) { return QString::number(v.toDouble(), 'f', 4); };
    DataSetModel model(&d.ds, {count, sum, {QStringLiteral("Act"), QString()}});
    EXPECT_DOUBLE_EQ(model.columnSum(1), 15.75);
    EXPECT_EQ(model.footerText(1), QStringLiteral("15.7500"));
    EXPECT_EQ(model.footerText(0), QStringLiteral("3"));
    // A column with no footer kind set has an empty footer.
    EXPECT_EQ(model.footerText(2), QString());

    QSignalSpy footer(&model, &DataSetModel::footerChanged);
    // The first sum goes from 10.25 to 0, so the total falls to 5.5. The filter then hides lot 1
    // and the count drops to 2.
    d.ds.first();
    d.ds.edit();
    d.sum.setAsFloat(0);
    d.ds.post();
    EXPECT_GE(footer.count(), 1);
    EXPECT_DOUBLE_EQ(model.columnSum(1), 5.5);
    d.ds.setFilter([](const Record &r) { return r.asInteger(QStringLiteral("NumLot")) > 1; });
    d.ds.setFiltered(true);
    EXPECT_EQ(model.footerText(0), QStringLiteral("2"));
}

TEST(DataSetModelCursor, DatasetCursorAndViewCurrentRowFollowEachOther)
{
    Deals d;
    d.ds.setIndexFieldNames(QStringLiteral("NumLot"));
    for (int lot : {10, 20, 30, 40})
        d.add(lot);
    DataSetModel model(&d.ds,
                       {{QStringLiteral("NumLot"), QString()}, {QStringLiteral("SumDeal"), QString()}});
    QTableView view;
    view.setModel(&model);
    view.show();
    model.attachSelectionModel(view.selectionModel());
    // The last record posted was 40, the highest lot, so the dataset stands on row 3 and attaching
    // brings the view there without a cursor move.
    EXPECT_EQ(view.currentIndex().row(), 3) << "attached on the dataset's current record";

    d.ds.locate(QStringLiteral("NumLot"), {20});
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));

    // Now the view leads: row 2 is record number 3, since rows count from 0 and record numbers
    // from 1.
    view.setCurrentIndex(model.index(2, 1));
    EXPECT_EQ(d.ds.recNo(), 3);
    EXPECT_EQ(d.numLot.asInteger(), 30);

    // A pending edit that moves its record is posted first; the dataset still lands on the
    // record the trader clicked.
    d.ds.first();
    d.ds.edit();
    d.numLot.setAsInteger(35);               // 10 -> 35: rows 20, 30 move up on post
    view.setCurrentIndex(model.index(2, 0)); // the row showing 30 when clicked
    // The post reorders the lots to 20, 30, 35, 40, so the clicked 30 is now in row 1. Going to
    // row 2 by number would have landed on 35, and the view has to be corrected to the row where
    // the record ended up.
    EXPECT_EQ(d.numLot.asInteger(), 30);
    EXPECT_EQ(view.currentIndex().row(), d.ds.recNo() - 1);

    // A list page taken over with controls disabled: the view takes the relocated row at the end.
    Deals page;
    for (int lot : {1, 2, 3, 30, 50})
        page.add(lot);
    {
        ControlsDisabled off(d.ds);
        d.ds.copyFrom(page.ds);
        // Lot 30 is in row 3 of the new page, while the view still stands on row 1 from before.
        // Both the reset and the new position reach it when the block ends.
        d.ds.locate(QStringLiteral("NumLot"), {30});
        EXPECT_EQ(view.currentIndex().row(), 1) << "nothing reaches the view yet";
    }
    EXPECT_EQ(view.currentIndex().row(), 3);

    // The report walks the records: the focus follows.
    QList<int> focused;
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentRowChanged,
                     [&](const QModelIndex &current) { focused << current.row(); });
    // The loop has no body because the moves themselves are under test. The last next() sets eof
    // but leaves the cursor on row 4, so five records give five focus changes.
    for (d.ds.first(); !d.ds.eof(); d.ds.next()) {
    }
    EXPECT_EQ(focused, (QList<int>{0, 1, 2, 3, 4}));
}

// A view over a dataset, attached as the data grid attaches it, with the focus on a row and
// spies on what a trader would notice.
struct WatchedView
{
    // The order of the members matters for destruction, which runs in reverse: the spies go first,
    // then the view, the model and the dataset, so none outlives what it watches.
    Deals d;
    std::unique_ptr<DataSetModel> model;
    QTableView view;
    std::unique_ptr<QSignalSpy> resets, changes, focus, selections;

    explicit WatchedView(int rows, int focused)
    {
        // Row r holds lot (r + 1) * 10, so the tests can tell the expected lots from the row
        // numbers.
        for (int lot = 1; lot <= rows; ++lot)
            d.add(lot * 10, QVariant(), 1.0);
        model = std::make_unique<DataSetModel>(
            &d.ds, QList<DataSetModel::Column>{{QStringLiteral("NumLot"), QString()},
                                               {QStringLiteral("SumDeal"), QString()}});
        view.setModel(model.get());
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        model->attachSelectionModel(view.selectionModel());
        view.show();
        // The focus is placed before the spies are made, so the setup does not show in their
        // counts.
        d.ds.setRecNo(focused + 1);
        resets = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::modelReset);
        changes = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::dataChanged);
        focus = std::make_unique<QSignalSpy>(view.selectionModel(), &QItemSelectionModel::currentRowChanged);
        selections =
            std::make_unique<QSignalSpy>(view.selectionModel(), &QItemSelectionModel::selectionChanged);
    }

    // The lot countdown's way: rewrite a column of some rows with controls disabled, walking the
    // cursor there, and come back to the lot that was current.
    void tick(const QList<int> &rows, double value)
    {
        // The way back is by value, so the lot numbers must be unique and the loop must not
        // rewrite them. The value is taken before the first move, while the cursor is still on the
        // starting record.
        const QVariant current = d.numLot.value();
        ControlsDisabled quiet(d.ds);
        for (int row : rows) {
            d.ds.setRecNo(row + 1);
            d.ds.edit();
            d.sum.setAsFloat(value);
            d.ds.post();
        }
        // The return must happen before the guard ends. Otherwise the views would be told of a
        // cursor move to the last rewritten row.
        d.ds.locate(QStringLiteral("NumLot"), {current});
    }

    // The rows that dataChanged covered, each whole (every column).
    QList<int> repaintedRows() const
    {
        // Expands each signal into its rows, so it does not matter whether neighbouring rows came
        // as one range or separately. Duplicates are kept, and a row repainted twice therefore
        // fails the comparison.
        QList<int> rows;
        for (const QList<QVariant> &args : *changes) {
            const QModelIndex from = args.at(0).toModelIndex();
            const QModelIndex to = args.at(1).toModelIndex();
            EXPECT_EQ(from.column(), 0);
            EXPECT_EQ(to.column(), model->columnCount() - 1);
            for (int r = from.row(); r <= to.row(); ++r)
                rows << r;
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST(DataSetModelControls, RewrittenValuesRepaintTheirRowsAndTheFocusStays)
{
    WatchedView w(8, 3);
    ModelTesterScope tester(w.model.get());
    // Row 1 is written twice but must be repainted once. Row 3 is the focused row itself, so
    // rewriting it must not disturb the focus or the selection either.
    w.tick({0, 1, 3, 6, 1}, 2.5);
    EXPECT_EQ(w.resets->count(), 0);
    EXPECT_EQ(w.repaintedRows(), (QList<int>{0, 1, 3, 6}));
    EXPECT_EQ(w.view.currentIndex().row(), 3);
    EXPECT_EQ(w.view.selectionModel()->selectedRows(), QModelIndexList{w.model->index(3, 0)});
    EXPECT_EQ(w.focus->count(), 0);
    EXPECT_EQ(w.selections->count(), 0);
    EXPECT_EQ(w.model->data(w.model->index(6, 1), Qt::EditRole).toDouble(), 2.5);

    // A stretch that leaves the cursor on another record moves the focus there, once.
    {
        ControlsDisabled quiet(w.d.ds);
        // The cursor passes through row 1, where the value is written, and ends on row 5. The view
        // hears of the end position alone, hence a single focus change.
        w.d.ds.setRecNo(2);
        w.d.ds.edit();
        w.d.sum.setAsFloat(4);
        w.d.ds.post();
        w.d.ds.setRecNo(6);
    }
    EXPECT_EQ(w.resets->count(), 0);
    ASSERT_EQ(w.focus->count(), 1);
    EXPECT_EQ(w.view.currentIndex().row(), 5);
    EXPECT_TRUE(g_modelTestWarnings.isEmpty()) << g_modelTestWarnings.join(u'\n').toStdString();
}

TEST(DataSetModelControls, ChangesOfTheRowsAsAWholeStillReset)
{
    // Each case changes the set or the order of the rows while controls are disabled, which a list
    // of changed records could not describe. The starting lots are 10, 20, 30, 40.
    struct Case
    {
        const char *name;
        std::function<void(Deals &)> change;
        QList<int> lots; // the rows afterwards
    };
    const Case cases[] = {
        {"insert", [](Deals &d) { d.add(99); }, {10, 20, 30, 40, 99}},
        {"move by the index",
         [](Deals &d) {
             // Lot 10 becomes 35 and belongs between 30 and 40, so the first row moves to the
             // third place.
             d.ds.setRecNo(1);
             d.ds.edit();
             d.numLot.setAsInteger(35);
             d.ds.post();
         },
         {20, 30, 35, 40}},
        {"rejected by the filter on post",
         [](Deals &d) {
             // Lot 40 becomes 50, the one number the filter below rejects, so the row disappears
             // on post.
             d.ds.setRecNo(4);
             d.ds.edit();
             d.numLot.setAsInteger(50);
             d.ds.post();
         },
         {10, 20, 30}},
        {"a value, then a new page",
         [](Deals &d) {
             d.ds.edit();
             d.sum.setAsFloat(7);
             d.ds.post();
             // The page is destroyed before controls are enabled again. This works because the
             // copy does not depend on its source.
             Deals page;
             page.add(5);
             d.ds.copyFrom(page.ds);
         },
         {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WatchedView w(4, 1);
        w.d.ds.setIndexFieldNames(QStringLiteral("NumLot"));
        w.d.ds.setFilter([](const Record &r) { return r.asInteger(QStringLiteral("NumLot")) != 50; });
        w.d.ds.setFiltered(true);
        // Switching the filter on moves the cursor to the first record, so the starting position
        // is set again.
        w.d.ds.setRecNo(2);
        // Sorting and filtering may have reset the model during setup; the count must show the
        // change under test alone.
        w.resets->clear();
        {
            ControlsDisabled quiet(w.d.ds);
            c.change(w.d);
        }
        EXPECT_EQ(w.resets->count(), 1);
        EXPECT_EQ(lotsOf(*w.model), c.lots);
        EXPECT_EQ(w.view.currentIndex().row(), w.d.ds.recNo() - 1) << "the focus follows the cursor";
    }
}

TEST(DataSetModelEditing, WritesPostAtOnceAndFailuresReachTheErrorBox)
{
    ui::RecordingMessageBoxes boxes;
    zd::Formats commaDecimal;
    commaDecimal.decimalSeparator = u',';
    // The new formats take effect while the guard is being built, and the guard keeps the old
    // ones. They are restored on any way out of the test, so the decimal comma does not leak into
    // others.
    const auto restore =
        qScopeGuard([previous = zd::setRegionalFormats(commaDecimal)] { zd::setRegionalFormats(previous); });
    Deals d;
    d.add(1, QVariant(), 10);
    d.add(2, QVariant(), 20);
    int handlerRuns = 0;
    // Attached after the records are added, so the setup does not count as runs. The handler fires
    // after the value is in the field, so throwing on a negative sum reports a failure but does
    // not prevent the write.
    d.sum.setOnChange([&](Field &f) {
        ++handlerRuns;
        if (f.asFloat() < 0)
            throw zd::Exception(QStringLiteral("Цена должна быть больше 0"));
    });
    DataSetModel::Column lot{QStringLiteral("NumLot"), QString()};
    DataSetModel::Column sum{QStringLiteral("SumDeal"), QString()};
    sum.editable = true;
    // The model shows no box of its own: its grid reports the failures.
    ui::DataGridView grid(&d.ds, {{QString(), lot}, {QString(), sum}});
    DataSetModel &model = *grid.dataModel();
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    // The text is converted by the regional formats, so "12,5" becomes 12.5. One call does the
    // edit, the write and the post, and leaves the dataset browsing.
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("12,5")));
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_EQ(d.ds.state(), DataSet::State::Browse);
    EXPECT_EQ(d.ds.recNo(), 1);
    EXPECT_EQ(d.sum.asFloat(), 12.5);

    // The text fails in the conversion, before the field changes, so the handler does not run and
    // its count stays at 1.
    EXPECT_FALSE(model.setData(model.index(1, 1), QStringLiteral("abc")));
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("abc")));
    EXPECT_EQ(d.ds.valueAt(1, d.sum.index()).toDouble(), 20.0) << "a bad value changes nothing";
    EXPECT_EQ(handlerRuns, 1);

    // Here the conversion succeeds and the handler fails. setData() still reports failure, but the
    // record must not be left in edit state, where the next cursor move would post it
    // unexpectedly.
    EXPECT_FALSE(model.setData(model.index(1, 1), -1));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Цена должна быть больше 0"));
    EXPECT_EQ(d.ds.state(), DataSet::State::Browse) << "posted even though a handler failed";

    EXPECT_FALSE(model.setData(model.index(0, 0), 5)) << "read-only column";
    model.setColumnEditable(0, true);
    EXPECT_TRUE(model.setData(model.index(0, 0), 5));
    EXPECT_EQ(d.ds.valueAt(0, d.numLot.index()).toInt(), 5);
}

TEST(DataSetRecordModel, ShowsTheCurrentRecordAsCaptionedRows)
{
    Rates rates;
    rates.add(1, QStringLiteral("20"));
    DataSet card(QStringLiteral("cdsDemandInfo"));
    Field &lotValue = card.addField(QStringLiteral("LotValue"), FieldType::Float);
    card.addField(QStringLiteral("EdIzm"), FieldType::String, 20);
    Field &act = card.addField(QStringLiteral("Act"), FieldType::Integer);
    Field &location = card.addField(QStringLiteral("Location"), FieldType::String, 255);

    DataSetRecordModel::Item rate{QStringLiteral("Act"), QStringLiteral("Ставка НДС")};
    rate.lookup = Lookup{&rates.ds, QStringLiteral("ID"), QStringLiteral("StrValue")};
    DataSetRecordModel::Item volume{QStringLiteral("LotValue"), QStringLiteral("Объём лота")};
    volume.format = [](const QVariant &v) {
        return v.isValid() ? QString::number(v.toDouble(), 'f', 4) : QString();
    };
    // Each row has a key, by which rowOf() finds it, and a list of items. The first row has two
    // items, so the model needs 2 * 2 = 4 columns: caption, value, caption, value. The others
    // leave the last two empty.
    DataSetRecordModel model(
        &card,
        {{QStringLiteral("Volume"), {volume, {QStringLiteral("EdIzm"), QStringLiteral("Ед. изм.")}}},
         {QStringLiteral("Act"), {rate}},
         {QStringLiteral("Location"), {{QStringLiteral("Location"), QStringLiteral("Местонахождение")}}}});
    QTableView view;
    view.setModel(&model);
    view.show();
    ModelTesterScope tester(&model);

    EXPECT_EQ(model.columnCount(), 4) << "caption and value of up to two items per row";
    EXPECT_EQ(model.rowOf(QStringLiteral("Act")), 1);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("Ед. изм."));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QString()) << "no card yet";
    EXPECT_FALSE(model.data(model.index(1, 2)).isValid()) << "a one-item row has no second item";

    // Two cards with volumes 10.5 and 21 and rates 1 and 2. Rate 2 is not in the reference data
    // yet, and Location stays null until it is edited below.
    for (int i : {1, 2}) {
        card.append();
        lotValue.setAsFloat(i * 10.5);
        card.fieldByName(QStringLiteral("EdIzm")).setAsString(QStringLiteral("т"));
        act.setAsInteger(i);
        card.post();
    }
    card.first();
    EXPECT_EQ(model.text(0), QStringLiteral("10.5000"));
    // The second argument is the item's number within the row, not a model column: item 1 is shown
    // in column 3.
    EXPECT_EQ(model.text(0, 1), QStringLiteral("т"));
    EXPECT_EQ(model.text(1), QStringLiteral("20"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    card.next();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.text(0), QStringLiteral("21.0000"));
    EXPECT_EQ(model.text(1), QString()) << "no rate 2 in the reference data";
    // The current card already points to rate 2, so its text appears without any change to the
    // card.
    rates.add(2, QStringLiteral("Без НДС"));
    EXPECT_EQ(model.text(1), QStringLiteral("Без НДС"));

    // Looks and editability are set per row by the screens.
    model.setRowStyle(2, CellStyle{0xFFFFFF, 0, true});
    EXPECT_EQ(model.data(model.index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_FALSE(model.data(model.index(2, 0), Qt::BackgroundRole).isValid()) << "captions keep their look";
    EXPECT_FALSE(model.setData(model.index(2, 1), QStringLiteral("Склад")));
    model.setRowEditable(2, true);
    EXPECT_FALSE(model.flags(model.index(2, 0)) & Qt::ItemIsEditable);
    // The write goes to the current record, which is the second card, and is posted at once
    // without moving the cursor.
    EXPECT_TRUE(model.setData(model.index(2, 1), QStringLiteral("Склад")));
    EXPECT_EQ(location.asString(), QStringLiteral("Склад"));
    EXPECT_EQ(card.recNo(), 2);
    EXPECT_EQ(card.state(), DataSet::State::Browse);

    auto gone = std::make_unique<DataSet>();
    gone->addField(QStringLiteral("A"), FieldType::Integer);
    gone->append();
    gone->fieldByName(QStringLiteral("A")).setAsInteger(5);
    gone->post();
    DataSetRecordModel orphan(gone.get(),
                              {{QStringLiteral("A"), {{QStringLiteral("A"), QStringLiteral("А")}}}});
    EXPECT_EQ(orphan.text(0), QStringLiteral("5"));
    // The captions belong to the model and survive the dataset. Values then read as empty and
    // writes are refused.
    gone.reset();
    EXPECT_EQ(orphan.text(0), QString());
    EXPECT_EQ(orphan.data(orphan.index(0, 0)).toString(), QStringLiteral("А"));
    EXPECT_EQ(orphan.data(orphan.index(0, 1), EditTextRole).toString(), QString());
    EXPECT_FALSE(orphan.setData(orphan.index(0, 1), 1));
    EXPECT_TRUE(g_modelTestWarnings.isEmpty()) << g_modelTestWarnings.join(u'\n').toStdString();
}

} // namespace
