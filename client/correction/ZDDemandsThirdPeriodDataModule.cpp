#include "client/correction/ZDDemandsThirdPeriodDataModule.h"

#include "client/misc/ZDMisc.h"
#include "platform/soap/TextTable.h"

TDemandsThirdPeriodDataModule::TDemandsThirdPeriodDataModule(const TScreenContext &AContext,
                                                             TDemandsGlobalData AGlobal, TDemandsCallbacks ACallbacks)
    : TDemandsDataModuleBase(AContext, AGlobal, std::move(ACallbacks), TDemandScreen::Corrections)
{
    demand_shapes::DefineGoodAnalog(cdsGoodAnalog);
    demand_shapes::DefineGoodOriginal(cdsGoodOriginal);
    FLotRows.fieldByName(QStringLiteral("CurPrice")).setOnChange([this](data::Field &) { CurPriceChanged(); });
    FLotRows.fieldByName(QStringLiteral("LotValue")).setOnChange([this](data::Field &) {
        cdsCombinedDemandsThirdLotValueChange();
    });
    FCard.fieldByName(QStringLiteral("LotValue")).setOnChange([this](data::Field &) { cdsDemandThirdInfoLotValueChange(); });
    StartWorkers();
}

TDemandsThirdPeriodDataModule::~TDemandsThirdPeriodDataModule()
{
    // Before any member goes: no worker's delivery may reach a half-destroyed module.
    DataModuleDestroy();
}

// ---- Worker deliveries ----

void TDemandsThirdPeriodDataModule::GetDemandsProcedure(data::DataSet &ADemandsData, data::DataSet &,
                                                        std::int32_t ADemandsCount)
{
    TakeListPage(ADemandsData, nullptr, nullptr, ADemandsCount, [this] {
        // After a correction the server took, its card: its arrival unlocks the screen.
        if (AwaitsCard() && !FSending)
            FetchSentCard();
    });
}

void TDemandsThirdPeriodDataModule::GetDemandInfoProcedure(data::DataSet &ADemandInfoData,
                                                           data::DataSet &ACombinedDemandData,
                                                           data::DataSet &ACurrencyData,
                                                           const TPaymentCondition &APaymentCondition,
                                                           const TDeliveryPeriod &ADeliveryPeriod)
{
    TakeCard(ADemandInfoData, ACombinedDemandData, ACurrencyData, APaymentCondition, ADeliveryPeriod);
    if (FBtnID == cvQueue)
        UpdateAlterDemandsThird();
    if (SentCardArrived() && FCallBacks.LockInterface)
        FCallBacks.LockInterface(false);
    if (FCallBacks.SetPriceStep)
        FCallBacks.SetPriceStep(Float(FCard, "PriceStep"), Text(FCard, "ActValue"), Text(FCard, "Valuta"), true);
}

void TDemandsThirdPeriodDataModule::GetAlterDemandsProcedure(data::DataSet &AAlterDemandsData)
{
    TakeQueue(AAlterDemandsData);
    UpdateAlterDemandThirdInfo();
}

void TDemandsThirdPeriodDataModule::GetAlterDemandInfoProcedure(data::DataSet &AAlterCombinedDemandData,
                                                                const TPaymentCondition &AAlterPaymentCondition,
                                                                const TDeliveryPeriod &AAlterDeliveryPeriod)
{
    TakeAlterRows(AAlterCombinedDemandData);
    FAlterPaymentConditionThird = AAlterPaymentCondition;
    FAlterDeliveryPeriodThird = AAlterDeliveryPeriod;
    SetCurPriceAlter();
}

// ---- List, card and queue ----

void TDemandsThirdPeriodDataModule::UpdateAlterDemandsThird()
{
    FIdGood = Int(FList, "IdGood");
    if (FIdGood > 0) {
        FEventGetAlterDemands->set();
        return;
    }
    EmptyDataSet(FQueue);
    if (FCallBacks.GetAlterDemandInfo)
        FCallBacks.GetAlterDemandInfo();
}

void TDemandsThirdPeriodDataModule::UpdateAlterDemandThirdInfo()
{
    FIdAlterDemand = Int(FQueue, "IdDemand");
    if (FIdAlterDemand > 0) {
        FEventGetAlterDemandInfo->set();
        return;
    }
    EmptyDataSet(FAlterRows);
    if (FCallBacks.GetAlterDemandInfo)
        FCallBacks.GetAlterDemandInfo();
}

// ---- Card rules ----

void TDemandsThirdPeriodDataModule::RecalcPrices(const QString &AActValue)
{
    RecalcLot(QStringLiteral("CurPrice"), QStringLiteral("Cost"), true, AActValue);
}

void TDemandsThirdPeriodDataModule::cdsCombinedDemandsThirdLotValueChange()
{
    SetNewLotValue();
    RecalcPrices(Text(FCard, "ActValue"));
    SetNewPrice();
    PriceStepChanged();
}

