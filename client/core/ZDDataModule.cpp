/*
 * Holds the client's core state and runs the start-up chain: discovery, version check, login,
 * session choice, currencies, then a worker for the dictionaries. Discovery gives the proxy and
 * the service addresses, login fills the trader header, and the session choice adds the ids that
 * later calls send in it. Calls to the trading server go through FMainCaller, which sends
 * FSOAPHeader first. A refused step stops the application, while an exception that escapes the
 * chain starts it again from discovery. The worker reports through callbacks that fill the shared
 * datasets and lists.
 */
#include "client/core/ZDDataModule.h"

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDGetIncotermsDataModuleThread.h"
#include "client/core/ZDGetIncotermsThread.h"
#include "client/core/ZDReferenceShapes.h"
#include "client/core/ZDSessionsForm.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/HttpStatusText.h"
#include "platform/soap/SoapErrors.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Formats.h"
#include "platform/ui/AppState.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <tuple>

using namespace reference_shapes;

using data::FieldType;
using M = TGetIncotermsDataModuleThread;

const QString ApplicationID = QStringLiteral("{6A0B3E52-4C1D-4F7E-9B3A-2E5D8C1F7A94}");

namespace {

// "a;b;\"c;d\"": the discovery address list of the settings, split at ";" with the double quote
// as quote character.
QStringList splitQuoted(const QString &text)
{
    QStringList out;
    QString item;
    bool quoted = false;
    for (const QChar ch : text) {
        // The quote only switches the mode and is not copied, so "c;d" in quotes becomes the
        // single item c;d.
        if (ch == u'"')
            quoted = !quoted;
        else if (ch == u';' && !quoted) {
            out << item.trimmed();
            item.clear();
        } else
            item += ch;
    }
    // Once a separator has been seen the last item is kept even when empty: "a;" gives "a" and an
    // empty string. Blank text without a separator gives an empty list.
    if (!item.trimmed().isEmpty() || !out.isEmpty())
        out << item.trimmed();
    return out;
}

QString programBaseName(const QString &exeName)
{
    // Only the last suffix is cut: desk.exe gives desk, and desk.2.exe gives desk.2.
    return QFileInfo(exeName).completeBaseName();
}

} // namespace

TGlobalDataModule::TGlobalDataModule(const QString &exeName, TAccessComponents components)
    : Components(std::move(components)), m_exeName(exeName)
{
    FAppSettings =
        std::make_unique<TAppSettings>(exeName, [](const std::exception &e) { ui::showDefaultError(e); });

    // These datasets get their fields here and stay without rows until ReceiveReferenceData copies
    // in what the worker loaded.
    M::DefineTraderClients(cdsTraderClients);
    M::DefineClientBranches(cdsClientBranches);
    M::DefineUslPost(cdsUslPost);
    M::DefineFunds(cdsFunds);
    cdsFunds.addIndex(QStringLiteral("IdF"), QStringLiteral("IdF"));
    cdsFunds.setIndexName(QStringLiteral("IdF"));
    M::DefineAct(cdsAct);
    M::DefinePriceStep(cdsPriceStep);
    M::DefineLocation(cdsLocation);
    M::DefineValuta(cdsValuta);
    M::DefineCountry(cdsCountry);

    const auto add = [](data::DataSet &ds, const char *name, FieldType type, int size = 0) {
        ds.addField(QString::fromLatin1(name), type, size);
    };
    for (const auto &[key, type, size] :
         {std::tuple<const data::FieldKey &, FieldType, int>{Cargo::ID_GOOD, FieldType::Integer, 0},
          {Cargo::ID_FIRM, FieldType::Integer, 0},
          {Cargo::NAME_FIRM, FieldType::String, 500},
          {Cargo::LOCATION, FieldType::String, 500},
          {Cargo::CARGO_VALUE, FieldType::Float, 0},
          {Cargo::ID_FINANCE, FieldType::Integer, 0},
          {Cargo::NAME_FINANCE, FieldType::String, 100},
          {Cargo::ID_DOCUM_INVENTORY, FieldType::Integer, 0},
          {Cargo::NAME_DOCUM_INVENTORY, FieldType::String, 100},
          {Cargo::CARGO_DELETE, FieldType::Integer, 0},
          {Cargo::CARGO_VALUE_OLD, FieldType::Float, 0},
          {Cargo::Num, FieldType::Integer, 0}})
        cdsCargo.addField(key, type, size);
    // The global analogue list has no shape of its own: its fields are the good keys' names.
    for (const char *f : {"CodeTNVED", "NameGood", "Wood", "Marka", "Size_Good", "Sort", "standart", "packet",
                          "EdIzm", "NameEdIzm", "NameEdIzmBuy", "NameCountry", "ID_COUNTRY", "CodeCountry"})
        add(cdsGoodAnalog, f, FieldType::String, 400);

    // A component may be null here, so the module can be built with only some of them. RunChain
    // and ConnectToSession use them without a check, so the whole chain needs all four.
    if (Components.PathLoaderAgri) {
        Components.PathLoaderAgri->ConnectionDelay = 3;
        Components.PathLoaderAgri->SoftwareID = ApplicationID;
        Components.PathLoaderAgri->MenuID = QStringLiteral("ZERNO");
        Components.PathLoaderAgri->Language = plRussian;
    }
    if (Components.CUpdateComp) {
        Components.CUpdateComp->SoftwareID = ApplicationID;
        Components.CUpdateComp->Language = ru;
    }
    if (Components.ClientLoginAgri)
        Components.ClientLoginAgri->SoftwareID = ApplicationID;
    if (Components.MessageBoardAgri) {
        Components.MessageBoardAgri->Caption = QStringLiteral("Доска объявлений");
        Components.MessageBoardAgri->SoftwareID = ApplicationID;
    }
}

