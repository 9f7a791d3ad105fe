#include "client/demands/ZDDemandsFrame.h"

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/core/ZDErrorForm.h"
#include "client/core/ZDMisc.h"
#include "client/demands/GoodsAnalog.h"
#include "client/demands/UCargoThirdPeriod.h"
#include "client/demands/ZDDeliveryPeriod.h"
#include "client/demands/ZDDemandShapes.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDPaymentConditions.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WindowMessages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

using namespace demands_screen;

namespace {

constexpr data::TColor kWhite = data::tcolorFromRgb(255, 255, 255);

// Amounts as the screen shows them (",0.00"), volumes (",0.####"), in the user's formats.
QString amount(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return zd::FormatFloat(QStringLiteral(",0.00"), v.toDouble(), zd::regionalFormats()).trimmed();
}

QString volume(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return zd::FormatFloat(QStringLiteral(",0.####"), v.toDouble(), zd::regionalFormats()).trimmed();
}

QPushButton *sideButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setMinimumHeight(26);
    // Resting grey with white text, lighter grey with dark text under the mouse.
    ui::setHoverLook(b, {data::tcolorFromRgb(143, 143, 143), kWhite, data::tcolorFromRgb(212, 212, 212),
                         data::tcolorFromRgb(69, 69, 69)});
    return b;
}

QLabel *label(const QString &text, QWidget *parent, const char *name = nullptr)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

