/*
 * Builds and drives the demand list used by both the demands and the corrections screen: filters
 * and search above, a paged grid in the middle, buttons and a colour legend at the right, with a
 * policy object supplying the differences. The constructor lays everything out over an empty
 * shape, and Bind later swaps in the module's real list and the session context. From then on a
 * filter, search, order, currency or page change becomes a call on the module's FDemandList, while
 * page size and display currency live in the session state. ShowPaging, UpdateObservedButton and
 * FocusMove read the list as it stands, so they belong after new records have arrived.
 */
#include "client/demands/ZDDemandListPanel.h"

#include "client/core/ZDReferenceShapes.h"
#include "client/demands/ZDDemandShapes.h"
#include "client/demands/ZDDemandsDataModuleBase.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SendGuard.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

using namespace demand_shapes;

using namespace demands_screen;

using namespace reference_shapes;

namespace {

using data::kWhite;

using ui::label;

using ui::onClick;

} // namespace

namespace demands_frame {

// Two decimals at all times, so 2.5 shows with a trailing zero. Null gives an empty text, which
// keeps a missing sum apart from a sum of zero.
QString Amount(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return zd::FormatFloat(QStringLiteral(",0.00"), v.toDouble(), zd::regionalFormats()).trimmed();
}

// Up to four decimals, and only those that are needed: 2.5 shows one and 3 shows none. Null gives
// an empty text, as in Amount.
QString Volume(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return zd::FormatFloat(QStringLiteral(",0.####"), v.toDouble(), zd::regionalFormats()).trimmed();
}

TDemandsGlobalData GlobalData(const TSharedData &AShared)
{
    TDemandsGlobalData global{AShared.cdsCargo, AShared.cdsGoodAnalog, AShared.cdsTraderClients};
    global.EnsureCargoOf = AShared.EnsureCargoOf;
    return global;
}

// The program's own exceptions carry their text as a QString, which is taken as it is. For others
// only the bytes of what() exist, and they are read in the system's local encoding.
QString Message(const std::exception &e)
{
    if (const auto *z = dynamic_cast<const zd::Exception *>(&e))
        return z->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace demands_frame

// An entry in others replaces the whole name; without one the suffix is added to the base. Code
// that looks a widget or column up by name has to build the name through here too, as
// SetListAnalogueVisible does.
QString TDemandsFrameNames::operator()(const char *name) const
{
    const QString base = QLatin1String(name);
    const auto other = others.constFind(base);
    return other != others.constEnd() ? *other : base + suffix;
}

// ---------------------------------------------------------------------------------------------
// Construction

TDemandListPanel::TDemandListPanel(const TDemandScreenPolicy &APolicy, QWidget *parent)
    : QWidget(parent), FPolicy(APolicy),
      m_listShape(new data::DataSet(QStringLiteral("cdsDemandsShape"), this))
{
    setObjectName(FPolicy.names("DemandListPanel"));
    // The shape needs its fields before BuildList puts the grid on it. BuildList comes last
    // because it lays out pMain1Top and pMain1Right and selects the first item of cbbOrder, all of
    // which the two calls before it create.
    demand_shapes::DefineDemandList(*m_listShape, FPolicy.screen);
    BuildTopBar();
    BuildRightPanel();
    BuildList();
}

TDemandListPanel::~TDemandListPanel() = default;

void TDemandListPanel::BuildList()
{
    // The list: on the shape until the model is bound.
    const QString prefix = FPolicy.names("GridDemands") + QStringLiteral("DBTableView1");
    // Every column name starts with the grid's name, so that the at() lookup below and
    // SetListAnalogueVisible find it by the same prefix. The order of the calls is the order of
    // the columns.
    const auto col = [&prefix](const char *name, const char *field, const QString &caption, int width,
                               bool visible = true) {
        return GridColumn(prefix, name, field, caption, width, visible);
    };
    QList<ui::DataGridView::Column> cols;
    if (FPolicy.addressStatus)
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
    if (FPolicy.timeColumn)
        cols << col("Time", "Time", QStringLiteral("Время"), 80);
    cols << col("IdUslPost", "IdUslPost", QStringLiteral("IdUslPost"), 40, false);
    // Gives a reference into cols, so the columns are adjusted here, before the finished list is
    // handed to the grid. A mistyped name throws during construction instead of leaving a column
    // quietly without its format.
    const auto at = [&cols, &prefix](const char *name) -> ui::DataGridView::Column & {
        for (ui::DataGridView::Column &c : cols)
            if (c.name == prefix + QLatin1String(name))
                return c;
        throw zd::Exception(QStringLiteral("Нет столбца ") + QLatin1String(name));
    };
    // "Аналоги" reads Да/Нет; "Сост." is an icon for the screen's states.
    at("PR_ANALOG").def.format = [](const QVariant &v) {
        // Compared as text, so a numeric 1 and a string "1" both read as Да. Null or another value
        // leaves the cell blank.
        const QString s = v.toString();
        return s == QLatin1String("1")   ? QStringLiteral("Да")
               : s == QLatin1String("0") ? QStringLiteral("Нет")
                                         : QString();
    };
    // An empty text keeps the state's number from being drawn beside its icon.
    at("IdImage").def.format = [](const QVariant &) { return QString(); };
    // One icon per state, made here: a colour handed out per paint became a new icon, and a new
    // entry of Qt's pixmap cache, every time a cell was painted.
    const int iconSide = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    QHash<int, QIcon> stateIcons;
    // The policy names the states that get an icon on this screen. A state that the list can hold
    // but the policy leaves out shows an empty cell.
    for (const int state : FPolicy.stateIcons) {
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
            // This continues the loop over the states, not just the switch: a state without a
            // colour of its own gets no entry in the table.
            continue;
        }
        QPixmap swatch(iconSide, iconSide);
        swatch.fill(colour);
        stateIcons.insert(state, QIcon(swatch));
    }
    // The lambda owns the finished table of icons, so painting a cell is one lookup and creates
    // nothing.
    at("IdImage").def.decoration = [icons = std::move(stateIcons)](const QVariant &v) -> QVariant {
        // A null value converts to 0, and 0 is a real state with its own icon. Without this test a
        // row with no state would show as leading.
        if (v.isNull())
            return {};
        const auto icon = icons.constFind(v.toInt());
        return icon == icons.constEnd() ? QVariant() : QVariant(*icon);
    };
    at("LotValue").def.format = demands_frame::Volume;
    at("Cost").def.format = demands_frame::Amount;
    // Right alignment also marks the columns whose width is protected in the loop below.
    // GoodPrice, for one, starts with a least width of 70 from GridColumn and is raised to its
    // full 90.
    for (const char *c : {"LotValue", "GoodPrice", "PriceWithAct", "Cost"})
        at(c).def.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Volumes, prices, costs and the countdown are never cut: the list scrolls sideways instead.
    for (ui::DataGridView::Column &c : cols)
        if (c.def.alignment == (Qt::AlignRight | Qt::AlignVCenter) ||
            c.name == prefix + QLatin1String("Time"))
            c.minWidth = c.width;
    // Runs when a cell's text is needed, long after this method has ended, so it asks the grid for
    // its current data set. Before Bind that is the shape and afterwards the module's list, and
    // the field's index is looked up anew for the same reason.
    at("DeliveryCondition").def.text = [this](int row, const QString &text) {
        // The delivery term's short name, a blank, the condition.
        data::DataSet *ds = GridDemands->dataSet();
        const QVariant id = ds->valueAt(row, ds->field(List::IdUslPost).index());
        QString term;
        // The list of terms is the exchange's on the demands screen and the lot's on the
        // corrections screen: two shapes that share these fields' names.
        data::DataSet *terms = nullptr;
        if (FPolicy.screen == TDemandScreen::Demands)
            terms = FContext && FContext->Shared ? &FContext->Shared->cdsUslPost : nullptr;
        else
            terms = FModule ? &FModule->FUslPostLink : nullptr;
        // Without a list of terms, or when the row's id is not in it, the term stays empty and the
        // condition is shown after a blank. A missing term therefore never hides the condition
        // itself.
        if (terms) {
            const int pos = terms->find(QStringLiteral("IdUslPost"), {id});
            if (pos >= 0)
                term = terms->valueAt(pos, terms->fieldIndex(QStringLiteral("IdEng"))).toString();
        }
        return term + QLatin1Char(' ') + text;
    };

    pMain1Client = new QSplitter(Qt::Horizontal, this);
    pMain1Client->setObjectName(FPolicy.names("pMain1Client"));
    pMain1Client->setChildrenCollapsible(false);
    GridDemands = new ui::DataGridView(m_listShape, cols, pMain1Client);
    GridDemands->setObjectName(FPolicy.names("GridDemands"));
    GridDemands->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    GridDemands->setColumnAutoWidth(true);
    GridDemands->setCellHints(true);
    GridDemands->setHeaderAutoHeight(true);
    GridDemands->setMinimumWidth(300);
    // Called for each row painted, so it reads the row by its index and not the focused record.
    // FContext is tested because the grid can be painted before Bind, when there is no trader to
    // compare with. fieldsPresent tells RowStyle whether both values were there, since a null
    // would otherwise look like a plain "no".
    GridDemands->setStyleHook([this](int row, int, bool current) -> std::optional<data::CellStyle> {
        data::DataSet *ds = GridDemands->dataSet();
        const QVariant trader = ds->valueAt(row, ds->field(List::IdTrader).index());
        const QVariant corrected = ds->valueAt(row, ds->field(List::PrCorrect).index());
        TRowLook look;
        look.own = FContext && !trader.isNull() && trader.toInt() == FContext->SOAPHeader->ID_Trader;
        look.corrected = !corrected.isNull() && corrected.toInt() == 1;
        look.fieldsPresent = !trader.isNull() && !corrected.isNull();
        return RowStyle(Styles, look, current);
    });
    // The wheel moves the focused row by one, up or down, instead of scrolling the view under it.
    GridDemands->setOnMouseWheel([this](bool down) { GridDemands->moveFocus(down ? 1 : -1); });

    pMain1ClientInfo = new QWidget(pMain1Client);
    pMain1ClientInfo->setObjectName(FPolicy.names("pMain1ClientInfo"));
    auto *cl = new QVBoxLayout(pMain1ClientInfo);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(2);
    pMain1Client->addWidget(GridDemands);
    pMain1Client->addWidget(pMain1ClientInfo);
    // The list gets one part of the extra width and the card area two. While the card area is
    // hidden, as it is at the end of this method, the list has all the room.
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

    // cbbOrder reports through activated, which Qt sends only for a choice made by the user.
    // Selecting the first order here therefore starts no request.
    cbbOrder->setCurrentIndex(0);
    pMain1ClientInfo->setVisible(false);
}

QPushButton *TDemandListPanel::SideButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    // Inside a dialog, an auto-default button would take the Enter key meant for a search field.
    b->setAutoDefault(false);
    b->setMinimumHeight(26);
    // Resting grey with white text, lighter grey with dark text under the mouse.
    ui::setHoverLook(b, {data::tcolorFromRgb(143, 143, 143), kWhite, data::tcolorFromRgb(212, 212, 212),
                         data::tcolorFromRgb(69, 69, 69)});
    return b;
}

