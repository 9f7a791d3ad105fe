#include "client/demands/ZDDemandsDataModuleBase.h"

#include "client/demands/ZDGetAlterDemandInfoThread.h"
#include "client/demands/ZDGetAlterDemandsThread.h"
#include "client/demands/ZDGetDemandInfoThread.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/SoapErrors.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QScopeGuard>
#include <algorithm>

using namespace demand_shapes;

namespace {

bool IsNumber(const QString &text)
{
    double v = 0;
    return zd::TryStrToFloat(text, v, zd::regionalFormats());
}

} // namespace

TDemandDataSetNames TDemandDataSetNames::For(TDemandScreen screen)
{
    if (screen == TDemandScreen::Demands) {
        return {QStringLiteral("cdsDemands"),         QStringLiteral("cdsDemandInfo"),
                QStringLiteral("cdsCombinedDemands"), QStringLiteral("cdsCurrency"),
                QStringLiteral("cdsAlterDemands"),    QStringLiteral("cdsAlterCombinedDemands"),
                QStringLiteral("cdsUslPostLink"),     QStringLiteral("cdsIncUslPost")};
    }
    return {QStringLiteral("cdsDemandsThird"),         QStringLiteral("cdsDemandThirdInfo"),
            QStringLiteral("cdsCombinedDemandsThird"), QStringLiteral("cdsCurrencyThird"),
            QStringLiteral("cdsAlterDemandsThird"),    QStringLiteral("cdsAlterCombinedDemandsThird"),
            QStringLiteral("cdsUslPostLinkThrid"),     QStringLiteral("cdsIncUslPostThrid")};
}

TDemandsDataModuleBase::TLotRowKeeper::TLotRowKeeper(data::DataSet &rows) : m_rows(rows)
{
    if (!rows.isEmpty())
        m_key = QVariantList{rows.field(Rows::NumLot).value(), rows.field(Rows::IdGood).value()};
}

TDemandsDataModuleBase::TLotRowKeeper::~TLotRowKeeper()
{
    if (m_key.isEmpty())
        return;
    try {
        m_rows.findKey(m_key);
    } catch (...) { // a pending edit that cannot be posted: that failure is already on its way
    }
}

TDemandsDataModuleBase::TDemandsDataModuleBase(const TScreenContext &AContext, TDemandsGlobalData AGlobal,
                                               TDemandsCallbacks ACallbacks, TDemandScreen AScreen)
    : FOwnAppSettings(*AContext.AppSettings), FOwnSOAPHeader(*AContext.SOAPHeader),
      // The corrections screen has no lot countdown and reads no period record.
      FOwnPeriodData(AScreen == TDemandScreen::Demands ? AContext.PeriodData : nullptr),
      FSessionState(*AContext.SessionState), FOWNHTTPRIO(*AContext.HTTPRIO),
      FCallBackSendSOAPHeader(AContext.SendSOAPHeader), FCallBacks(std::move(ACallbacks)),
      FGlobal(std::move(AGlobal)), FCaller(AContext.Caller()), FScreen(AScreen),
      FNames(TDemandDataSetNames::For(AScreen)), FList(FNames.List), FCard(FNames.Card),
      FLotRows(FNames.LotRows), FCurrency(FNames.Currency), FQueue(FNames.Queue),
      FAlterRows(FNames.AlterRows), FUslPostLink(FNames.UslPostLink), FIncUslPost(FNames.IncUslPost)
{
    demand_shapes::DefineDemandList(FList, AScreen);
    demand_shapes::DefineDemandCard(FCard, AScreen);
    demand_shapes::DefineLotRows(FLotRows, AScreen);
    demand_shapes::DefineCurrency(FCurrency);
    demand_shapes::DefineQueue(FQueue, AScreen);
    demand_shapes::DefineAlterRows(FAlterRows);
    demand_shapes::DefineUslPostLink(FUslPostLink);
    demand_shapes::DefineIncUslPost(FIncUslPost);
    FLotRows.setIndexFieldNames(QStringLiteral("NumLot;IdGood"));
    FQueue.setIndexFieldNames(QStringLiteral("NumLot"));
    FAlterRows.setIndexFieldNames(QStringLiteral("IdGood"));
}

TDemandsDataModuleBase::~TDemandsDataModuleBase()
{
    DataModuleDestroy();
}

void TDemandsDataModuleBase::DataModuleDestroy()
{
    // Terminating also sets each worker's event, so a waiting worker wakes up to end.
    FGetDemandsThread.terminate();
    FGetDemandInfoThread.terminate();
    FGetAlterDemandsThread.terminate();
    FGetAlterDemandInfoThread.terminate();
}

