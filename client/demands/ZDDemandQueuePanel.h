#pragma once

#include "client/demands/ZDDemandCardPanel.h"
#include "platform/data/DataSetRecordModel.h"
#include "platform/ui/DataGridView.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
namespace ui {
class RecordGridView;
} // namespace ui

// The counter-demand queue of a demand screen's card panel: the queue grid with its row looks,
// the counter card's rows and the marks of what differs from the own card.
class TDemandQueuePanel : public TDemandCardPanel
{
public:
    // What the data module calls back, on the main thread.
    virtual void GetAlterDemandInfo() = 0;

protected:
    using TDemandCardPanel::TDemandCardPanel;

    // The counter card's rows that differ from the own card, in the corrected look; `prefix` is
    // the counter card's row-name prefix. True when there is a counter demand to compare.
    bool MarkCounterDifferences(ui::RecordGridView *ACounterCard, const QString &APrefix);
    // The rows of the counter card, named `prefix` + the row's name, with "Шаг цены" with
    // `withStep` (the queue's rows carry no client to show).
    QList<data::DataSetRecordModel::Row> CounterCardRows(const QString &prefix, bool withStep) const;
    // The counter-demand queue over the module's queue, named `AName` and put into `APanel`:
    // its looks, and `ACounterFocused` whenever the trader moves to another counter demand while
    // the queue view shows.
    ui::DataGridView *AddQueueGrid(const QString &AName, const QList<ui::DataGridView::Column> &AColumns,
                                   QWidget *APanel, std::function<void()> ACounterFocused);
    // A queue row's look: the own trader's rows, the focused row by whose it is.
    std::optional<data::CellStyle> QueueRowStyle(ui::DataGridView *AQueue, int row, bool current) const;
};
