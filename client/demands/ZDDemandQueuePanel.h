#pragma once

#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDDemandsScreenRules.h"
#include "platform/data/DataSetRecordModel.h"
#include "platform/ui/DataGridView.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TDemandCardPanel;
class TDemandsDataModuleBase;
namespace ui {
class RecordGridView;
} // namespace ui

// The counter-demand queue of a demand screen's card panel, a part its screen owns: the queue
// grid with its row looks, the counter card's rows and the marks of what differs from the own card.
class TDemandQueuePanel
{
public:
    // `ACard`: the screen's card panel, whose view the queue follows.
    explicit TDemandQueuePanel(const TDemandCardPanel &ACard);

    // The screen's context and model, once the screen is initialised.
    void Bind(const TScreenContext &AContext, TDemandsDataModuleBase &AModule);

    // The counter card's rows that differ from the own card, in the corrected look; `prefix` is
    // the counter card's row-name prefix. True when there is a counter demand to compare.
    bool MarkCounterDifferences(ui::RecordGridView *ACounterCard, const QString &APrefix) const;
    // The rows of the counter card, named `prefix` + the row's name, with "Шаг цены" with
    // `withStep` (the queue's rows carry no client to show).
    QList<data::DataSetRecordModel::Row> CounterCardRows(const QString &prefix, bool withStep) const;
    // The counter-demand queue over the model's queue, named `AName` and put into `APanel`: its
    // looks, and `ACounterFocused` whenever the trader moves to another counter demand while the
    // queue view shows.
    ui::DataGridView *AddQueueGrid(const QString &AName, const QList<ui::DataGridView::Column> &AColumns,
                                   QWidget *APanel, std::function<void()> ACounterFocused) const;

private:
    // A queue row's look: the own trader's rows, the focused row by whose it is.
    std::optional<data::CellStyle> QueueRowStyle(ui::DataGridView *AQueue, int row, bool current) const;

    const TDemandCardPanel &FCard;
    const demands_screen::TScreenStyles Styles;
    const TScreenContext *FContext = nullptr;
    TDemandsDataModuleBase *FModule = nullptr;
};