void TDemandsDataModuleBase::StartWorkers()
{
    const auto report = [this](void (TDemandsDataModuleBase::*error)(const std::exception &)) {
        return [this, error](const std::exception &e) { (this->*error)(e); };
    };
    FGetDemandsThread = zd::startWorker<TGetDemandsThread>(
        FEventGetDemands, FOwnAppSettings, FOwnSOAPHeader, FSessionState, FOwnPeriodData,
        [this] { return ListParameters(); },
        [this](data::DataSet &list, data::DataSet &datePost, std::int32_t count) {
            GetDemandsProcedure(list, datePost, count);
        },
        [this](int n) { FDemandsIsRunning = n; }, report(&TDemandsDataModuleBase::ErrorDemandsProcedure),
        FScreen);
    FGetDemandInfoThread = zd::startWorker<TGetDemandInfoThread>(
        FEventGetDemandInfo, FOwnAppSettings, FOwnSOAPHeader, FSessionState.SessionType,
        [this] {
            // Each card request is counted: a send knows which cards were asked for after it.
            FCardAskedFor = FIdDemand;
            ++FCardFetches;
            return TDemandCardParameters{FIdDemand, FBtnID, FSessionState.AnalogMode,
                                         FGlobal.cdsTraderClients.recordCount()};
        },
        [this](data::DataSet &card, data::DataSet &rows, data::DataSet &currency, const TPaymentCondition &pc,
               const TDeliveryPeriod &dp) { GetDemandInfoProcedure(card, rows, currency, pc, dp); },
        [this](int n) {
            FDemandInfoIsRunning = n;
            if (n > 0)
                FCardAskedFor = FIdDemand;
        },
        report(&TDemandsDataModuleBase::ErrorDemandInfoProcedure), FScreen);
    FGetAlterDemandsThread = zd::startWorker<TGetAlterDemandsThread>(
        FEventGetAlterDemands, FOwnAppSettings, FOwnSOAPHeader, [this] { return FIdGood; },
        [this](data::DataSet &queue) { GetAlterDemandsProcedure(queue); },
        [this](int n) { FAlterDemansIsRunning = n; },
        report(&TDemandsDataModuleBase::ErrorAlterDemandsProcedure), FScreen);
    FGetAlterDemandInfoThread = zd::startWorker<TGetAlterDemandInfoThread>(
        FEventGetAlterDemandInfo, FOwnAppSettings, FOwnSOAPHeader,
        [this] {
            FAlterAskedFor = FIdAlterDemand;
            return FIdAlterDemand;
        },
        [this](data::DataSet &rows, const TPaymentCondition &pc, const TDeliveryPeriod &dp) {
            // The worker asks for the next counter demand only after this delivery has run.
            FAlterDeliveredFor = FAlterAskedFor;
            GetAlterDemandInfoProcedure(rows, pc, dp);
        },
        [this](int n) { FAlterDemandInfoIsRunning = n; },
        report(&TDemandsDataModuleBase::ErrorAlterDemandInfoProcedure));
}

// ---- Worker deliveries ----

void TDemandsDataModuleBase::ErrorDemandsProcedure(const std::exception &ErrorExc)
{
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(ErrorExc);
}

void TDemandsDataModuleBase::ErrorDemandInfoProcedure(const std::exception &ErrorExc)
{
    // No stale card stays editable after a failed fetch. When it was the card a send waits for,
    // the wait ends: the screen says why and is unlocked.
    ClearDemandInfo();
    if (AwaitsCard() && !FSending && FCardFetches > FCardFetchesAtSend)
        FIdNewGood = 0;
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(ErrorExc);
}

void TDemandsDataModuleBase::ErrorAlterDemandsProcedure(const std::exception &ErrorExc)
{
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(ErrorExc);
}

void TDemandsDataModuleBase::ErrorAlterDemandInfoProcedure(const std::exception &ErrorExc)
{
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(ErrorExc);
}

void TDemandsDataModuleBase::TakeListPage(data::DataSet &ADemandsData, data::DataSet *ADatePostData,
                                          data::DataSet *ADatePostTarget, std::int32_t ADemandsCount,
                                          const std::function<void()> &AAfterCopy)
{
    FDemandsCount = ADemandsCount;
    const std::int32_t pageSize = std::max(1, FSessionState.DemandsPageSize);
    const std::int32_t pages =
        std::max<std::int32_t>(1, ADemandsCount / pageSize + (ADemandsCount % pageSize ? 1 : 0));
    FFrameNum = std::clamp(FFrameNum, 1, pages);

    const QVariant lot = FList.isEmpty() ? QVariant() : FList.field(List::NumLot).value();
    std::exception_ptr failure;
    {
        const data::ControlsDisabled quiet(FList);
        try {
            FList.copyFrom(ADemandsData);
            if (ADatePostData && ADatePostTarget)
                ADatePostTarget->copyFrom(*ADatePostData);
        } catch (...) {
            failure = std::current_exception();
        }
        // The lot the trader was on stays current; without it the first row is.
        if (lot.isValid() && !FList.locate(List::NumLot, lot))
            FList.first();
        if (AAfterCopy)
            AAfterCopy();
    }
    if (failure)
        std::rethrow_exception(failure);
    FGetDemandsCount = FList.recordCount();
    if (FCallBacks.RefreshIntarface)
        FCallBacks.RefreshIntarface();
}

void TDemandsDataModuleBase::TakeCard(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                                      data::DataSet &ACurrencyData,
                                      const TPaymentCondition &APaymentCondition,
                                      const TDeliveryPeriod &ADeliveryPeriod)
{
    const data::ControlsDisabled card(FCard);
    const data::ControlsDisabled rows(FLotRows);
    const data::ControlsDisabled currency(FCurrency);
    FCard.copyFrom(ADemandInfoData);
    FLotRows.copyFrom(ACombinedDemandData);
    FCurrency.copyFrom(ACurrencyData);
    FPaymentCondition = APaymentCondition;
    FDeliveryPeriod = ADeliveryPeriod;
}

