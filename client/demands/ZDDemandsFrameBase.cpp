/*
 * Turns the data module's events into screen updates and keeps the send controls disabled while a
 * send is under way. The lock event drives LockInterface, whose release reapplies the screen's
 * rules and posts the pending status; a failure clears that status before it unlocks.
 */
#include "client/demands/ZDDemandsFrameBase.h"

#include "client/core/ZDConst.h"
#include "client/core/ZDErrorForm.h"
#include "platform/soap/SoapErrors.h"
#include "platform/ui/WindowMessages.h"

#include <utility>

TDemandsFrameBase::TDemandsFrameBase(TDemandsFrameNames ANames, const TListOptions &AList, QWidget *parent)
    : TDemandQueuePanel(std::move(ANames), AList, parent)
{}

TDemandsFrameBase::~TDemandsFrameBase() = default;

TDemandEvents TDemandsFrameBase::ScreenEvents()
{
    // The handlers capture this, so they must not be called once the screen is destroyed.
    TDemandEvents events;
    events.pageShown = [this] { RefreshIntarface(); };
    events.cardArrived = [this](double step, const QString &vat, const QString &currency) {
        SetPriceStep(step, vat, currency, true);
    };
    events.cardChanged = [this](double step, const QString &vat, const QString &currency) {
        SetPriceStep(step, vat, currency, false);
    };
    events.sendLocked = [this](bool locked) { LockInterface(locked); };
    events.counterCardChanged = [this] { GetAlterDemandInfo(); };
    events.failed = [this](const std::exception &e) { ErrorDemandsFrame(e); };
    // The trader declined the server's question: nothing was placed, no status follows.
    events.sendDeclined = [this] { FMessage = 0; };
    return events;
}

void TDemandsFrameBase::EnableSendControl(QWidget *AControl, bool AEnabled)
{
    // The unlock applies the rules again.
    AControl->setEnabled(AEnabled && !FLocked);
}

void TDemandsFrameBase::LockInterface(bool Lock)
{
    // Set before AfterUnlock runs, because EnableSendControl reads it and would otherwise leave
    // every control disabled.
    FLocked = Lock;
    for (QWidget *w : SendControls())
        if (w)
            w->setEnabled(!Lock);
    if (!Lock) {
        AfterUnlock();
        ui::postMessage(window() == this ? nullptr : window(), WM_SHOW_STATUS, FMessage, 0);
        // Cleared once posted, so a later unlock does not repeat the old status.
        FMessage = 0;
    }
}

void TDemandsFrameBase::ErrorDemandsFrame(const std::exception &ErrorExc)
{
    // Must precede the unlock below, which would otherwise post the status of the failed send.
    FMessage = 0;
    if (dynamic_cast<const soap::HttpError *>(&ErrorExc)) {
        // An HTTP failure is not reported while an error form is already showing.
        if (!ErrorFormIsShown() && FContext.Error)
            FContext.Error(ErrorExc);
    } else {
        if (dynamic_cast<const soap::SoapFault *>(&ErrorExc))
            ui::postMessage(window() == this ? nullptr : window(), WM_ERROR_STOP, 0, 0);
        ShowError(demands_frame::Message(ErrorExc));
    }
    // A send whose outcome is unknown keeps the screen locked until its card shows it.
    if (!FModule || !FModule->FCardFetch.AwaitsCard())
        LockInterface(false);
}