template <typename F> void onClick(QPushButton *b, QObject *ctx, F f)
{
    QObject::connect(b, &QPushButton::clicked, ctx, [f] { ui::guarded(f); });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TDemandsFrame::TDemandsFrame(QWidget *parent) : QWidget(parent), m_listShape(new data::DataSet(QStringLiteral("cdsDemandsShape"), this))
{
    setObjectName(QStringLiteral("DemandsFrame"));
    demand_shapes::DefineDemandList(*m_listShape, TDemandScreen::Demands);

    BuildTopBar();
    BuildRightPanel();

    // The list: on the shape until the data module exists.
    const auto col = [](const char *name, const char *field, const QString &caption, int width, bool visible = true) {
        ui::DataGridView::Column c{QStringLiteral("GridDemandsDBTableView1") + QLatin1String(name),
                                   {QLatin1String(field), caption}};
        c.width = width;
        // A narrow list scrolls sideways rather than cut lot numbers and prices to dots.
        c.minWidth = std::min(width, 70);
        c.visible = visible;
        return c;
    };
    QList<ui::DataGridView::Column> cols{
        col("ADDR_STATUS", "ADDR_STATUS", QStringLiteral("Статус"), 90, false),
        col("IdImage", "IdImage", QStringLiteral("Сост."), 42),
        col("PR_ANALOG", "PR_ANALOG", QStringLiteral("Аналоги"), 56, false),
        col("NumLot", "NumLot", QStringLiteral("Лот"), 48),
        col("NameGood", "NameGood", QStringLiteral("Наименование"), 220),
        col("Sort", "Sort", QStringLiteral("Сорт"), 70),
        col("DeliveryCondition", "DeliveryCondition", QStringLiteral("Усл. поставки"), 150),
        col("LotValue", "LotValue", QStringLiteral("Объём"), 70),
        col("EdIzm", "EdIzm", QStringLiteral("Ед. изм."), 50),
        col("GoodPrice", "GoodPrice", QStringLiteral("Цена (без НДС)"), 90),
        col("PriceWithAct", "PriceWithAct", QStringLiteral("НДС"), 80),
        col("Valuta", "Valuta", QStringLiteral("Валюта"), 52),
        col("Cost", "Cost", QStringLiteral("Стоимость (с учётом НДС)"), 120),
        col("Time", "Time", QStringLiteral("Время"), 80),
        col("IdUslPost", "IdUslPost", QStringLiteral("IdUslPost"), 40, false),
    };
    // "Аналоги" reads Да/Нет; "Сост." is an icon for 0, 2, 4 and 6.
    cols[2].def.format = [](const QVariant &v) {
        const QString s = v.toString();
        return s == QLatin1String("1") ? QStringLiteral("Да") : s == QLatin1String("0") ? QStringLiteral("Нет") : QString();
    };
    cols[1].def.format = [](const QVariant &) { return QString(); };
    cols[1].def.decoration = [](const QVariant &v) -> QVariant {
        if (v.isNull())
            return {};
        switch (v.toInt()) {
        case 0: return QColor(46, 119, 28);   // leading
        case 2: return QColor(64, 64, 192);   // outbid
        case 4: return QColor(220, 150, 0);   // counter demands queued
        case 6: return QColor(160, 32, 32);   // withdrawn from the auction
        default: return {};
        }
    };
    cols[7].def.format = volume;
    cols[12].def.format = amount;
    for (int k : {7, 9, 10, 12})
        cols[k].def.alignment = Qt::AlignRight | Qt::AlignVCenter;
    cols[6].def.text = [this](int row, const QString &text) {
        // The delivery term's short name, a blank, the condition.
        data::DataSet *ds = GridDemands->dataSet();
        const QVariant id = ds->valueAt(row, ds->fieldIndex(QStringLiteral("IdUslPost")));
        QString term;
        if (GlobalDataModule) {
            data::DataSet &terms = GlobalDataModule->cdsUslPost;
            const int pos = terms.find(QStringLiteral("IdUslPost"), {id});
            if (pos >= 0)
                term = terms.valueAt(pos, terms.fieldIndex(QStringLiteral("IdEng"))).toString();
        }
        return term + QLatin1Char(' ') + text;
    };

    pMain1Client = new QSplitter(Qt::Horizontal, this);
    pMain1Client->setObjectName(QStringLiteral("pMain1Client"));
    pMain1Client->setChildrenCollapsible(false);
    GridDemands = new ui::DataGridView(m_listShape, cols, pMain1Client);
    GridDemands->setObjectName(QStringLiteral("GridDemands"));
    GridDemands->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    GridDemands->setColumnAutoWidth(true);
    GridDemands->setCellHints(true);
    GridDemands->setMinimumWidth(300);
    GridDemands->setStyleHook([this](int row, int, bool current) -> std::optional<data::CellStyle> {
        data::DataSet *ds = GridDemands->dataSet();
        const QVariant trader = ds->valueAt(row, ds->fieldIndex(QStringLiteral("IdTrader")));
        const QVariant corrected = ds->valueAt(row, ds->fieldIndex(QStringLiteral("PrCorrect")));
        TRowLook look;
        look.own = FContext.SOAPHeader && !trader.isNull() && trader.toInt() == FContext.SOAPHeader->ID_Trader;
        look.corrected = !corrected.isNull() && corrected.toInt() == 1;
        look.fieldsPresent = !trader.isNull() && !corrected.isNull();
        return RowStyle(Styles, look, current);
    });
    GridDemands->setOnMouseWheel([this](bool down) { GridDemands->moveFocus(down ? 1 : -1); });
    GridDemands->setOnCellDblClick([this](int, int) { btnInfoDemandClick(); });
    GridDemands->setOnFocusedRowChanged([this](int previous, int current) {
        GridDemandsDBTableView1FocusedRecordChanged(previous, current);
    });

    BuildCardPanel();
    pMain1Client->addWidget(GridDemands);
    pMain1Client->addWidget(pMain1ClientInfo);
    pMain1Client->setStretchFactor(0, 1);
    pMain1Client->setStretchFactor(1, 2);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(4);
    middle->addWidget(pMain1Client, 1);
    middle->addWidget(pMain1Right);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(2, 2, 2, 2);
    all->setSpacing(2);
    all->addWidget(pMain1Top);
    all->addLayout(middle, 1);

    UpdateTimerInDemands = new ui::Timer(this, 1000);
    UpdateTimerInDemands->setHandler([this] { UpdateTimerInDemandsTimer(); });

    cbbOrder->setCurrentIndex(0);
    pMain1ClientInfo->setVisible(false);
}

TDemandsFrame::~TDemandsFrame()
{
    // The field goes first, so nothing reaches a module being freed.
    std::unique_ptr<TDemandsDataModule> module = std::move(FDemandsDataModule);
    module.reset();
}

void TDemandsFrame::BuildTopBar()
{
    pMain1Top = new QWidget(this);
    pMain1Top->setObjectName(QStringLiteral("pMain1Top"));
    auto *top = new QVBoxLayout(pMain1Top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);

    gbDemandsCount = new QGroupBox(QStringLiteral("Всего заявок"), pMain1Top);
    gbDemandsCount->setObjectName(QStringLiteral("gbDemandsCount"));
    pCountDemands = label(QStringLiteral("0"), gbDemandsCount, "pCountDemands");
    pCountDemands->setAlignment(Qt::AlignCenter);
    QFont bold = pCountDemands->font();
    bold.setBold(true);
    pCountDemands->setFont(bold);
    (new QVBoxLayout(gbDemandsCount))->addWidget(pCountDemands);

    gbDemandsFilter = new QGroupBox(pMain1Top);
    gbDemandsFilter->setObjectName(QStringLiteral("gbDemandsFilter"));
    auto *fl = new QGridLayout(gbDemandsFilter);
    fl->setContentsMargins(6, 4, 6, 4);
    lblDemandFilter = label(QStringLiteral("Отображать"), gbDemandsFilter, "lblDemandFilter");
    cbDemandFilter = new QComboBox(gbDemandsFilter);
    cbDemandFilter->setObjectName(QStringLiteral("cbDemandFilter"));
    cbDemandFilter->setMinimumContentsLength(16);
    cbDemandFilterAdr = new QComboBox(gbDemandsFilter);
    cbDemandFilterAdr->setObjectName(QStringLiteral("cbDemandFilterAdr"));
    cbDemandFilterAdr->setMinimumContentsLength(14);
    cbDemandFilterAdr->setVisible(false);
    cxLabel1 = label(QStringLiteral("Закупка аналогов"), gbDemandsFilter, "cxLabel1");
    cbDemandFilterAnalog = new QComboBox(gbDemandsFilter);
    cbDemandFilterAnalog->setObjectName(QStringLiteral("cbDemandFilterAnalog"));
    fl->addWidget(lblDemandFilter, 0, 0);
    fl->addWidget(cbDemandFilter, 1, 0);
    fl->addWidget(cbDemandFilterAdr, 1, 0);
    fl->addWidget(cxLabel1, 0, 1);
    fl->addWidget(cbDemandFilterAnalog, 1, 1);
    connect(cbDemandFilter, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { cbDemandFilterPropertiesChange(); }); });
    connect(cbDemandFilterAnalog, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { cbDemandFilterPropertiesChange(); }); });
    connect(cbDemandFilterAdr, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { cbDemandFilterAdrPropertiesChange(); }); });

    gbNavigation = new QGroupBox(QStringLiteral("Заявки"), pMain1Top);
    gbNavigation->setObjectName(QStringLiteral("gbNavigation"));
    auto *nl = new QHBoxLayout(gbNavigation);
    nl->setContentsMargins(6, 4, 6, 4);
    btnPreviousLot = sideButton(QStringLiteral("btnPreviousLot"), QStringLiteral("<<"), gbNavigation);
    btnNextLot = sideButton(QStringLiteral("btnNextLot"), QStringLiteral(">>"), gbNavigation);
    for (QPushButton *b : {btnPreviousLot, btnNextLot}) {
        b->setFixedWidth(34);
        b->setEnabled(false);
    }
    pCurDemands = label(QStringLiteral("0"), gbNavigation, "pCurDemands");
    pCurDemands->setAlignment(Qt::AlignCenter);
    pCurDemands->setMinimumWidth(pCurDemands->fontMetrics().horizontalAdvance(QStringLiteral("0000-0000")) + 6);
    nl->addWidget(btnPreviousLot);
    nl->addWidget(pCurDemands);
    nl->addWidget(btnNextLot);
    onClick(btnNextLot, this, [this] { btnNextLotClick(); });
    onClick(btnPreviousLot, this, [this] { btnPreviousLotClick(); });

    gbFilter = new QGroupBox(pMain1Top);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    auto *sl = new QGridLayout(gbFilter);
    sl->setContentsMargins(6, 4, 6, 4);
    sl->setHorizontalSpacing(4);
    sl->setVerticalSpacing(2);
    const auto edit = [this](const char *name, int chars) {
        auto *e = new QLineEdit(gbFilter);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
        connect(e, &QLineEdit::returnPressed, this, [this] { ui::guarded([this] { btnFilterApplyClick(); }); });
        return e;
    };
    meFilterNumLot = edit("meFilterNumLot", 5);
    meFilterNumLot->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), meFilterNumLot));
    meFilterNameGood = edit("meFilterNameGood", 12);
    meFilterSort = edit("meFilterSort", 6);
    meFilterUslPost = edit("meFilterUslPost", 8);
    meFilterUnit = edit("meFilterUnit", 4);
    meFilterCurrency = edit("meFilterCurrency", 4);
    meFilterLotValue = edit("meFilterLotValue", 6);
    meFilterPrice = edit("meFilterPrice", 6);
    const QRegularExpression decimal(QStringLiteral("\\d{0,12}(,\\d{0,6})?"));
    meFilterLotValue->setValidator(new QRegularExpressionValidator(decimal, meFilterLotValue));
    meFilterPrice->setValidator(new QRegularExpressionValidator(decimal, meFilterPrice));
    cbbOrder = new QComboBox(gbFilter);
    cbbOrder->setObjectName(QStringLiteral("cbbOrder"));
    cbbOrder->addItems(OrderItems());
    connect(cbbOrder, &QComboBox::activated, this, [this] { ui::guarded([this] { cbbOrderClick(); }); });
    btnFilterApply = sideButton(QStringLiteral("btnFilterApply"), QStringLiteral("Применить"), gbFilter);
    btnFilterClear = sideButton(QStringLiteral("btnFilterClear"), QStringLiteral("Очистить"), gbFilter);
    onClick(btnFilterApply, this, [this] { btnFilterApplyClick(); });
    onClick(btnFilterClear, this, [this] { btnFilterClearClick(); });
    int c = 0;
    const auto field = [&](const QString &caption, QWidget *w, const char *labelName = nullptr) {
        sl->addWidget(label(caption, gbFilter, labelName), 0, c);
        sl->addWidget(w, 1, c);
        sl->setColumnStretch(c, w == meFilterNameGood ? 3 : 1);
        ++c;
    };
    field(QStringLiteral("Лот"), meFilterNumLot);
    field(QStringLiteral("Наименование"), meFilterNameGood);
    field(QStringLiteral("Сорт"), meFilterSort);
    field(QStringLiteral("Усл. поставки"), meFilterUslPost);
    field(QStringLiteral("Ед. изм."), meFilterUnit, "lblUnit");
    field(QStringLiteral("Валюта"), meFilterCurrency);
    field(QStringLiteral("Объём"), meFilterLotValue);
    field(QStringLiteral("Цена"), meFilterPrice);
    field(QStringLiteral("Сортировать по"), cbbOrder);
    sl->addWidget(btnFilterApply, 0, c);
    sl->addWidget(btnFilterClear, 1, c);

    GrBCurrVal = new QGroupBox(QStringLiteral("Валюта отображения"), pMain1Top);
    GrBCurrVal->setObjectName(QStringLiteral("GrBCurrVal"));
    LCBValutaFiltr = new QComboBox(GrBCurrVal);
    LCBValutaFiltr->setObjectName(QStringLiteral("LCBValutaFiltr"));
    LCBValutaFiltr->setMinimumContentsLength(12);
    (new QVBoxLayout(GrBCurrVal))->addWidget(LCBValutaFiltr);
    connect(LCBValutaFiltr, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_fillingCurrency)
            ui::guarded([this] { LCBValutaFiltrPropertiesChange(); });
    });

    // Two rows: what is shown above, the search below.
    auto *first = new QHBoxLayout;
    first->setSpacing(4);
    first->addWidget(gbDemandsCount);
    first->addWidget(gbDemandsFilter);
    first->addWidget(gbNavigation);
    first->addWidget(GrBCurrVal);
    first->addStretch(1);
    top->addLayout(first);
    top->addWidget(gbFilter);
}