void TDemandsDataModuleBase::TakeQueue(data::DataSet &AAlterDemandsData)
{
    const QVariant lot = FQueue.isEmpty() ? QVariant() : FQueue.field(Queue::NumLot).value();
    const data::ControlsDisabled quiet(FQueue);
    std::exception_ptr failure;
    try {
        FQueue.copyFrom(AAlterDemandsData);
    } catch (...) {
        failure = std::current_exception();
    }
    if (lot.isValid() && !FQueue.findKey({lot}))
        FQueue.first();
    if (failure)
        std::rethrow_exception(failure);
}

void TDemandsDataModuleBase::TakeAlterRows(data::DataSet &AAlterCombinedDemandData)
{
    const data::ControlsDisabled quiet(FAlterRows);
    FAlterRows.copyFrom(AAlterCombinedDemandData);
}

// ---- List and filter ----

TDemandListParameters TDemandsDataModuleBase::ListParameters() const
{
    TDemandListParameters p;
    p.DemandsType = FDemandType;
    p.DemandsTypeAnalog = FDemandTypeAnalog;
    p.FrameNum = std::max(1, FFrameNum);
    p.IdTrader = FIdTrader;
    p.FilterNumLot = FFilterNumLot;
    p.FilterNameGood = FFilterNameGood;
    p.FilterSort = FFilterSort;
    p.FilterUslPost = FFilterUslPost;
    p.FilterUnit = FFilterUnit;
    p.FilterCurrency = FFilterCurrency;
    p.FilterLotValue = FFilterLotValue;
    p.FilterPrice = FFilterPrice;
    p.FilterOrderBy = FFilterOrderBy;
    return p;
}

void TDemandsDataModuleBase::AskForPage()
{
    // Until a list's grid has been laid out, the rows of a page are not known: the page is asked
    // for when they are (the screen's PageSizeChanged), never for a page of one row first.
    if (FSessionState.DemandsPageSize < 1)
        return;
    FEventGetDemands->set();
}

void TDemandsDataModuleBase::UpdateDemands(std::int32_t AFrameNum)
{
    FFrameNum = std::max(1, AFrameNum);
    AskForPage();
}

void TDemandsDataModuleBase::FilterOwnDemands(std::int32_t AIdTrader, std::int32_t AType,
                                              std::int32_t ATypeAnalog)
{
    FIdTrader = AIdTrader;
    FDemandType = AType;
    FDemandTypeAnalog = ATypeAnalog;
    FFrameNum = 1;
    AskForPage();
}

void TDemandsDataModuleBase::SetFiltrCodeVal()
{
    FFrameNum = 1;
    AskForPage();
}

void TDemandsDataModuleBase::FiltringData(std::int32_t AFilterNumLot, const QString &AFilterNameGood,
                                          const QString &AFilterSort, const QString &AFilterUslPost,
                                          const QString &AFilterUnit, const QString &AFilterCurrency,
                                          double AFilterLotValue, double AFilterPrice,
                                          std::int32_t AFilterOrderBy)
{
    const auto anywhere = [](const QString &text) { return QLatin1Char('%') + text + QLatin1Char('%'); };
    FFrameNum = 1;
    FFilterNumLot = AFilterNumLot;
    FFilterNameGood = anywhere(AFilterNameGood);
    FFilterSort = anywhere(AFilterSort);
    FFilterUslPost = anywhere(AFilterUslPost);
    FFilterUnit = anywhere(AFilterUnit);
    FFilterCurrency = anywhere(AFilterCurrency);
    FFilterLotValue = AFilterLotValue;
    FFilterPrice = AFilterPrice;
    FFilterOrderBy = AFilterOrderBy;
    AskForPage();
}

void TDemandsDataModuleBase::SetOrderBy(std::int32_t AOrderBy)
{
    FFilterOrderBy = AOrderBy;
    FFrameNum = 1;
    AskForPage();
}

void TDemandsDataModuleBase::SetDefaultDemandId()
{
    FIdDemand = 0;
    FBtnID = cvInfo;
    // A sent demand waiting for its card: with the card forgotten it may never come (the card
    // worker skips a forgotten card), so the screen is unlocked now.
    if (FIdNewGood != 0) {
        FIdNewGood = 0;
        if (FCallBacks.LockInterface)
            FCallBacks.LockInterface(false);
    }
}

void TDemandsDataModuleBase::ClearAllDataSets()
{
    EmptyDataSet(FList);
    EmptyDataSet(FCard);
    EmptyDataSet(FQueue);
    EmptyDataSet(FLotRows);
    ClearScreenDataSets();
    FDemandsCount = 0;
    FGetDemandsCount = 0;
    // The page number never goes below 1: the next refresh asks for the first page.
    FFrameNum = 1;
    if (FCallBacks.RefreshIntarface)
        FCallBacks.RefreshIntarface();
}

double TDemandsDataModuleBase::GetLotValue() const
{
    const int field = FLotRows.field(Rows::LotValue).index();
    double total = 0;
    for (int pos = 0; pos < FLotRows.recordCount(); ++pos)
        total += FLotRows.valueAt(pos, field).toDouble();
    return total;
}

QString TDemandsDataModuleBase::CardVatTotal()
{
    const QString vat = Text(FCard, Card::ActValue);
    const QString currency = Text(FCard, Card::Valuta);
    if (!IsNumber(vat))
        return QStringLiteral("-");
    return zd::FormatFloat(GetCurrencyDisplayFormat(currency),
                           ColumnTotal(Rows::SumAct, FLotRows, vat, currency), zd::regionalFormats())
        .trimmed();
}

