#pragma once

#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDDemandModuleContext.h"
#include "client/demands/ZDDemandScreenPolicy.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

class QWidget;
class TDemandsDataModuleBase;

// The lock of a demand screen around a send, a part its screen owns: the controls that send stay
// off from a send until what it changed shows, the status posted when the card unlocks, and the
// failures told to the trader. It also makes the events the screen hands its model.
class TDemandSendLock
{
public:
    // `AScreen`: the screen, whose window gets the status and the error stop.
    TDemandSendLock(TDemandScreenPolicy &APolicy, QWidget &AScreen);

    // The screen's context and model, once the screen is initialised.
    void Bind(const TScreenContext &AContext, TDemandsDataModuleBase &AModule);

    // The events for the screen's model: what the lock itself handles (a send locked, a failure,
    // a send declined) and the screen's own handlers of the rest.
    TDemandEvents
    ScreenEvents(std::function<void()> APageShown,
                 const std::function<void(double, const QString &, const QString &, bool)> &ASetPriceStep,
                 std::function<void()> ACounterCardChanged);

    // A request runs or its card is awaited: the controls that send stay off.
    bool Locked() const { return FLocked; }
    void LockInterface(bool Lock);
    void ErrorDemandsFrame(const std::exception &ErrorExc);
    // A rule enables a control that sends only while the screen is not locked.
    void EnableSendControl(QWidget *AControl, bool AEnabled) const;
    // The status the unlock after a send posts: 0, or 1 to 3 for a correction, a demand or a
    // counter demand the server took.
    std::int32_t FMessage = 0;
    // A failure's text in the screen's error box.
    void ShowError(const QString &text) const;

private:
    TDemandScreenPolicy &FPolicy;
    QWidget &FScreen;
    const TScreenContext *FContext = nullptr;
    TDemandsDataModuleBase *FModule = nullptr;
    bool FLocked = false;
};
