#include "client/demands/ZDDemandsFrameBase.h"

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDErrorForm.h"
#include "client/core/ZDReferenceShapes.h"
#include "client/demands/ZDDeliveryPeriod.h"
#include "client/demands/ZDDemandShapes.h"
#include "client/demands/ZDDemandsDataModuleBase.h"
#include "client/demands/ZDPaymentConditions.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/SendGuard.h"
#include "platform/ui/WindowMessages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

using namespace demand_shapes;

using namespace demands_screen;

using namespace reference_shapes;

namespace {

using Item = data::DataSetRecordModel::Item;

Item item(const char *field, const QString &caption, data::Formatter f = {})
{
    Item i{QLatin1String(field), caption};
    i.format = std::move(f);
    return i;
}

Item lookup(Item i, data::DataSet &source, const data::FieldKey &key, const data::FieldKey &shown)
{
    i.lookup = data::Lookup::byKeys(source, key, shown);
    return i;
}

// The standard delivery term looked up in a list of terms: the own card's are the lot's own
// (UslPostLink), the counter card's all terms of the exchange (the reference UslPost). The two
// shapes share the fields' names, by which the lookup goes.
Item termLookup(Item i, data::DataSet &terms)
{
    i.lookup = data::Lookup{&terms, QStringLiteral("IdUslPost"), QStringLiteral("IdEng")};
    return i;
}

data::DataSetRecordModel::Row row(const char *name, QList<Item> items)
{
    return {QLatin1String(name), std::move(items)};
}

using data::kWhite;

using ui::label;

using ui::onClick;

} // namespace

