/*
 * Shows the model's queue of counter demands in a grid, colours its rows by trader, and compares
 * the current counter demand with the own card. The counter card's rows are taken from the card
 * panel's own rows under new names, and the comparison later finds them by those names, so the two
 * lists must agree. Bind has to run before a grid is added, rows are built or differences are
 * marked, as these use the model or context directly.
 */
#include "client/demands/ZDDemandQueuePanel.h"

#include "client/demands/ZDDemandCardPanel.h"
#include "client/demands/ZDDemandShapes.h"
#include "client/demands/ZDDemandsDataModuleBase.h"
#include "platform/sys/Exception.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/RecordGridView.h"

#include <QLayout>
#include <utility>

using namespace demand_shapes;

TDemandQueuePanel::TDemandQueuePanel(const TDemandCardPanel &ACard) : FCard(ACard) {}

void TDemandQueuePanel::Bind(const TScreenContext &AContext, TDemandsDataModuleBase &AModule)
{
    FContext = &AContext;
    FModule = &AModule;
}

ui::DataGridView *TDemandQueuePanel::AddQueueGrid(const QString &AName,
                                                  const QList<ui::DataGridView::Column> &AColumns,
                                                  QWidget *APanel,
                                                  std::function<void()> ACounterFocused) const
{
    auto *grid = new ui::DataGridView(&FModule->FQueue, AColumns, APanel);
    grid->setObjectName(AName);
    grid->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    grid->setColumnAutoWidth(true);
    grid->setHeaderAutoHeight(true);
    // A usual queue is seen whole; a longer one scrolls.
    grid->setHeightByRows(1, 5);
    // The panel must already have a layout, since layout() returns null without one.
    APanel->layout()->addWidget(grid);
    // The hook ignores the column, so a whole row gets one look. It captures this object, which
    // must outlive the grid's use of it.
    grid->setStyleHook(
        [this, grid](int row, int, bool current) { return QueueRowStyle(grid, row, current); });
    // A negative index on either side is no move between two demands: going from row 0 to row 2
    // runs the callback, while -1 to 0 or 2 to 2 does not.
    grid->setOnFocusedRowChanged([this, focused = std::move(ACounterFocused)](int previous, int current) {
        // Only the queue in view asks for its counter demands.
        if (!FCard.CardPanelOpen() || FCard.View() != cvQueue || previous < 0 || current < 0 ||
            previous == current)
            return;
        focused();
    });
    return grid;
}

std::optional<data::CellStyle> TDemandQueuePanel::QueueRowStyle(ui::DataGridView *AQueue, int row,
                                                                bool current) const
{
    data::DataSet *ds = AQueue->dataSet();
    // Read by row number, because the row being drawn need not be the current record.
    const QVariant trader = ds->valueAt(row, ds->field(Queue::IdTrader).index());
    // A null trader would convert to 0, so it is ruled out before the comparison. Until Bind has
    // run, no row counts as own.
    const bool own = FContext && !trader.isNull() && trader.toInt() == FContext->SOAPHeader->ID_Trader;
    // A focused row without a trader gets neither selected look and falls through to no style.
    if (current && !trader.isNull())
        return own ? Styles.StyleMainSelected : Styles.cxStyle11;
    return own ? std::optional<data::CellStyle>(Styles.StyleMain) : std::nullopt;
}