void TDemandsFrame::BuildRightPanel()
{
    pMain1Right = new QWidget(this);
    pMain1Right->setObjectName(QStringLiteral("pMain1Right"));
    auto *rl = new QVBoxLayout(pMain1Right);
    rl->setContentsMargins(0, 0, 0, 0);

    gbDemandButtons = new QGroupBox(pMain1Right);
    gbDemandButtons->setObjectName(QStringLiteral("gbDemandButtons"));
    auto *bl = new QVBoxLayout(gbDemandButtons);
    bl->setContentsMargins(4, 4, 4, 4);
    bl->setSpacing(4);
    const auto button = [&](const char *name, const QString &text) {
        QPushButton *b = sideButton(QLatin1String(name), text, gbDemandButtons);
        b->setMinimumHeight(34);
        bl->addWidget(b);
        return b;
    };
    btnEditDemand = button("btnEditDemand", QStringLiteral("Скорректировать"));
    btnAddDemand = button("btnAddDemand", QStringLiteral("Заявка на покупку"));
    btnAddAlterDemand = button("btnAddAlterDemand", QStringLiteral("Встречная заявка на покупку"));
    btnInfoDemand = button("btnInfoDemand", QStringLiteral("О заявке"));
    btnCrossDemand = button("btnCrossDemand", QStringLiteral("Очередь встречных заявок"));
    cxBtnDelAlter = button("cxBtnDelAlter", QStringLiteral("Удалить встречную заявку"));
    cxBtnGoodAnalog = button("cxBtnGoodAnalog", QStringLiteral("Просмотреть аналоги"));
    cxBtnObserved = button("cxBtnObserved", QStringLiteral("Добавить заявку в наблюдаемые"));
    cxBtnCargo = button("cxBtnCargo", QStringLiteral("Грузополучатели"));
    cxBtnObserved->setProperty("tag", 1);
    for (QPushButton *b : {btnEditDemand, btnAddDemand, btnAddAlterDemand, btnInfoDemand, btnCrossDemand, cxBtnDelAlter,
                           cxBtnGoodAnalog, cxBtnCargo})
        b->setVisible(false);
    // The panel is as wide as the longest caption a button may take.
    int widest = 0;
    for (const QString &caption : {QStringLiteral("Удалить из наблюдаемых заявок"), QStringLiteral("Добавить заявку в наблюдаемые"),
                                   QStringLiteral("Встречная заявка на продажу"), QStringLiteral("Очередь встречных заявок")})
        widest = std::max(widest, cxBtnObserved->fontMetrics().horizontalAdvance(caption));
    pMain1Right->setFixedWidth(widest + 36);
    onClick(btnEditDemand, this, [this] { btnEditDemandClick(); });
    onClick(btnAddDemand, this, [this] { btnAddDemandClick(); });
    onClick(btnAddAlterDemand, this, [this] { btnAddAlterDemandClick(); });
    onClick(btnInfoDemand, this, [this] { btnInfoDemandClick(); });
    onClick(btnCrossDemand, this, [this] { btnCrossDemandClick(); });
    onClick(cxBtnDelAlter, this, [this] { cxBtnDelAlterClick(); });
    onClick(cxBtnGoodAnalog, this, [this] { cxBtnGoodAnalogClick(); });
    onClick(cxBtnObserved, this, [this] { cxBtnObservedClick(); });
    onClick(cxBtnCargo, this, [this] { cxBtnCargoClick(); });

    gbLabel = new QGroupBox(pMain1Right);
    gbLabel->setObjectName(QStringLiteral("gbLabel"));
    auto *ll = new QGridLayout(gbLabel);
    ll->setContentsMargins(4, 4, 4, 4);
    ll->setVerticalSpacing(3);
    const auto swatch = [this](const data::CellStyle &s) {
        auto *w = new QLabel(QStringLiteral("Аа"), gbLabel);
        w->setAlignment(Qt::AlignCenter);
        w->setFixedSize(28, 18);
        w->setStyleSheet(QStringLiteral("background:%1;color:%2;font-weight:bold;")
                             .arg(data::colorFromTColor(*s.background).name(),
                                  data::colorFromTColor(s.foreground.value_or(0)).name()));
        return w;
    };
    const auto wrapped = [this](const char *name, const QString &text) {
        QLabel *l = label(text, gbLabel, name);
        l->setWordWrap(true);
        return l;
    };
    auto *queueIcon = swatch({data::tcolorFromRgb(220, 150, 0), kWhite, true});
    ll->addWidget(queueIcon, 0, 0);
    ll->addWidget(wrapped(nullptr, QStringLiteral("- Очередь\nвстречных заявок")), 0, 1);
    lblLegendSelfDemand = wrapped("lblLegendSelfDemand", QStringLiteral("- Своя заявка на покупку"));
    lblLegendNotSelfDemand = wrapped("lblLegendNotSelfDemand", QStringLiteral("- Чужая заявка на покупку"));
    lblLegendCorrectDemand = wrapped("lblLegendCorrectDemand", QStringLiteral("- Скорректированная     заявка на продажу"));
    ll->addWidget(swatch(Styles.StyleMain), 1, 0);
    ll->addWidget(lblLegendSelfDemand, 1, 1);
    ll->addWidget(swatch({kWhite, 0, false}), 2, 0);
    ll->addWidget(lblLegendNotSelfDemand, 2, 1);
    ll->addWidget(swatch(Styles.StyleDemandEdit), 3, 0);
    ll->addWidget(lblLegendCorrectDemand, 3, 1);
    Image1 = swatch(Styles.cxStyleCorrected);
    Image1->setObjectName(QStringLiteral("Image1"));
    Label1 = wrapped("Label1", QStringLiteral("- Сформирован список       товаров-аналогов"));
    ll->addWidget(Image1, 4, 0);
    ll->addWidget(Label1, 4, 1);
    ll->setColumnStretch(1, 1);

    gbRerfreshInfo = new QGroupBox(pMain1Right);
    gbRerfreshInfo->setObjectName(QStringLiteral("gbRerfreshInfo"));
    auto *il = new QVBoxLayout(gbRerfreshInfo);
    il->setContentsMargins(4, 4, 4, 4);
    QLabel *refreshCaption = label(QStringLiteral("Время последнего обновления:"), gbRerfreshInfo);
    refreshCaption->setWordWrap(true);
    il->addWidget(refreshCaption);
    lblRefreshTime = label(QString(), gbRerfreshInfo, "lblRefreshTime");
    lblRefreshTime->setAlignment(Qt::AlignCenter);
    il->addWidget(lblRefreshTime);

    gbInfo = new QGroupBox(pMain1Right);
    gbInfo->setObjectName(QStringLiteral("gbInfo"));
    auto *gl = new QGridLayout(gbInfo);
    gl->addWidget(label(QStringLiteral("Лот №"), gbInfo), 0, 0);
    lblCurLot = label(QString(), gbInfo, "lblCurLot");
    gl->addWidget(lblCurLot, 0, 1);
    gl->addWidget(label(QStringLiteral("Время до сделки"), gbInfo), 1, 0);
    lblCurLotTime = label(QString(), gbInfo, "lblCurLotTime");
    gl->addWidget(lblCurLotTime, 1, 1);
    gbInfo->setVisible(false);

    rl->addWidget(gbDemandButtons);
    rl->addWidget(gbLabel);
    rl->addWidget(gbRerfreshInfo);
    rl->addWidget(gbInfo);
    rl->addStretch(1);
}