void TDemandsDataModuleBase::RecalcLot(const data::FieldKey &APriceField, const data::FieldKey &ATargetField,
                                       bool ACurPriceTotal, const QString &AActValue)
{
    if (FCard.isEmpty())
        return;
    const QString currency = Text(FCard, Card::Valuta);
    data::Field &price = FLotRows.field(APriceField);
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        const double value = Float(FLotRows, Rows::LotValue);
        Set(FLotRows, Rows::SumAct, GetVat(AActValue, currency, true, value, price.asFloat()));
        Set(FLotRows, Rows::CostWithAct, GetCostWithVat(AActValue, currency, true, value, price.asFloat()));
        FLotRows.post();
    }
    FCard.edit();
    Set(FCard, Card::ActValue, AActValue);
    const QString vat = Text(FCard, Card::ActValue);
    if (ACurPriceTotal)
        Set(FCard, Card::CurPrice, ColumnTotal(Rows::CurPrice, FLotRows, vat, currency));
    Set(FCard, Card::SumAct, CardVatTotal());
    FCard.field(ATargetField).setAsFloat(ColumnTotal(Rows::CostWithAct, FLotRows, vat, currency));
    FCard.post();
}

void TDemandsDataModuleBase::ChangeCurPriceInCombinedLot(std::int32_t ARatio)
{
    const data::HandlerDetach detached = FLotRows.field(Rows::CurPrice).detachOnChange();
    const TLotRowKeeper keep(FLotRows);
    const QString vat = Text(FCard, Card::ActValue);
    const QString currency = Text(FCard, Card::Valuta);
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        const double price = RoundCurrency(currency, Float(FLotRows, Rows::CurPrice) +
                                                         Float(FLotRows, Rows::PriceStep) * ARatio);
        const double value = Float(FLotRows, Rows::LotValue);
        Set(FLotRows, Rows::CurPrice, price);
        Set(FLotRows, Rows::SumAct, GetVat(vat, currency, true, value, price));
        Set(FLotRows, Rows::CostWithAct, GetCostWithVat(vat, currency, true, value, price));
        FLotRows.post();
    }
}

void TDemandsDataModuleBase::SetNewLotValue()
{
    if (FCard.isEmpty())
        return;
    const data::HandlerDetach detached = FCard.field(Card::LotValue).detachOnChange();
    FCard.edit();
    Set(FCard, Card::LotValue, GetLotValue());
    FCard.post();
}

void TDemandsDataModuleBase::SetNewCost()
{
    if (!FCard.isEmpty()) {
        FCard.edit();
        Set(FCard, Card::Price, FCard.field(Card::Cost).value());
        FCard.post();
    }
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        Set(FLotRows, Rows::Price, FLotRows.field(Rows::CurPrice).value());
        FLotRows.post();
    }
}

void TDemandsDataModuleBase::PriceStepChanged()
{
    if (FCallBacks.SetPriceStep && !FCard.isEmpty())
        FCallBacks.SetPriceStep(Float(FCard, Card::PriceStep), Text(FCard, Card::ActValue),
                                Text(FCard, Card::Valuta), false);
}

void TDemandsDataModuleBase::CurPriceChanged()
{
    RecalcLot(Rows::CurPrice, Card::Cost, true, Text(FCard, Card::ActValue));
    SetNewCost();
    PriceStepChanged();
}

bool TDemandsDataModuleBase::PutCardVolumeIntoFirstRow()
{
    // A combined lot's volume is the sum of its rows: the card's own volume does not go to them.
    if (Int(FList, List::BaseGood) != 0 || FLotRows.isEmpty())
        return false;
    const double value = Float(FCard, Card::LotValue);
    FLotRows.first();
    FLotRows.edit();
    Set(FLotRows, Rows::LotValue, value);
    FLotRows.post();
    return true;
}

void TDemandsDataModuleBase::PutGoodIntoCard(const data::DataSet &AGood, const QString &ANameEnd)
{
    const auto a = [&AGood](const data::FieldKey &field) { return GoodText(AGood, field); };
    FCard.edit();
    Set(FCard, Card::NameGood,
        a(Good::NameGood) + QLatin1Char(' ') + a(Good::Wood) + QLatin1Char(' ') + a(Good::Marka) +
            QLatin1Char(' ') + a(Good::Size_Good) + ANameEnd);
    Set(FCard, Card::Wood, a(Good::Wood));
    Set(FCard, Card::marka, a(Good::Marka));
    Set(FCard, Card::SizeGood, a(Good::Size_Good));
    Set(FCard, Card::Sort, a(Good::Sort));
    Set(FCard, Card::Standart, a(Good::standart));
    Set(FCard, Card::CodeTNVED, a(Good::CodeTNVED));
    Set(FCard, Card::packet, a(Good::packet));
    Set(FCard, Card::NameGoodRef, a(Good::NameGood));
}

QString TDemandsDataModuleBase::GoodText(const data::DataSet &AGood, const data::FieldKey &AField)
{
    return AGood.fieldByName(QString(AField.name())).asString();
}

void TDemandsDataModuleBase::SetGood(data::DataSet &AGood, const data::FieldKey &AField,
                                     const QVariant &AValue)
{
    AGood.fieldByName(QString(AField.name())).setValue(AValue);
}