namespace demands_frame {

QString Amount(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return zd::FormatFloat(QStringLiteral(",0.00"), v.toDouble(), zd::regionalFormats()).trimmed();
}

QString Volume(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return zd::FormatFloat(QStringLiteral(",0.####"), v.toDouble(), zd::regionalFormats()).trimmed();
}

QString Message(const std::exception &e)
{
    if (const auto *z = dynamic_cast<const zd::Exception *>(&e))
        return z->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace demands_frame

QString TDemandsFrameNames::operator()(const char *name) const
{
    const QString base = QLatin1String(name);
    const auto other = others.constFind(base);
    return other != others.constEnd() ? *other : base + suffix;
}

// ---------------------------------------------------------------------------------------------
// Construction

TDemandsFrameBase::TDemandsFrameBase(TDemandsFrameNames ANames, const TListOptions &AList, QWidget *parent)
    : TScreen(parent), FNames(std::move(ANames)),
      m_listShape(new data::DataSet(QStringLiteral("cdsDemandsShape"), this))
{
    demand_shapes::DefineDemandList(*m_listShape, AList.addressStatus ? TDemandScreen::Demands
                                                                      : TDemandScreen::Corrections);

    BuildTopBar();
    BuildRightPanel();

    // The list: on the shape until the data module exists.
    const QString prefix = FNames("GridDemands") + QStringLiteral("DBTableView1");
    const auto col = [&prefix](const char *name, const char *field, const QString &caption, int width,
                               bool visible = true) {
        return GridColumn(prefix, name, field, caption, width, visible);
    };
    QList<ui::DataGridView::Column> cols;
    if (AList.addressStatus)
        cols << col("ADDR_STATUS", "ADDR_STATUS", QStringLiteral("Статус"), 90, false);
    cols << col("IdImage", "IdImage", QStringLiteral("Сост."), 42)
         << col("PR_ANALOG", "PR_ANALOG", QStringLiteral("Аналоги"), 56, false)
         << col("NumLot", "NumLot", QStringLiteral("Лот"), 48)
         << col("NameGood", "NameGood", QStringLiteral("Наименование"), 220)
         << col("Sort", "Sort", QStringLiteral("Сорт"), 70)
         << col("DeliveryCondition", "DeliveryCondition", QStringLiteral("Усл. поставки"), 150)
         << col("LotValue", "LotValue", QStringLiteral("Объём"), 70)
         << col("EdIzm", "EdIzm", QStringLiteral("Ед. изм."), 50)
         << col("GoodPrice", "GoodPrice", QStringLiteral("Цена (без НДС)"), 90)
         << col("PriceWithAct", "PriceWithAct", QStringLiteral("НДС"), 80)
         << col("Valuta", "Valuta", QStringLiteral("Валюта"), 52)
         << col("Cost", "Cost", QStringLiteral("Стоимость (с учётом НДС)"), 120);
    if (AList.timeColumn)
        cols << col("Time", "Time", QStringLiteral("Время"), 80);
    cols << col("IdUslPost", "IdUslPost", QStringLiteral("IdUslPost"), 40, false);
    const auto at = [&cols, &prefix](const char *name) -> ui::DataGridView::Column & {
        for (ui::DataGridView::Column &c : cols)
            if (c.name == prefix + QLatin1String(name))
                return c;
        throw zd::Exception(QStringLiteral("Нет столбца ") + QLatin1String(name));
    };
    // "Аналоги" reads Да/Нет; "Сост." is an icon for the screen's states.
    at("PR_ANALOG").def.format = [](const QVariant &v) {
        const QString s = v.toString();
        return s == QLatin1String("1")   ? QStringLiteral("Да")
               : s == QLatin1String("0") ? QStringLiteral("Нет")
                                         : QString();
    };
    at("IdImage").def.format = [](const QVariant &) { return QString(); };
    // One icon per state, made here: a colour handed out per paint became a new icon, and a new
    // entry of Qt's pixmap cache, every time a cell was painted.
    const int iconSide = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    QHash<int, QIcon> stateIcons;
    for (const int state : AList.stateIcons) {
        QColor colour;
        switch (state) {
        case 0:
            colour = QColor(46, 119, 28);
            break; // leading
        case 2:
            colour = QColor(64, 64, 192);
            break; // outbid
        case 4:
            colour = QColor(220, 150, 0);
            break; // counter demands queued
        case 6:
            colour = QColor(160, 32, 32);
            break; // withdrawn from the auction
        default:
            continue;
        }
        QPixmap swatch(iconSide, iconSide);
        swatch.fill(colour);
        stateIcons.insert(state, QIcon(swatch));
    }
    at("IdImage").def.decoration = [icons = std::move(stateIcons)](const QVariant &v) -> QVariant {
        if (v.isNull())
            return {};
        const auto icon = icons.constFind(v.toInt());
        return icon == icons.constEnd() ? QVariant() : QVariant(*icon);
    };
    at("LotValue").def.format = demands_frame::Volume;
    at("Cost").def.format = demands_frame::Amount;
    for (const char *c : {"LotValue", "GoodPrice", "PriceWithAct", "Cost"})
        at(c).def.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Volumes, prices, costs and the countdown are never cut: the list scrolls sideways instead.
    for (ui::DataGridView::Column &c : cols)
        if (c.def.alignment == (Qt::AlignRight | Qt::AlignVCenter) ||
            c.name == prefix + QLatin1String("Time"))
            c.minWidth = c.width;
    at("DeliveryCondition").def.text = [this](int row, const QString &text) {
        // The delivery term's short name, a blank, the condition.
        data::DataSet *ds = GridDemands->dataSet();
        const QVariant id = ds->valueAt(row, ds->field(List::IdUslPost).index());
        QString term;
        // The list of terms is the exchange's on the demands screen and the lot's on the
        // corrections screen: two shapes that share these fields' names.
        if (data::DataSet *terms = DeliveryTermsOfList()) {
            const int pos = terms->find(QStringLiteral("IdUslPost"), {id});
            if (pos >= 0)
                term = terms->valueAt(pos, terms->fieldIndex(QStringLiteral("IdEng"))).toString();
        }
        return term + QLatin1Char(' ') + text;
    };

    pMain1Client = new QSplitter(Qt::Horizontal, this);
    pMain1Client->setObjectName(FNames("pMain1Client"));
    pMain1Client->setChildrenCollapsible(false);
    GridDemands = new ui::DataGridView(m_listShape, cols, pMain1Client);
    GridDemands->setObjectName(FNames("GridDemands"));
    GridDemands->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    GridDemands->setColumnAutoWidth(true);
    GridDemands->setCellHints(true);
    GridDemands->setHeaderAutoHeight(true);
    GridDemands->setMinimumWidth(300);
    GridDemands->setStyleHook([this](int row, int, bool current) -> std::optional<data::CellStyle> {
        data::DataSet *ds = GridDemands->dataSet();
        const QVariant trader = ds->valueAt(row, ds->field(List::IdTrader).index());
        const QVariant corrected = ds->valueAt(row, ds->field(List::PrCorrect).index());
        TRowLook look;
        look.own =
            FContext.SOAPHeader && !trader.isNull() && trader.toInt() == FContext.SOAPHeader->ID_Trader;
        look.corrected = !corrected.isNull() && corrected.toInt() == 1;
        look.fieldsPresent = !trader.isNull() && !corrected.isNull();
        return RowStyle(Styles, look, current);
    });
    GridDemands->setOnMouseWheel([this](bool down) { GridDemands->moveFocus(down ? 1 : -1); });

    pMain1ClientInfo = new QWidget(pMain1Client);
    pMain1ClientInfo->setObjectName(FNames("pMain1ClientInfo"));
    auto *cl = new QVBoxLayout(pMain1ClientInfo);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(2);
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

    cbbOrder->setCurrentIndex(0);
    pMain1ClientInfo->setVisible(false);
}

TDemandsFrameBase::~TDemandsFrameBase() = default;

QPushButton *TDemandsFrameBase::SideButton(const QString &name, const QString &text, QWidget *parent) const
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

QPushButton *TDemandsFrameBase::AddDemandButton(const char *name, const QString &text)
{
    QPushButton *b = SideButton(QLatin1String(name), text, gbDemandButtons);
    b->setMinimumHeight(34);
    gbDemandButtons->layout()->addWidget(b);
    return b;
}

void TDemandsFrameBase::BuildTopBar()
{
    pMain1Top = new QWidget(this);
    pMain1Top->setObjectName(FNames("pMain1Top"));
    auto *top = new QVBoxLayout(pMain1Top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);

    gbDemandsCount = new QGroupBox(QStringLiteral("Всего заявок"), pMain1Top);
    gbDemandsCount->setObjectName(FNames("gbDemandsCount"));
    pCountDemands = label(QStringLiteral("0"), gbDemandsCount, FNames("pCountDemands"));
    pCountDemands->setAlignment(Qt::AlignCenter);
    QFont bold = pCountDemands->font();
    bold.setBold(true);
    pCountDemands->setFont(bold);
    (new QVBoxLayout(gbDemandsCount))->addWidget(pCountDemands);

    gbDemandsFilter = new QGroupBox(pMain1Top);
    gbDemandsFilter->setObjectName(FNames("gbDemandsFilter"));
    FilterLayout = new QGridLayout(gbDemandsFilter);
    FilterLayout->setContentsMargins(6, 4, 6, 4);
    lblDemandFilter = label(QStringLiteral("Отображать"), gbDemandsFilter, FNames("lblDemandFilter"));
    cbDemandFilter = new QComboBox(gbDemandsFilter);
    cbDemandFilter->setObjectName(FNames("cbDemandFilter"));
    cbDemandFilter->setMinimumContentsLength(16);
    cxLabel1 = label(QStringLiteral("Закупка аналогов"), gbDemandsFilter, FNames("cxLabel1"));
    cbDemandFilterAnalog = new QComboBox(gbDemandsFilter);
    cbDemandFilterAnalog->setObjectName(FNames("cbDemandFilterAnalog"));
    FilterLayout->addWidget(lblDemandFilter, 0, 0);
    FilterLayout->addWidget(cbDemandFilter, 1, 0);
    FilterLayout->addWidget(cxLabel1, 0, 1);
    FilterLayout->addWidget(cbDemandFilterAnalog, 1, 1);
    connect(cbDemandFilter, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { cbDemandFilterPropertiesChange(); }); });
    connect(cbDemandFilterAnalog, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { cbDemandFilterPropertiesChange(); }); });

    gbNavigation = new QGroupBox(QStringLiteral("Заявки"), pMain1Top);
    gbNavigation->setObjectName(FNames("gbNavigation"));
    auto *nl = new QHBoxLayout(gbNavigation);
    nl->setContentsMargins(6, 4, 6, 4);
    btnPreviousLot = SideButton(FNames("btnPreviousLot"), QStringLiteral("<<"), gbNavigation);
    btnNextLot = SideButton(FNames("btnNextLot"), QStringLiteral(">>"), gbNavigation);
    for (QPushButton *b : {btnPreviousLot, btnNextLot}) {
        b->setFixedWidth(34);
        b->setEnabled(false);
    }
    pCurDemands = label(QStringLiteral("0"), gbNavigation, FNames("pCurDemands"));
    pCurDemands->setAlignment(Qt::AlignCenter);
    pCurDemands->setMinimumWidth(pCurDemands->fontMetrics().horizontalAdvance(QStringLiteral("0000-0000")) +
                                 6);
    nl->addWidget(btnPreviousLot);
    nl->addWidget(pCurDemands);
    nl->addWidget(btnNextLot);
    onClick(btnNextLot, this, [this] { btnNextLotClick(); });
    onClick(btnPreviousLot, this, [this] { btnPreviousLotClick(); });

    gbFilter = new QGroupBox(pMain1Top);
    gbFilter->setObjectName(FNames("gbFilter"));
    auto *sl = new QGridLayout(gbFilter);
    sl->setContentsMargins(6, 4, 6, 4);
    sl->setHorizontalSpacing(4);
    sl->setVerticalSpacing(2);
    const auto edit = [this](const char *name, int chars) {
        auto *e = new QLineEdit(gbFilter);
        e->setObjectName(FNames(name));
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
        connect(e, &QLineEdit::returnPressed, this,
                [this] { ui::guarded([this] { btnFilterApplyClick(); }); });
        return e;
    };
    meFilterNumLot = edit("meFilterNumLot", 5);
    meFilterNumLot->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), meFilterNumLot));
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
    cbbOrder->setObjectName(FNames("cbbOrder"));
    cbbOrder->addItems(OrderItems());
    connect(cbbOrder, &QComboBox::activated, this, [this] { ui::guarded([this] { cbbOrderClick(); }); });
    btnFilterApply = SideButton(FNames("btnFilterApply"), QStringLiteral("Применить"), gbFilter);
    btnFilterClear = SideButton(FNames("btnFilterClear"), QStringLiteral("Очистить"), gbFilter);
    onClick(btnFilterApply, this, [this] { btnFilterApplyClick(); });
    onClick(btnFilterClear, this, [this] { btnFilterClearClick(); });
    int c = 0;
    const auto field = [&](const QString &caption, QWidget *w, const char *labelName = nullptr) {
        sl->addWidget(label(caption, gbFilter, labelName ? FNames(labelName) : QString()), 0, c);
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
    GrBCurrVal->setObjectName(FNames("GrBCurrVal"));
    LCBValutaFiltr = new QComboBox(GrBCurrVal);
    LCBValutaFiltr->setObjectName(FNames("LCBValutaFiltr"));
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

void TDemandsFrameBase::BuildRightPanel()
{
    pMain1Right = new QWidget(this);
    pMain1Right->setObjectName(FNames("pMain1Right"));
    RightLayout = new QVBoxLayout(pMain1Right);
    RightLayout->setContentsMargins(0, 0, 0, 0);

    gbDemandButtons = new QGroupBox(pMain1Right);
    gbDemandButtons->setObjectName(FNames("gbDemandButtons"));
    auto *bl = new QVBoxLayout(gbDemandButtons);
    bl->setContentsMargins(4, 4, 4, 4);
    bl->setSpacing(4);
    // The derived screen places it among its buttons.
    cxBtnObserved = SideButton(QStringLiteral("cxBtnObserved"),
                               QStringLiteral("Добавить заявку в наблюдаемые"), gbDemandButtons);
    cxBtnObserved->setMinimumHeight(34);
    cxBtnObserved->setProperty("tag", 1);
    // The panel is as wide as the longest caption a button may take.
    int widest = 0;
    for (const QString &caption :
         {QStringLiteral("Удалить из наблюдаемых заявок"), QStringLiteral("Добавить заявку в наблюдаемые"),
          QStringLiteral("Встречная заявка на продажу"), QStringLiteral("Очередь встречных заявок")})
        widest = std::max(widest, cxBtnObserved->fontMetrics().horizontalAdvance(caption));
    pMain1Right->setFixedWidth(widest + 36);
    onClick(cxBtnObserved, this, [this] { cxBtnObservedClick(); });

    gbLabel = new QGroupBox(pMain1Right);
    gbLabel->setObjectName(QStringLiteral("gbLabel"));
    LegendLayout = new QGridLayout(gbLabel);
    LegendLayout->setContentsMargins(4, 4, 4, 4);
    LegendLayout->setVerticalSpacing(3);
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
        QLabel *l = label(text, gbLabel, QLatin1String(name));
        l->setWordWrap(true);
        return l;
    };
    // Row 0 is left to the screen.
    lblLegendSelfDemand = wrapped("lblLegendSelfDemand", QStringLiteral("- Своя заявка на покупку"));
    lblLegendNotSelfDemand = wrapped("lblLegendNotSelfDemand", QStringLiteral("- Чужая заявка на покупку"));
    lblLegendCorrectDemand =
        wrapped("lblLegendCorrectDemand", QStringLiteral("- Скорректированная     заявка на продажу"));
    LegendLayout->addWidget(swatch(Styles.StyleMain), 1, 0);
    LegendLayout->addWidget(lblLegendSelfDemand, 1, 1);
    LegendLayout->addWidget(swatch({kWhite, 0, false}), 2, 0);
    LegendLayout->addWidget(lblLegendNotSelfDemand, 2, 1);
    LegendLayout->addWidget(swatch(Styles.StyleDemandEdit), 3, 0);
    LegendLayout->addWidget(lblLegendCorrectDemand, 3, 1);
    Image1 = swatch(Styles.cxStyleCorrected);
    Image1->setObjectName(QStringLiteral("Image1"));
    Label1 = wrapped("Label1", QStringLiteral("- Сформирован список       товаров-аналогов"));
    LegendLayout->addWidget(Image1, 4, 0);
    LegendLayout->addWidget(Label1, 4, 1);
    LegendLayout->setColumnStretch(1, 1);

    RightLayout->addWidget(gbDemandButtons);
    RightLayout->addWidget(gbLabel);
}