void TDemandsFrame::BuildCardPanel()
{
    pMain1ClientInfo = new QWidget(pMain1Client);
    pMain1ClientInfo->setObjectName(QStringLiteral("pMain1ClientInfo"));
    auto *cl = new QVBoxLayout(pMain1ClientInfo);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(2);

    pInfoTop = new QWidget(pMain1ClientInfo);
    pInfoTop->setObjectName(QStringLiteral("pInfoTop"));
    pInfoTop->setAutoFillBackground(true);
    pInfoTop->setStyleSheet(QStringLiteral("#pInfoTop{background:#8f8f8f;} QLabel{color:white;font-weight:bold;}"));
    auto *tl = new QHBoxLayout(pInfoTop);
    tl->setContentsMargins(6, 2, 2, 2);
    pInfoTopCaption = label(QString(), pInfoTop, "pInfoTopCaption");
    lblNameInfo = label(QString(), pInfoTop, "lblNameInfo");
    btnCloseInfo2 = sideButton(QStringLiteral("btnCloseInfo2"), QStringLiteral(">"), pInfoTop);
    btnCloseInfo2->setFixedWidth(28);
    tl->addWidget(pInfoTopCaption);
    tl->addWidget(lblNameInfo, 1);
    tl->addWidget(btnCloseInfo2);
    onClick(btnCloseInfo2, this, [this] { btnCloseInfo(); });

    SplitterDemandAlter = new QSplitter(Qt::Horizontal, pMain1ClientInfo);
    SplitterDemandAlter->setObjectName(QStringLiteral("SplitterDemandAlter"));
    SplitterDemandAlter->setChildrenCollapsible(true);
    pnlOther = new QWidget(SplitterDemandAlter);
    pnlOther->setObjectName(QStringLiteral("pnlOther"));
    new QVBoxLayout(pnlOther);
    pnlOther->layout()->setContentsMargins(0, 0, 0, 0);
    SplitterDemandAlter->addWidget(pnlOther);

    pInfoBottom = new QWidget(pMain1ClientInfo);
    pInfoBottom->setObjectName(QStringLiteral("pInfoBottom"));
    auto *bl = new QHBoxLayout(pInfoBottom);
    bl->setContentsMargins(0, 0, 0, 0);
    btnEditDemandInfo = sideButton(QStringLiteral("btnEditDemandInfo"), QString(), pInfoBottom);
    btnEditDemandInfo->setMinimumHeight(30);
    bl->addStretch(1);
    bl->addWidget(btnEditDemandInfo, 2);
    bl->addStretch(1);
    onClick(btnEditDemandInfo, this, [this] { btnEditDemandInfoClick(); });

    pClientInfoBottom = new QWidget(pMain1ClientInfo);
    pClientInfoBottom->setObjectName(QStringLiteral("pClientInfoBottom"));
    new QVBoxLayout(pClientInfoBottom);
    pClientInfoBottom->layout()->setContentsMargins(0, 0, 0, 0);

    pInfoAlterDemands = new QWidget(pMain1ClientInfo);
    pInfoAlterDemands->setObjectName(QStringLiteral("pInfoAlterDemands"));
    auto *al = new QVBoxLayout(pInfoAlterDemands);
    al->setContentsMargins(0, 0, 0, 0);
    auto *ah = new QHBoxLayout;
    QLabel *queueCaption = label(QStringLiteral("   Встречные заявки"), pInfoAlterDemands);
    QFont bold = queueCaption->font();
    bold.setBold(true);
    queueCaption->setFont(bold);
    btnCloseInfo1 = sideButton(QStringLiteral("btnCloseInfo1"), QStringLiteral(">"), pInfoAlterDemands);
    btnCloseInfo1->setFixedWidth(28);
    ah->addWidget(queueCaption, 1);
    ah->addWidget(btnCloseInfo1);
    al->addLayout(ah);
    onClick(btnCloseInfo1, this, [this] { btnCloseInfo(); });
    pInfoAlterDemands->setVisible(false);

    cl->addWidget(pInfoTop);
    cl->addWidget(SplitterDemandAlter, 3);
    cl->addWidget(pInfoBottom);
    cl->addWidget(pClientInfoBottom, 1);
    cl->addWidget(pInfoAlterDemands, 1);

    erForGrodComb = new ui::EditRepository(QStringLiteral("erForGrodComb"), this);
    cxEditRepository = new ui::EditRepository(QStringLiteral("cxEditRepository"), this);
    using K = ui::EditorItem::Kind;
    erForGridSpinCost = cxEditRepository->add(K::Spin, QStringLiteral("erForGridSpinCost"));
    erForGridSpinPriceoffer = cxEditRepository->add(K::Spin, QStringLiteral("erForGridSpinPriceoffer"));
    for (ui::EditorItem *spin : {erForGridSpinCost, erForGridSpinPriceoffer})
        spin->setMaximum(999999999999.0001);
    erForGridSpinCost->setOnStep([this](int d) { OnCostButtonClickHandler(d); });
    erForGridSpinPriceoffer->setOnStep([this](int d) { OnPriceOfferButtonClickHandler(d); });
    erForGridLookupComboBoxAct = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupComboBoxAct"));
    erForGridLookupComboBoxCodeClient = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupComboBoxCodeClient"));
    erForGridLookupBranch = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupBranch"));
    erForGridLookupCurrency = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupCurrency"));
    erForGridLookupFund = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupFund"));
    erForGridLookupLocation = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupLocation"));
    erForGridLookupLocation->setFreeText(true);
    erForGridLookupIdUslPost = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupIdUslPost"));
    erForGridLookupComboBox = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupComboBox"));
    erForGridText = cxEditRepository->add(K::List, QStringLiteral("erForGridText"));
    erForGridText->setFreeText(true);
    erForGridUslOpl = cxEditRepository->add(K::ButtonText, QStringLiteral("erForGridUslOpl"));
    erForGridSrokPost = cxEditRepository->add(K::ButtonText, QStringLiteral("erForGridSrokPost"));
    erForGridUslOpl->setOnClick([this](int) { GridDemandInfoUslOplEditPropertiesButtonClick(); });
    erForGridSrokPost->setOnClick([this](int) { GridDemandInfoSrokPostEditPropertiesButtonClick(); });
}

TGlobalDataModule &TDemandsFrame::Global() const
{
    if (!GlobalDataModule)
        throw zd::Exception(QStringLiteral("Глобальный модуль данных не создан"));
    return *GlobalDataModule;
}

// ---------------------------------------------------------------------------------------------
// Initialisation

void TDemandsFrame::InitialisationFrame(const TScreenContext &AContext)
{
    FContext = AContext;
    TGlobalDataModule &g = Global();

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
    FDemandsDataModule = std::make_unique<TDemandsDataModule>(
        FContext, TDemandsGlobalData{g.cdsCargo, g.cdsGoodAnalog, g.cdsTraderClients}, std::move(cb));
    GridDemands->setDataSet(&FDemandsDataModule->cdsDemands);
    BuildCardGrids();

    FMessage = 0;
    FNeedUpdateForFilter = false;

    const std::int32_t sessionType = g.FSessionData.s_ID_Session_Type;
    const bool type7 = sessionType == 7;
    GridDemands->column(QStringLiteral("GridDemandsDBTableView1Sort"))->setVisible(!type7);
    CardRow("GridDemandInfoSort")->setVisible(!type7);
    GridDemandInfoAlter->row(QStringLiteral("GridDemandInfoAlterSort"))->setVisible(!type7);
    if (Form1 && type7) {
        if (ui::DataGridColumn *c = Form1->GridGoodAnalog->column(QStringLiteral("GridGoodAnalogDBTableView1Sort")))
            c->setVisible(false);
    }
    Label1->setVisible(IsGroupAnalogues == 1);
    Image1->setVisible(IsGroupAnalogues == 1);
    if (ui::DataGridColumn *status = GridAlterDemands->column(QStringLiteral("GridAlterDemandsDBTableViewstatus")))
        status->setVisible(IsGroupAnalogues == 1);

    CardRow("GridDemandInfoFunds")->setVisible(FContext.SOAPHeader->ID_Naprav == 1);
    if (sessionType == 0 || sessionType == 4) {
        const bool sell = sessionType == 4;
        lblLegendSelfDemand->setText(sell ? QStringLiteral("- Своя заявка на продажу") : QStringLiteral("- Своя заявка на покупку"));
        lblLegendNotSelfDemand->setText(sell ? QStringLiteral("- Чужая заявка на продажу")
                                             : QStringLiteral("- Чужая заявка на покупку"));
        lblLegendCorrectDemand->setText(sell ? QStringLiteral("- Скорректированная    заявка на покупку")
                                             : QStringLiteral("- Скорректированная    заявка на продажу"));
        btnAddDemand->setText(sell ? QStringLiteral("Заявка на продажу") : QStringLiteral("Заявка на покупку"));
        btnAddAlterDemand->setText(sell ? QStringLiteral("Встречная заявка на продажу")
                                        : QStringLiteral("Встречная заявка на покупку"));
    }

    // The display currencies follow the global list, which the reference worker fills later.
    const auto fillCurrencies = [this] {
        const QString keep = LCBValutaFiltr->currentData().isValid() ? LCBValutaFiltr->currentData().toString()
                                                                     : (OutputCurrencyCode.isEmpty() ? QStringLiteral("000")
                                                                                                     : OutputCurrencyCode);
        m_fillingCurrency = true;
        LCBValutaFiltr->clear();
        data::DataSet &v = Global().cdsValuta;
        const int code = v.fieldIndex(QStringLiteral("CodeVal"));
        const int name = v.fieldIndex(QStringLiteral("NameVal"));
        for (int k = 0; k < v.recordCount(); ++k)
            LCBValutaFiltr->addItem(v.valueAt(k, name).toString(), v.valueAt(k, code).toString());
        LCBValutaFiltr->setCurrentIndex(LCBValutaFiltr->findData(keep));
        m_fillingCurrency = false;
    };
    fillCurrencies();
    connect(&g.cdsValuta, &data::DataSet::reset, this, [fillCurrencies] { ui::guarded(fillCurrencies); });

    FillFilter(cbDemandFilterAdr, AddressFilterItems());
    FillFilter(cbDemandFilter, DemandFilterItems(FContext.SOAPHeader->ID_Naprav, sessionType));
    FillAnalogFilter();

    CloseCardPanel();
    SplitterDemandAlter->setSizes({0, 1});
    pnlOther->setVisible(false);
}