void TDemandsDataModuleBase::ReadGoodFields(data::DataSet &ds, const soap::TextTable &t, int r)
{
    int pos = 0;
    for (const data::FieldKey *f : {&Good::NameGood, &Good::Wood, &Good::Marka, &Good::CodeTNVED,
                                    &Good::Size_Good, &Good::Sort, &Good::standart, &Good::packet})
        SetGood(ds, *f, t.fieldString(r, pos++));
}

void TDemandsDataModuleBase::SaveCardSnapshot(const data::FieldKey &APriceField)
{
    TDemandInfoClass &s = FDemandInfoClass;
    s.FLotValue = Float(FCard, Card::LotValue);
    s.FIdClient = Text(FCard, Card::IdClient);
    s.FPriceOffer = Float(FCard, APriceField);
    s.FIdUslPost = Text(FCard, Card::IdUslPost);
    s.FDeliveryCondition = Text(FCard, Card::DeliveryCondition);
    s.FUslOpl = Text(FCard, Card::UslOpl);
    s.FDeliveryPeriod = Text(FCard, Card::DeliveryPeriod);
    s.FLocation = Text(FCard, Card::Location);
    s.FCost = Float(FCard, Card::Cost);
    s.FFundID = Int(FCard, Card::Fund);
    s.fNameGood = Text(FCard, Card::NameGood);
    s.FSort = Text(FCard, Card::Sort);
    s.FStandart = Text(FCard, Card::Standart);
    s.FPacket = Text(FCard, Card::packet);
    s.FCodeTNVED = Text(FCard, Card::CodeTNVED);
}

bool TDemandsDataModuleBase::CardDiffersFromSnapshot(const data::FieldKey &APriceField) const
{
    const TDemandInfoClass &s = FDemandInfoClass;
    return Float(FCard, Card::LotValue) != s.FLotValue || Text(FCard, Card::IdClient) != s.FIdClient ||
           Float(FCard, APriceField) != s.FPriceOffer || Text(FCard, Card::IdUslPost) != s.FIdUslPost ||
           Text(FCard, Card::DeliveryCondition) != s.FDeliveryCondition ||
           Text(FCard, Card::UslOpl) != s.FUslOpl || Text(FCard, Card::DeliveryPeriod) != s.FDeliveryPeriod ||
           Text(FCard, Card::Location) != s.FLocation || Int(FCard, Card::Fund) != s.FFundID ||
           Text(FCard, Card::NameGood) != s.fNameGood || Text(FCard, Card::Sort) != s.FSort ||
           Text(FCard, Card::Standart) != s.FStandart || Text(FCard, Card::packet) != s.FPacket ||
           Text(FCard, Card::CodeTNVED) != s.FCodeTNVED;
}

bool TDemandsDataModuleBase::LotRowsChanged(const data::FieldKey &APriceField,
                                            const data::FieldKey &ABaseField) const
{
    const int price = FLotRows.field(APriceField).index();
    const int base = FLotRows.field(ABaseField).index();
    const int value = FLotRows.field(Rows::LotValue).index();
    const int valueBase = FLotRows.field(Rows::LotValueBase).index();
    for (int pos = 0; pos < FLotRows.recordCount(); ++pos) {
        if (FLotRows.valueAt(pos, price).toDouble() != FLotRows.valueAt(pos, base).toDouble() ||
            FLotRows.valueAt(pos, value).toDouble() != FLotRows.valueAt(pos, valueBase).toDouble())
            return true;
    }
    return false;
}

bool TDemandsDataModuleBase::TermsFilled() const
{
    return !Text(FCard, Card::DeliveryCondition).isEmpty() && !Text(FCard, Card::IdUslPost).isEmpty() &&
           !Text(FCard, Card::UslOpl).isEmpty() && !Text(FCard, Card::DeliveryPeriod).isEmpty();
}

void TDemandsDataModuleBase::SetPaymentCondition()
{
    if (FCard.isEmpty())
        return;
    FCard.edit();
    Set(FCard, Card::UslOpl, FPaymentCondition.p_P_C_TEXT);
    FCard.post();
}

void TDemandsDataModuleBase::SetDeliveryPeriod()
{
    if (FCard.isEmpty())
        return;
    FCard.edit();
    Set(FCard, Card::DeliveryPeriod, FDeliveryPeriod.p_D_P_TEXT);
    FCard.post();
}

bool TDemandsDataModuleBase::CheckLotValueByGoods(const data::FieldKey &APriceField,
                                                  const QString &AFieldCaption, QString &AErrorMsg)
{
    return CheckLotValues(FLotRows.field(APriceField), AFieldCaption, AErrorMsg);
}

bool TDemandsDataModuleBase::CheckLotValueByGoods(const QString &APriceField, const QString &AFieldCaption,
                                                  QString &AErrorMsg)
{
    return CheckLotValues(FLotRows.fieldByName(APriceField), AFieldCaption, AErrorMsg);
}

bool TDemandsDataModuleBase::CheckLotValues(const data::Field &price, const QString &AFieldCaption,
                                            QString &AErrorMsg)
{
    AErrorMsg.clear();
    // The cursor stays on the first good that fails, so the screen shows it.
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        const double value = Float(FLotRows, Rows::LotValue);
        if (!(Float(FLotRows, Rows::LotValueBase) >= value))
            AErrorMsg = QStringLiteral("Количество товара больше допустимого");
        else if (!(value > 0))
            AErrorMsg = QStringLiteral("Количество товара должно быть больше 0");
        else if (!(price.asFloat() > 0))
            AErrorMsg = AFieldCaption + QStringLiteral(" должна быть больше 0");
        if (!AErrorMsg.isEmpty())
            return false;
    }
    return true;
}

