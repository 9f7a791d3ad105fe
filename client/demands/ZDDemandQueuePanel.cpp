#include "client/demands/ZDDemandQueuePanel.h"

#include "client/demands/ZDDemandShapes.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/RecordGridView.h"

#include <QLayout>
#include <utility>

using namespace demand_shapes;

ui::DataGridView *TDemandQueuePanel::AddQueueGrid(const QString &AName,
                                                  const QList<ui::DataGridView::Column> &AColumns,
                                                  QWidget *APanel, std::function<void()> ACounterFocused)
{
    auto *grid = new ui::DataGridView(&FModule->FQueue, AColumns, APanel);
    grid->setObjectName(AName);
    grid->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    grid->setColumnAutoWidth(true);
    grid->setHeaderAutoHeight(true);
    // A usual queue is seen whole; a longer one scrolls.
    grid->setHeightByRows(1, 5);
    APanel->layout()->addWidget(grid);
    grid->setStyleHook(
        [this, grid](int row, int, bool current) { return QueueRowStyle(grid, row, current); });
    grid->setOnFocusedRowChanged([this, focused = std::move(ACounterFocused)](int previous, int current) {
        if (!CardPanelOpen() || FPrButton != cvQueue || previous < 0 || current < 0 || previous == current)
            return;
        focused();
    });
    return grid;
}

std::optional<data::CellStyle> TDemandQueuePanel::QueueRowStyle(ui::DataGridView *AQueue, int row,
                                                                bool current) const
{
    data::DataSet *ds = AQueue->dataSet();
    const QVariant trader = ds->valueAt(row, ds->field(Queue::IdTrader).index());
    const bool own = !trader.isNull() && trader.toInt() == FContext.SOAPHeader->ID_Trader;
    if (current && !trader.isNull())
        return own ? Styles.StyleMainSelected : Styles.cxStyle11;
    return own ? std::optional<data::CellStyle>(Styles.StyleMain) : std::nullopt;
}

bool TDemandQueuePanel::MarkCounterDifferences(ui::RecordGridView *ACounterCard, const QString &APrefix)
{
    for (int k = 0; k < ACounterCard->rowCount(); ++k)
        ACounterCard->row(k)->setStyle(Styles.cxStyle15);
    data::DataSet &queue = FModule->FQueue;
    data::DataSet &own = FModule->FCard;
    if (queue.isEmpty())
        return false;
    const auto text = [](data::DataSet &ds, const char *field) {
        if (ds.isEmpty())
            return QString();
        data::Field *f = ds.findField(QLatin1String(field));
        return f ? f->asString() : QString();
    };
    const auto number = [](data::DataSet &ds, const char *field) {
        data::Field *f = ds.isEmpty() ? nullptr : ds.findField(QLatin1String(field));
        return f ? f->asFloat() : 0.0;
    };
    const auto mark = [&](const char *row, bool differs) {
        if (!differs)
            return;
        if (ui::RecordGridRow *r = ACounterCard->row(APrefix + QLatin1String(row)))
            r->setStyle(Styles.cxStyleCorrected);
    };
    mark("LotValue",
         number(queue, "LotValue") != number(own, "LotValue") || text(queue, "EdIzm") != text(own, "EdIzm"));
    mark("Cost", number(queue, "Cost") != number(own, "Cost"));
    mark("CurPrice", number(queue, "CurPrice") != number(own, "CurPrice"));
    mark("NameVal", text(queue, "Valuta") != text(own, "Valuta"));
    mark("UslOpl", text(queue, "UslOpl") != text(own, "UslOpl"));
    mark("UslPost", text(queue, "IdUslPost") != text(own, "IdUslPost") ||
                        text(queue, "DeliveryCondition") != text(own, "DeliveryCondition"));
    mark("SrokPost", text(queue, "DeliveryPeriod") != text(own, "DeliveryPeriod"));
    mark("Location", text(queue, "Location") != text(own, "Location"));
    mark("Act", text(queue, "ActValue") != text(own, "ActValue"));
    mark("NameGood", text(queue, "NameGood") != text(own, "NameGood"));
    mark("NameTNVED", text(queue, "CodeTNVED") != text(own, "CodeTNVED"));
    mark("Standart", text(queue, "Standart") != text(own, "Standart"));
    mark("Packet", text(queue, "packet") != text(own, "packet"));
    mark("AddInformation", text(queue, "AddInformation") != text(own, "AddInformation"));
    mark("Sort", text(queue, "Sort") != text(own, "Sort"));
    mark("DBEditoCountry", text(queue, "NameCountry") != text(own, "NameCountry"));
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
    QList<data::DataSetRecordModel::Row> own = OwnCardRows(QString(), Shared().cdsUslPost, {});
    QList<data::DataSetRecordModel::Row> rows;
    for (const auto &[from, to] : names) {
        if (!withStep && to == QLatin1String("PriceStep"))
            continue;
        for (data::DataSetRecordModel::Row &r : own)
            if (r.name == from)
                rows.append({prefix + to, r.items});
    }
    return rows;
}
