#pragma once

#include "client/demands/ZDCardViewPlan.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class QPushButton;
class QWidget;
namespace ui {
class DataGridView;
class EditorItem;
class RecordGridView;
} // namespace ui

// The object names of a screen's shared controls: the demands screen's names, each followed by
// the screen's suffix unless the screen names it otherwise.
struct TDemandsFrameNames
{
    QString suffix;
    QHash<QString, QString> others;

    QString operator()(const char *name) const;
};

// What differs between the demands screen and the corrections screen. Each screen hands one to
// the parts it is composed of (its list panel, card panel, queue panel and send lock), which do
// everything else alike: the names of the shared controls, what the list shows, the panel's
// width, and the few steps and rules only the screen itself knows.
struct TDemandScreenPolicy
{
    TDemandScreen screen = TDemandScreen::Demands;
    TDemandsFrameNames names;

    // The list: the address period's status column, the lot countdown, the state icons drawn.
    bool addressStatus = true;
    bool timeColumn = true;
    QList<int> stateIcons{0, 2, 4, 6};

    // The opened card panel's width in per cent of the list's splitter.
    int cardPanelPercent = 70;
    // The consignees' button shows while the lot has consignees and hides without them (the
    // demands screen only ever shows it here).
    bool cargoButtonFollowsCount = false;

    // The screen's own controls, set once it has built them.
    QPushButton *cargoButton = nullptr;
    ui::RecordGridView *ownCard = nullptr;
    ui::DataGridView *lotRows = nullptr;
    // A lot-row column's object name is this prefix and the column's name.
    QString lotColumnPrefix;
    // The own card's delivery-condition row and its two editors: a fixed list or free text.
    const char *deliveryConditionRow = nullptr;
    ui::EditorItem *fixedDeliveryConditions = nullptr;
    ui::EditorItem *freeDeliveryConditions = nullptr;
    // The controls a send locks.
    QList<QWidget *> sendControls;

    // The steps and rules only the screen knows.
    // A step of a card plan that this screen takes its own way.
    std::function<void(card_plan::TCardStep AStep, TCardView AView)> cardStep;
    // The rows and columns of a view.
    std::function<void(TCardView AView)> layOutView;
    // Closes the card panel, and with it the model forgets the card.
    std::function<void()> closeCardPanel;
    // After unlocking, before the status is posted: the rules that decide what may be sent.
    std::function<void()> afterUnlock;
    // After a terms dialog put its text into the card.
    std::function<void()> afterTermsChanged;
};
