// The demands screen against the simulator's demand world, headless: the list with its filters,
// search, sort, display currency and paging, the period layout, row looks, the error routing,
// the card panel's views and sending from them.
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "platform/soap/SoapErrors.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "platform/thread/Worker.h"
#include "sim/TradingServerSim.h"
#include "client/core/ZDMisc.h"
#include "client/demands/ZDDeliveryPeriod.h"
#include "client/demands/ZDPaymentConditions.h"
#include "tests/demands/DemandFormsFixture.h"
#include "tests/demands/DemandTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The main window as far as the screen sees it: it keeps the messages the screen posts.
class Host : public QWidget
{
public:
    struct Message
    {
        int msg;
        qintptr wParam;
    };
    std::vector<Message> posted;
    int count(int msg) const
    {
        return int(std::count_if(posted.begin(), posted.end(), [msg](const Message &m) { return m.msg == msg; }));
    }

protected:
    bool event(QEvent *e) override
    {
        if (const auto *m = ui::asWindowMessage(e)) {
            posted.push_back({m->message, m->wParam});
            return true;
        }
        return QWidget::event(e);
    }
};

class DemandsScreen : public ::testing::Test
{
protected:
    DemandsScreen()
    {
        EXPECT_TRUE(server.start());
        GlobalDataModule = &global;
        global.FAppSettings->FAppCaption = QStringLiteral("Zernodesk 1.0.0.0 - Демо");
        global.FAppSettings->FServerURL = server.url();
        global.FAppSettings->FFormatSettings = demandtest::ServerFormats();
        global.HTTPRIOMAIN.url = server.url();
        global.FSOAPHeader = TTraderHeader{101, 11, 1, 8812, 3, 1, QStringLiteral("ключ")};
        global.FPeriodData.per_ID_Type_Period = 2;
        global.FPeriodData.per_ID_State = 3;
        global.FPeriodData.per_Sound_Time_Begin = 300.0 / 86400.0;
        DemandsPageSize = 20;
        SessionType = 0;
        TraderDirection = 1;
        IsGroupAnalogues = 0;
        OutputCurrencyCode = QStringLiteral("000");
        PendingDemandFilterThirdIndex = 0;
        FillReferences();
        frame = new TDemandsFrame(&host);
        auto *l = new QVBoxLayout(&host);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(frame);
        host.resize(1200, 760);
        host.show();
    }
    ~DemandsScreen() override
    {
        delete frame;
        EXPECT_TRUE(zd::Worker::waitForAll(10s));
        QCoreApplication::removePostedEvents(nullptr);
        GlobalDataModule = nullptr;
        DemandsPageSize = 1;
        SessionType = 0;
        TraderDirection = 0;
        OutputCurrencyCode.clear();
        AnalogMode = 0;
        PressedButtonID = 0;
        CargoCount = 0;
        IsFixedDelivCondition = 0;
        PendingDemandFilterThirdIndex = 0;
    }

    void FillReferences()
    {
        const auto add = [](data::DataSet &ds, std::initializer_list<std::pair<const char *, QVariant>> values) {
            ds.append();
            for (const auto &[f, v] : values)
                ds.fieldByName(QLatin1String(f)).setValue(v);
            ds.post();
        };
        add(global.cdsValuta, {{"CodeVal", QStringLiteral("000")}, {"NameVal", QStringLiteral("Валюта заявки")}});
        add(global.cdsValuta, {{"CodeVal", QStringLiteral("933")}, {"NameVal", QStringLiteral("BYN")}});
        add(global.cdsAct, {{"ID", 3}, {"Value", 20.0}, {"StrValue", QStringLiteral("20")}});
        add(global.cdsAct, {{"ID", 4}, {"Value", -1.0}, {"StrValue", QStringLiteral("Без НДС")}});
        add(global.cdsTraderClients, {{"CodeClient", QStringLiteral("100234")}, {"NameClient", QStringLiteral("ОАО Зерно")}});
        add(global.cdsClientBranches,
            {{"CodeClient", QStringLiteral("100234")}, {"BranchID", 111}, {"BranchName", QStringLiteral("Филиал 1")}});
        add(global.cdsUslPost, {{"IdUslPost", QStringLiteral("1")}, {"IdEng", QStringLiteral("FCA")}});
        global.cdsValuta.first();
        global.cdsTraderClients.first();
    }

    TScreenContext Context()
    {
        TScreenContext c;
        c.AppSettings = global.FAppSettings.get();
        c.SOAPHeader = &global.FSOAPHeader;
        c.PeriodData = &global.FPeriodData;
        c.HTTPRIO = &global.HTTPRIOMAIN;
        c.SendSOAPHeader = [this] { global.SendSOAPHeader(); };
        c.Error = [this](const std::exception &e) { connectionErrors.push_back(QString::fromUtf8(e.what())); };
        c.GetExchangeTime = [](QString &t) { t = QStringLiteral("12:34:56"); };
        return c;
    }

    TDemandsDataModule &dm() { return *frame->FDemandsDataModule; }

