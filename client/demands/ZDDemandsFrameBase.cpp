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

TDemandsCallbacks TDemandsFrameBase::ScreenCallbacks()
{
    TDemandsCallbacks cb;
    cb.RefreshIntarface = [this] { RefreshIntarface(); };
    cb.SetPriceStep = [this](double step, const QString &vat, const QString &currency, bool keep) {
        SetPriceStep(step, vat, currency, keep);
    };
    cb.LockInterface = [this](bool lock) { LockInterface(lock); };
    cb.GetAlterDemandInfo = [this] { GetAlterDemandInfo(); };
    cb.ErrorDemandsFrame = [this](const std::exception &e) { ErrorDemandsFrame(e); };
    // The trader declined the server's question: nothing was placed, no status follows.
    cb.CancelStatus = [this] { FMessage = 0; };
    return cb;
}

void TDemandsFrameBase::EnableSendControl(QWidget *AControl, bool AEnabled)
{
    // The unlock applies the rules again.
    AControl->setEnabled(AEnabled && !FLocked);
}

void TDemandsFrameBase::LockInterface(bool Lock)
{
    FLocked = Lock;
    for (QWidget *w : SendControls())
        if (w)
            w->setEnabled(!Lock);
    if (!Lock) {
        AfterUnlock();
        ui::postMessage(window() == this ? nullptr : window(), WM_SHOW_STATUS, FMessage, 0);
        FMessage = 0;
    }
}

void TDemandsFrameBase::ErrorDemandsFrame(const std::exception &ErrorExc)
{
    FMessage = 0;
    if (dynamic_cast<const soap::HttpError *>(&ErrorExc)) {
        if (!ErrorFormIsShown() && FContext.Error)
            FContext.Error(ErrorExc);
    } else {
        if (dynamic_cast<const soap::SoapFault *>(&ErrorExc))
            ui::postMessage(window() == this ? nullptr : window(), WM_ERROR_STOP, 0, 0);
        ShowError(demands_frame::Message(ErrorExc));
    }
    // A send whose outcome is unknown keeps the screen locked until its card shows it.
    if (!FModule || !FModule->AwaitsCard())
        LockInterface(false);
}