// For the screens built on this panel. The name is used as given, without FPolicy.names, and the
// button goes to the end of the group, so the order of the calls is the order on screen.
// BuildRightPanel must have run, as it creates the group and its layout.
QPushButton *TDemandListPanel::AddDemandButton(const char *name, const QString &text)
{
    QPushButton *b = SideButton(QLatin1String(name), text, gbDemandButtons);
    b->setMinimumHeight(34);
    gbDemandButtons->layout()->addWidget(b);
    return b;
}

void TDemandListPanel::BuildTopBar()
{
    pMain1Top = new QWidget(this);
    pMain1Top->setObjectName(FPolicy.names("pMain1Top"));
    auto *top = new QVBoxLayout(pMain1Top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);

    gbDemandsCount = new QGroupBox(QStringLiteral("Всего заявок"), pMain1Top);
    gbDemandsCount->setObjectName(FPolicy.names("gbDemandsCount"));
    pCountDemands = label(QStringLiteral("0"), gbDemandsCount, FPolicy.names("pCountDemands"));
    pCountDemands->setAlignment(Qt::AlignCenter);
    QFont bold = pCountDemands->font();
    bold.setBold(true);
    pCountDemands->setFont(bold);
    (new QVBoxLayout(gbDemandsCount))->addWidget(pCountDemands);

    gbDemandsFilter = new QGroupBox(pMain1Top);
    gbDemandsFilter->setObjectName(FPolicy.names("gbDemandsFilter"));
    m_filterLayout = new QGridLayout(gbDemandsFilter);
    m_filterLayout->setContentsMargins(6, 4, 6, 4);
    lblDemandFilter = label(QStringLiteral("Отображать"), gbDemandsFilter, FPolicy.names("lblDemandFilter"));
    cbDemandFilter = new QComboBox(gbDemandsFilter);
    cbDemandFilter->setObjectName(FPolicy.names("cbDemandFilter"));
    cbDemandFilter->setMinimumContentsLength(16);
    cxLabel1 = label(QStringLiteral("Закупка аналогов"), gbDemandsFilter, FPolicy.names("cxLabel1"));
    cbDemandFilterAnalog = new QComboBox(gbDemandsFilter);
    cbDemandFilterAnalog->setObjectName(FPolicy.names("cbDemandFilterAnalog"));
    m_filterLayout->addWidget(lblDemandFilter, 0, 0);
    m_filterLayout->addWidget(cbDemandFilter, 1, 0);
    m_filterLayout->addWidget(cxLabel1, 0, 1);
    m_filterLayout->addWidget(cbDemandFilterAnalog, 1, 1);
    // Both filter boxes share one handler, which reads the two of them together. It fires on
    // changes made by code as well, and FillFilter and SelectFilter count on that.
    connect(cbDemandFilter, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { cbDemandFilterPropertiesChange(); }); });
    connect(cbDemandFilterAnalog, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { cbDemandFilterPropertiesChange(); }); });

    gbNavigation = new QGroupBox(QStringLiteral("Заявки"), pMain1Top);
    gbNavigation->setObjectName(FPolicy.names("gbNavigation"));
    auto *nl = new QHBoxLayout(gbNavigation);
    nl->setContentsMargins(6, 4, 6, 4);
    btnPreviousLot = SideButton(FPolicy.names("btnPreviousLot"), QStringLiteral("<<"), gbNavigation);
    btnNextLot = SideButton(FPolicy.names("btnNextLot"), QStringLiteral(">>"), gbNavigation);
    // The arrows stay disabled until ShowPaging has a page to go by. Their click handlers use
    // FModule without a test and depend on this.
    for (QPushButton *b : {btnPreviousLot, btnNextLot}) {
        b->setFixedWidth(34);
        b->setEnabled(false);
    }
    pCurDemands = label(QStringLiteral("0"), gbNavigation, FPolicy.names("pCurDemands"));
    pCurDemands->setAlignment(Qt::AlignCenter);
    // Room for the widest usual range is kept from the start, so the arrows do not shift as the
    // numbers grow.
    pCurDemands->setMinimumWidth(pCurDemands->fontMetrics().horizontalAdvance(QStringLiteral("0000-0000")) +
                                 6);
    nl->addWidget(btnPreviousLot);
    nl->addWidget(pCurDemands);
    nl->addWidget(btnNextLot);
    onClick(btnNextLot, this, [this] { btnNextLotClick(); });
    onClick(btnPreviousLot, this, [this] { btnPreviousLotClick(); });

    gbFilter = new QGroupBox(pMain1Top);
    gbFilter->setObjectName(FPolicy.names("gbFilter"));
    auto *sl = new QGridLayout(gbFilter);
    sl->setContentsMargins(6, 4, 6, 4);
    sl->setHorizontalSpacing(4);
    sl->setVerticalSpacing(2);
    // One search field about as wide as the given number of digits, plus 12 pixels for the frame.
    // Enter in it does the same as the apply button.
    const auto edit = [this](const char *name, int chars) {
        auto *e = new QLineEdit(gbFilter);
        e->setObjectName(FPolicy.names(name));
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
        connect(e, &QLineEdit::returnPressed, this,
                [this] { ui::guarded([this] { btnFilterApplyClick(); }); });
        return e;
    };
    meFilterNumLot = edit("meFilterNumLot", 5);
    // Digits only and nine at most, so the largest number, 999999999, still fits a 32-bit integer.
    // An empty field passes too and means no condition on the lot.
    meFilterNumLot->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), meFilterNumLot));
    meFilterNameGood = edit("meFilterNameGood", 12);
    meFilterSort = edit("meFilterSort", 6);
    meFilterUslPost = edit("meFilterUslPost", 8);
    meFilterUnit = edit("meFilterUnit", 4);
    meFilterCurrency = edit("meFilterCurrency", 4);
    meFilterLotValue = edit("meFilterLotValue", 6);
    meFilterPrice = edit("meFilterPrice", 6);
    // The decimal sign is a comma, with up to 12 digits before it and 6 after. "12,5" can be typed
    // and "12.5" cannot.
    const QRegularExpression decimal(QStringLiteral("\\d{0,12}(,\\d{0,6})?"));
    meFilterLotValue->setValidator(new QRegularExpressionValidator(decimal, meFilterLotValue));
    meFilterPrice->setValidator(new QRegularExpressionValidator(decimal, meFilterPrice));
    cbbOrder = new QComboBox(gbFilter);
    cbbOrder->setObjectName(FPolicy.names("cbbOrder"));
    cbbOrder->addItems(OrderItems());
    connect(cbbOrder, &QComboBox::activated, this, [this] { ui::guarded([this] { cbbOrderClick(); }); });
    btnFilterApply = SideButton(FPolicy.names("btnFilterApply"), QStringLiteral("Применить"), gbFilter);
    btnFilterClear = SideButton(FPolicy.names("btnFilterClear"), QStringLiteral("Очистить"), gbFilter);
    onClick(btnFilterApply, this, [this] { btnFilterApplyClick(); });
    onClick(btnFilterClear, this, [this] { btnFilterClearClick(); });
    // The next free grid column, moved on by each call of field(). The nine fields take columns 0
    // to 8 with the caption in row 0 and the input in row 1, so the two buttons end up one above
    // the other in column 9.
    int c = 0;
    const auto field = [&](const QString &caption, QWidget *w, const char *labelName = nullptr) {
        sl->addWidget(label(caption, gbFilter, labelName ? FPolicy.names(labelName) : QString()), 0, c);
        sl->addWidget(w, 1, c);
        // The name is the longest text to search for, so its column gets three times the share of
        // any spare width.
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
    GrBCurrVal->setObjectName(FPolicy.names("GrBCurrVal"));
    LCBValutaFiltr = new QComboBox(GrBCurrVal);
    LCBValutaFiltr->setObjectName(FPolicy.names("LCBValutaFiltr"));
    LCBValutaFiltr->setMinimumContentsLength(12);
    (new QVBoxLayout(GrBCurrVal))->addWidget(LCBValutaFiltr);
    // BindDisplayCurrencies refills this box from code and raises m_fillingCurrency while it does.
    // Without the test, clearing and adding items would overwrite the session's currency and ask
    // for the list again.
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

void TDemandListPanel::BuildRightPanel()
{
    pMain1Right = new QWidget(this);
    pMain1Right->setObjectName(FPolicy.names("pMain1Right"));
    m_rightLayout = new QVBoxLayout(pMain1Right);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);

    gbDemandButtons = new QGroupBox(pMain1Right);
    gbDemandButtons->setObjectName(FPolicy.names("gbDemandButtons"));
    auto *bl = new QVBoxLayout(gbDemandButtons);
    bl->setContentsMargins(4, 4, 4, 4);
    bl->setSpacing(4);
    // The derived screen places it among its buttons.
    cxBtnObserved = SideButton(QStringLiteral("cxBtnObserved"),
                               QStringLiteral("Добавить заявку в наблюдаемые"), gbDemandButtons);
    cxBtnObserved->setMinimumHeight(34);
    // The tag is what the next click will request: 1 adds the demand to the observed ones, 0
    // removes it. UpdateObservedButton changes it together with the caption, and the two must stay
    // in step.
    cxBtnObserved->setProperty("tag", 1);
    // The panel is as wide as the longest caption a button may take.
    int widest = 0;
    // Captions change at run time, so the width is measured over the long ones in advance.
    // Otherwise the panel would have to grow, or cut the text, when a button switches its caption.
    // A longer caption added later belongs in this list.
    for (const QString &caption :
         {QStringLiteral("Удалить из наблюдаемых заявок"), QStringLiteral("Добавить заявку в наблюдаемые"),
          QStringLiteral("Встречная заявка на продажу"), QStringLiteral("Очередь встречных заявок")})
        widest = std::max(widest, cxBtnObserved->fontMetrics().horizontalAdvance(caption));
    // The extra 36 pixels leave room for the margins and frames around the text.
    pMain1Right->setFixedWidth(widest + 36);
    onClick(cxBtnObserved, this, [this] { cxBtnObservedClick(); });

    gbLabel = new QGroupBox(pMain1Right);
    gbLabel->setObjectName(QStringLiteral("gbLabel"));
    m_legendLayout = new QGridLayout(gbLabel);
    m_legendLayout->setContentsMargins(4, 4, 4, 4);
    m_legendLayout->setVerticalSpacing(3);
    // A small sample in a row's colours. The background is read without a test, so a style passed
    // here must have one; a missing foreground falls back to 0, which is black.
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
    // The samples come from the same Styles that the grid's style hook passes to RowStyle, so a
    // colour changed there changes in the legend as well.
    m_legendLayout->addWidget(swatch(Styles.StyleMain), 1, 0);
    m_legendLayout->addWidget(lblLegendSelfDemand, 1, 1);
    m_legendLayout->addWidget(swatch({kWhite, 0, false}), 2, 0);
    m_legendLayout->addWidget(lblLegendNotSelfDemand, 2, 1);
    m_legendLayout->addWidget(swatch(Styles.StyleDemandEdit), 3, 0);
    m_legendLayout->addWidget(lblLegendCorrectDemand, 3, 1);
    Image1 = swatch(Styles.cxStyleCorrected);
    Image1->setObjectName(QStringLiteral("Image1"));
    Label1 = wrapped("Label1", QStringLiteral("- Сформирован список       товаров-аналогов"));
    m_legendLayout->addWidget(Image1, 4, 0);
    m_legendLayout->addWidget(Label1, 4, 1);
    m_legendLayout->setColumnStretch(1, 1);

    m_rightLayout->addWidget(gbDemandButtons);
    m_rightLayout->addWidget(gbLabel);
}