    // Initialises the screen and waits for the first page.
    void Init()
    {
        frame->InitialisationFrame(Context());
        ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandsCount > 0 && !dm().cdsDemands.isEmpty(); }));
        Settle();
    }

    // Until no list request is on its way: each filter filled at initialisation asks once, and
    // asks that meet a running request make one more round.
    void Settle()
    {
        std::size_t seen = 0;
        for (int k = 0; k < 50; ++k) {
            zdtest::pump(60);
            const std::size_t now = Asked(kAllOps[0]) + Asked(kAllOps[1]) + Asked(kAllOps[2]);
            if (now == seen && dm().FDemandsIsRunning == 0)
                return;
            seen = now;
        }
    }
    static inline const QString kAllOps[3] = {QStringLiteral("GetFilterDemandsNew"), QStringLiteral("GetOwnBuyFilterDemandsNew"),
                                              QStringLiteral("GetOwnFilterDemandsNew")};

    // Waits until `op` was asked `n` times in all and its answer was taken over.
    const sim::LoggedCall Next(const QString &op, std::size_t n)
    {
        EXPECT_TRUE(zdtest::waitUntil([&] { return server.requests(op).size() >= n && dm().FDemandsIsRunning == 0; }))
            << op.toStdString();
        Settle();
        const auto calls = server.requests(op);
        return calls.empty() ? sim::LoggedCall{} : calls.back();
    }
    std::size_t Asked(const QString &op) const { return server.requests(op).size(); }

    void FocusLot(int numLot)
    {
        ASSERT_TRUE(dm().cdsDemands.locate(QStringLiteral("NumLot"), {numLot}));
        zdtest::pump(10);
    }
    bool CardOf(int numLot)
    {
        return zdtest::waitUntil([&] {
            return dm().FDemandInfoIsRunning == 0 && !dm().cdsDemandInfo.isEmpty() &&
                   dm().cdsDemandInfo.fieldByName(QStringLiteral("NumLot")).asInteger() == numLot;
        });
    }

    demandtest::MoneyEnvironment env;
    ui::RecordingMessageBoxes boxes;
    sim::TradingServerSim server;
    TGlobalDataModule global{QCoreApplication::applicationFilePath(), TAccessComponents{}};
    Host host;
    TDemandsFrame *frame = nullptr;
    std::vector<QString> connectionErrors;
};

const QString kAll = QStringLiteral("GetFilterDemandsNew");
const QString kOwnBuy = QStringLiteral("GetOwnBuyFilterDemandsNew");

TEST_F(DemandsScreen, InitialisationFillsTheFiltersAndShowsTheFirstPage)
{
    Init();
    QStringList items;
    for (int k = 0; k < frame->cbDemandFilter->count(); ++k)
        items << frame->cbDemandFilter->itemText(k) + u'=' + frame->cbDemandFilter->itemData(k).toString();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Все=0"), QStringLiteral("Свои на покупку=2"),
                                  QStringLiteral("Наблюдаемые=5"), QStringLiteral("Сделано в Беларуси=10")}));
    EXPECT_EQ(frame->cbDemandFilter->currentText(), QStringLiteral("Все"));
    EXPECT_EQ(frame->cbDemandFilterAdr->currentData().toInt(), 6);
    EXPECT_EQ(frame->cbbOrder->currentText(), QStringLiteral("Номер лота"));
    EXPECT_EQ(frame->LCBValutaFiltr->currentData().toString(), QStringLiteral("000"));
    const sim::LoggedCall last = Next(kAll, 1);
    EXPECT_EQ(last.param(QStringLiteral("v_Frame_Num")).i, 1);
    EXPECT_EQ(last.param(QStringLiteral("v_Flt")).i, 0);
    EXPECT_EQ(last.param(QStringLiteral("v_Size")).i, 20);
    EXPECT_EQ(frame->pCountDemands->text(), QStringLiteral("12"));
    EXPECT_EQ(frame->pCurDemands->text(), QStringLiteral("1-12"));
    EXPECT_FALSE(frame->btnNextLot->isEnabled());
    EXPECT_FALSE(frame->btnPreviousLot->isEnabled());
    EXPECT_EQ(frame->lblRefreshTime->text(), QStringLiteral("12:34:56"));
    EXPECT_TRUE(frame->pMain1ClientInfo->isHidden());
    EXPECT_FALSE(frame->btnEditDemand->isVisible());
}

TEST_F(DemandsScreen, PagesThroughFortyFiveDemands)
{
    server.locked([&] {
        const sim::DemandsWorld::Demand base = *server.demands().lot(101);
        for (int k = 0; k < 33; ++k) {
            sim::DemandsWorld::Demand d = base;
            d.id = 8000 + k;
            d.idGood = 8500 + k;
            d.lotId = d.id;
            d.numLot = 200 + k;
            for (auto &g : d.goods)
                g.id = 8500 + k;
            server.demands().put(d);
        }
    });
    Init();
    EXPECT_EQ(frame->pCountDemands->text(), QStringLiteral("45"));
    EXPECT_EQ(frame->pCurDemands->text(), QStringLiteral("1-20"));
    EXPECT_FALSE(frame->btnPreviousLot->isEnabled());
    ASSERT_TRUE(frame->btnNextLot->isEnabled());
    std::size_t asked = Asked(kAll);
    frame->btnNextLot->click();
    EXPECT_EQ(Next(kAll, ++asked).param(QStringLiteral("v_Frame_Num")).i, 2);
    EXPECT_EQ(frame->pCurDemands->text(), QStringLiteral("21-40"));
    EXPECT_TRUE(frame->btnPreviousLot->isEnabled());
    EXPECT_TRUE(frame->btnNextLot->isEnabled());
    frame->btnNextLot->click();
    EXPECT_EQ(Next(kAll, ++asked).param(QStringLiteral("v_Frame_Num")).i, 3);
    EXPECT_EQ(frame->pCurDemands->text(), QStringLiteral("41-45"));
    EXPECT_FALSE(frame->btnNextLot->isEnabled());
    frame->btnPreviousLot->click();
    EXPECT_EQ(Next(kAll, ++asked).param(QStringLiteral("v_Frame_Num")).i, 2);

    // After a clear (an error stop) the next refresh asks for the first page again.
    ui::sendMessage(frame, WM_CLEAR_DATA);
    EXPECT_EQ(frame->pCurDemands->text(), QStringLiteral("0"));
    EXPECT_EQ(frame->pCountDemands->text(), QStringLiteral("0"));
    EXPECT_FALSE(frame->btnNextLot->isEnabled());
    ui::sendMessage(frame, WM_REFRESH_DATA);
    EXPECT_TRUE(zdtest::waitUntil([&] { return frame->pCurDemands->text() == QStringLiteral("1-20"); }));
    EXPECT_EQ(Next(kAll, ++asked).param(QStringLiteral("v_Frame_Num")).i, 1);
}