bool TDemandQueuePanel::MarkCounterDifferences(ui::RecordGridView *ACounterCard, const QString &APrefix) const
{
    // Every row is reset before the queue is checked, so marks from an earlier comparison vanish
    // even when the queue has become empty.
    for (int k = 0; k < ACounterCard->rowCount(); ++k)
        ACounterCard->row(k)->setStyle(Styles.cxStyle15);
    const data::DataSet &queue = FModule->FQueue;
    const data::DataSet &own = FModule->FCard;
    if (queue.isEmpty())
        return false;
    // The counter demand's field against the own card's (an empty card has nothing to compare).
    const auto text = [&](const data::FieldKey &q, const data::FieldKey &c) {
        // With an empty own card the queue's text is compared with blank text, so a filled field
        // differs and a blank one does not.
        return queue.field(q).asString() != (own.isEmpty() ? QString() : own.field(c).asString());
    };
    // The comparison is exact, with no tolerance: 10.5 against 10.501 is marked. An empty own card
    // counts as 0, so a price of 0 stays unmarked.
    const auto number = [&](const data::FieldKey &q, const data::FieldKey &c) {
        return queue.field(q).asFloat() != (own.isEmpty() ? 0.0 : own.field(c).asFloat());
    };
    const auto mark = [&](const char *row, bool differs) {
        // The row is looked up before the result is considered, so a missing row throws even when
        // its values are equal. Each name marked below must therefore exist in the counter card
        // with this prefix.
        ui::RecordGridRow *r = ACounterCard->row(APrefix + QLatin1String(row));
        if (!r)
            throw zd::Exception(QStringLiteral("Нет строки встречной карточки ") + QLatin1String(row));
        if (differs)
            r->setStyle(Styles.cxStyleCorrected);
    };
    // This row stands for volume and unit together: 5 in one unit against 5 in another is still a
    // difference.
    mark("LotValue", number(Queue::LotValue, Card::LotValue) || text(Queue::EdIzm, Card::EdIzm));
    mark("Cost", number(Queue::Cost, Card::Cost));
    mark("CurPrice", number(Queue::CurPrice, Card::CurPrice));
    mark("NameVal", text(Queue::Valuta, Card::Valuta));
    mark("UslOpl", text(Queue::UslOpl, Card::UslOpl));
    // Either a different delivery term id or a different condition text marks the single delivery
    // row.
    mark("UslPost",
         text(Queue::IdUslPost, Card::IdUslPost) || text(Queue::DeliveryCondition, Card::DeliveryCondition));
    mark("SrokPost", text(Queue::DeliveryPeriod, Card::DeliveryPeriod));
    mark("Location", text(Queue::Location, Card::Location));
    mark("Act", text(Queue::ActValue, Card::ActValue));
    mark("NameGood", text(Queue::NameGood, Card::NameGood));
    // The row is judged by its code, not by the name it is called after.
    mark("NameTNVED", text(Queue::CodeTNVED, Card::CodeTNVED));
    mark("Standart", text(Queue::Standart, Card::Standart));
    mark("Packet", text(Queue::packet, Card::packet));
    mark("AddInformation", text(Queue::AddInformation, Card::AddInformation));
    mark("Sort", text(Queue::Sort, Card::Sort));
    mark("DBEditoCountry", text(Queue::NameCountry, Card::NameCountry));
    return true;
}

QList<data::DataSetRecordModel::Row> TDemandQueuePanel::CounterCardRows(const QString &prefix,
                                                                        bool withStep) const
{
    // The own card's rows that a counter demand has, under the counter card's names; its
    // delivery term is looked up among all standard terms.
    const QList<std::pair<QString, QString>> names{
        {QStringLiteral("NumLot"), QStringLiteral("NumLot")},
        {QStringLiteral("NameGood"), QStringLiteral("NameGood")},
        {QStringLiteral("NameTNVED"), QStringLiteral("NameTNVED")},
        {QStringLiteral("Sort"), QStringLiteral("Sort")},
        {QStringLiteral("MultiEditorLotValue"), QStringLiteral("LotValue")},
        {QStringLiteral("StartPrice"), QStringLiteral("StartPrice")},
        {QStringLiteral("CurPrice"), QStringLiteral("CurPrice")},
        {QStringLiteral("NameVal"), QStringLiteral("NameVal")},
        {QStringLiteral("Act"), QStringLiteral("Act")},
        {QStringLiteral("SumAct"), QStringLiteral("SumAct")},
        {QStringLiteral("Cost"), QStringLiteral("Cost")},
        {QStringLiteral("PriceStep"), QStringLiteral("PriceStep")},
        {QStringLiteral("Location"), QStringLiteral("Location")},
        {QStringLiteral("DBMultiEditorRow1"), QStringLiteral("UslPost")},
        {QStringLiteral("UslOpl"), QStringLiteral("UslOpl")},
        {QStringLiteral("SrokPost"), QStringLiteral("SrokPost")},
        {QStringLiteral("Standart"), QStringLiteral("Standart")},
        {QStringLiteral("AddInformation"), QStringLiteral("AddInformation")},
        {QStringLiteral("DBPacket"), QStringLiteral("Packet")},
        {QStringLiteral("DBEditorCountry"), QStringLiteral("DBEditoCountry")},
    };
    // Asked for without a prefix, so the names can be matched with the left column of the table
    // above.
    QList<data::DataSetRecordModel::Row> own = FCard.OwnCardRows(QString(), FContext->Shared->cdsUslPost, {});
    QList<data::DataSetRecordModel::Row> rows;
    // Going through the table first gives the counter card the table's order, not the own card's.
    // A name the own card lacks is skipped without an error here, but would make the marking throw
    // if it is one of the compared rows.
    for (const auto &[from, to] : names) {
        if (!withStep && to == QLatin1String("PriceStep"))
            continue;
        // Only the name changes, the items are kept: with prefix "X", MultiEditorLotValue becomes
        // XLotValue.
        for (data::DataSetRecordModel::Row &r : own)
            if (r.name == from)
                rows.append({prefix + to, r.items});
    }
    return rows;
}