const TSharedData &TDemandsFrameBase::Shared() const
{
    if (!FContext.Shared)
        throw zd::Exception(QStringLiteral("Глобальный модуль данных не создан"));
    return *FContext.Shared;
}

TSessionState &TDemandsFrameBase::State() const
{
    if (!FContext.SessionState)
        throw zd::Exception(QStringLiteral("Глобальный модуль данных не создан"));
    return *FContext.SessionState;
}

TDemandsGlobalData TDemandsFrameBase::GlobalData() const
{
    const TSharedData &g = Shared();
    TDemandsGlobalData global{g.cdsCargo, g.cdsGoodAnalog, g.cdsTraderClients};
    global.EnsureCargoOf = g.EnsureCargoOf;
    return global;
}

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

void TDemandsFrameBase::BindDisplayCurrencies()
{
    const TSharedData &g = Shared();
    if (!m_currencyBeforeContext.isEmpty())
        State().OutputCurrencyCode = std::exchange(m_currencyBeforeContext, QString());
    const auto fillCurrencies = [this] {
        const QString keep =
            LCBValutaFiltr->currentData().isValid()
                ? LCBValutaFiltr->currentData().toString()
                : (State().OutputCurrencyCode.isEmpty() ? QStringLiteral("000") : State().OutputCurrencyCode);
        const ui::HandlerGuard filling(m_fillingCurrency);
        LCBValutaFiltr->clear();
        data::DataSet &v = Shared().cdsValuta;
        const int code = v.field(Valuta::CodeVal).index();
        const int name = v.field(Valuta::NameVal).index();
        for (int k = 0; k < v.recordCount(); ++k)
            LCBValutaFiltr->addItem(v.valueAt(k, name).toString(), v.valueAt(k, code).toString());
        LCBValutaFiltr->setCurrentIndex(LCBValutaFiltr->findData(keep));
    };
    fillCurrencies();
    connect(&g.cdsValuta, &data::DataSet::reset, this, [fillCurrencies] { ui::guarded(fillCurrencies); });
}