void TDemandsThirdPeriodDataModule::cdsDemandThirdInfoLotValueChange()
{
    const data::HandlerDetach detached = FLotRows.fieldByName(QStringLiteral("LotValue")).detachOnChange();
    if (!PutCardVolumeIntoFirstRow())
        return;
    RecalcPrices(Text(FCard, "ActValue"));
    SetNewPrice();
}

void TDemandsThirdPeriodDataModule::SetAct()
{
    if (FCard.isEmpty())
        return;
    FCard.edit();
    if (Int(FCard, "BaseGood") == 0 && FSessionState.SessionType == 4) {
        // A single-good lot of a session of type 4: no VAT rate in the default currency, 0 in others.
        const bool home = Text(FCard, "Valuta") == GetDefaultCurrency();
        Set(FCard, "Act", home ? QVariant() : QVariant(0));
        Set(FCard, "ActValue", home ? QStringLiteral("-") : QStringLiteral("0"));
    }
    FCard.post();
    RecalcPrices(Text(FCard, "ActValue"));
    SetNewPrice();
}

void TDemandsThirdPeriodDataModule::SetCurPriceAlter()
{
    PutAlterPrices();
    if (!FQueue.isEmpty() && FCallBacks.GetAlterDemandInfo)
        FCallBacks.GetAlterDemandInfo();
}

bool TDemandsThirdPeriodDataModule::ApplyAlterDemand()
{
    // Only the terms of the counter demand the trader looks at may be taken over.
    if (FQueue.isEmpty() || FCard.isEmpty() || FAlterDeliveredFor < 1 || FAlterDeliveredFor != Int(FQueue, "IdDemand"))
        return false;
    const data::HandlerDetach card = FCard.fieldByName(QStringLiteral("LotValue")).detachOnChange();
    const data::HandlerDetach price = FLotRows.fieldByName(QStringLiteral("CurPrice")).detachOnChange();
    const data::HandlerDetach value = FLotRows.fieldByName(QStringLiteral("LotValue")).detachOnChange();
    // The rows beside the own ones are those of the same counter demand.
    PutAlterPrices();

    FCard.edit();
    Set(FCard, "LotValue", Float(FQueue, "LotValue"));
    Set(FCard, "Cost", Float(FQueue, "Cost"));
    for (const char *f : {"Valuta", "Location", "IdUslPost", "DeliveryCondition", "UslOpl", "DeliveryPeriod", "ActValue",
                          "CodeCountry"})
        Set(FCard, f, Text(FQueue, f));
    Set(FCard, "Act", FQueue.fieldByName(QStringLiteral("Act")).value());
    FPaymentCondition = FAlterPaymentConditionThird;
    FDeliveryPeriod = FAlterDeliveryPeriodThird;
    FCard.post();

    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        // A good the counter demand does not offer keeps the own price and volume.
        if (FLotRows.fieldByName(QStringLiteral("CurPriceAlter")).isNull())
            continue;
        FLotRows.edit();
        Set(FLotRows, "CurPrice", FLotRows.fieldByName(QStringLiteral("CurPriceAlter")).value());
        Set(FLotRows, "LotValue", FLotRows.fieldByName(QStringLiteral("LotValueAlter")).value());
        FLotRows.post();
    }
    RecalcPrices(Text(FCard, "ActValue"));
    cdsDemandThirdInfoLotValueChange();
    return true;
}

void TDemandsThirdPeriodDataModule::UpdateGoodOriginal()
{
    if (cdsGoodOriginal.isEmpty() || FCard.isEmpty())
        return;
    PutGoodIntoCard(cdsGoodOriginal, QStringLiteral(". "));
    Set(FCard, "EdIzm", Text(cdsGoodOriginal, "NameEdIzm"));
    Set(FCard, "CodeEdIzm", Text(cdsGoodOriginal, "EdIzm"));
    FCard.post();
}

void TDemandsThirdPeriodDataModule::SaveInfoDemand()
{
    SaveCardSnapshot("Price");
    TDemandInfoClass &s = FDemandInfoClass;
    s.FValuta = Text(FCard, "Valuta");
    s.FPriceStep = Float(FCard, "PriceStep");
    s.FAct = Int(FCard, "Act");
    s.FNAME_COUNTRY = Text(FCard, "NameCountry");
}

bool TDemandsThirdPeriodDataModule::CheckDemandBeforAdd()
{
    const TDemandInfoClass &s = FDemandInfoClass;
    return CardDiffersFromSnapshot("Price") || Float(FCard, "PriceStep") != s.FPriceStep ||
           Text(FCard, "Valuta") != s.FValuta || Int(FCard, "Act") != s.FAct ||
           Text(FCard, "NameCountry") != s.FNAME_COUNTRY ||
           LotRowsChanged(QStringLiteral("CurPrice"), QStringLiteral("CurPriceBase"));
}