TEST_F(DemandsScreen, FiltersSearchSortAndCurrencyOnTheWire)
{
    Init();
    std::size_t all = Asked(kAll);
    frame->cbDemandFilter->setCurrentIndex(1); // "Свои на покупку"
    const sim::LoggedCall own = Next(kOwnBuy, 1);
    EXPECT_EQ(own.param(QStringLiteral("v_ID_Trader")).i, 101);
    EXPECT_EQ(own.param(QStringLiteral("v_Flt")).i, 2);
    EXPECT_EQ(own.param(QStringLiteral("v_Frame_Num")).i, 1);
    EXPECT_EQ(PendingDemandFilterThirdIndex, 1);

    frame->cbDemandFilter->setCurrentIndex(2); // "Наблюдаемые"
    EXPECT_EQ(Next(kAll, ++all).param(QStringLiteral("v_Flt")).i, 5);
    frame->cbDemandFilter->setCurrentIndex(0);
    Next(kAll, ++all);

    frame->meFilterNumLot->setText(QStringLiteral("103"));
    frame->meFilterNameGood->setText(QStringLiteral("Рожь"));
    frame->meFilterPrice->setText(QStringLiteral("390,5"));
    frame->cbbOrder->setCurrentIndex(3);
    frame->btnFilterApply->click();
    sim::LoggedCall search = Next(kAll, ++all);
    EXPECT_EQ(search.param(QStringLiteral("v_Num_Lot")).i, 103);
    EXPECT_EQ(search.param(QStringLiteral("v_Name_Good")).s, QStringLiteral("%Рожь%"));
    EXPECT_DOUBLE_EQ(search.param(QStringLiteral("v_Price")).d, 390.5);
    EXPECT_EQ(search.param(QStringLiteral("v_OrderBy")).i, 3);

    // "Очистить" sends sort order 0 while the list still shows its item.
    frame->btnFilterClear->click();
    search = Next(kAll, ++all);
    EXPECT_EQ(search.param(QStringLiteral("v_Num_Lot")).i, 0);
    EXPECT_EQ(search.param(QStringLiteral("v_OrderBy")).i, 0);
    EXPECT_EQ(frame->cbbOrder->currentIndex(), 3);
    EXPECT_TRUE(frame->meFilterNameGood->text().isEmpty());

    // A click on the sort list asks with its order.
    frame->cbbOrder->setCurrentIndex(1);
    Q_EMIT frame->cbbOrder->activated(1);
    EXPECT_EQ(Next(kAll, ++all).param(QStringLiteral("v_OrderBy")).i, 1);

    // The display currency through its lookup list.
    frame->SetDisplayCurrency(QStringLiteral("933"));
    EXPECT_EQ(Next(kAll, ++all).param(QStringLiteral("v_Code_Val_Out")).s, QStringLiteral("933"));
    EXPECT_EQ(OutputCurrencyCode, QStringLiteral("933"));
    frame->SetDisplayCurrency(QStringLiteral("000"));
    EXPECT_EQ(Next(kAll, ++all).param(QStringLiteral("v_Code_Val_Out")).s, QStringLiteral("000"));
}

TEST_F(DemandsScreen, CurrencyChosenBeforeInitialisationAsksNothing)
{
    // The lookup list is empty before the screen is initialised: the code only waits.
    frame->SetDisplayCurrency(QStringLiteral("933"));
    EXPECT_EQ(OutputCurrencyCode, QStringLiteral("933"));
    zdtest::pump(50);
    EXPECT_EQ(Asked(kAll), 0u);
}