QString TDemandsDataModuleBase::GetCurrencyID(const QString &ACurrency) const
{
    const int pos = FCurrency.find(Currency::Value, ACurrency, Qt::CaseInsensitive);
    return pos < 0 ? QString() : FCurrency.recordAt(pos).asString(Currency::ID);
}

void TDemandsDataModuleBase::ClearDemandInfo()
{
    EmptyDataSet(FCard);
    EmptyDataSet(FQueue);
    EmptyDataSet(FLotRows);
}

void TDemandsDataModuleBase::PutAlterPrices()
{
    if (FQueue.isEmpty())
        return;
    const QString vat = Text(FQueue, Queue::ActValue);
    const QString currency = Text(FQueue, Queue::Valuta);
    const zd::Formats regional = zd::regionalFormats();
    double totalVat = 0;
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        const int pos = FAlterRows.find(Rows::IdGood, FLotRows.field(Rows::IdGood).value());
        if (pos >= 0) {
            const data::Record alter = FAlterRows.recordAt(pos);
            Set(FLotRows, Rows::CurPriceAlter, alter.value(Rows::CurPrice));
            Set(FLotRows, Rows::LotValueAlter, alter.value(Rows::LotValue));
        } else {
            // The counter demand does not offer this good: nothing to show beside it.
            Set(FLotRows, Rows::CurPriceAlter, QVariant());
            Set(FLotRows, Rows::LotValueAlter, QVariant());
        }
        FLotRows.post();
        totalVat += zd::StrToFloatDef(GetVat(vat, currency, false, Float(FLotRows, Rows::LotValueAlter),
                                             Float(FLotRows, Rows::CurPriceAlter)),
                                      0.0, regional);
    }
    FQueue.edit();
    const double total = ColumnTotal(Rows::CurPriceAlter, FLotRows, vat, currency);
    Set(FQueue, Queue::StartPrice, total);
    Set(FQueue, Queue::CurPrice, total);
    Set(FQueue, Queue::SumAct,
        IsNumber(vat) ? zd::FormatFloat(GetCurrencyDisplayFormat(currency), totalVat, regional).trimmed()
                      : QStringLiteral("-"));
    FQueue.post();
}

// ---- Requests ----

std::int32_t TDemandsDataModuleBase::SendDirection(TSendKind AKind) const
{
    if (FSessionState.SessionType == 0)
        return AKind == TSendKind::Correction ? 2 : 1;
    if (FSessionState.SessionType == 4)
        return AKind == TSendKind::Correction ? 1 : 2;
    return 0;
}