bool TDemandsThirdPeriodDataModule::CheckLotValueByGoods(QString &AErrorMsg)
{
    return TDemandsDataModuleBase::CheckLotValueByGoods(QStringLiteral("CurPrice"), QStringLiteral("Текущая цена"),
                                                        AErrorMsg);
}

bool TDemandsThirdPeriodDataModule::ChechDemandOnNull()
{
    return TermsFilled() && !FCard.fieldByName(QStringLiteral("Act")).isNull();
}

// ---- Requests ----

void TDemandsThirdPeriodDataModule::ReportFailure(const std::exception &e)
{
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(e);
}

void TDemandsThirdPeriodDataModule::UpdateEditDemand(const QString &AActValue)
{
    BeginSend();
    try {
        TDemandInfo d = DemandFromCard(TSendKind::Correction);
        d.p_PRICE = Float(FCard, "Cost");
        d.p_CUR_PRICE = Float(FCard, "CurPrice");
        d.p_LOT_VALUE = GetLotValue();
        d.p_ACT_Value = AActValue;
        PutCardGoodFields(d);
        d.p_Is_Original = Int(FCard, "IsOriginal");
        d.p_NAME_COUNTRY = Text(FCard, "NameCountry");
        d.p_Arr_TGoodInfo = LotGoods(QStringLiteral("CurPrice"));
        d.p_Arr_TFirmCargo = LotConsignees(true);
        SendCorrection(d);
        AwaitCard(Int(FList, "IdGood"));
    } catch (const std::exception &e) {
        SendFailed(e, 0);
        // A refused correction leaves the card as the trader left it, to be mended and sent again.
        if (!AwaitsCard() && FCallBacks.LockInterface)
            FCallBacks.LockInterface(false);
    }
    SendEnded();
}

void TDemandsThirdPeriodDataModule::DecideOnCounterDemand(bool (IPolevod::*AOperation)(std::int32_t, QString &,
                                                                                         std::int32_t &),
                                                          std::int32_t id)
{
    // Without a counter demand there is nothing to decide on.
    if (id < 1)
        return;
    try {
        FCaller.Request(AOperation, id);
    } catch (const std::exception &e) {
        ReportFailure(e);
    }
    UpdateAlterDemandsThird();
}

void TDemandsThirdPeriodDataModule::DopuskDemandCrossAnalog()
{
    DopuskDemandCrossAnalog(Int(FQueue, "IdDemand"));
}

void TDemandsThirdPeriodDataModule::DeleteDemandCrossAnalog()
{
    DeleteDemandCrossAnalog(Int(FQueue, "IdDemand"));
}

void TDemandsThirdPeriodDataModule::DopuskDemandCrossAnalog(std::int32_t AIdDemand)
{
    DecideOnCounterDemand(&IPolevod::AcceptAlterDemand, AIdDemand);
}

void TDemandsThirdPeriodDataModule::DeleteDemandCrossAnalog(std::int32_t AIdDemand)
{
    DecideOnCounterDemand(&IPolevod::RejectAlterDemand, AIdDemand);
}

void TDemandsThirdPeriodDataModule::DeleteDemand()
{
    try {
        FCaller.Request(&IPolevod::WithdrawDemand, Int(FList, "IdDemand"));
    } catch (const std::exception &e) {
        ReportFailure(e);
    }
    UpdateDemandsThird(FFrameNum);
}

bool TDemandsThirdPeriodDataModule::ReadGoods(
    bool (IPolevod::*AOperation)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, QString &, QString &,
                                 std::int32_t &),
    data::DataSet &ds, const std::function<void(const soap::TextTable &, int)> &AMore)
{
    QString response;
    const bool result = FCaller.Request(AOperation, FOwnSOAPHeader.Session_ID, Int(FList, "IdDemand"),
                                        Int(FList, "Idgood"), FOwnSOAPHeader.ID_Trader, response);
    ReadLookup(ds, response, [&](const soap::TextTable &t, int r) {
        ReadGoodFields(ds, t, r);
        Set(ds, "EdIzm", t.fieldString(r, 8));
        Set(ds, "NameEdIzm", t.fieldString(r, 9));
        if (AMore)
            AMore(t, r);
    });
    return result;
}

bool TDemandsThirdPeriodDataModule::GoodsAnalog()
{
    const QString edIzm = Text(FList, "edIzm");
    return ReadGoods(&IPolevod::GetGoodsAnalogList, cdsGoodAnalog, [&](const soap::TextTable &t, int r) {
        Set(cdsGoodAnalog, "NameEdIzmBuy", edIzm);
        Set(cdsGoodAnalog, "NameCountry", t.fieldString(r, 11));
        Set(cdsGoodAnalog, "CodeCountry", t.fieldString(r, 10));
    });
}

bool TDemandsThirdPeriodDataModule::GoodsOriginal()
{
    return ReadGoods(&IPolevod::GetAnalogFieldsListOriginal, cdsGoodOriginal, {});
}