TEST_F(DemandsScreen, PeriodLayoutCountdownAndTexts)
{
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    EXPECT_EQ(frame->FCurIdPeriodState, 2);
    EXPECT_FALSE(frame->btnAddDemand->isHidden());
    EXPECT_FALSE(frame->btnAddAlterDemand->isHidden());
    EXPECT_FALSE(frame->btnCrossDemand->isHidden());
    EXPECT_TRUE(frame->btnEditDemand->isHidden());
    EXPECT_TRUE(frame->UpdateTimerInDemands->enabled());
    EXPECT_TRUE(frame->cbDemandFilterAdr->isHidden());
    EXPECT_EQ(frame->btnAddDemand->text(), QStringLiteral("Заявка на покупку"));
    EXPECT_EQ(frame->lblLegendCorrectDemand->text(), QStringLiteral("- Скорректированная    заявка на продажу"));

    // The countdown column is rewritten each tick, only while the period is active.
    frame->UpdateTimerInDemands->fire();
    const int time = dm().cdsDemands.fieldIndex(QStringLiteral("Time"));
    EXPECT_TRUE(dm().cdsDemands.valueAt(0, time).toString().contains(u'/'));

    // Addressed demands: the address filter and the status column instead.
    std::size_t all = Asked(kAll);
    global.FPeriodData.per_ID_Type_Period = 5;
    global.FPeriodData.per_ID_State = 2;
    ui::sendMessage(frame, WM_REFRESH_DATA);
    EXPECT_EQ(Next(kAll, ++all).param(QStringLiteral("v_Flt")).i, 6);
    EXPECT_FALSE(frame->cbDemandFilterAdr->isHidden());
    EXPECT_TRUE(frame->cbDemandFilter->isHidden());
    EXPECT_TRUE(frame->GridDemands->column(QStringLiteral("GridDemandsDBTableView1ADDR_STATUS"))->isVisible());
    EXPECT_FALSE(frame->GridDemands->column(QStringLiteral("GridDemandsDBTableView1Time"))->isVisible());
    EXPECT_FALSE(frame->UpdateTimerInDemands->enabled());
    EXPECT_TRUE(frame->cxBtnObserved->isHidden());

    // A seller in the first period corrects his own demands.
    TraderDirection = 2;
    global.FPeriodData.per_ID_Type_Period = 1;
    ui::sendMessage(frame, WM_REFRESH_DATA);
    EXPECT_FALSE(frame->btnEditDemand->isHidden());
    EXPECT_TRUE(frame->btnAddDemand->isHidden());
}