void TDemandsFrame::BuildCardGrids()
{
    TDemandsDataModule &m = *FDemandsDataModule;
    TGlobalDataModule &g = Global();
    using Row = data::DataSetRecordModel::Row;
    using Item = data::DataSetRecordModel::Item;
    const auto item = [](const char *field, const QString &caption, data::Formatter f = {}) {
        Item i{QLatin1String(field), caption};
        i.format = std::move(f);
        return i;
    };
    const auto lookup = [](Item i, data::DataSet &source, const char *key, const char *shown) {
        i.lookup = data::Lookup{&source, QLatin1String(key), QLatin1String(shown)};
        return i;
    };
    const auto row = [](const char *name, QList<Item> items) { return Row{QLatin1String(name), std::move(items)}; };

    QList<Row> own{
        row("GridDemandInfoNumLot", {item("NumLot", QStringLiteral("Лот №"))}),
        row("GridDemandInfoNameGood", {item("NameGood", QStringLiteral("Наименование"))}),
        row("GridDemandInfoNameTNVED", {item("CodeTNVED", QStringLiteral("Код ТНВЭД"))}),
        row("GridDemandInfoSort", {item("Sort", QStringLiteral("Сорт"))}),
        row("GridDemandInfoMultiEditorLotValue",
            {item("LotValue", QStringLiteral("Объём лота"), volume), item("EdIzm", QStringLiteral("Ед. изм."))}),
        row("GridDemandInfoCodeClient",
            {lookup(item("IdClient", QStringLiteral("Клиент")), g.cdsTraderClients, "CodeClient", "NameClient")}),
        row("GridDemandInfoBranch",
            {lookup(item("BranchID", QStringLiteral("Подразделение")), g.cdsClientBranches, "BranchID", "BranchName")}),
        row("GridDemandInfoStartPrice", {item("StartPrice", QStringLiteral("Стартовая стоимость (с уч. НДС)"), amount)}),
        row("GridDemandInfoCurPrice", {item("CurPrice", QStringLiteral("Текущая стоимость (с уч. НДС)"), amount)}),
        row("GridDemandInfoNameVal", {item("Valuta", QStringLiteral("Валюта"))}),
        row("GridDemandInfoAct", {lookup(item("Act", QStringLiteral("Ставка НДС")), g.cdsAct, "ID", "StrValue")}),
        row("GridDemandInfoSumAct", {item("SumAct", QStringLiteral("Сумма НДС"))}),
        row("GridDemandInfoCost", {item("Cost", QStringLiteral("Стоимость (с уч. НДС)"), amount)}),
        row("GridDemandInfoPriceOffer", {item("PriceOffer", QStringLiteral("Стоимость предложения (с уч. НДС)"), amount)}),
        row("GridDemandInfoPriceStep", {item("PriceStep", QStringLiteral("Шаг цены"))}),
        row("GridDemandInfoLocation", {item("Location", QStringLiteral("Местонахождение"))}),
        row("GridDemandInfoDBMultiEditorRow1",
            {lookup(item("IdUslPost", QStringLiteral("Условия поставки (стд.)")), m.cdsUslPostLink, "IdUslPost", "IdEng"),
             item("DeliveryCondition", QStringLiteral("Условия поставки"))}),
        row("GridDemandInfoMultiEditorUslPost",
            {lookup(item("IdUslPost", QStringLiteral("Условия поставки (стд.)")), m.cdsUslPostLink, "IdUslPost", "IdEng"),
             item("DeliveryCondition", QStringLiteral("Условия поставки"))}),
        row("GridDemandInfoUslOpl", {item("UslOpl", QStringLiteral("Условия оплаты"))}),
        row("GridDemandInfoSrokPost", {item("DeliveryPeriod", QStringLiteral("Срок поставки"))}),
        row("GridDemandInfoStandart", {item("Standart", QStringLiteral("Качество товара"))}),
        row("GridDemandInfoAddInformation", {item("AddInformation", QStringLiteral("Доп. информация"))}),
        row("GridDemandInfoFunds", {lookup(item("Fund", QStringLiteral("Источник финансирования")), g.cdsFunds, "IdF", "NameF")}),
        row("GridDemandInfoDBPacket", {item("packet", QStringLiteral("Упаковка и маркировка"))}),
        row("GridDemandInfoNameGoodSAler", {item("NameGoodSaler", QStringLiteral("Лидирующий товар"))}),
        row("GridDemandInfoGoodAnalog", {item("NameGoodSaler", QStringLiteral("Заявки аналоги"))}),
        row("GridDemandInfoNameBuyAdr", {item("NameBuyAdr", QStringLiteral("Покупатель"))}),
        row("GridDemandInfoDBEditorCountry", {item("NameCountry", QStringLiteral("Страна происхождения"))}),
    };
    GridDemandInfo = new ui::RecordGridView(&m.cdsDemandInfo, own, SplitterDemandAlter);
    GridDemandInfo->setObjectName(QStringLiteral("GridDemandInfo"));
    GridDemandInfo->setCaptionWidth(200);
    SplitterDemandAlter->addWidget(GridDemandInfo);
    for (const char *hidden : {"GridDemandInfoMultiEditorUslPost", "GridDemandInfoGoodAnalog", "GridDemandInfoNameGoodSAler",
                               "GridDemandInfoNameBuyAdr"})
        CardRow(hidden)->setVisible(false);

    erForGridLookupComboBoxCodeClient->setSource(&g.cdsTraderClients, QStringLiteral("CodeClient"), QStringLiteral("NameClient"));
    erForGridLookupComboBoxCodeClient->setOnChange([this](int, const ui::Choice &) { FilterBranches(true); });
    erForGridLookupBranch->setSource(&g.cdsClientBranches, QStringLiteral("BranchID"), QStringLiteral("BranchName"));
    erForGridLookupCurrency->setSource(&m.cdsCurrency, QStringLiteral("Value"), QStringLiteral("Value"));
    erForGridLookupComboBoxAct->setSource(&g.cdsAct, QStringLiteral("ID"), QStringLiteral("StrValue"));
    erForGridLookupComboBoxAct->setOnChange([this](int, const ui::Choice &) {
        // A new VAT rate: the offer and its limits again.
        TDemandsDataModule &dm = *FDemandsDataModule;
        const QString vat = VatText(dm.cdsDemandInfo.fieldByName(QStringLiteral("Act")).value());
        dm.RecalcPrices(false, vat);
        if (FPrButton == 2 && !IsDecimal(dm.cdsDemandInfo.fieldByName(QStringLiteral("BaseActValue")).asString())) {
            dm.SetMaxCurPrice();
            dm.RecalcPrices(false, vat);
            dm.SetMaxCost(vat);
            erForGridSpinPriceoffer->setMaximum(dm.cdsDemandInfo.fieldByName(QStringLiteral("PriceOffer")).asFloat());
            FOldPrice = dm.cdsDemandInfo.fieldByName(QStringLiteral("PriceOffer")).asFloat();
        } else if (FPrButton == 2) {
            erForGridSpinPriceoffer->setMaximum(dm.cdsDemandInfo.fieldByName(QStringLiteral("PriceOffer")).asFloat());
        }
        dm.SetNewPrice();
    });
    erForGridLookupFund->setSource(&g.cdsFunds, QStringLiteral("IdF"), QStringLiteral("NameF"));
    erForGridLookupLocation->setSource(&g.cdsLocation, QStringLiteral("Name"), QStringLiteral("Name"));
    erForGridLookupIdUslPost->setSource(&m.cdsUslPostLink, QStringLiteral("IdUslPost"), QStringLiteral("IdEng"));
    erForGridLookupIdUslPost->setOnChange([this](int, const ui::Choice &) {
        // A new standard delivery term: its condition texts, the right editor, no condition yet.
        TDemandsDataModule &dm = *FDemandsDataModule;
        const QString term = dm.cdsDemandInfo.fieldByName(QStringLiteral("IdUslPost")).asString();
        if (term == IdUslPostOld)
            return;
        dm.GetIncDelivCondLink(ListInt("Idgood"), term.toInt());
        const int pos = dm.cdsUslPostLink.find(QStringLiteral("IdUslPost"), {term});
        const bool fixed = pos >= 0 && dm.cdsUslPostLink.valueAt(pos, dm.cdsUslPostLink.fieldIndex(
                                                                        QStringLiteral("is_fixed_deliv_condition_agri")))
                                               .toInt() == 1;
        CardRow("GridDemandInfoDBMultiEditorRow1")->setEditor(fixed ? erForGridLookupComboBox : erForGridText, 1);
        IdUslPostOld = term;
        dm.cdsDemandInfo.edit();
        dm.cdsDemandInfo.fieldByName(QStringLiteral("DeliveryCondition")).setAsString(QString());
        dm.cdsDemandInfo.post();
    });
    erForGridLookupComboBox->setSource(&m.cdsIncUslPost, QStringLiteral("deliv_condition"), QStringLiteral("deliv_condition"));
    erForGridText->setSource(&m.cdsIncUslPost, QStringLiteral("deliv_condition"), QStringLiteral("deliv_condition"));

    CardRow("GridDemandInfoCodeClient")->setEditor(erForGridLookupComboBoxCodeClient);
    CardRow("GridDemandInfoBranch")->setEditor(erForGridLookupBranch);
    CardRow("GridDemandInfoNameVal")->setEditor(erForGridLookupCurrency);
    CardRow("GridDemandInfoAct")->setEditor(erForGridLookupComboBoxAct);
    CardRow("GridDemandInfoCost")->setEditor(erForGridSpinCost);
    CardRow("GridDemandInfoPriceOffer")->setEditor(erForGridSpinPriceoffer);
    CardRow("GridDemandInfoLocation")->setEditor(erForGridLookupLocation);
    CardRow("GridDemandInfoDBMultiEditorRow1")->setEditor(erForGridLookupIdUslPost, 0);
    CardRow("GridDemandInfoDBMultiEditorRow1")->setEditor(erForGridText, 1);
    CardRow("GridDemandInfoUslOpl")->setEditor(erForGridUslOpl);
    CardRow("GridDemandInfoSrokPost")->setEditor(erForGridSrokPost);
    CardRow("GridDemandInfoFunds")->setEditor(erForGridLookupFund);

    // The counter card: the queue's current row, read only.
    QList<Row> alter{
        row("GridDemandInfoAlterNumLot", {item("NumLot", QStringLiteral("Лот №"))}),
        row("GridDemandInfoAlterNameGood", {item("NameGood", QStringLiteral("Наименование"))}),
        row("GridDemandInfoAlterNameTNVED", {item("CodeTNVED", QStringLiteral("Код ТНВЭД"))}),
        row("GridDemandInfoAlterSort", {item("Sort", QStringLiteral("Сорт"))}),
        row("GridDemandInfoAlterLotValue",
            {item("LotValue", QStringLiteral("Объём лота"), volume), item("EdIzm", QStringLiteral("Ед. изм."))}),
        row("GridDemandInfoAlterStartPrice", {item("StartPrice", QStringLiteral("Стартовая стоимость (с уч. НДС)"), amount)}),
        row("GridDemandInfoAlterCurPrice", {item("CurPrice", QStringLiteral("Текущая стоимость (с уч. НДС)"), amount)}),
        row("GridDemandInfoAlterNameVal", {item("Valuta", QStringLiteral("Валюта"))}),
        row("GridDemandInfoAlterAct", {lookup(item("Act", QStringLiteral("Ставка НДС")), g.cdsAct, "ID", "StrValue")}),
        row("GridDemandInfoAlterSumAct", {item("SumAct", QStringLiteral("Сумма НДС"))}),
        row("GridDemandInfoAlterCost", {item("Cost", QStringLiteral("Стоимость (с уч. НДС)"), amount)}),
        row("GridDemandInfoAlterLocation", {item("Location", QStringLiteral("Местонахождение"))}),
        row("GridDemandInfoAlterUslPost",
            {lookup(item("IdUslPost", QStringLiteral("Условия поставки (стд.)")), g.cdsUslPost, "IdUslPost", "IdEng"),
             item("DeliveryCondition", QStringLiteral("Условия поставки"))}),
        row("GridDemandInfoAlterUslOpl", {item("UslOpl", QStringLiteral("Условия оплаты"))}),
        row("GridDemandInfoAlterSrokPost", {item("DeliveryPeriod", QStringLiteral("Срок поставки"))}),
        row("GridDemandInfoAlterStandart", {item("Standart", QStringLiteral("Качество товара"))}),
        row("GridDemandInfoAlterAddInformation", {item("AddInformation", QStringLiteral("Доп. информация"))}),
        row("GridDemandInfoAlterPacket", {item("packet", QStringLiteral("Упаковка и маркировка"))}),
        row("GridDemandInfoAlterDBEditoCountry", {item("NameCountry", QStringLiteral("Страна происхождения"))}),
    };
    GridDemandInfoAlter = new ui::RecordGridView(&m.cdsAlterDemands, alter, pnlOther);
    GridDemandInfoAlter->setObjectName(QStringLiteral("GridDemandInfoAlter"));
    GridDemandInfoAlter->setCaptionWidth(170);
    pnlOther->layout()->addWidget(GridDemandInfoAlter);
    // Narrow cards give their captions no more than two fifths of their width.
    for (ui::RecordGridView *card : {GridDemandInfo, GridDemandInfoAlter})
        card->installEventFilter(this);

    // The lot rows.
    const auto lc = [](const char *name, const char *field, const QString &caption, int width, bool visible = true) {
        ui::DataGridView::Column c{QLatin1String(name), {QLatin1String(field), caption}};
        c.width = width;
        c.minWidth = std::min(width, 70);
        c.visible = visible;
        return c;
    };
    QList<ui::DataGridView::Column> lots{
        lc("GridCombinedDemandsDBTableView1NumLot", "NumLot", QStringLiteral("№"), 40),
        lc("GridCombinedDemandsDBTableView1NameGood", "NameGood", QStringLiteral("Наименование"), 150),
        lc("GridCombinedDemandsDBTableView1Description", "Description", QStringLiteral("Характеристика товара"), 120),
        lc("GridCombinedDemandsDBTableView1Sort", "Sort", QStringLiteral("Сорт"), 60),
        lc("GridCombinedDemandsDBTableView1LotValue", "LotValue", QStringLiteral("Количество"), 70),
        lc("GridCombinedDemandsDBTableView1LotValueAlter", "LotValueAlter", QStringLiteral("Количество встречной заявки"), 80, false),
        lc("GridCombinedDemandsDBTableView1StartPrice", "StartPrice1", QStringLiteral("Цена начала торгов"), 80),
        lc("GridCombinedDemandsDBTableView1CurPrice", "CurPrice", QStringLiteral("Текущая цена (без НДС)"), 80),
        lc("GridCombinedDemandsDBTableView1PriceOffer", "PriceOffer", QStringLiteral("Цена предложения (без НДС)"), 80),
        lc("GridCombinedDemandsDBTableView1CurPriceAlter", "CurPriceAlter", QStringLiteral("Встречная цена (без НДС)"), 80, false),
        lc("GridCombinedDemandsDBTableView1SumAct", "SumAct", QStringLiteral("Сумма НДС"), 70),
        lc("GridCombinedDemandsDBTableView1CostWithAct", "CostWithAct", QStringLiteral("Стоимость (с учётом НДС)"), 90),
        lc("GridCombinedDemandsDBTableViewdestination", "Destination", QStringLiteral("Место назначения"), 120, false),
        lc("GridCombinedDemandsDBTableView1DestComb", "DestinationBuy", QStringLiteral("Место назначения (ставка покупателя)"), 140, false),
        lc("GridCombinedDemandsDBTableView1NameCountry", "NameCountry", QStringLiteral("Страна происхождения"), 90),
    };
    lots[4].def.format = volume;
    lots[7].def.format = amount;
    lots[8].def.format = amount;
    GridCombinedDemands = new ui::DataGridView(&m.cdsCombinedDemands, lots, pClientInfoBottom);
    GridCombinedDemands->setObjectName(QStringLiteral("GridCombinedDemands"));
    GridCombinedDemands->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    GridCombinedDemands->setColumnAutoWidth(true);
    GridCombinedDemands->setHeaderAutoHeight(true);
    GridCombinedDemands->setCellHints(true);
    GridCombinedDemands->setMinimumHeight(110); // the header and two rows at least
    pClientInfoBottom->layout()->addWidget(GridCombinedDemands);
    const int curPrice = LotColumn("GridCombinedDemandsDBTableView1CurPrice")->index();
    const int lotValue = LotColumn("GridCombinedDemandsDBTableView1LotValue")->index();
    const int priceOffer = LotColumn("GridCombinedDemandsDBTableView1PriceOffer")->index();
    const int destComb = LotColumn("GridCombinedDemandsDBTableView1DestComb")->index();
    GridCombinedDemands->setStyleHook([=, this](int, int column, bool) -> std::optional<data::CellStyle> {
        // Editable cells white, read-only ones silver; the offer always white.
        if (column == priceOffer)
            return Styles.StyleEdit;
        if (column == curPrice || column == lotValue || column == destComb)
            return GridCombinedDemands->column(column)->isEditable() ? Styles.StyleEdit : Styles.cxStyle15;
        return std::nullopt;
    });
    ui::DataGridColumn *dest = LotColumn("GridCombinedDemandsDBTableView1DestComb");
    dest->setRowEditor([this](int row) { return erForGrodComb->item(QStringLiteral("EditItem_") + QString::number(row)); });

    // The counter-demand queue.
    QList<ui::DataGridView::Column> queue{
        lc("GridAlterDemandsDBTableViewNumLot1", "NumLot1", QStringLiteral("№"), 40),
        lc("GridAlterDemandsDBTableViewNameGood", "NameGood", QStringLiteral("Наименование товара"), 160),
        lc("GridAlterDemandsDBTableViewLotValue", "LotValue", QStringLiteral("Объём"), 70),
        lc("GridAlterDemandsDBTableViewAct", "Act", QStringLiteral("Ставка НДС"), 60),
        lc("GridAlterDemandsDBTableViewsum_without_NDS", "sum_without_NDS", QStringLiteral("Цена (без НДС)"), 80),
        lc("GridAlterDemandsDBTableViewCost", "Cost", QStringLiteral("Стоимость (с учётом НДС)"), 100),
        lc("GridAlterDemandsDBTableViewValuta", "Valuta", QStringLiteral("Валюта"), 50),
        lc("GridAlterDemandsDBTableViewstatus", "status", QStringLiteral("Статус"), 90),
    };
    queue[2].def.format = volume;
    queue[3].def.lookup = data::Lookup{&g.cdsAct, QStringLiteral("ID"), QStringLiteral("StrValue")};
    queue[5].def.format = amount;
    GridAlterDemands = new ui::DataGridView(&m.cdsAlterDemands, queue, pInfoAlterDemands);
    GridAlterDemands->setObjectName(QStringLiteral("GridAlterDemands"));
    GridAlterDemands->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    GridAlterDemands->setColumnAutoWidth(true);
    pInfoAlterDemands->layout()->addWidget(GridAlterDemands);
    GridAlterDemands->setStyleHook([this](int row, int, bool current) -> std::optional<data::CellStyle> {
        data::DataSet *ds = GridAlterDemands->dataSet();
        const QVariant trader = ds->valueAt(row, ds->fieldIndex(QStringLiteral("IdTrader")));
        const bool own = !trader.isNull() && trader.toInt() == FContext.SOAPHeader->ID_Trader;
        if (current && !trader.isNull())
            return own ? Styles.StyleMainSelected : Styles.cxStyle11;
        return own ? std::optional<data::CellStyle>(Styles.StyleMain) : std::nullopt;
    });
    GridAlterDemands->setOnFocusedRowChanged([this](int previous, int current) {
        // The rows of the focused counter demand, its marks and its consignees.
        if (!CardPanelOpen() || FPrButton != 5 || previous < 0 || current < 0 || previous == current)
            return;
        TDemandsDataModule &dm = *FDemandsDataModule;
        dm.UpdateAlterDemandInfo(dm.cdsAlterDemands.fieldByName(QStringLiteral("IdDemand")).asInteger());
        MarkCounterCard();
        Global().GetCargoThird(ListInt("Idgood"), dm.cdsAlterDemands.fieldByName(QStringLiteral("IdGood")).asInteger());
        CargoCount = Global().cdsCargo.recordCount();
    });
}