QString TDemandsDataModuleBase::OneLine(const QString &AText)
{
    return QString(AText).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

std::vector<TGoodInfo> TDemandsDataModuleBase::LotGoods(const data::FieldKey &APriceField) const
{
    std::vector<TGoodInfo> goods;
    for (int pos = 0; pos < FLotRows.recordCount(); ++pos) {
        const data::Record row = FLotRows.recordAt(pos);
        TGoodInfo g;
        g.p_ID_GOOD = row.asInteger(Rows::IdGood);
        g.p_LOT_VALUE = row.asFloat(Rows::LotValue);
        g.p_PRICE = row.asFloat(APriceField);
        g.p_Code_Country = row.asString(Rows::CodeCountry);
        g.p_NAME_GOOD = Text(FCard, Card::NameGoodRef);
        g.p_WOOD = Text(FCard, Card::Wood);
        g.p_MARKA = Text(FCard, Card::marka);
        g.p_SIZE_GOOD = Text(FCard, Card::SizeGood);
        g.p_SORT = Text(FCard, Card::Sort);
        g.p_STANDART = Text(FCard, Card::Standart);
        g.p_PACKET = Text(FCard, Card::packet);
        g.p_CODE_TNVED = Text(FCard, Card::CodeTNVED);
        g.p_ED_IZM = Text(FCard, Card::CodeEdIzm);
        goods.push_back(g);
    }
    return goods;
}

std::vector<TFirmCargo> TDemandsDataModuleBase::Consignees(bool ASingleTakesLotValue) const
{
    // The consignees that are not deleted, read in place: the screen's consignee list keeps its
    // rows and its cursor.
    const data::DataSet &cargo = FGlobal.cdsCargo;
    std::vector<TFirmCargo> out;
    for (int pos = 0; pos < cargo.recordCount(); ++pos) {
        const data::Record row = cargo.recordAt(pos);
        if (row.asInteger(QStringLiteral("CARGO_DELETE")) != 0)
            continue;
        TFirmCargo c;
        c.p_ID_GOOD = row.asInteger(QStringLiteral("ID_GOOD"));
        c.p_ID_FIRM = row.asInteger(QStringLiteral("ID_FIRM"));
        c.p_LOCATION = row.asString(QStringLiteral("LOCATION"));
        c.p_CARGO_VALUE = row.asFloat(QStringLiteral("CARGO_VALUE"));
        c.p_ID_FINANCE = row.asInteger(QStringLiteral("ID_FINANCE"));
        c.p_ID_DOCUM_INVENTORY = row.asInteger(QStringLiteral("ID_DOCUM_INVENTORY"));
        out.push_back(c);
    }
    if (ASingleTakesLotValue && out.size() == 1)
        out.front().p_CARGO_VALUE = GetLotValue();
    return out;
}

QString TDemandsDataModuleBase::CardCurrencyID() const
{
    const QString currency = Text(FCard, Card::Valuta);
    QString id = GetCurrencyID(currency);
    if (id.isEmpty())
        throw zd::Exception(
            QStringLiteral("Валюта \"%1\" не найдена среди валют лота. Заявка не отправлена").arg(currency));
    return id;
}

void TDemandsDataModuleBase::RefuseWhileAnotherCardIsFetched() const
{
    // The same demand's card may be on its way: what is sent is all of the card shown.
    const std::int32_t shown = FCard.isEmpty() ? 0 : Int(FCard, Card::IdDemand);
    const bool fetching = FDemandInfoIsRunning != 0 && FCardAskedFor != shown;
    const bool asked = FEventGetDemandInfo->isSet() && FIdDemand != shown;
    if (fetching || asked)
        throw zd::Exception(
            QStringLiteral("Данные заявки обновляются. Заявка не отправлена, повторите отправку"));
}

TDemandInfo TDemandsDataModuleBase::DemandFromCard(TSendKind AKind) const
{
    TDemandInfo d;
    d.p_ID_Demand = Int(FCard, Card::IdDemand);
    d.p_ID_GOOD = Int(FCard, Card::IdGood);
    d.p_ID_Naprav = SendDirection(AKind);
    d.p_BASE_GOOD = Int(FCard, Card::BaseGood);
    d.p_NUM_LOT = Int(FCard, Card::NumLot);
    d.p_PRICE_STEP = Float(FCard, Card::PriceStep);
    d.p_CODE_TNVED = Text(FCard, Card::CodeTNVED);
    d.p_SORT = Text(FCard, Card::Sort);
    d.p_Location = Text(FCard, Card::Location);
    d.p_DELIVERY_CONDITION = OneLine(Text(FCard, Card::DeliveryCondition));
    d.p_DELIVERY_PERIOD = OneLine(Text(FCard, Card::DeliveryPeriod));
    d.p_USL_OPL = OneLine(Text(FCard, Card::UslOpl));
    d.p_ADD_INFORMATION = Text(FCard, Card::AddInformation);
    d.p_NAME_GOOD = Text(FCard, Card::NameGoodRef);
    d.p_NAME_SH = Text(FCard, Card::EdIzm);
    d.p_NAME_ENG = Text(FCard, Card::Valuta);
    d.p_CODE_VAL = CardCurrencyID();
    d.p_RegNumClient = Text(FCard, Card::IdClient);
    d.p_CUR_INCOTERM_DELIVERY = Text(FCard, Card::IdUslPost);
    return d;
}

void TDemandsDataModuleBase::PutCardGoodFields(TDemandInfo &d) const
{
    d.p_WOOD = Text(FCard, Card::Wood);
    d.p_MARKA = Text(FCard, Card::marka);
    d.p_SIZE_GOOD = Text(FCard, Card::SizeGood);
    d.p_STANDART = Text(FCard, Card::Standart);
    d.p_ED_IZM = Text(FCard, Card::CodeEdIzm);
}

void TDemandsDataModuleBase::SendCorrection(const TDemandInfo &d)
{
    RefuseWhileAnotherCardIsFetched();
    std::int32_t newGood = 0;
    std::int32_t newDemand = 0;
    RequestGoesOut();
    if (d.p_BASE_GOOD < 1)
        FCaller.Request(&IPolevod::EditEngDemand, d, FPaymentCondition, FDeliveryPeriod, newGood, newDemand);
    else
        FCaller.Request(&IPolevod::EditEngCombinedDemand, d, FPaymentCondition, FDeliveryPeriod, newGood,
                        newDemand);
    FIdNewGood = newGood;
    FIdNewDemand = newDemand;
}

std::vector<TFirmCargo> TDemandsDataModuleBase::LotConsignees(bool ASingleTakesLotValue)
{
    // The global set may hold another lot's consignees (the focus moved on while a panel showed
    // them): those of the card's own good go out.
    const std::int32_t good = Int(FCard, Card::IdGood);
    if (good > 0 && FGlobal.EnsureCargoOf)
        FGlobal.EnsureCargoOf(good);
    return Consignees(ASingleTakesLotValue);
}

void TDemandsDataModuleBase::BeginSend()
{
    FSending = true;
    FRequestSent = false;
    if (FCallBacks.LockInterface)
        FCallBacks.LockInterface(true);
}

void TDemandsDataModuleBase::AwaitCard(std::int32_t AGood)
{
    if (FIdNewGood == 0)
        FIdNewGood = AGood;
    // Waiting all the same when no good is known.
    if (FIdNewGood == 0)
        FIdNewGood = -1;
}

void TDemandsDataModuleBase::SendFailed(const std::exception &e, std::int32_t AIdDemand)
{
    const bool unknown = FRequestSent && (dynamic_cast<const soap::HttpError *>(&e) != nullptr ||
                                          dynamic_cast<const soap::SoapFault *>(&e) != nullptr);
    FIdNewGood = 0;
    FIdNewDemand = 0;
    if (unknown) {
        // The server may have applied it: no second send until its state is read again.
        FIdNewDemand = AIdDemand;
        AwaitCard(Int(FCard, Card::IdGood));
    }
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(e);
}

void TDemandsDataModuleBase::SendEnded()
{
    FSending = false;
    FCardFetchesAtSend = FCardFetches;
    UpdateDemands(FFrameNum);
}

void TDemandsDataModuleBase::FetchSentCard()
{
    // The demands screen fetches the sent demand wherever it stands; the corrections screen shows
    // the list's row, moved to the corrected demand when the page has it.
    std::int32_t id = Int(FList, List::IdDemand);
    if (FIdNewDemand > 0 && (FScreen == TDemandScreen::Demands || FList.locate(List::IdDemand, FIdNewDemand)))
        id = FIdNewDemand;
    FIdNewDemand = 0;
    if (id > 0) {
        RequestCard(id, FBtnID, card_plan::TCardTrigger::Sent);
        return;
    }
    // Nothing left to show: no card will come, so the screen is unlocked here.
    FIdNewGood = 0;
    EmptyDataSet(FCard);
    EmptyDataSet(FLotRows);
    if (FCallBacks.LockInterface)
        FCallBacks.LockInterface(false);
}

void TDemandsDataModuleBase::RequestCard(std::int32_t AIdDemand, std::int32_t AView,
                                         card_plan::TCardTrigger ATrigger)
{
    using Card = card_plan::TCardRequestPlan::Card;
    const card_plan::TCardRequestPlan plan = card_plan::PlanCardRequest(
        FScreen, ATrigger, {FIdDemand, FBtnID, FIdNewDemand > 0, !FQueue.isEmpty()}, AIdDemand, AView);
    if (plan.take) {
        FIdDemand = AIdDemand;
        FBtnID = AView;
    }
    if (plan.card == Card::Fetch) {
        FEventGetDemandInfo->set();
    } else if (plan.card == Card::Empty) {
        EmptyDataSet(FCard);
        EmptyDataSet(FLotRows);
        if (plan.tellEmptied && FCallBacks.GetAlterDemandInfo)
            FCallBacks.GetAlterDemandInfo();
    }
    if (plan.lookUpConditions)
        GetIncDelivCondLink(Int(FList, List::IdGood), Int(FList, List::IdUslPost));
}

bool TDemandsDataModuleBase::SentCardArrived()
{
    // A card asked for before the send ended may show the server's state before it.
    if (!AwaitsCard() || FSending || FCardFetches <= FCardFetchesAtSend)
        return false;
    FIdNewGood = 0;
    return true;
}

void TDemandsDataModuleBase::ReadLookup(data::DataSet &ds, const QString &table,
                                        const std::function<void(const soap::TextTable &, int)> &row)
{
    EmptyDataSet(ds);
    if (!table.isEmpty()) {
        const soap::TextTable t(table);
        const data::ControlsDisabled quiet(ds);
        for (int r = 0; r < t.rowCount(); ++r) {
            ds.append();
            row(t, r);
            ds.post();
        }
    }
    ds.first();
}

bool TDemandsDataModuleBase::SetObservedDemand(std::int32_t p_Add_Del_Sign)
{
    return SetObservedDemand(Int(FList, List::IdDemand), p_Add_Del_Sign);
}

bool TDemandsDataModuleBase::SetObservedDemand(std::int32_t AIdDemand, std::int32_t p_Add_Del_Sign)
{
    const auto reread = qScopeGuard([this] { UpdateDemands(FFrameNum); });
    return FCaller.Request(&IPolevod::SetObservedDemand, AIdDemand, p_Add_Del_Sign);
}

bool TDemandsDataModuleBase::GetIncotermDeliveryLink()
{
    QString response;
    const TPolevodAnswer answer =
        FCaller.Call(&IPolevod::GetIncotermDeliveryLink, Int(FList, List::IdGood), response);
    if (!answer.ErrMsg.isEmpty())
        answer.Check();
    ReadLookup(FUslPostLink, response, [this](const soap::TextTable &t, int r) {
        Set(FUslPostLink, UslPostLink::IdEng, t.fieldString(r, 0));
        Set(FUslPostLink, UslPostLink::IdUslPost, t.fieldString(r, 1));
        Set(FUslPostLink, UslPostLink::is_fixed_deliv_condition_agri, t.fieldString(r, 2));
    });
    std::int32_t own = 0;
    if (!soap::TextTable::parseInt(Text(FList, List::IdUslPost), own))
        return answer.Result;
    for (int pos = 0; pos < FUslPostLink.recordCount(); ++pos) {
        const data::Record row = FUslPostLink.recordAt(pos);
        std::int32_t id = 0;
        if (soap::TextTable::parseInt(row.asString(UslPostLink::IdUslPost), id) && id == own)
            FSessionState.IsFixedDelivCondition = row.asInteger(UslPostLink::is_fixed_deliv_condition_agri);
    }
    return answer.Result;
}

bool TDemandsDataModuleBase::GetIncDelivCondLink(std::int32_t idgood, std::int32_t Iduslpost)
{
    QString response;
    const TPolevodAnswer answer = FCaller.Call(&IPolevod::GetIncDelivCondLink, idgood, Iduslpost, response);
    if (!answer.ErrMsg.isEmpty())
        answer.Check();
    ReadLookup(FIncUslPost, response, [this](const soap::TextTable &t, int r) {
        Set(FIncUslPost, IncUslPost::deliv_condition, t.fieldString(r, 0));
        Set(FIncUslPost, IncUslPost::stat_agri_deliv_condition, t.fieldString(r, 1));
    });
    return answer.Result;
}