TEST_F(DemandsScreen, RowLooksAndCellTexts)
{
    Init();
    data::DataSetModel *model = frame->GridDemands->dataModel();
    data::DataSet &list = dm().cdsDemands;
    const int trader = list.fieldIndex(QStringLiteral("IdTrader"));
    const int nameCol = frame->GridDemands->column(QStringLiteral("GridDemandsDBTableView1NameGood"))->index();
    // A row of the own trader, corrected, and another trader's row.
    list.setRecNo(1);
    list.edit();
    list.fieldByName(QStringLiteral("IdTrader")).setAsInteger(101);
    list.fieldByName(QStringLiteral("PrCorrect")).setAsInteger(0);
    list.post();
    list.setRecNo(2);
    list.edit();
    list.fieldByName(QStringLiteral("IdTrader")).setAsInteger(202);
    list.fieldByName(QStringLiteral("PrCorrect")).setAsInteger(1);
    list.fieldByName(QStringLiteral("PR_ANALOG")).setAsString(QStringLiteral("1"));
    list.fieldByName(QStringLiteral("IdUslPost")).setAsString(QStringLiteral("1"));
    list.fieldByName(QStringLiteral("DeliveryCondition")).setAsString(QStringLiteral("склад"));
    list.post();
    list.setRecNo(3);
    ASSERT_EQ(list.valueAt(0, trader).toInt(), 101);
    const auto colour = [&](int row, int role) { return model->data(model->index(row, nameCol), role).value<QColor>(); };
    EXPECT_EQ(colour(0, Qt::BackgroundRole), QColor(238, 238, 238));
    EXPECT_EQ(colour(0, Qt::ForegroundRole), QColor(46, 119, 28));
    EXPECT_EQ(colour(1, Qt::BackgroundRole), QColor(192, 192, 192));
    EXPECT_EQ(colour(1, Qt::ForegroundRole), QColor(64, 64, 192));
    // The focused row is painted over.
    list.setRecNo(1);
    EXPECT_EQ(colour(0, Qt::BackgroundRole), QColor(10, 36, 106));
    EXPECT_EQ(colour(0, Qt::ForegroundRole), QColor(255, 255, 128));

    const int analog = frame->GridDemands->column(QStringLiteral("GridDemandsDBTableView1PR_ANALOG"))->index();
    const int condition = frame->GridDemands->column(QStringLiteral("GridDemandsDBTableView1DeliveryCondition"))->index();
    EXPECT_EQ(model->text(1, analog), QStringLiteral("Да"));
    EXPECT_EQ(model->text(1, condition), QStringLiteral("FCA склад"));

    // The wheel moves the focus, without wrapping.
    list.setRecNo(1);
    frame->GridDemands->moveFocus(-1);
    EXPECT_EQ(list.recNo(), 1);
    QWheelEvent down(QPointF(20, 40), frame->GridDemands->mapToGlobal(QPointF(20, 40)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(frame->GridDemands->viewport(), &down);
    EXPECT_EQ(list.recNo(), 2);
}

TEST_F(DemandsScreen, ErrorsReachTheirPlaceAndClearThePendingStatus)
{
    Init();
    frame->FMessage = 2;
    frame->ErrorDemandsFrame(soap::HttpError(0, QStringLiteral("A connection with the server could not be established")));
    EXPECT_EQ(connectionErrors.size(), 1u);
    EXPECT_TRUE(boxes.shown.empty());
    zdtest::pump(10);
    ASSERT_EQ(host.count(WM_SHOW_STATUS), 1);
    EXPECT_EQ(host.posted.back().wParam, 0); // nothing was placed

    frame->ErrorDemandsFrame(soap::SoapFault(QStringLiteral("Сбой сервера")));
    zdtest::pump(10);
    EXPECT_EQ(host.count(WM_ERROR_STOP), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Сбой сервера"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);

    frame->ErrorDemandsFrame(zd::Exception(QStringLiteral("Лот снят с торгов")));
    zdtest::pump(10);
    EXPECT_EQ(host.count(WM_ERROR_STOP), 1);
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(connectionErrors.size(), 1u);
    EXPECT_TRUE(frame->btnEditDemandInfo->isEnabled()); // unlocked
    EXPECT_EQ(frame->FMessage, 0);
}

TEST_F(DemandsScreen, InformationViewTogglesAndFollowsTheDoubleClick)
{
    Init();
    FocusLot(102);
    frame->btnInfoDemand->click();
    EXPECT_FALSE(frame->pMain1ClientInfo->isHidden());
    EXPECT_EQ(frame->FPrButton, 4);
    EXPECT_EQ(frame->lblNameInfo->text(), QStringLiteral("Информация по заявке"));
    ASSERT_TRUE(CardOf(102));
    EXPECT_TRUE(frame->btnEditDemandInfo->isHidden());
    EXPECT_FALSE(frame->GridDemandInfo->row(QStringLiteral("GridDemandInfoLocation"))->isEditable());
    EXPECT_EQ(frame->GridDemandInfo->row(QStringLiteral("GridDemandInfoNumLot"))->text(), QStringLiteral("102"));
    // The same button again closes the panel and the card is forgotten.
    frame->btnInfoDemand->click();
    EXPECT_TRUE(frame->pMain1ClientInfo->isHidden());
    EXPECT_TRUE(dm().cdsDemandInfo.isEmpty());
    // A double click on a row does what the button does.
    const int row = dm().cdsDemands.recNo() - 1;
    const QRect cell = frame->GridDemands->visualRect(frame->GridDemands->dataModel()->index(row, 4));
    QTest::mouseDClick(frame->GridDemands->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(frame->pMain1ClientInfo->isHidden());
    EXPECT_TRUE(CardOf(102));
    // Another lot follows in the open view.
    FocusLot(103);
    EXPECT_TRUE(CardOf(103));
    EXPECT_EQ(frame->lblCurLot->text(), QStringLiteral("103"));
}

TEST_F(DemandsScreen, CorrectingAnotherTradersLotShowsTheCardWithoutSending)
{
    TraderDirection = 2;
    global.FPeriodData.per_ID_Type_Period = 1;
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    ASSERT_FALSE(frame->btnEditDemand->isHidden());
    FocusLot(101); // trader 201's lot
    frame->btnEditDemand->click();
    ASSERT_TRUE(CardOf(101));
    EXPECT_EQ(frame->lblNameInfo->text(), QStringLiteral("Корректировка заявки"));
    EXPECT_EQ(frame->btnEditDemandInfo->text(), QStringLiteral("Скорректировать лот №101"));
    EXPECT_FALSE(frame->btnEditDemandInfo->isEnabled());
    for (const char *row : {"GridDemandInfoCost", "GridDemandInfoLocation", "GridDemandInfoFunds"})
        EXPECT_FALSE(frame->GridDemandInfo->row(QLatin1String(row))->isEditable()) << row;
    EXPECT_FALSE(frame->GridCombinedDemands->column(QStringLiteral("GridCombinedDemandsDBTableView1CurPrice"))->isEditable());
}

TEST_F(DemandsScreen, OnePriceStepOverTheLotIsTheSpinsMinimum)
{
    Init();
    FocusLot(102);
    frame->btnAddDemand->click();
    ASSERT_TRUE(CardOf(102));
    data::DataSet &rows = dm().cdsCombinedDemands;
    rows.first();
    rows.edit();
    rows.fieldByName(QStringLiteral("LotValue")).setAsFloat(2.01);
    rows.post();
    // 0.5 x 2.01 = 1.005 -> 1.01, its VAT at 20 % 0.201 -> 0.20: 1.21.
    frame->SetPriceStep(0.5, QStringLiteral("20"), QStringLiteral("BYN"), false);
    ASSERT_TRUE(frame->erForGridSpinCost->minimum().has_value());
    EXPECT_DOUBLE_EQ(*frame->erForGridSpinCost->minimum(), 1.21);
    EXPECT_DOUBLE_EQ(*frame->erForGridSpinPriceoffer->minimum(), 1.21);
    // A step of 0 leaves the minimum as it was.
    frame->SetPriceStep(0, QStringLiteral("20"), QStringLiteral("BYN"), false);
    EXPECT_DOUBLE_EQ(*frame->erForGridSpinCost->minimum(), 1.21);
}

TEST_F(DemandsScreen, ANewDemandIsSentOnceAndConfirmedWhenItsCardArrives)
{
    Init();
    FocusLot(102);
    frame->btnAddDemand->click();
    ASSERT_TRUE(CardOf(102));
    zdtest::pump(50);
    EXPECT_EQ(frame->lblNameInfo->text(), QStringLiteral("Заявка на покупку"));
    EXPECT_EQ(frame->btnEditDemandInfo->text(), QStringLiteral("Купить лот №102"));
    EXPECT_TRUE(frame->GridDemandInfo->row(QStringLiteral("GridDemandInfoCodeClient"))->isEditable());
    // The client comes from the trader's clients.
    EXPECT_EQ(dm().cdsDemandInfo.fieldByName(QStringLiteral("IdClient")).asString(), QStringLiteral("100234"));

    // A double click sends one demand.
    QTest::mouseDClick(frame->btnEditDemandInfo, Qt::LeftButton);
    QTest::mouseClick(frame->btnEditDemandInfo, Qt::LeftButton);
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; }));
    zdtest::pump(100);
    const auto sent = server.requests(QStringLiteral("AddOppositeDemand"));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(host.count(WM_SHOW_STATUS), 1);
    EXPECT_EQ(host.posted.back().wParam, 2);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
    EXPECT_TRUE(frame->btnEditDemandInfo->isEnabled());
    server.locked([&] { EXPECT_EQ(server.demands().bidsOn(5002).size(), 1u); });
}

TEST_F(DemandsScreen, TheLeadersQuestionDecidesWhetherTheDemandGoesAgain)
{
    for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        SCOPED_TRACE(int(answer));
        boxes.shown.clear();
        host.posted.clear();
        if (!frame->FDemandsDataModule)
            Init();
        FocusLot(103); // the demo trader leads it
        if (frame->pMain1ClientInfo->isHidden() || frame->FPrButton != 2)
            frame->btnAddDemand->click();
        ASSERT_TRUE(CardOf(103));
        zdtest::pump(50);
        const std::size_t before = server.requests(QStringLiteral("AddOppositeDemand")).size();
        boxes.answers = {answer};
        frame->btnEditDemandInfo->click();
        ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; }));
        const auto sent = server.requests(QStringLiteral("AddOppositeDemand"));
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Заявки"));
        EXPECT_EQ(boxes.shown[0].buttons, ui::Buttons::YesNo);
        if (answer == ui::Answer::Yes) {
            ASSERT_EQ(sent.size(), before + 2);
            TDemandInfo again;
            TDemandInfo::soapBinding().fromValue(sent.back().param(QStringLiteral("v_DemandInfo")), again);
            EXPECT_EQ(again.p_Leading, 1);
            EXPECT_EQ(host.posted.back().wParam, 2);
        } else {
            EXPECT_EQ(sent.size(), before + 1);
            EXPECT_EQ(host.posted.back().wParam, 0); // declined: no success
        }
    }
}