// Before Bind, as before the screen is initialised: an error.
const TSharedData &TDemandListPanel::Shared() const
{
    // An empty context takes the place of the missing one, so a call before Bind ends in
    // SharedData() and its error instead of going through a null pointer.
    static const TScreenContext unbound;
    return (FContext ? FContext : &unbound)->SharedData();
}

// Works as Shared does for the unbound case. The reference is writable although the method is
// const: the page size and the display currency are changed through it.
TSessionState &TDemandListPanel::State() const
{
    static const TScreenContext unbound;
    return (FContext ? FContext : &unbound)->Session();
}

// Keeps only the addresses, so the context and the module must outlive the panel's use of them.
// Both are set first because BindDisplayCurrencies already reads them through Shared and State.
// Call it once: each call connects another refill to the currency data set.
void TDemandListPanel::Bind(const TScreenContext &AContext, TDemandsDataModuleBase &AModule)
{
    FContext = &AContext;
    FModule = &AModule;
    GridDemands->setDataSet(&AModule.FList);
    BindDisplayCurrencies();
    // The rows per page are those that fit the list, taken when the grid is shown and whenever
    // its size changes.
    GridDemands->viewport()->installEventFilter(this);
}

void TDemandListPanel::BindDisplayCurrencies()
{
    const TSharedData &g = Shared();
    // A currency that SetDisplayCurrency received before there was a session is moved into it now.
    // The exchange empties the holder, so the value is applied a single time.
    if (!m_currencyBeforeContext.isEmpty())
        State().OutputCurrencyCode = std::exchange(m_currencyBeforeContext, QString());
    const auto fillCurrencies = [this] {
        // The box's own selection comes first, then the session's code, then "000". An empty box
        // has no selection, so when the currencies arrive after binding, the refill picks up the
        // code the session has held meanwhile.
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
        // A code that is not among the currencies gives -1 and leaves the box without a selection;
        // the session's code is not touched.
        LCBValutaFiltr->setCurrentIndex(LCBValutaFiltr->findData(keep));
    };
    fillCurrencies();
    // The panel is the context object of the connection, so Qt drops it when the panel is
    // destroyed and the captured pointer is not used afterwards.
    connect(&g.cdsValuta, &data::DataSet::reset, this, [fillCurrencies] { ui::guarded(fillCurrencies); });
}