TGlobalDataModule::~TGlobalDataModule()
{
    // The reference-data worker may still run: it must not deliver into a freed module.
    FGetIncotermsThread.terminate();
}

void TGlobalDataModule::SendSOAPHeader()
{
    SendTraderHeader(HTTPRIOMAIN, FSOAPHeader);
}

bool TGlobalDataModule::GetSOAPHeader()
{
    // An answer without the header leaves the global one as it is, usable for every later call.
    return ReceiveTraderHeader(HTTPRIOMAIN, FSOAPHeader);
}

void TGlobalDataModule::LogOff()
{
    // Check stands inside the guard so that an error code in the answer is shown in the same way
    // as a call that failed outright.
    ui::guarded([this] {
        FMainCaller
            .Invoke(
                [](IPolevod &srv, QString &msg, std::int32_t &code) { return srv.User_LogOff(code, msg); })
            .Check();
    });
}

std::int32_t TGlobalDataModule::GetSessions(QString &ErrMsg, QString &SessionsList)
{
    // The error code goes back unchecked and the caller decides what it means; ConnectToSession
    // hands it to CheckError. The call writes the list straight into the caller's string through
    // the captured reference.
    const TPolevodAnswer a = FMainCaller.Invoke([&](IPolevod &srv, QString &msg, std::int32_t &code) {
        return srv.Get_Sessions(0, code, msg, SessionsList);
    });
    ErrMsg = a.ErrMsg;
    return a.ErrCode;
}

std::int32_t TGlobalDataModule::CheckCurrentLog(QString &ErrMsg)
{
    const TPolevodAnswer a = FMainCaller.Call(&IPolevod::Check_Current_Log, FAppSettings->FPlace);
    ErrMsg = a.ErrMsg;
    return a.ErrCode;
}

std::int32_t TGlobalDataModule::ResetConnection(QString &ErrMsg)
{
    const TPolevodAnswer a = FMainCaller.Invoke(
        [](IPolevod &srv, QString &msg, std::int32_t &code) { return srv.ResetConnsection(code, msg); });
    ErrMsg = a.ErrMsg;
    return a.ErrCode;
}

std::int32_t TGlobalDataModule::LoadSalerBuyerState(QString &ErrMsg)
{
    const TPolevodAnswer a = FMainCaller.Call(&IPolevod::GetSalerBuyerState);
    // Must follow its own call directly, because it takes the header of the client's last answer.
    // ConnectToSession later reads ID_Naprav from the header updated here.
    GetSOAPHeader();
    ErrMsg = a.ErrMsg;
    return a.ErrCode;
}