TEST_F(DemandsScreen, SendingOutsideAnActivePeriodOnlySaysSo)
{
    Init();
    FocusLot(102);
    frame->btnAddDemand->click();
    ASSERT_TRUE(CardOf(102));
    global.FPeriodData.per_ID_State = 2;
    frame->btnEditDemandInfo->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Период не активен"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(server.requests(QStringLiteral("AddOppositeDemand")).empty());
    EXPECT_TRUE(server.requests(QStringLiteral("GetPeriodState")).empty());
}

TEST_F(DemandsScreen, ObservingAsksItsCaptionAndSendsTheTag)
{
    Init();
    FocusLot(102);
    EXPECT_EQ(frame->cxBtnObserved->text(), QStringLiteral("Удалить из наблюдаемых заявок"));
    FocusLot(101);
    ASSERT_EQ(frame->cxBtnObserved->text(), QStringLiteral("Добавить заявку в наблюдаемые"));
    boxes.answers = {ui::Answer::No, ui::Answer::Yes};
    frame->cxBtnObserved->click();
    EXPECT_TRUE(server.requests(QStringLiteral("SetObservedDemand")).empty());
    frame->cxBtnObserved->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Добавить заявку в наблюдаемые"));
    EXPECT_EQ(boxes.shown[1].caption, QStringLiteral("Заявки"));
    EXPECT_EQ(boxes.shown[1].icon, ui::Icon::Question);
    const auto calls = server.requests(QStringLiteral("SetObservedDemand"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param(QStringLiteral("p_Add_Del_Sign")).i, 1);
    EXPECT_EQ(calls[0].param(QStringLiteral("p_ID_Demand")).i, 5001);
}

TEST_F(DemandsScreen, TheCounterCardMarksWhatDiffersFromTheOwnCard)
{
    Init();
    FocusLot(104);
    frame->btnCrossDemand->click();
    EXPECT_EQ(frame->pInfoTopCaption->text(), QStringLiteral("ВСТРЕЧНАЯ   "));
    EXPECT_FALSE(frame->pInfoAlterDemands->isHidden());
    ASSERT_TRUE(zdtest::waitUntil([&] {
        return !dm().cdsAlterDemands.isEmpty() && CardOf(104) && dm().FAlterDemandInfoIsRunning == 0;
    }));
    zdtest::pump(50);
    frame->GetAlterDemandInfo();
    const auto look = [&](const char *row) {
        return frame->GridDemandInfoAlter->row(QLatin1String(row))->style().value_or(data::CellStyle{}).background;
    };
    const auto corrected = data::tcolorFromRgb(255, 202, 176);
    const auto readOnly = data::tcolorFromRgb(192, 192, 192);
    // The queue's first counter demand names another good, from another country, to another place.
    EXPECT_EQ(look("GridDemandInfoAlterNameGood"), corrected);
    EXPECT_EQ(look("GridDemandInfoAlterUslPost"), corrected);
    EXPECT_EQ(look("GridDemandInfoAlterNameTNVED"), readOnly);
    EXPECT_EQ(look("GridDemandInfoAlterNameVal"), readOnly);
    // Withdrawing the focused counter demand asks first.
    ASSERT_FALSE(frame->cxBtnDelAlter->isHidden());
    ASSERT_TRUE(dm().cdsAlterDemands.locate(QStringLiteral("IdDemand"), {9002})); // the demo trader's own
    zdtest::pump(50);
    boxes.answers = {ui::Answer::Yes};
    frame->cxBtnDelAlter->click();
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("Снять встречную заявку"));
    EXPECT_EQ(server.requests(QStringLiteral("DelAlterDemand")).size(), 1u);
    EXPECT_FALSE(dm().PrAnalog);
}

