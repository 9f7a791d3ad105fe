#pragma once

#include "client/demands/ZDDemandQueuePanel.h"

#include <QList>
#include <exception>

class QWidget;

// What the demands screen and the corrections screen share, layered from the bottom: the list
// half with its top bar, list and right panel (TDemandListPanel), the card panel
// (TDemandCardPanel) and the counter-demand queue (TDemandQueuePanel). Here on top: the lock and
// the status after a request, the error routing and the callbacks handed to the data module. A
// derived screen adds its buttons, cards and rules.
class TDemandsFrameBase : public TDemandQueuePanel
{
public:
    ~TDemandsFrameBase() override;

    // ---- State ----
    std::int32_t FMessage = 0;

    // ---- Sending ----
    void LockInterface(bool Lock);
    void ErrorDemandsFrame(const std::exception &ErrorExc);

protected:
    TDemandsFrameBase(TDemandsFrameNames ANames, const TListOptions &AList, QWidget *parent);

    // A request runs or its card is awaited: the controls that send stay off.
    bool FLocked = false;
    // A rule enables a control that sends only while the screen is not locked.
    void EnableSendControl(QWidget *AControl, bool AEnabled);

    // Hooks.
    // The controls that a running request locks.
    virtual QList<QWidget *> SendControls() const = 0;
    // After unlocking, before the status is posted: the rules that decide what may be sent.
    virtual void AfterUnlock() {}

    // The screen's callbacks for its data module.
    TDemandEvents ScreenEvents();
};