void TGlobalDataModule::Stop()
{
    // Both steps are needed to end without a main window. RunChain uses terminate alone after a
    // currency failure, and there the window is still created first.
    ui::AppState::setShowMainForm(false);
    ui::AppState::terminate();
}

void TGlobalDataModule::ShowChainError(const QString &text)
{
    ui::showMessage(text, FAppSettings->FAppCaption, ui::Icon::Error, ui::Buttons::Ok);
}

void TGlobalDataModule::DataModuleCreate()
{
    if (!ui::AppState::showMainForm())
        return;
    for (;;) {
        // A plain return ends the loop, also when the chain has stopped the application itself.
        // Only an exception leads to another round.
        try {
            RunChain();
            return;
        } catch (const std::exception &e) {
            // Shown, and the chain starts again from discovery.
            ui::showDefaultError(e);
        }
    }
}

void TGlobalDataModule::RunChain()
{
    TAppSettings &s = *FAppSettings;
    TPathLoaderComponent &discovery = *Components.PathLoaderAgri;
    const QString program = programBaseName(m_exeName);

    // 1. Discovery settings.
    discovery.Caption = QStringLiteral("%1 %2").arg(program, s.FVersionString);
    discovery.AllowSetProxy = s.FPathAllowSetProxy;
    discovery.MenuID = s.FPathMenuID;
    // The settings read FPathURL for type 2 only, so only that case passes an address list on.
    // Numbers other than 1 and 2, including the initial 0, take the default.
    switch (s.FPathURLType) {
    case 1:
        discovery.PathLoaderURLType = plLocal;
        break;
    case 2:
        discovery.PathLoaderURLType = plCustom;
        discovery.PathLoaderURL = splitQuoted(s.FPathURL);
        break;
    default:
        discovery.PathLoaderURLType = plDefault;
        break;
    }
    discovery.Transport = s.Transport();

    // 2. Discovery.
    if (!discovery.Execute()) {
        Stop();
        return;
    }
    // 3. The confirmed proxy.
    s.SetTransport(discovery.Transport);
    // The proxy is written back only where it may be changed. This matches ReadIniFiles, which
    // otherwise takes the proxy from the main ini file and ignores the per-user one.
    if (discovery.AllowSetProxy)
        s.SaveUserSettings();

    // 4. The trading server.
    s.FServerURL = QStringLiteral("%1/soap/IPolevod").arg(discovery.BasePath);
    // The address and the proxy have to be in the client before ConnectToSession makes the first
    // call on it.
    HTTPRIOMAIN.url = s.FServerURL;
    HTTPRIOMAIN.transport = s.Transport();

    // 5. Version check.
    TUpdateComponent &update = *Components.CUpdateComp;
    update.PrepareFiles(m_exeName);
    update.Transport = s.Transport();
    // value() returns an empty string for an index past the end, where operator[] would be
    // invalid. Path 1 goes to the updater, 2 to the login and 3 to the message board.
    update.ServerPath = discovery.Paths.value(1);
    const int version = update.Execute();
    // Results 1 and 2 end the program here; any other number lets the chain go on to the login.
    if (version == 1 || version == 2) {
        Stop();
        return;
    }

    // 6. Caption.
    s.FAppCaption = QStringLiteral("%1 %2 - %3").arg(program, s.FVersionString, discovery.MenuCaption);

    // 7. Login.
    TClientLoginComponent &login = *Components.ClientLoginAgri;
    login.Caption = s.FAppCaption;
    login.LoginURL = discovery.Paths.value(2);
    login.Transport = s.Transport();
    if (!login.Execute()) {
        Stop();
        return;
    }

    // 8. Session.
    if (!ConnectToSession()) {
        Stop();
        return;
    }
    // 9. Currencies: a failure ends the program right after its main window exists.
    if (!LoadCurrencyList()) {
        ui::AppState::terminate();
        return;
    }
    // 10. Dictionaries, beside the main window.
    FGetIncotermsThread = zd::startWorker<TGetIncotermsThread>(
        s, FSOAPHeader, FSessionData, FSessionState.SessionID,
        [this](const TReferenceData &d) { ReceiveReferenceData(d); },
        [this](const std::exception &e) { ReferenceDataError(e); });
}