// Every shown button and label of the screen gets the room its text needs: nothing is cut off.
// With ZD_SCREENSHOT_DIR set, each state is also saved as a picture to look at.
TEST_F(DemandsScreen, EveryTextFitsAtTheUsualAndTheMinimumSize)
{
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    const QString dir = qEnvironmentVariable("ZD_SCREENSHOT_DIR");
    const auto check = [&](const QString &name) {
        zdtest::pump(80);
        for (QWidget *w : frame->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(frame) || w->width() == 0)
                continue;
            const QString what = name + u' ' + w->objectName() + u' ';
            if (auto *b = qobject_cast<QPushButton *>(w)) {
                const int need = b->fontMetrics().horizontalAdvance(b->text()) + 4;
                EXPECT_GE(b->width(), need) << (what + b->text()).toStdString();
            } else if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty()) {
                const int need = l->wordWrap() ? l->heightForWidth(l->width()) : l->fontMetrics().height();
                EXPECT_GE(l->height(), need) << (what + l->text()).toStdString();
                if (!l->wordWrap()) {
                    EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << (what + l->text()).toStdString();
                }
            }
        }
        if (!dir.isEmpty())
            host.grab().save(dir + u'/' + name + QStringLiteral(".png"));
    };
    const QSize usual(1196, 690); // the demands tab of the main window at 1200 x 800
    const QSize minimum = host.minimumSizeHint().expandedTo(QSize(1, 1));
    EXPECT_LE(minimum.width(), 1024) << "the screen fits a 1024-pixel screen";
    for (const auto &[size, tag] : {std::pair{usual, QStringLiteral("usual")}, std::pair{minimum, QStringLiteral("minimum")}}) {
        host.resize(size);
        FocusLot(104);
        check(QStringLiteral("list_") + tag);
        for (QPushButton *view : {frame->btnAddDemand, frame->btnAddAlterDemand, frame->btnInfoDemand, frame->btnCrossDemand}) {
            view->click();
            ASSERT_TRUE(CardOf(104)) << view->objectName().toStdString();
            zdtest::pump(100);
            check(QStringLiteral("view%1_").arg(frame->FPrButton) + tag);
        }
        frame->btnCrossDemand->click(); // closes
    }
    // The correction view on the seller's screen.
    TraderDirection = 2;
    global.FPeriodData.per_ID_Type_Period = 1;
    ui::sendMessage(frame, WM_REFRESH_DATA);
    host.resize(usual);
    FocusLot(106);
    frame->btnEditDemand->click();
    ASSERT_TRUE(CardOf(106));
    check(QStringLiteral("view1_usual"));
}

TEST_F(DemandsScreen, ASellerCorrectsHisOwnDemandByPriceSteps)
{
    server.locked([&] { server.demands().find(5006)->trader = 101; });
    TraderDirection = 2;
    global.FPeriodData.per_ID_Type_Period = 1;
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    FocusLot(106);
    frame->btnEditDemand->click();
    ASSERT_TRUE(CardOf(106));
    zdtest::pump(50);
    EXPECT_TRUE(frame->btnEditDemandInfo->isEnabled());
    EXPECT_TRUE(frame->GridDemandInfo->row(QStringLiteral("GridDemandInfoCost"))->isEditable());
    // Unchanged, the correction is refused.
    frame->btnEditDemandInfo->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Данные не изменились, заявка не принята"));
    const double before = dm().cdsDemandInfo.fieldByName(QStringLiteral("Cost")).asFloat();
    frame->erForGridSpinCost->stepBy(1, before);
    EXPECT_GT(dm().cdsDemandInfo.fieldByName(QStringLiteral("Cost")).asFloat(), before);
    frame->btnEditDemandInfo->click();
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; }));
    EXPECT_EQ(host.posted.back().wParam, 1);
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 1u);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(DemandsScreen, ACounterDemandWithALowerOfferIsPlaced)
{
    Init();
    FocusLot(109);
    frame->btnAddAlterDemand->click();
    ASSERT_TRUE(CardOf(109));
    zdtest::pump(50);
    EXPECT_EQ(frame->lblNameInfo->text(), QStringLiteral("Встречная заявка на покупку"));
    EXPECT_EQ(frame->btnEditDemandInfo->text(), QStringLiteral("Подать заявку"));
    EXPECT_TRUE(frame->GridDemandInfo->row(QStringLiteral("GridDemandInfoUslOpl"))->isEditable());
    frame->erForGridSpinPriceoffer->stepBy(-1, dm().cdsDemandInfo.fieldByName(QStringLiteral("PriceOffer")).asFloat());
    frame->btnEditDemandInfo->click();
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; }))
        << (boxes.shown.empty() ? std::string() : boxes.shown.back().text.toStdString());
    EXPECT_EQ(host.posted.back().wParam, 3);
    EXPECT_EQ(server.requests(QStringLiteral("AddAlterDemand")).size(), 1u);
    server.locked([&] { EXPECT_EQ(server.demands().countersOn(5009).size(), 2u); });
}