// ---------------------------------------------------------------------------------------------
// Messages

void TDemandsFrameBase::WMRefreshData(qintptr)
{
    ui::guarded([this] { RefreshData(); });
}

void TDemandsFrameBase::WMClearData()
{
    ui::guarded([this] { ClearData(); });
}

// ---------------------------------------------------------------------------------------------
// Filters

void TDemandsFrameBase::FillFilter(QComboBox *box, const QList<TFilterItem> &items)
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

void TDemandsFrameBase::cbDemandFilterPropertiesChange()
{
    if (!FModule || cbDemandFilter->currentIndex() < 0)
        return;
    KeepFilterIndex(cbDemandFilter->currentIndex());
    const std::int32_t analog = !cbDemandFilterAnalog->isHidden() && cbDemandFilterAnalog->currentIndex() >= 0
                                    ? cbDemandFilterAnalog->currentData().toInt()
                                    : 0;
    const std::int32_t number = cbDemandFilter->currentData().toInt();
    std::int32_t trader = 0;
    if (number == 1 || number == 2) {
        trader = FContext.SOAPHeader->ID_Trader;
        FNeedUpdateForFilter = true;
    }
    FModule->FilterOwnDemands(trader, number, analog);
}

void TDemandsFrameBase::btnFilterApplyClick()
{
    if (!FModule)
        return;
    TSearch s;
    try {
        s = ParseSearch({meFilterNumLot->text(), meFilterNameGood->text(), meFilterSort->text(),
                         meFilterUslPost->text(), meFilterUnit->text(), meFilterCurrency->text(),
                         meFilterLotValue->text(), meFilterPrice->text()});
    } catch (const zd::Exception &e) {
        ShowError(e.message());
        return;
    }
    FModule->FiltringData(s.numLot, s.name, s.sort, s.uslPost, s.unit, s.currency, s.lotValue, s.price,
                          cbbOrder->currentIndex());
}

void TDemandsFrameBase::btnFilterClearClick()
{
    for (QLineEdit *e : {meFilterNumLot, meFilterNameGood, meFilterSort, meFilterUslPost, meFilterUnit,
                         meFilterCurrency, meFilterLotValue, meFilterPrice})
        e->clear();
    if (FModule)
        FModule->FiltringData(0, QString(), QString(), QString(), QString(), QString(), 0, 0, 0);
}

void TDemandsFrameBase::cbbOrderClick()
{
    cbbOrder->setToolTip(cbbOrder->currentText());
    if (FModule)
        FModule->SetOrderBy(cbbOrder->currentIndex());
}

void TDemandsFrameBase::LCBValutaFiltrPropertiesChange()
{
    if (LCBValutaFiltr->currentIndex() < 0)
        return;
    State().OutputCurrencyCode = LCBValutaFiltr->currentData().toString();
    // Before the screen is initialised there is no list to ask for.
    if (FModule)
        FModule->SetFiltrCodeVal();
}

void TDemandsFrameBase::SetDisplayCurrency(const QString &ACode)
{
    const int index = LCBValutaFiltr->findData(ACode);
    if (index >= 0 && index != LCBValutaFiltr->currentIndex()) {
        LCBValutaFiltr->setCurrentIndex(index);
        return;
    }
    if (index < 0) {
        // The list is not loaded yet: the code stands until it is.
        if (!FContext.SessionState) {
            m_currencyBeforeContext = ACode;
            return;
        }
        State().OutputCurrencyCode = ACode;
        if (FModule)
            FModule->SetFiltrCodeVal();
        return;
    }
    LCBValutaFiltrPropertiesChange();
}

// ---------------------------------------------------------------------------------------------
// The list