bool TGlobalDataModule::ConnectToSession()
{
    TClientLoginComponent &login = *Components.ClientLoginAgri;
    const QStringList &paths = Components.PathLoaderAgri->Paths;
    // The trader's ids, key and role must be in the header before GetSessions below, since
    // FMainCaller sends the header with that call.
    FSOAPHeader.ID_Trader = login.TraderID;
    FSOAPHeader.ID_Firm = login.FirmID;
    try {
        FSOAPHeader.SessionKey = login.SessionKey;
        FSOAPHeader.Role = login.Role;

        TMessageBoardComponent &board = *Components.MessageBoardAgri;
        board.Caption = QStringLiteral("Доска объявлений") + FAppSettings->FAppCaption;
        board.URL = paths.value(3);
        board.Transport = FAppSettings->Transport();
        board.Execute();

        QString msg, sessions;
        CheckError(GetSessions(msg, sessions), msg);

        if (QWidget *w = QApplication::activeWindow())
            w->raise();

        std::int32_t groupAnalogues = 0, section = 0, session = 0;
        // The callback lets the list be fetched again while the choice is being made. The three
        // numbers are used only when the result is true.
        const bool chosen = ChooseSession(
            sessions, *FAppSettings, FSessionData,
            [this](QString &err, QString &list) { return GetSessions(err, list); }, groupAnalogues, section,
            session);
        // Giving up the choice resets the connection before the chain stops. If that reset fails,
        // its exception goes to the handlers at the end of this method.
        if (!chosen) {
            QString err;
            CheckError(ResetConnection(err), err);
            return false;
        }

        // The chosen ids go into the header first, because the calls of CheckCurrentLog and
        // LoadSalerBuyerState send it.
        FSOAPHeader.Session_ID = session;
        FSOAPHeader.Section_ID = section;
        TSessionState &st = FSessionState;
        st.SessionID = session;
        st.IsGroupAnalogues = groupAnalogues;
        st.SessionType = FSessionData.s_ID_Session_Type;

        CheckError(CheckCurrentLog(msg), msg);
        // Has to run before the direction is worked out: it refreshes FSOAPHeader, and the
        // branches below read ID_Naprav from it.
        CheckError(LoadSalerBuyerState(msg), msg);

        // The effective direction: as stated in session type 0, swapped in type 4.
        if (st.SessionType == 0)
            st.TraderDirection = FSOAPHeader.ID_Naprav;
        else if (st.SessionType == 4) {
            // Here 1 becomes 2 and 2 becomes 1, while another value such as 0 passes unchanged.
            // For session types other than 0 and 4 TraderDirection keeps the value it had.
            if (FSOAPHeader.ID_Naprav == 1)
                st.TraderDirection = 2;
            else if (FSOAPHeader.ID_Naprav == 2)
                st.TraderDirection = 1;
            else
                st.TraderDirection = FSOAPHeader.ID_Naprav;
        }
        return true;
    } catch (const soap::HttpError &e) {
        // HTTP failures and SOAP faults are shown and nothing more; the general handler further
        // down also resets the connection.
        ShowChainError(HttpStatusText(e.status(), e.message()));
    } catch (const soap::SoapFault &e) {
        ShowChainError(e.message());
    } catch (const std::exception &e) {
        // zd::Exception carries its text as a QString. The text of other exceptions comes from
        // what() and is decoded from the local 8-bit encoding.
        const auto *z = dynamic_cast<const zd::Exception *>(&e);
        ShowChainError(z ? z->message() : QString::fromLocal8Bit(e.what()));
        // The reset needs handlers of its own: the neighbouring ones do not catch what is thrown
        // inside a handler, so its exception would reach DataModuleCreate and restart the chain.
        try {
            QString err;
            CheckError(ResetConnection(err), err);
        } catch (const soap::HttpError &r) {
            ShowChainError(HttpStatusText(r.status(), r.message()));
        } catch (const zd::Exception &r) {
            ShowChainError(r.message());
        } catch (const std::exception &r) {
            ShowChainError(QString::fromLocal8Bit(r.what()));
        }
    }
    return false;
}