ui::RecordGridRow *TDemandsFrame::CardRow(const char *name) const
{
    ui::RecordGridRow *r = GridDemandInfo ? GridDemandInfo->row(QLatin1String(name)) : nullptr;
    if (!r)
        throw zd::Exception(QStringLiteral("Нет строки карточки ") + QLatin1String(name));
    return r;
}

ui::DataGridColumn *TDemandsFrame::LotColumn(const char *name) const
{
    ui::DataGridColumn *c = GridCombinedDemands ? GridCombinedDemands->column(QLatin1String(name)) : nullptr;
    if (!c)
        throw zd::Exception(QStringLiteral("Нет столбца ") + QLatin1String(name));
    return c;
}

// ---------------------------------------------------------------------------------------------
// Messages

bool TDemandsFrame::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize && (watched == GridDemandInfo || watched == GridDemandInfoAlter)) {
        auto *card = static_cast<ui::RecordGridView *>(watched);
        card->setCaptionWidth(std::clamp(card->width() * 2 / 5, 110, 200));
    }
    return QWidget::eventFilter(watched, e);
}

bool TDemandsFrame::event(QEvent *e)
{
    if (const auto *m = ui::asWindowMessage(e)) {
        if (m->message == WM_REFRESH_DATA)
            ui::guarded([this] { RefreshData(); });
        else if (m->message == WM_CLEAR_DATA)
            ui::guarded([this] { ClearData(); });
        return true;
    }
    return QWidget::event(e);
}

