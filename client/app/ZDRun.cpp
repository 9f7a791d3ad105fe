#include "client/app/ZDRun.h"

#include "client/app/ZDMainForm.h"
#include "client/core/ZDDataModule.h"
#include "client/demands/DestBuy.h"
#include "client/demands/GoodsAnalog.h"
#include "components/discovery/PathLoader.h"
#include "components/login/ClientLogin.h"
#include "components/login/EnterPinForm.h"
#include "components/login/SSVCore.h"
#include "components/notices/MessageBoard.h"
#include "components/update/Morvane.h"
#include "platform/sys/AppPaths.h"
#include "platform/thread/MainThread.h"
#include "platform/thread/Worker.h"
#include "platform/ui/AppState.h"
#include "platform/ui/EmbeddedIcons.h"

#include <QApplication>
#include <cstdio>
#include <unistd.h>

int RunZernodesk(QApplication &app)
{
    app.setQuitOnLastWindowClosed(false);
    zd::initMainThread();
    ui::useEmbeddedIcons();
    // OpenSSL's providers load at the first signing or verification, not before the login dialog.
    // The signature and ID-card logins sign through the real signing component.
    SetSimpleSignVerifyFactory([] { return std::make_unique<TSimpleSignVerify>(); });
    // A key container that needs a PIN the signing was not given asks for it.
    InstallPinPrompt();

    int rc = 0;
    {
        TAccessComponents components;
        components.PathLoaderAgri = std::make_unique<TPathLoader>();
        components.CUpdateComp = std::make_unique<TUpdateComp>();
        components.ClientLoginAgri = std::make_unique<TClientLogin>();
        components.MessageBoardAgri = std::make_unique<TMessageBoard>();

        auto dataModule = std::make_unique<TGlobalDataModule>(zd::programPath(), std::move(components));
        dataModule->DataModuleCreate();

        std::unique_ptr<TMainForm> mainForm;
        if (ui::AppState::showMainForm()) {
            mainForm = std::make_unique<TMainForm>(*dataModule);
            MainForm = mainForm.get();
            ui::AppState::setMainWindow(mainForm.get());
            mainForm->FormCreate();
            mainForm->show();
        }
        // The analogues and destination forms live for the whole run.
        std::unique_ptr<TForm1> form1 =
            TForm1::CreateForm(dataModule->cdsGoodAnalog, dataModule->cdsCountry, mainForm.get());
        std::unique_ptr<TForm2> form2 = TForm2::CreateForm(mainForm.get());
        rc = app.exec();
        form2.reset();
        form1.reset();
        // The screens end their workers; the workers end by themselves once their requests return.
        mainForm.reset();
        dataModule.reset();
    }
    // A worker still inside a request must never see the process's destructors run under it.
    if (!zd::Worker::waitForAll(std::chrono::milliseconds(300))) {
        std::fflush(nullptr);
        _exit(rc);
    }
    return rc;
}