bool TGlobalDataModule::LoadCurrencyList()
{
    try {
        QString response;
        FMainCaller.Request(&IPolevod::GetCurrencyListFiltr, response);
        const soap::TextTable t(response);
        QString previous;
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString code0 = t.fieldString(r, 0);
            // Only a repeat directly after the same code is dropped: 643, 643, 840, 643 gives
            // three entries. Since previous starts empty, leading rows with an empty code are
            // skipped as well.
            if (code0 == previous)
                continue;
            const QString letter = code0 == QLatin1String("000") ? QStringLiteral("Валюта сделки")
                                                                 : t.fieldString(r, 1).toUpper();
            const QString decimals = t.fieldString(r, 2);
            const QString flag = t.fieldString(r, 3);
            // The list is flat with four strings for a currency, so within one load entry n starts
            // 4 * n strings after the first: the third currency (n = 2) begins at offset 8.
            CurrencyList << code0 << letter << decimals << flag;
            previous = code0;
        }
        return true;
    } catch (const std::exception &e) {
        const auto *z = dynamic_cast<const zd::Exception *>(&e);
        ShowChainError(z ? z->message() : QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void TGlobalDataModule::ReceiveReferenceData(const TReferenceData &AData)
{
    try {
        cdsTraderClients.copyFrom(AData.TraderClientsData);
        cdsClientBranches.copyFrom(AData.ClientBranchesData);
        cdsUslPost.copyFrom(AData.UslPostData);
        cdsFunds.copyFrom(AData.FundsData);
        cdsAct.copyFrom(AData.ActData);
        cdsPriceStep.copyFrom(AData.PriceStepData);
        cdsLocation.copyFrom(AData.LocationData);
        cdsValuta.copyFrom(AData.ValutaData);
        cdsCountry.copyFrom(AData.Country);

        struct ListSource
        {
            QStringList *list;
            const QString *text;
            std::vector<int> fields;
            const char *message;
        };
        // The fields are the answer's columns in the order they are stored. {1, 0, 2, 3} turns a
        // row a, b, c, d into b, a, c, d, and the payment conditions leave out column 1. The lists
        // are flat, so the number of fields is also the step from one row to the next; changing it
        // changes what every reader of that list must expect.
        const ListSource lists[] = {
            {&VolumesList,
             &AData.PaymentVolumes,
             {0, 1},
             "Возникла ошибка при получении объёмов поставки. Пожалуйста, перезапустите программу."},
            {&PaymentMomentsList,
             &AData.PaymentMoments,
             {0, 1, 2},
             "Возникла ошибка при получении моментов оплаты. Пожалуйста, перезапустите программу."},
            {&PaymentConditionsList,
             &AData.PaymentConditions,
             {0, 2, 3, 4, 5},
             "Возникла ошибка при получении условий оплаты. Пожалуйста, перезапустите программу."},
            {&DeliveryMethodsList,
             &AData.DeliveryPeriodMethods,
             {0, 1, 2},
             "Возникла ошибка при получении вариантов начала поставки. Пожалуйста, перезапустите программу."},
            {&DeliveryTermsList,
             &AData.DeliveryPeriodTerms,
             {1, 0, 2, 3},
             "Возникла ошибка при получении сроков поставки. Пожалуйста, перезапустите программу."},
        };
        for (const ListSource &l : lists) {
            bool ok = true;
            try {
                const soap::TextTable t(*l.text);
                for (int r = 0; r < t.rowCount(); ++r) {
                    QStringList row;
                    for (int f : l.fields)
                        row << t.fieldString(r, f);
                    *l.list << row; // a row is added whole or not at all
                }
                // A list that is still empty counts as a failure, just like an answer that cannot
                // be read.
                ok = !l.list->isEmpty();
            } catch (const std::exception &) {
                ok = false;
            }
            if (!ok) {
                ui::MessageRequest box;
                box.text = QString::fromUtf8(l.message);
                box.caption = QStringLiteral("Zernodesk");
                box.icon = ui::Icon::Information;
                box.systemModal = true;
                // The first list that fails ends the program, and the ones after it are not read.
                // The datasets and earlier lists stay filled.
                ui::messageBoxes().show(box);
                ui::AppState::terminate();
                return;
            }
        }
    } catch (const std::exception &e) {
        ui::showDefaultError(e);
        Stop();
    }
}

void TGlobalDataModule::ReferenceDataError(const std::exception &ErrorExc)
{
    ui::showDefaultError(ErrorExc);
    Stop();
}

void TGlobalDataModule::EnsureCargoOf(std::int32_t IdGood)
{
    // Asking again for the same good would empty cdsCargo and lose what the trader changed in it,
    // so only a different good leads to a request.
    if (FCargoIdGood != IdGood)
        GetCargoThird(IdGood, 0);
}

bool TGlobalDataModule::GetCargoThird(std::int32_t IdGood, std::int32_t Id_good_alter)
{
    QString response;
    // The request comes before the dataset is touched: if it throws, the earlier rows and
    // FCargoIdGood stay and still belong together.
    FMainCaller.Request(&IPolevod::GetFirmsCargo, IdGood, Id_good_alter, response);
    cdsCargo.empty();
    // Set before the test for an empty answer, so EnsureCargoOf does not ask again for a good that
    // has no consignees.
    FCargoIdGood = IdGood;
    if (response.isEmpty())
        return false;
    const soap::TextTable t(response);
    const zd::Formats regional = zd::regionalFormats();
    data::ControlsDisabled quiet(cdsCargo); // display updates come back in every case
    for (int r = 0; r < t.rowCount(); ++r) {
        // The whole row is read first: only complete rows are appended.
        const std::int32_t idGood = t.intField(r, 1);
        const std::int32_t idFirm = t.intField(r, 2);
        const QString location = t.fieldString(r, 6);
        const std::int32_t cargoDelete = t.intField(r, 17);
        const double value = zd::StrToFloat(t.fieldString(r, 5), regional);
        const std::int32_t idFinance = t.intField(r, 7);
        const QString inventory = t.fieldString(r, 9);
        // An empty inventory column is not read as a number. Its id and name are then left unset
        // in the new row.
        const std::int32_t idInventory = inventory.isEmpty() ? 0 : t.intField(r, 9);
        const QString inventoryName = inventory.isEmpty() ? QString() : t.fieldString(r, 10);
        const QString firm = t.fieldString(r, 4);
        const QString finance = t.fieldString(r, 8);

        cdsCargo.append();
        // CARGO_VALUE_OLD keeps the amount as read, while CARGO_VALUE drops to zero for a row
        // marked deleted. A first row with amount 12.5 and mark 1 gets Num 1, CARGO_VALUE 0 and
        // CARGO_VALUE_OLD 12.5.
        const auto set = [this](const data::FieldKey &f, const QVariant &v) {
            cdsCargo.field(f).setValue(v);
        };
        set(Cargo::Num, r + 1);
        set(Cargo::ID_GOOD, idGood);
        set(Cargo::ID_FIRM, idFirm);
        set(Cargo::LOCATION, location);
        set(Cargo::CARGO_VALUE, cargoDelete == 1 ? 0.0 : value);
        set(Cargo::CARGO_VALUE_OLD, value);
        set(Cargo::ID_FINANCE, idFinance);
        if (!inventory.isEmpty()) {
            set(Cargo::ID_DOCUM_INVENTORY, idInventory);
            set(Cargo::NAME_DOCUM_INVENTORY, inventoryName);
        }
        set(Cargo::NAME_FIRM, firm);
        set(Cargo::NAME_FINANCE, finance);
        set(Cargo::CARGO_DELETE, cargoDelete);
        cdsCargo.post();
    }
    // Appending leaves the last row current, so the cursor is put back to the start for whoever
    // reads next.
    cdsCargo.first();
    return false;
}