// ---------------------------------------------------------------------------------------------
// The page size

namespace {

// The rows wholly in the grid's room: the viewport without the sideways scroll bar's height, so
// that the page does not change its size when the bar comes and goes with the columns' widths
// (opening the card panel narrows the list).
int RowsThatFit(const QTableView &grid)
{
    int room = grid.viewport()->height();
    // A visible bar has already been taken off the viewport, so its height is subtracted only
    // while it is hidden. With rows of 24 and a bar of 16, a viewport of 520 gives (520 - 16) / 24
    // = 21 rows, and the 504 left once the bar appears gives 21 as well.
    if (!grid.horizontalScrollBar()->isVisible())
        room -= grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid.horizontalScrollBar());
    // At least one row, even in a grid squeezed to nothing, and a section size of 0 cannot cause a
    // division by zero.
    return std::max(1, room / std::max(1, grid.verticalHeader()->defaultSectionSize()));
}

} // namespace

bool TDemandListPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The rows per page are those that fit the list of the screen shown, taken when its grid is
    // shown and when its size changes; a hidden grid's size says nothing. The screen then asks
    // for its page again, so that its list fills the grid. The rows are counted in the grid's own
    // room: its header may be taller than a row.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        watched == GridDemands->viewport() && GridDemands->isVisible() && FContext &&
        FContext->SessionState) {
        ui::guarded([this] {
            const int size = RowsThatFit(*GridDemands);
            int &pageSize = State().DemandsPageSize;
            // Only a real change asks for a page, so showing the grid again or resizing it by a
            // few pixels costs no request. The new size is stored before the call because
            // PageSizeChanged reads it from the session and gets the old one as its argument.
            if (size != pageSize) {
                const int old = pageSize;
                pageSize = size;
                PageSizeChanged(old);
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Filters

void TDemandListPanel::FillFilter(QComboBox *box, const QList<TFilterItem> &items)
{
    {
        // Signals are held back while the box is emptied and filled, since adding the first item
        // to an empty box already selects it and would run the handler on a half-filled list.
        const QSignalBlocker quiet(box);
        box->clear();
        for (const TFilterItem &i : items)
            box->addItem(i.text, i.number);
        // Clearing the selection makes the step to item 0 below a real change. Without it the box
        // would already stand on 0 and the handler would not run.
        box->setCurrentIndex(-1);
    }
    // Selecting "Все" runs the change handler, as a choice of the trader does.
    box->setCurrentIndex(0);
}

// Sends the state of both filter boxes to the module. It does nothing before Bind or while no item
// is selected.
void TDemandListPanel::cbDemandFilterPropertiesChange()
{
    if (!FModule || cbDemandFilter->currentIndex() < 0)
        return;
    // The filter chosen here is the other screen's when its period comes.
    if (FPolicy.screen == TDemandScreen::Demands)
        State().HandDemandFilterToCorrections(cbDemandFilter->currentIndex());
    else
        State().HandDemandFilterToDemands(cbDemandFilter->currentIndex());
    // isHidden is true only if the box itself was hidden, as SetListAnalogueVisible does.
    // isVisible would also be false while the whole screen is not yet on show, and the chosen
    // analogue filter would be lost then.
    const std::int32_t analog = !cbDemandFilterAnalog->isHidden() && cbDemandFilterAnalog->currentIndex() >= 0
                                    ? cbDemandFilterAnalog->currentData().toInt()
                                    : 0;
    const std::int32_t number = cbDemandFilter->currentData().toInt();
    std::int32_t trader = 0;
    // The item's own number decides, not its place in the box. Only filters 1 and 2 are tied to
    // the trader and send his id; the others send 0.
    if (number == 1 || number == 2) {
        trader = FContext->SOAPHeader->ID_Trader;
        m_filterChanged = true;
    }
    FModule->FDemandList.FilterOwnDemands(trader, number, analog);
}

void TDemandListPanel::SetLegend(const QString &AOwn, const QString &AOther, const QString &ACorrected)
{
    lblLegendSelfDemand->setText(AOwn);
    lblLegendNotSelfDemand->setText(AOther);
    lblLegendCorrectDemand->setText(ACorrected);
}

// Takes the position in the box and works through its change signal, so selecting the position
// already current sends nothing.
void TDemandListPanel::SelectFilter(int AIndex)
{
    cbDemandFilter->setCurrentIndex(AIndex);
}

void TDemandListPanel::btnFilterApplyClick()
{
    if (!FModule)
        return;
    TSearch s;
    try {
        // The texts go in by position, so their order must match the fields of ParseSearch's
        // argument. If one cannot be read, the user sees why and the list keeps its former search.
        s = ParseSearch({meFilterNumLot->text(), meFilterNameGood->text(), meFilterSort->text(),
                         meFilterUslPost->text(), meFilterUnit->text(), meFilterCurrency->text(),
                         meFilterLotValue->text(), meFilterPrice->text()});
    } catch (const zd::Exception &e) {
        ShowError(e.message());
        return;
    }
    FModule->FDemandList.FiltringData(s.numLot, s.name, s.sort, s.uslPost, s.unit, s.currency, s.lotValue,
                                      s.price, cbbOrder->currentIndex());
}

void TDemandListPanel::btnFilterClearClick()
{
    // Emptying the fields starts no search, because only Enter and the apply button do, so a
    // single request with no conditions follows.
    for (QLineEdit *e : {meFilterNumLot, meFilterNameGood, meFilterSort, meFilterUslPost, meFilterUnit,
                         meFilterCurrency, meFilterLotValue, meFilterPrice})
        e->clear();
    if (FModule)
        FModule->FDemandList.FiltringData(0, QString(), QString(), QString(), QString(), QString(), 0, 0, 0);
}

void TDemandListPanel::cbbOrderClick()
{
    cbbOrder->setToolTip(cbbOrder->currentText());
    if (FModule)
        FModule->FDemandList.SetOrderBy(cbbOrder->currentIndex());
}

void TDemandListPanel::LCBValutaFiltrPropertiesChange()
{
    // With nothing selected the current data is invalid and would replace the session's code with
    // an empty string.
    if (LCBValutaFiltr->currentIndex() < 0)
        return;
    State().OutputCurrencyCode = LCBValutaFiltr->currentData().toString();
    // Before the screen is initialised there is no list to ask for.
    if (FModule)
        FModule->FDemandList.SetFiltrCodeVal();
}

// Chooses the currency from code. A currency found in the box goes through the box's handler; one
// that is not yet there is written to the session, or kept in m_currencyBeforeContext until Bind
// if there is no session yet.
void TDemandListPanel::SetDisplayCurrency(const QString &ACode)
{
    const int index = LCBValutaFiltr->findData(ACode);
    if (index >= 0 && index != LCBValutaFiltr->currentIndex()) {
        // The change signal runs LCBValutaFiltrPropertiesChange, which stores the code and asks
        // for the list. Returning here avoids asking twice.
        LCBValutaFiltr->setCurrentIndex(index);
        return;
    }
    if (index < 0) {
        // The list is not loaded yet: the code stands until it is.
        if (!FContext || !FContext->SessionState) {
            m_currencyBeforeContext = ACode;
            return;
        }
        State().OutputCurrencyCode = ACode;
        if (FModule)
            FModule->FDemandList.SetFiltrCodeVal();
        return;
    }
    // The box already stands on this currency and would send no signal, so the handler is called
    // directly and the list is still asked for.
    LCBValutaFiltrPropertiesChange();
}

// ---------------------------------------------------------------------------------------------
// The list

void TDemandListPanel::SetListAnalogueVisible(bool visible)
{
    // The name is put together from the same parts as in BuildList; a change to either place has
    // to be made in both.
    GridDemands->column(FPolicy.names("GridDemands") + QStringLiteral("DBTableView1PR_ANALOG"))
        ->setVisible(visible);
    // More than looks: cbDemandFilterPropertiesChange sends 0 for the analogue filter while this
    // box is hidden.
    cbDemandFilterAnalog->setVisible(visible);
    cxLabel1->setVisible(visible);
    if (!visible) {
        gbDemandsFilter->setFixedWidth(lblDemandFilter->sizeHint().width() +
                                       cbDemandFilter->sizeHint().width() + 20);
    } else {
        // setFixedWidth sets both the least and the greatest width, so both have to be released
        // before the group can grow again.
        gbDemandsFilter->setMinimumWidth(0);
        gbDemandsFilter->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Needs a bound module, because FModule is used without a test. Paging turns the counts, the page
// number and the page size into the range text and the state of the two arrows.
void TDemandListPanel::ShowPaging()
{
    const TDemandList &list = FModule->FDemandList;
    pCountDemands->setText(QString::number(list.FDemandsCount));
    const TPaging paging =
        Paging(list.FDemandsCount, list.FGetDemandsCount, list.FFrameNum, State().DemandsPageSize);
    pCurDemands->setText(paging.range);
    btnPreviousLot->setEnabled(paging.previous);
    btnNextLot->setEnabled(paging.next);
}

void TDemandListPanel::PageSizeChanged(int AOldSize)
{
    // Pages count from 1, so a smaller number means none has been asked for yet and there is
    // nothing to load again.
    if (!FModule || FModule->FDemandList.FFrameNum < 1)
        return;
    // The focused lot's place in the whole list stays; only the page around it changes.
    FModule->FDemandList.UpdateDemands(PageHoldingRow(FModule->FDemandList.FFrameNum, AOldSize,
                                                      FModule->FList.recNo(), State().DemandsPageSize));
}

void TDemandListPanel::btnNextLotClick()
{
    TDemandsDataModuleBase &dm = *FModule;
    if (PageCount(dm.FDemandList.FDemandsCount, State().DemandsPageSize) >= dm.FDemandList.FFrameNum)
        dm.FDemandList.UpdateDemands(dm.FDemandList.FFrameNum + 1);
}

void TDemandListPanel::btnPreviousLotClick()
{
    TDemandsDataModuleBase &dm = *FModule;
    // Page 1 is the first, so there is nothing before it to ask for.
    if (dm.FDemandList.FFrameNum != 1)
        dm.FDemandList.UpdateDemands(dm.FDemandList.FFrameNum - 1);
}

std::int32_t TDemandListPanel::ListInt(const data::FieldKey &field) const
{
    return ListValue(field).toInt();
}

// The value in the focused record, or an invalid QVariant before Bind and on an empty list.
// ListInt turns that into 0, so callers need no test of their own but cannot tell a missing value
// from a stored 0.
QVariant TDemandListPanel::ListValue(const data::FieldKey &field) const
{
    if (!FModule || FModule->FList.isEmpty())
        return {};
    return FModule->FList.field(field).value();
}

bool TDemandListPanel::OwnLot() const
{
    return FContext && ListInt(List::IdTrader) == FContext->SOAPHeader->ID_Trader;
}

// The tag is the opposite of the present state, as it names the action the click will take. With
// an empty list the value reads as 0 and the button offers to add.
void TDemandListPanel::UpdateObservedButton()
{
    const bool observed = ListInt(List::PrObserved) == 1;
    cxBtnObserved->setText(observed ? QStringLiteral("Удалить из наблюдаемых заявок")
                                    : QStringLiteral("Добавить заявку в наблюдаемые"));
    cxBtnObserved->setProperty("tag", observed ? 0 : 1);
}

// Tells whether the focus is on another record than at the previous call, by demand id and lot
// number together. It remembers what it saw, so a second call for the same change answers Same;
// call it once per change and keep the result. First is given for the first record seen.
TDemandListPanel::TFocusMove TDemandListPanel::FocusMove()
{
    // An empty list leaves the remembered record alone, so if a reload empties the list and then
    // returns to the same lot, that does not count as a move.
    if (!FModule || FModule->FList.isEmpty())
        return TFocusMove::Same;
    const std::pair<std::int32_t, std::int32_t> now{ListInt(List::IdDemand), ListInt(List::NumLot)};
    const TFocusMove move = !m_focusedRecord          ? TFocusMove::First
                            : *m_focusedRecord != now ? TFocusMove::Other
                                                      : TFocusMove::Same;
    m_focusedRecord = now;
    return move;
}

void TDemandListPanel::ShowError(const QString &text)
{
    ui::showMessage(text, QStringLiteral("Ошибка"), ui::Icon::Error, ui::Buttons::Ok, ui::Answer::None, this);
}

ui::DataGridView::Column TDemandListPanel::GridColumn(const QString &prefix, const char *name,
                                                      const char *field, const QString &caption, int width,
                                                      bool visible)
{
    ui::DataGridView::Column c{prefix + QLatin1String(name), {QLatin1String(field), caption}};
    c.width = width;
    // A column may be narrowed to 70 pixels, or to its own width if that is less: a width of 220
    // can shrink to 70, while one of 48 stays at 48.
    c.minWidth = std::min(width, 70);
    c.visible = visible;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Observing

void TDemandListPanel::cxBtnObservedClick()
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
    // Any answer but Yes, including a closed box, leaves the demand as it is.
    if (ui::messageBoxes().show(box) != ui::Answer::Yes)
        return;
    // Created after the question, so it covers the request alone and not the time the user takes
    // to answer. It is released when the method ends, also by an exception.
    const ui::SendGuard guard;
    FModule->SetObservedDemand(idDemand, tag);
}