void TDemandsFrame::RefreshData()
{
    if (!FDemandsDataModule)
        return;
    ApplyPeriodLayout();
    FDemandsDataModule->UpdateDemands(FDemandsDataModule->FFrameNum);
}

void TDemandsFrame::ClearData()
{
    if (FDemandsDataModule)
        FDemandsDataModule->ClearAllDataSets();
}

// ---------------------------------------------------------------------------------------------
// Filters

void TDemandsFrame::FillFilter(QComboBox *box, const QList<TFilterItem> &items)
{
    {
        const QSignalBlocker quiet(box);
        box->clear();
        for (const TFilterItem &i : items)
            box->addItem(i.text, i.number);
        box->setCurrentIndex(-1);
    }
    // Selecting "Все" runs the change handler, as a choice of the trader does.
    box->setCurrentIndex(0);
}

void TDemandsFrame::FillAnalogFilter()
{
    {
        const QSignalBlocker quiet(cbDemandFilterAnalog);
        cbDemandFilterAnalog->clear();
        for (const TFilterItem &i : AnalogFilterItems())
            cbDemandFilterAnalog->addItem(i.text, i.number);
        cbDemandFilterAnalog->setCurrentIndex(0);
        cbDemandFilterAnalog->setVisible(true);
    }
    const std::int32_t number = cbDemandFilter->currentData().toInt();
    std::int32_t trader = 0;
    if (number == 1 || number == 2) {
        trader = FContext.SOAPHeader->ID_Trader;
        FNeedUpdateForFilter = true;
    }
    FDemandsDataModule->FilterOwnDemands(trader, number, 0);
}

void TDemandsFrame::cbDemandFilterPropertiesChange()
{
    if (!FDemandsDataModule || cbDemandFilter->currentIndex() < 0)
        return;
    PendingDemandFilterThirdIndex = cbDemandFilter->currentIndex();
    const std::int32_t analog = !cbDemandFilterAnalog->isHidden() && cbDemandFilterAnalog->currentIndex() >= 0
                                    ? cbDemandFilterAnalog->currentData().toInt()
                                    : 0;
    const std::int32_t number = cbDemandFilter->currentData().toInt();
    std::int32_t trader = 0;
    if (number == 1 || number == 2) {
        trader = FContext.SOAPHeader->ID_Trader;
        FNeedUpdateForFilter = true;
    }
    FDemandsDataModule->FilterOwnDemands(trader, number, analog);
}

void TDemandsFrame::cbDemandFilterAdrPropertiesChange()
{
    if (!FDemandsDataModule || cbDemandFilterAdr->currentIndex() < 0)
        return;
    FDemandsDataModule->FilterOwnDemands(0, cbDemandFilterAdr->currentData().toInt(), 0);
}

void TDemandsFrame::btnFilterApplyClick()
{
    if (!FDemandsDataModule)
        return;
    TSearch s;
    try {
        s = ParseSearch({meFilterNumLot->text(), meFilterNameGood->text(), meFilterSort->text(), meFilterUslPost->text(),
                         meFilterUnit->text(), meFilterCurrency->text(), meFilterLotValue->text(), meFilterPrice->text()});
    } catch (const zd::Exception &e) {
        ShowError(e.message());
        return;
    }
    FDemandsDataModule->FiltringData(s.numLot, s.name, s.sort, s.uslPost, s.unit, s.currency, s.lotValue, s.price,
                                     cbbOrder->currentIndex());
}

void TDemandsFrame::btnFilterClearClick()
{
    for (QLineEdit *e : {meFilterNumLot, meFilterNameGood, meFilterSort, meFilterUslPost, meFilterUnit, meFilterCurrency,
                         meFilterLotValue, meFilterPrice})
        e->clear();
    if (FDemandsDataModule)
        FDemandsDataModule->FiltringData(0, QString(), QString(), QString(), QString(), QString(), 0, 0, 0);
}

void TDemandsFrame::cbbOrderClick()
{
    cbbOrder->setToolTip(cbbOrder->currentText());
    if (FDemandsDataModule)
        FDemandsDataModule->SetOrderBy(cbbOrder->currentIndex());
}

void TDemandsFrame::LCBValutaFiltrPropertiesChange()
{
    if (LCBValutaFiltr->currentIndex() < 0)
        return;
    OutputCurrencyCode = LCBValutaFiltr->currentData().toString();
    // Before the screen is initialised there is no list to ask for.
    if (FDemandsDataModule)
        FDemandsDataModule->SetFiltrCodeVal();
}

void TDemandsFrame::SetDisplayCurrency(const QString &ACode)
{
    const int index = LCBValutaFiltr->findData(ACode);
    if (index >= 0 && index != LCBValutaFiltr->currentIndex()) {
        LCBValutaFiltr->setCurrentIndex(index);
        return;
    }
    if (index < 0) {
        // The list is not loaded yet: the code stands until it is.
        OutputCurrencyCode = ACode;
        if (FDemandsDataModule)
            FDemandsDataModule->SetFiltrCodeVal();
        return;
    }
    LCBValutaFiltrPropertiesChange();
}

// ---------------------------------------------------------------------------------------------
// Layout and the list