TEST_F(DemandsScreen, ADemandOnALotWithDestinationsNeedsOneForEveryRow)
{
    Init();
    FocusLot(108);
    frame->btnAddDemand->click();
    ASSERT_TRUE(CardOf(108));
    zdtest::pump(50);
    ASSERT_EQ(frame->erForGrodComb->names(), QStringList{QStringLiteral("EditItem_0")});
    const QList<ui::Choice> choices = frame->erForGrodComb->item(QStringLiteral("EditItem_0"))->choices();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[1].text, QStringLiteral("ст. Барановичи"));
    EXPECT_EQ(choices[1].value.toInt(), 134002);
    ui::DataGridColumn *column = frame->GridCombinedDemands->column(QStringLiteral("GridCombinedDemandsDBTableView1DestComb"));
    EXPECT_TRUE(column->isVisible());
    EXPECT_TRUE(column->isEditable());

    data::DataSet &rows = dm().cdsCombinedDemands;
    rows.first();
    rows.edit();
    rows.fieldByName(QStringLiteral("CodeDestinationBuy")).setAsInteger(0);
    rows.post();
    frame->btnEditDemandInfo->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Необходимо заполнить поле \"Место назначения\""));
    EXPECT_TRUE(server.requests(QStringLiteral("AddOppositeDemand")).empty());

    // Choosing from the row's list writes the code with the text.
    rows.edit();
    rows.fieldByName(QStringLiteral("DestinationBuy")).setAsString(choices[1].text);
    rows.post();
    frame->erForGrodComb->item(QStringLiteral("EditItem_0"))->changed(0, choices[1]);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("CodeDestinationBuy")).asInteger(), 134002);
    frame->btnEditDemandInfo->click();
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; }));
    EXPECT_EQ(host.posted.back().wParam, 2);
    const auto sent = server.requests(QStringLiteral("AddOppositeDemand"));
    ASSERT_EQ(sent.size(), 1u);
    TDemandInfo d;
    TDemandInfo::soapBinding().fromValue(sent[0].param(QStringLiteral("v_DemandInfo")), d);
    ASSERT_EQ(d.p_Arr_TGoodInfo.size(), 1u);
    EXPECT_EQ(d.p_Arr_TGoodInfo[0].p_ID_DESTINATION, 134002);
    EXPECT_EQ(d.p_Arr_TGoodInfo[0].p_PLACE_DESTINATION, QStringLiteral("ст. Барановичи"));
}

TEST_F(DemandsScreen, ConsigneesAndAnaloguesThatAreMissingAreSaid)
{
    Init();
    FocusLot(102);
    frame->btnInfoDemand->click();
    ASSERT_TRUE(CardOf(102));
    global.cdsCargo.empty();
    frame->cxBtnCargoClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Отсутствуют грузополучатели"));
    // Lot 102 has no analogue goods.
    PressedButtonID = 4;
    frame->cxBtnGoodAnalogClick();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Отсутствуют товары-аналоги, допущенные к торгам по лоту"));
}

TEST_F(DemandsScreen, TheTermsDialogsOpenOnTheCardsTermsAndACancelKeepsThem)
{
    VolumesList = zdtest::PaymentVolumes();
    PaymentMomentsList = zdtest::PaymentMoments();
    PaymentConditionsList = zdtest::PaymentConditions();
    DeliveryMethodsList = zdtest::DeliveryMethods();
    DeliveryTermsList = zdtest::DeliveryTerms();
    Init();
    FocusLot(109);
    frame->btnAddAlterDemand->click();
    ASSERT_TRUE(CardOf(109));
    zdtest::pump(50);
    const QString payment = dm().cdsDemandInfo.fieldByName(QStringLiteral("UslOpl")).asString();
    const QString delivery = dm().cdsDemandInfo.fieldByName(QStringLiteral("DeliveryPeriod")).asString();
    QStringList shown;
    const auto cancelNextDialog = [&] {
        QTimer::singleShot(0, [&] {
            auto *dialog = dynamic_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown << dialog->windowTitle();
            dialog->reject();
        });
    };
    cancelNextDialog();
    frame->erForGridUslOpl->click(0);
    cancelNextDialog();
    frame->erForGridSrokPost->click(0);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Условия оплаты"), QStringLiteral("Срок поставки")}));
    EXPECT_EQ(dm().cdsDemandInfo.fieldByName(QStringLiteral("UslOpl")).asString(), payment);
    EXPECT_EQ(dm().cdsDemandInfo.fieldByName(QStringLiteral("DeliveryPeriod")).asString(), delivery);
    VolumesList.clear();
    PaymentMomentsList.clear();
    PaymentConditionsList.clear();
    DeliveryMethodsList.clear();
    DeliveryTermsList.clear();
}

} // namespace