void TDemandsFrameBase::SetListAnalogueVisible(bool visible)
{
    GridDemands->column(FNames("GridDemands") + QStringLiteral("DBTableView1PR_ANALOG"))->setVisible(visible);
    cbDemandFilterAnalog->setVisible(visible);
    cxLabel1->setVisible(visible);
    if (!visible) {
        gbDemandsFilter->setFixedWidth(lblDemandFilter->sizeHint().width() +
                                       cbDemandFilter->sizeHint().width() + 20);
    } else {
        gbDemandsFilter->setMinimumWidth(0);
        gbDemandsFilter->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void TDemandsFrameBase::ShowPaging()
{
    TDemandsDataModuleBase &dm = *FModule;
    pCountDemands->setText(QString::number(dm.FDemandsCount));
    const TPaging paging =
        Paging(dm.FDemandsCount, dm.FGetDemandsCount, dm.FFrameNum, State().DemandsPageSize);
    pCurDemands->setText(paging.range);
    btnPreviousLot->setEnabled(paging.previous);
    btnNextLot->setEnabled(paging.next);
}

void TDemandsFrameBase::PageSizeChanged(int AOldSize)
{
    if (!FModule || FModule->FFrameNum < 1)
        return;
    // The focused lot's place in the whole list stays; only the page around it changes.
    FModule->UpdateDemands(
        PageHoldingRow(FModule->FFrameNum, AOldSize, FModule->FList.recNo(), State().DemandsPageSize));
}

void TDemandsFrameBase::btnNextLotClick()
{
    TDemandsDataModuleBase &dm = *FModule;
    if (PageCount(dm.FDemandsCount, State().DemandsPageSize) >= dm.FFrameNum)
        dm.UpdateDemands(dm.FFrameNum + 1);
}

void TDemandsFrameBase::btnPreviousLotClick()
{
    TDemandsDataModuleBase &dm = *FModule;
    if (dm.FFrameNum != 1)
        dm.UpdateDemands(dm.FFrameNum - 1);
}

std::int32_t TDemandsFrameBase::ListInt(const data::FieldKey &field) const
{
    return ListValue(field).toInt();
}

QVariant TDemandsFrameBase::ListValue(const data::FieldKey &field) const
{
    if (!FModule || FModule->FList.isEmpty())
        return {};
    return FModule->FList.field(field).value();
}

bool TDemandsFrameBase::OwnLot() const
{
    return ListInt(List::IdTrader) == FContext.SOAPHeader->ID_Trader;
}

void TDemandsFrameBase::UpdateObservedButton()
{
    const bool observed = ListInt(List::PrObserved) == 1;
    cxBtnObserved->setText(observed ? QStringLiteral("Удалить из наблюдаемых заявок")
                                    : QStringLiteral("Добавить заявку в наблюдаемые"));
    cxBtnObserved->setProperty("tag", observed ? 0 : 1);
}

TDemandsFrameBase::TFocusMove TDemandsFrameBase::FocusMove()
{
    if (!FModule || FModule->FList.isEmpty())
        return TFocusMove::Same;
    const std::pair<std::int32_t, std::int32_t> now{ListInt(List::IdDemand), ListInt(List::NumLot)};
    const TFocusMove move = !m_focusedRecord          ? TFocusMove::First
                            : *m_focusedRecord != now ? TFocusMove::Other
                                                      : TFocusMove::Same;
    m_focusedRecord = now;
    return move;
}

void TDemandsFrameBase::ShowError(const QString &text)
{
    ui::showMessage(text, QStringLiteral("Ошибка"), ui::Icon::Error, ui::Buttons::Ok, ui::Answer::None, this);
}

// ---------------------------------------------------------------------------------------------
// The card panel

bool TDemandsFrameBase::CardPanelOpen() const
{
    return !pMain1ClientInfo->isHidden();
}

void TDemandsFrameBase::OpenCardPanel()
{
    if (CardPanelOpen())
        return;
    pMain1ClientInfo->setVisible(true);
    const int width = pMain1Client->width();
    const int panel = width * CardPanelPercent() / 100;
    pMain1Client->setSizes({width - panel, panel});
}

card_plan::TCardFacts TDemandsFrameBase::CardFacts(TCardView AView) const
{
    card_plan::TCardFacts facts;
    facts.screen = FModule ? FModule->Screen() : TDemandScreen::Demands;
    facts.view = AView;
    facts.panelOpen = CardPanelOpen();
    facts.openView = FPrButton;
    facts.sessionType = State().SessionType;
    facts.direction = State().TraderDirection;
    facts.destinationVis = ListInt(List::DestinationVis) == 1;
    return facts;
}

void TDemandsFrameBase::ApplyCardPlan(const std::vector<card_plan::TCardStep> &APlan, TCardView AView,
                                      std::optional<std::int32_t> AIdDemand)
{
    using S = card_plan::TCardStep;
    for (const S step : APlan) {
        switch (step) {
        case S::OpenPanel:
            OpenCardPanel();
            break;
        case S::SetView:
            FPrButton = AView;
            break;
        case S::FetchCard:
        case S::FollowCard:
            FModule->RequestCard(AIdDemand ? *AIdDemand : ListInt(List::IdDemand), AView,
                                 step == S::FetchCard ? card_plan::TCardTrigger::Button
                                                      : card_plan::TCardTrigger::Follow);
            break;
        case S::ClosePanel:
            CloseCardPanel();
            break;
        case S::LayOut:
            LayOutView(AView);
            break;
        case S::RefreshCargo:
            RefreshCargo(0);
            break;
        case S::ShowCargoButton:
            ShowCargoButton();
            break;
        case S::HideCargoButton:
            CargoButton()->setVisible(false);
            break;
        case S::IncotermLink:
            FModule->GetIncotermDeliveryLink();
            break;
        case S::DeliveryConditionEditor:
            SetDeliveryConditionEditor();
            break;
        default:
            ApplyCardStep(step, AView);
            break;
        }
    }
}

ui::RecordGridRow *TDemandsFrameBase::CardRow(const char *name) const
{
    ui::RecordGridView *card = OwnCardGrid();
    ui::RecordGridRow *r = card ? card->row(QLatin1String(name)) : nullptr;
    if (!r)
        throw zd::Exception(QStringLiteral("Нет строки карточки ") + QLatin1String(name));
    return r;
}

ui::DataGridColumn *TDemandsFrameBase::LotColumn(const char *name) const
{
    ui::DataGridView *rows = LotRowsGrid();
    ui::DataGridColumn *c = rows ? rows->column(LotColumnPrefix() + QLatin1String(name)) : nullptr;
    if (!c)
        throw zd::Exception(QStringLiteral("Нет столбца ") + QLatin1String(name));
    return c;
}

void TDemandsFrameBase::RefreshCargo(std::int32_t AGoodAlter)
{
    Shared().GetCargoThird(ListInt(List::IdGood), AGoodAlter);
    State().CargoCount = Shared().cdsCargo.recordCount();
}

void TDemandsFrameBase::SetDeliveryConditionEditor()
{
    const TDeliveryConditionEditors e = DeliveryConditionEditors();
    CardRow(e.row)->setEditor(State().IsFixedDelivCondition == 1 ? e.fixed : e.free, 1);
    data::DataSet &link = FModule->FUslPostLink;
    IdUslPostOld = link.isEmpty() ? QString() : link.field(UslPostLink::IdUslPost).asString();
}

void TDemandsFrameBase::ApplyRowLook(ui::RecordGridRow *ARow, const card_plan::TItemLook &ALook) const
{
    if (ALook.shown)
        ARow->setVisible(*ALook.shown);
    if (ALook.editable)
        ARow->setEditable(*ALook.editable);
    if (ALook.style != card_plan::TItemLook::Style::Keep)
        ARow->setStyle(ALook.style == card_plan::TItemLook::Style::Edit ? Styles.StyleEdit
                                                                        : Styles.cxStyle15);
}

QString TDemandsFrameBase::VatText(const QVariant &AActId) const
{
    data::DataSet &act = Shared().cdsAct;
    const int pos = act.find(Act::ID, AActId);
    if (pos < 0)
        return QString();
    const QVariant v = act.recordAt(pos).value(Act::Value);
    if (v.isNull())
        return QString();
    if (v.toDouble() < 0)
        return QStringLiteral("Без НДС");
    return zd::FloatToStr(v.toDouble(), zd::regionalFormats());
}

ui::DataGridView::Column TDemandsFrameBase::GridColumn(const QString &prefix, const char *name,
                                                       const char *field, const QString &caption, int width,
                                                       bool visible)
{
    ui::DataGridView::Column c{prefix + QLatin1String(name), {QLatin1String(field), caption}};
    c.width = width;
    c.minWidth = std::min(width, 70);
    c.visible = visible;
    return c;
}

QList<ui::DataGridView::Column> TDemandsFrameBase::LotRowColumns(const QString &AGrid, bool AOfferColumns)
{
    const QString prefix = AGrid + QStringLiteral("DBTableView1");
    const auto lc = [&prefix](const char *name, const char *field, const QString &caption, int width,
                              bool visible = true) {
        return GridColumn(prefix, name, field, caption, width, visible);
    };
    QList<ui::DataGridView::Column> lots{
        lc("NumLot", "NumLot", QStringLiteral("№"), 40),
        lc("NameGood", "NameGood", QStringLiteral("Наименование"), 150),
        lc("Description", "Description", QStringLiteral("Характеристика товара"), 120),
        lc("Sort", "Sort", QStringLiteral("Сорт"), 60),
        lc("LotValue", "LotValue", QStringLiteral("Количество"), 70),
        lc("LotValueAlter", "LotValueAlter", QStringLiteral("Количество встречной заявки"), 80, false),
        lc("StartPrice", "StartPrice1", QStringLiteral("Цена начала торгов"), 80),
        lc("CurPrice", "CurPrice", QStringLiteral("Текущая цена (без НДС)"), 80),
    };
    if (AOfferColumns)
        lots << lc("PriceOffer", "PriceOffer", QStringLiteral("Цена предложения (без НДС)"), 80);
    lots << lc("CurPriceAlter", "CurPriceAlter", QStringLiteral("Встречная цена (без НДС)"), 80, false)
         << lc("SumAct", "SumAct", QStringLiteral("Сумма НДС"), 70)
         << lc("CostWithAct", "CostWithAct", QStringLiteral("Стоимость (с учётом НДС)"), 90)
         << GridColumn(AGrid + QStringLiteral("DBTableView"), "destination", "Destination",
                       QStringLiteral("Место назначения"), 120, false);
    if (AOfferColumns)
        lots << lc("DestComb", "DestinationBuy", QStringLiteral("Место назначения (ставка покупателя)"), 140,
                   false);
    lots << lc("NameCountry", "NameCountry", QStringLiteral("Страна происхождения"), 90);
    for (ui::DataGridView::Column &c : lots) {
        if (c.def.field == QLatin1String("LotValue"))
            c.def.format = demands_frame::Volume;
        if (c.def.field == QLatin1String("CurPrice") || c.def.field == QLatin1String("PriceOffer"))
            c.def.format = demands_frame::Amount;
    }
    return lots;
}

ui::DataGridView *TDemandsFrameBase::AddLotRowsGrid(const QString &AName,
                                                    const QList<ui::DataGridView::Column> &AColumns,
                                                    QWidget *APanel)
{
    auto *grid = new ui::DataGridView(&FModule->FLotRows, AColumns, APanel);
    grid->setObjectName(AName);
    grid->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    grid->setColumnAutoWidth(true);
    grid->setHeaderAutoHeight(true);
    grid->setCellHints(true);
    // A lot has few goods: the grid is as high as they need and leaves the rest to the cards.
    grid->setHeightByRows(1, 4);
    APanel->layout()->addWidget(grid);
    return grid;
}

ui::DataGridView *TDemandsFrameBase::AddQueueGrid(const QString &AName,
                                                  const QList<ui::DataGridView::Column> &AColumns,
                                                  QWidget *APanel, std::function<void()> ACounterFocused)
{
    auto *grid = new ui::DataGridView(&FModule->FQueue, AColumns, APanel);
    grid->setObjectName(AName);
    grid->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    grid->setColumnAutoWidth(true);
    grid->setHeaderAutoHeight(true);
    // A usual queue is seen whole; a longer one scrolls.
    grid->setHeightByRows(1, 5);
    APanel->layout()->addWidget(grid);
    grid->setStyleHook(
        [this, grid](int row, int, bool current) { return QueueRowStyle(grid, row, current); });
    grid->setOnFocusedRowChanged([this, focused = std::move(ACounterFocused)](int previous, int current) {
        if (!CardPanelOpen() || FPrButton != cvQueue || previous < 0 || current < 0 || previous == current)
            return;
        focused();
    });
    return grid;
}

std::optional<data::CellStyle> TDemandsFrameBase::QueueRowStyle(ui::DataGridView *AQueue, int row,
                                                                bool current) const
{
    data::DataSet *ds = AQueue->dataSet();
    const QVariant trader = ds->valueAt(row, ds->field(Queue::IdTrader).index());
    const bool own = !trader.isNull() && trader.toInt() == FContext.SOAPHeader->ID_Trader;
    if (current && !trader.isNull())
        return own ? Styles.StyleMainSelected : Styles.cxStyle11;
    return own ? std::optional<data::CellStyle>(Styles.StyleMain) : std::nullopt;
}

void TDemandsFrameBase::StandardDeliveryTermChanged()
{
    TDemandsDataModuleBase &dm = *FModule;
    const QString term = dm.FCard.field(Card::IdUslPost).asString();
    if (term == IdUslPostOld)
        return;
    dm.GetIncDelivCondLink(ListInt(List::IdGood), term.toInt());
    data::DataSet &link = dm.FUslPostLink;
    const int pos = link.find(UslPostLink::IdUslPost, term);
    const bool fixed =
        pos >= 0 &&
        link.valueAt(pos, link.field(UslPostLink::is_fixed_deliv_condition_agri).index()).toInt() == 1;
    const TDeliveryConditionEditors e = DeliveryConditionEditors();
    CardRow(e.row)->setEditor(fixed ? e.fixed : e.free, 1);
    IdUslPostOld = term;
    dm.FCard.edit();
    dm.FCard.field(Card::DeliveryCondition).setAsString(QString());
    dm.FCard.post();
}

void TDemandsFrameBase::PutGoodIntoCard(const std::function<void()> &APut)
{
    data::DataSet &card = FModule->FCard;
    const auto str = [&card](const data::FieldKey &f) {
        return card.isEmpty() ? QString() : card.field(f).asString();
    };
    const QString oldTnved = str(Card::CodeTNVED);
    const QString oldPacket = str(Card::packet);
    APut();
    card.edit();
    card.field(Card::AddInformation)
        .setAsString(RewriteAddInformation(str(Card::AddInformation), oldTnved, str(Card::CodeTNVED),
                                           oldPacket, str(Card::packet)));
    card.post();
}

void TDemandsFrameBase::FitCardCaptions(ui::RecordGridView *ACard)
{
    ACard->setCaptionWidth(std::clamp(ACard->width() * 2 / 5, 110, 200));
}

double TDemandsFrameBase::StepCostOverLot(double AStep, const QString &AActValue,
                                          const QString &ACurrency) const
{
    double vat = 0;
    if (!zd::TryStrToFloat(AActValue, vat, zd::regionalFormats()))
        vat = 0;
    double sum = 0;
    data::DataSet &rows = FModule->FLotRows;
    const int lotValue = rows.field(Rows::LotValue).index();
    for (int k = 0; k < rows.recordCount(); ++k) {
        const double v = rows.valueAt(k, lotValue).toDouble();
        sum += RoundCurrency(ACurrency, AStep * v) +
               RoundCurrency(ACurrency, RoundCurrency(ACurrency, AStep * v * vat / 100));
    }
    rows.first();
    return sum;
}

bool TDemandsFrameBase::MarkCounterDifferences(ui::RecordGridView *ACounterCard, const QString &APrefix)
{
    for (int k = 0; k < ACounterCard->rowCount(); ++k)
        ACounterCard->row(k)->setStyle(Styles.cxStyle15);
    data::DataSet &queue = FModule->FQueue;
    data::DataSet &own = FModule->FCard;
    if (queue.isEmpty())
        return false;
    const auto text = [](data::DataSet &ds, const char *field) {
        if (ds.isEmpty())
            return QString();
        data::Field *f = ds.findField(QLatin1String(field));
        return f ? f->asString() : QString();
    };
    const auto number = [](data::DataSet &ds, const char *field) {
        data::Field *f = ds.isEmpty() ? nullptr : ds.findField(QLatin1String(field));
        return f ? f->asFloat() : 0.0;
    };
    const auto mark = [&](const char *row, bool differs) {
        if (!differs)
            return;
        if (ui::RecordGridRow *r = ACounterCard->row(APrefix + QLatin1String(row)))
            r->setStyle(Styles.cxStyleCorrected);
    };
    mark("LotValue",
         number(queue, "LotValue") != number(own, "LotValue") || text(queue, "EdIzm") != text(own, "EdIzm"));
    mark("Cost", number(queue, "Cost") != number(own, "Cost"));
    mark("CurPrice", number(queue, "CurPrice") != number(own, "CurPrice"));
    mark("NameVal", text(queue, "Valuta") != text(own, "Valuta"));
    mark("UslOpl", text(queue, "UslOpl") != text(own, "UslOpl"));
    mark("UslPost", text(queue, "IdUslPost") != text(own, "IdUslPost") ||
                        text(queue, "DeliveryCondition") != text(own, "DeliveryCondition"));
    mark("SrokPost", text(queue, "DeliveryPeriod") != text(own, "DeliveryPeriod"));
    mark("Location", text(queue, "Location") != text(own, "Location"));
    mark("Act", text(queue, "ActValue") != text(own, "ActValue"));
    mark("NameGood", text(queue, "NameGood") != text(own, "NameGood"));
    mark("NameTNVED", text(queue, "CodeTNVED") != text(own, "CodeTNVED"));
    mark("Standart", text(queue, "Standart") != text(own, "Standart"));
    mark("Packet", text(queue, "packet") != text(own, "packet"));
    mark("AddInformation", text(queue, "AddInformation") != text(own, "AddInformation"));
    mark("Sort", text(queue, "Sort") != text(own, "Sort"));
    mark("DBEditoCountry", text(queue, "NameCountry") != text(own, "NameCountry"));
    return true;
}

void TDemandsFrameBase::GridDemandInfoUslOplEditPropertiesButtonClick()
{
    TDemandsDataModuleBase &dm = *FModule;
    TFPaymentConditions dialog(this, *FContext.SOAPHeader, *FContext.AppSettings, Shared().FSessionData,
                               VolumesList, PaymentMomentsList, PaymentConditionsList, dm.FPaymentCondition);
    if (dialog.exec() == TFPaymentConditions::ResultSaved)
        dm.FPaymentCondition = dialog.FPayCondition;
    dm.SetPaymentCondition();
    AfterTermsChanged();
}

void TDemandsFrameBase::GridDemandInfoSrokPostEditPropertiesButtonClick()
{
    TDemandsDataModuleBase &dm = *FModule;
    TFDeliveryPeriod dialog(this, *FContext.SOAPHeader, *FContext.AppSettings, Shared().FSessionData,
                            DeliveryMethodsList, DeliveryTermsList, dm.FDeliveryPeriod);
    if (dialog.exec() == TFDeliveryPeriod::ResultSaved)
        dm.FDeliveryPeriod = dialog.FDelivPeriod;
    dm.SetDeliveryPeriod();
    AfterTermsChanged();
}

// ---------------------------------------------------------------------------------------------
// The cards' rows

QList<data::DataSetRecordModel::Row> TDemandsFrameBase::OwnCardRows(const QString &prefix,
                                                                    data::DataSet &AUslPostLink,
                                                                    const QStringList &leaveOut) const
{
    using demands_frame::Amount;
    using demands_frame::Volume;
    const TSharedData &g = Shared();
    using Row = data::DataSetRecordModel::Row;
    QList<Row> rows{
        row("NumLot", {item("NumLot", QStringLiteral("Лот №"))}),
        row("NameGood", {item("NameGood", QStringLiteral("Наименование"))}),
        row("NameTNVED", {item("CodeTNVED", QStringLiteral("Код ТНВЭД"))}),
        row("Sort", {item("Sort", QStringLiteral("Сорт"))}),
        row("MultiEditorLotValue", {item("LotValue", QStringLiteral("Объём лота"), Volume),
                                    item("EdIzm", QStringLiteral("Ед. изм."))}),
        row("CodeClient", {lookup(item("IdClient", QStringLiteral("Клиент")), g.cdsTraderClients,
                                  TraderClients::CodeClient, TraderClients::NameClient)}),
        row("Branch", {lookup(item("BranchID", QStringLiteral("Подразделение")), g.cdsClientBranches,
                              ClientBranches::BranchID, ClientBranches::BranchName)}),
        row("StartPrice", {item("StartPrice", QStringLiteral("Стартовая стоимость (с уч. НДС)"), Amount)}),
        row("CurPrice", {item("CurPrice", QStringLiteral("Текущая стоимость (с уч. НДС)"), Amount)}),
        row("NameVal", {item("Valuta", QStringLiteral("Валюта"))}),
        row("Act", {lookup(item("Act", QStringLiteral("Ставка НДС")), g.cdsAct, Act::ID, Act::StrValue)}),
        row("SumAct", {item("SumAct", QStringLiteral("Сумма НДС"))}),
        row("Cost", {item("Cost", QStringLiteral("Стоимость (с уч. НДС)"), Amount)}),
        row("PriceOffer", {item("PriceOffer", QStringLiteral("Стоимость предложения (с уч. НДС)"), Amount)}),
        row("PriceStep", {item("PriceStep", QStringLiteral("Шаг цены"))}),
        row("Location", {item("Location", QStringLiteral("Местонахождение"))}),
        row("DBMultiEditorRow1",
            {termLookup(item("IdUslPost", QStringLiteral("Условия поставки (стд.)")), AUslPostLink),
             item("DeliveryCondition", QStringLiteral("Условия поставки"))}),
        row("MultiEditorUslPost",
            {termLookup(item("IdUslPost", QStringLiteral("Условия поставки (стд.)")), AUslPostLink),
             item("DeliveryCondition", QStringLiteral("Условия поставки"))}),
        row("UslOpl", {item("UslOpl", QStringLiteral("Условия оплаты"))}),
        row("SrokPost", {item("DeliveryPeriod", QStringLiteral("Срок поставки"))}),
        row("Standart", {item("Standart", QStringLiteral("Качество товара"))}),
        row("AddInformation", {item("AddInformation", QStringLiteral("Доп. информация"))}),
        row("Funds", {lookup(item("Fund", QStringLiteral("Источник финансирования")), g.cdsFunds, Funds::IdF,
                             Funds::NameF)}),
        row("DBPacket", {item("packet", QStringLiteral("Упаковка и маркировка"))}),
        row("NameGoodSAler", {item("NameGoodSaler", QStringLiteral("Лидирующий товар"))}),
        row("GoodAnalog", {item("NameGoodSaler", QStringLiteral("Заявки аналоги"))}),
        row("NameBuyAdr", {item("NameBuyAdr", QStringLiteral("Покупатель"))}),
        row("DBEditorCountry", {item("NameCountry", QStringLiteral("Страна происхождения"))}),
    };
    QList<Row> named;
    for (Row &r : rows)
        if (!leaveOut.contains(r.name))
            named.append(Row{prefix + r.name, std::move(r.items)});
    return named;
}

QList<data::DataSetRecordModel::Row> TDemandsFrameBase::CounterCardRows(const QString &prefix,
                                                                        bool withStep) const
{
    // The own card's rows that a counter demand has, under the counter card's names; its
    // delivery term is looked up among all standard terms.
    const QList<std::pair<QString, QString>> names{
        {QStringLiteral("NumLot"), QStringLiteral("NumLot")},
        {QStringLiteral("NameGood"), QStringLiteral("NameGood")},
        {QStringLiteral("NameTNVED"), QStringLiteral("NameTNVED")},
        {QStringLiteral("Sort"), QStringLiteral("Sort")},
        {QStringLiteral("MultiEditorLotValue"), QStringLiteral("LotValue")},
        {QStringLiteral("StartPrice"), QStringLiteral("StartPrice")},
        {QStringLiteral("CurPrice"), QStringLiteral("CurPrice")},
        {QStringLiteral("NameVal"), QStringLiteral("NameVal")},
        {QStringLiteral("Act"), QStringLiteral("Act")},
        {QStringLiteral("SumAct"), QStringLiteral("SumAct")},
        {QStringLiteral("Cost"), QStringLiteral("Cost")},
        {QStringLiteral("PriceStep"), QStringLiteral("PriceStep")},
        {QStringLiteral("Location"), QStringLiteral("Location")},
        {QStringLiteral("DBMultiEditorRow1"), QStringLiteral("UslPost")},
        {QStringLiteral("UslOpl"), QStringLiteral("UslOpl")},
        {QStringLiteral("SrokPost"), QStringLiteral("SrokPost")},
        {QStringLiteral("Standart"), QStringLiteral("Standart")},
        {QStringLiteral("AddInformation"), QStringLiteral("AddInformation")},
        {QStringLiteral("DBPacket"), QStringLiteral("Packet")},
        {QStringLiteral("DBEditorCountry"), QStringLiteral("DBEditoCountry")},
    };
    QList<data::DataSetRecordModel::Row> own = OwnCardRows(QString(), Shared().cdsUslPost, {});
    QList<data::DataSetRecordModel::Row> rows;
    for (const auto &[from, to] : names) {
        if (!withStep && to == QLatin1String("PriceStep"))
            continue;
        for (data::DataSetRecordModel::Row &r : own)
            if (r.name == from)
                rows.append({prefix + to, r.items});
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Sending

void TDemandsFrameBase::cxBtnObservedClick()
{
    if (!FModule)
        return;
    // What the question names is what is sent, even if a page comes in while it is asked.
    const std::int32_t idDemand = ListInt(List::IdDemand);
    const std::int32_t tag = cxBtnObserved->property("tag").toInt();
    ui::MessageRequest box;
    box.text = cxBtnObserved->text();
    box.caption = QStringLiteral("Заявки");
    box.icon = ui::Icon::Question;
    box.buttons = ui::Buttons::YesNo;
    box.systemModal = true;
    box.parent = this;
    if (ui::messageBoxes().show(box) != ui::Answer::Yes)
        return;
    const ui::SendGuard guard;
    FModule->SetObservedDemand(idDemand, tag);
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