void TDemandsFrame::SetAnalogueVisible(bool visible)
{
    GridDemands->column(QStringLiteral("GridDemandsDBTableView1PR_ANALOG"))->setVisible(visible);
    cbDemandFilterAnalog->setVisible(visible);
    cxLabel1->setVisible(visible);
    if (!visible) {
        gbDemandsFilter->setFixedWidth(lblDemandFilter->sizeHint().width() + cbDemandFilter->sizeHint().width() + 20);
    } else {
        gbDemandsFilter->setMinimumWidth(0);
        gbDemandsFilter->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void TDemandsFrame::ApplyPeriodLayout()
{
    const TPeriodData &p = *FContext.PeriodData;
    const std::int32_t type = p.per_ID_Type_Period;
    TDemandsDataModule &dm = *FDemandsDataModule;
    // 1. Analogue purchase.
    if (SessionType == 4) {
        if (type != Id_period_analog) {
            FillAnalogFilter();
            Id_period_analog = type;
        }
        if (dm.cdsDemands.isEmpty()) {
            SetAnalogueVisible(IsGroupAnalogues == 1);
        } else if (dm.cdsDemands.fieldByName(QStringLiteral("IS_Group_Analogues")).asInteger() == 1) {
            if (IsGroupAnalogues == 0)
                IsGroupAnalogues = 1;
            SetAnalogueVisible(true);
        } else {
            SetAnalogueVisible(false);
        }
    } else {
        SetAnalogueVisible(false);
        Id_period_analog = type;
    }
    // 2. A new period type closes the card.
    if (type != FCurIdPeriodState)
        CloseCardPanel();
    // 3. The countdown runs only while the period is active.
    UpdateTimerInDemands->setEnabled(p.per_ID_State == 3);
    // 4. The current filter again.
    if (type != FCurIdPeriodState) {
        if (type == 5)
            cbDemandFilterAdrPropertiesChange();
        else
            cbDemandFilterPropertiesChange();
    }
    // 5. Controls by direction and type.
    ApplyLayoutToControls(PeriodLayout(TraderDirection, type, Global().FSessionData.s_IsCpNoOrg));
    // 6.
    FCurIdPeriodState = type;
}

void TDemandsFrame::ApplyLayoutToControls(const TPeriodLayout &l)
{
    const auto apply = [](const std::optional<bool> &shown, auto... controls) {
        if (shown)
            (controls->setVisible(*shown), ...);
    };
    if (l.priceColumns) {
        for (const char *c : {"GridDemandsDBTableView1GoodPrice", "GridDemandsDBTableView1Cost"})
            GridDemands->column(QLatin1String(c))->setVisible(*l.priceColumns);
        for (const char *r : {"GridDemandInfoStartPrice", "GridDemandInfoCurPrice", "GridDemandInfoSumAct",
                              "GridDemandInfoCost", "GridDemandInfoPriceStep"})
            CardRow(r)->setVisible(*l.priceColumns);
        for (const char *r : {"GridDemandInfoAlterStartPrice", "GridDemandInfoAlterCurPrice", "GridDemandInfoAlterSumAct"})
            GridDemandInfoAlter->row(QLatin1String(r))->setVisible(*l.priceColumns);
    }
    if (l.offerCostRow) {
        CardRow("GridDemandInfoPriceOffer")->setVisible(*l.offerCostRow);
        LotColumn("GridCombinedDemandsDBTableView1StartPrice")->setVisible(*l.offerCostRow);
        LotColumn("GridCombinedDemandsDBTableView1PriceOffer")->setVisible(*l.offerCostRow);
    }
    if (l.lotPriceColumns) {
        for (const char *c : {"GridCombinedDemandsDBTableView1CurPrice", "GridCombinedDemandsDBTableView1SumAct",
                              "GridCombinedDemandsDBTableView1CostWithAct"})
            LotColumn(c)->setVisible(*l.lotPriceColumns);
        for (const char *c : {"GridAlterDemandsDBTableViewsum_without_NDS", "GridAlterDemandsDBTableViewCost"})
            GridAlterDemands->column(QLatin1String(c))->setVisible(*l.lotPriceColumns);
    }
    apply(l.btnEditDemand, btnEditDemand);
    apply(l.btnAddDemand, btnAddDemand);
    apply(l.btnAddAlterDemand, btnAddAlterDemand);
    apply(l.cxBtnDelAlter, cxBtnDelAlter);
    apply(l.btnInfoDemand, btnInfoDemand);
    apply(l.btnCrossDemand, btnCrossDemand);
    apply(l.cxBtnObserved, cxBtnObserved);
    using A = TPeriodLayout::Analog;
    switch (l.analog) {
    case A::Hide: cxBtnGoodAnalog->setVisible(false); break;
    case A::View4: AnalogRule(4); break;
    case A::OpenView:
        if (CardPanelOpen() && lblNameInfo->text() == QStringLiteral("Встречная заявка на продажу"))
            AnalogRule(FPrButton);
        else
            AnalogRule(4);
        break;
    case A::Unchanged: break;
    }
    if (l.counterSplitter && !*l.counterSplitter)
        pnlOther->setVisible(false);
    if (l.addressMode) {
        const bool adr = *l.addressMode;
        cbDemandFilter->setVisible(!adr);
        lblDemandFilter->setVisible(true);
        cbDemandFilterAdr->setVisible(adr);
        GridDemands->column(QStringLiteral("GridDemandsDBTableView1IdImage"))->setVisible(!adr);
        GridDemands->column(QStringLiteral("GridDemandsDBTableView1Time"))->setVisible(!adr);
        GridDemands->column(QStringLiteral("GridDemandsDBTableView1ADDR_STATUS"))->setVisible(adr);
    }
    if (l.buyerRow)
        CardRow("GridDemandInfoNameBuyAdr")->setVisible(*l.buyerRow);
    if (l.fundByView)
        ApplyFundRow(*l.fundByView);
}

void TDemandsFrame::ApplyFundRow(bool byView)
{
    // By view: shown in view 2 of a session of type 0, hidden in the others.
    CardRow("GridDemandInfoFunds")->setVisible(byView && FPrButton == 2 && SessionType == 0);
    if (byView && FPrButton == 3 && TraderDirection == 1 && FContext.PeriodData->per_ID_Type_Period == 2)
        LotColumn("GridCombinedDemandsDBTableView1PriceOffer")->setVisible(true);
}

void TDemandsFrame::RefreshIntarface()
{
    TDemandsDataModule &dm = *FDemandsDataModule;
    pCountDemands->setText(QString::number(dm.FDemandsCount));
    if (FContext.GetExchangeTime) {
        QString t;
        FContext.GetExchangeTime(t);
        lblRefreshTime->setText(t);
    }
    const TPaging paging = Paging(dm.FDemandsCount, dm.FGetDemandsCount, dm.FFrameNum, DemandsPageSize);
    pCurDemands->setText(paging.range);
    btnPreviousLot->setEnabled(paging.previous);
    btnNextLot->setEnabled(paging.next);
    if (ListInt("IdDemand") != dm.cdsDemandInfo.fieldByName(QStringLiteral("IdDemand")).asInteger())
        FNeedUpdateForFilter = true;
    if (CardPanelOpen() && FNeedUpdateForFilter)
        dm.UpdateDemandInfo(ListInt("IdDemand"), FPrButton);
    FNeedUpdateForFilter = false;
}

void TDemandsFrame::btnNextLotClick()
{
    TDemandsDataModule &dm = *FDemandsDataModule;
    if (PageCount(dm.FDemandsCount, DemandsPageSize) >= dm.FFrameNum)
        dm.UpdateDemands(dm.FFrameNum + 1);
}

void TDemandsFrame::btnPreviousLotClick()
{
    TDemandsDataModule &dm = *FDemandsDataModule;
    if (dm.FFrameNum != 1)
        dm.UpdateDemands(dm.FFrameNum - 1);
}

void TDemandsFrame::UpdateTimerInDemandsTimer()
{
    if (FDemandsDataModule)
        FDemandsDataModule->UpdateTimeInDemands();
}

std::int32_t TDemandsFrame::ListInt(const char *field) const
{
    return ListValue(field).toInt();
}

QVariant TDemandsFrame::ListValue(const char *field) const
{
    if (!FDemandsDataModule || FDemandsDataModule->cdsDemands.isEmpty())
        return {};
    return FDemandsDataModule->cdsDemands.fieldByName(QLatin1String(field)).value();
}

bool TDemandsFrame::OwnLot() const
{
    return ListInt("IdTrader") == FContext.SOAPHeader->ID_Trader;
}

void TDemandsFrame::UpdateObservedButton()
{
    const bool observed = ListInt("PrObserved") == 1;
    cxBtnObserved->setText(observed ? QStringLiteral("Удалить из наблюдаемых заявок")
                                    : QStringLiteral("Добавить заявку в наблюдаемые"));
    cxBtnObserved->setProperty("tag", observed ? 0 : 1);
}

void TDemandsFrame::ShowError(const QString &text)
{
    ui::showMessage(text, QStringLiteral("Ошибка"), ui::Icon::Error, ui::Buttons::Ok, ui::Answer::None, this);
}
