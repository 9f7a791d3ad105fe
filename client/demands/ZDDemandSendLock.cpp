/*
 * Locks a screen's send controls while a send runs and turns the model's events into calls on the
 * screen. FMessage holds the status to post at the next unlock; declining and failing clear it, so
 * that unlock posts 0. Bind supplies the model that error handling asks whether a card is still
 * awaited.
 */
#include "client/demands/ZDDemandSendLock.h"

#include "client/core/ZDConst.h"
#include "client/core/ZDErrorForm.h"
#include "client/demands/ZDDemandListPanel.h"
#include "client/demands/ZDDemandsDataModuleBase.h"
#include "platform/soap/SoapErrors.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"

#include <QWidget>
#include <utility>

TDemandSendLock::TDemandSendLock(TDemandScreenPolicy &APolicy, QWidget &AScreen)
    : FPolicy(APolicy), FScreen(AScreen)
{}

void TDemandSendLock::Bind(const TScreenContext &AContext, TDemandsDataModuleBase &AModule)
{
    FContext = &AContext;
    FModule = &AModule;
}

// The lock, failure and decline handlers capture this object, so it must outlive the returned
// events. Both card events share ASetPriceStep; its last argument is true for a newly arrived card
// and false for changed totals.
TDemandEvents TDemandSendLock::ScreenEvents(
    std::function<void()> APageShown,
    const std::function<void(double, const QString &, const QString &, bool)> &ASetPriceStep,
    std::function<void()> ACounterCardChanged)
{
    TDemandEvents events;
    events.pageShown = std::move(APageShown);
    events.cardArrived = [ASetPriceStep](double step, const QString &vat, const QString &currency) {
        ASetPriceStep(step, vat, currency, true);
    };
    events.cardChanged = [ASetPriceStep](double step, const QString &vat, const QString &currency) {
        ASetPriceStep(step, vat, currency, false);
    };
    events.counterCardChanged = std::move(ACounterCardChanged);
    events.sendLocked = [this](bool locked) { LockInterface(locked); };
    events.failed = [this](const std::exception &e) { ErrorDemandsFrame(e); };
    // The trader declined the server's question: nothing was placed, no status follows.
    events.sendDeclined = [this] { FMessage = 0; };
    return events;
}

void TDemandSendLock::EnableSendControl(QWidget *AControl, bool AEnabled) const
{
    // The unlock applies the rules again.
    AControl->setEnabled(AEnabled && !FLocked);
}

void TDemandSendLock::LockInterface(bool Lock)
{
    // Set before afterUnlock runs, so that EnableSendControl calls made from there already see the
    // new state.
    FLocked = Lock;
    for (QWidget *w : FPolicy.sendControls)
        if (w)
            w->setEnabled(!Lock);
    if (!Lock) {
        // The loop above has enabled every listed control, so the screen's rules must run
        // afterwards to disable what may not be sent.
        if (FPolicy.afterUnlock)
            FPolicy.afterUnlock();
        QWidget *window = FScreen.window();
        // window() returns the screen itself when it has no parent window; null is passed then.
        ui::postMessage(window == &FScreen ? nullptr : window, WM_SHOW_STATUS, FMessage, 0);
        FMessage = 0;
    }
}

void TDemandSendLock::ShowError(const QString &text) const
{
    ui::showMessage(text, QStringLiteral("Ошибка"), ui::Icon::Error, ui::Buttons::Ok, ui::Answer::None,
                    &FScreen);
}

void TDemandSendLock::ErrorDemandsFrame(const std::exception &ErrorExc)
{
    // Cleared first, because the unlock below would otherwise post the pending status after a
    // failure.
    FMessage = 0;
    QWidget *window = FScreen.window();
    // An HTTP failure goes to the context's error handler, and is passed over while the error form
    // is already showing.
    if (dynamic_cast<const soap::HttpError *>(&ErrorExc)) {
        if (!ErrorFormIsShown() && FContext && FContext->Error)
            FContext->Error(ErrorExc);
    } else {
        if (dynamic_cast<const soap::SoapFault *>(&ErrorExc))
            ui::postMessage(window == &FScreen ? nullptr : window, WM_ERROR_STOP, 0, 0);
        ShowError(demands_frame::Message(ErrorExc));
    }
    // A send whose outcome is unknown keeps the screen locked until its card shows it.
    if (!FModule || !FModule->FCardFetch.AwaitsCard())
        LockInterface(false);
}
