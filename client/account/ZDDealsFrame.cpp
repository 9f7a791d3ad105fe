/*
 * Shows a session's deals as a strip of filters and totals over a list, with a card of one deal
 * that opens beside it. InitialisationFrame has to come before any use of the list or card: it
 * creates the data module, then the grids bound to its datasets, then fills the filters, which
 * sends the first request. From there a changed filter, currency or unit goes through RequestDeals
 * to the module, and the answer comes back as RefreshInterface for the list, RefreshDealInfo for
 * the card or DealsModuleError for a failure. FCardOpen decides whether moving through the list or
 * reloading it also asks for a card.
 */
#include "client/account/ZDDealsFrame.h"

#include "client/account/ZDDealShapes.h"
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDReferenceShapes.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/WindowMessages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

using namespace deal_shapes;

using data::CellStyle;
using data::DataSetModel;
using data::DataSetRecordModel;
using ui::DataGridView;

namespace {

constexpr int kGap = 5;        // between the groups of the top strip
constexpr int kRowTop = 8;     // first row of controls in a group
constexpr int kRowSecond = 36; // second row
constexpr int kRowHeight = 24;
// Has to hold two rows of controls: the second row ends at 36 + 24 = 60, and LayoutTopStrip makes
// the groups 68 - 4 = 64 high.
constexpr int kStripHeight = 68;

// Styles of the list rows.
const CellStyle kStyleMain{15658734, 1865518, true};        // the trader's own deal
const CellStyle kStyle11{6956042, 16777215, true};          // the focused row
const CellStyle kStyleMainSelected{6956042, 8454143, true}; // the focused row, an own deal

// Returns the widget it was given, so that creating, naming and assigning fit in one expression.
template<class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The label is sized to its text here because the groups of the top strip have no layout;
// LayoutTopStrip reads these widths to place everything else.
QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = named(new QLabel(text, parent), name);
    l->resize(l->fontMetrics().horizontalAdvance(text) + 4, kRowHeight);
    return l;
}

QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = named(new QComboBox(parent), name);
    c->setEditable(false);
    return c;
}

QLineEdit *amount(QWidget *parent, const char *name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

// The display format ",0.00" of the amounts (and ",0.####" of the goods' quantities).
data::Formatter amountFormat(const char *mask)
{
    // The mask is copied into the formatter, which outlives this call. An invalid value gives an
    // empty text, so a missing amount doesn't look like zero. The regional formats are asked for
    // at each call, not kept.
    const QString m = QString::fromLatin1(mask);
    return [m](const QVariant &v) {
        return v.isValid() ? zd::FormatFloat(m, v.toDouble(), zd::regionalFormats()) : QString();
    };
}

// Hidden columns are passed with width 0 and visible false; they keep a field in the grid without
// showing it.
DataGridView::Column column(const char *name, const char *field, const QString &caption, int width,
                            bool visible = true)
{
    DataGridView::Column c;
    c.name = QString::fromLatin1(name);
    c.def = DataSetModel::Column(QString::fromLatin1(field), caption);
    c.width = width;
    c.visible = visible;
    return c;
}

// Captions of narrow columns wrap onto further lines instead of ending in an ellipsis, and no
// column gets narrower than the longest word of its caption.
void wrapCaptions(DataGridView *grid)
{
    QHeaderView *h = grid->horizontalHeader();
    // TextWordWrap is a text flag and not an alignment flag, so the two are joined as integers and
    // converted back.
    h->setDefaultAlignment(Qt::Alignment::fromInt(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    h->setTextElideMode(Qt::ElideNone);
    const QFontMetrics fm = h->fontMetrics();
    for (int c = 0; c < grid->columnCount(); ++c) {
        ui::DataGridColumn *column = grid->column(c);
        int word = 0;
        for (const QString &w : column->caption().split(u' ', Qt::SkipEmptyParts))
            word = std::max(word, fm.horizontalAdvance(w));
        // A column without a caption keeps its minimum. For the others the minimum is only ever
        // raised, so a wider one set beforehand, such as the 200 of the name column, survives. The
        // 12 pixels leave room around the word.
        if (word > 0)
            column->setMinWidth(std::max(column->minWidth(), word + 12));
    }
    // Room for three lines of caption; the wrapped text needs the height, as it is no longer cut.
    h->setMinimumHeight(3 * fm.lineSpacing() + 8);
}

} // namespace

// Builds all that doesn't depend on the data module. The three grids are missing until BuildGrids,
// which puts them into the splitters made here.
TDealsFrame::TDealsFrame(QWidget *parent) : TScreen(parent)
{
    setObjectName(QStringLiteral("DealsFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // The top strip: count, filters, currency and sum, unit and volume.
    pMain3Top = named(new QWidget(this), "pMain3Top");
    pMain3Top->setFixedHeight(kStripHeight);
    gbDealsCount = named(new QGroupBox(pMain3Top), "gbDealsCount");
    lblDealsCont = label(gbDealsCount, "lblDealsCont", QStringLiteral("Всего сделок"));
    pCountDeal = named(new QLabel(QStringLiteral("0"), gbDealsCount), "pCountDeal");
    pCountDeal->setFrameShape(QFrame::Panel);
    pCountDeal->setFrameShadow(QFrame::Sunken);
    pCountDeal->setAlignment(Qt::AlignCenter);
    // This bold font is used again below for the two headings of the card.
    QFont bold = pCountDeal->font();
    bold.setBold(true);
    pCountDeal->setFont(bold);

    gbDealsFilter = named(new QGroupBox(pMain3Top), "gbDealsFilter");
    lblDealFilter = label(gbDealsFilter, "lblDealFilter", QStringLiteral("Отображать"));
    cbDealFilter = combo(gbDealsFilter, "cbDealFilter");
    lblDealFilterAnalog = label(gbDealsFilter, "lblDealFilterAnalog", QStringLiteral("Закупка аналогов"));
    cbDealFilterAnalog = combo(gbDealsFilter, "cbDealFilterAnalog");
    // The analogue filter starts hidden, and RequestDeals leaves its value out for as long as it
    // is. RefreshInterface shows it when the session calls for it.
    lblDealFilterAnalog->hide();
    cbDealFilterAnalog->hide();

    gbCurrencyDeals = named(new QGroupBox(pMain3Top), "gbCurrencyDeals");
    lblCurrencyDeals = label(gbCurrencyDeals, "lblCurrencyDeals", QStringLiteral("Валюта"));
    cbCurrencyDeals = combo(gbCurrencyDeals, "cbCurrencyDeals");
    lblSumDeals = label(gbCurrencyDeals, "lblSumDeals", QStringLiteral("Сумма сделок"));
    ceSumDeal = amount(gbCurrencyDeals, "ceSumDeal");

    gbUnitDeals = named(new QGroupBox(pMain3Top), "gbUnitDeals");
    lblUnitDeals = label(gbUnitDeals, "lblUnitDeals", QStringLiteral("Ед. изм."));
    lcbUnitDeals = combo(gbUnitDeals, "lcbUnitDeals");
    lblSumValue = label(gbUnitDeals, "lblSumValue", QStringLiteral("Объем сделок"));
    ceSumLotValue = amount(gbUnitDeals, "ceSumLotValue");
    // A first placement with empty lists; FillDealFilters repeats it once the filter texts are
    // known.
    LayoutTopStrip();

    // The list (and the card beside it) and, on the right, the buttons.
    auto *middle = new QHBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(2);
    pMain3Client = named(new QWidget(this), "pMain3Client");
    auto *clientLayout = new QHBoxLayout(pMain3Client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    SplitterMain3ClientInfo = named(new QSplitter(Qt::Horizontal, pMain3Client), "SplitterMain3ClientInfo");
    clientLayout->addWidget(SplitterMain3ClientInfo);

    pMain3ClientInfo = named(new QWidget(SplitterMain3ClientInfo), "pMain3ClientInfo");
    pMain3ClientInfo->setMinimumWidth(250);
    pMain3ClientInfo->resize(700, pMain3ClientInfo->height());
    auto *infoLayout = new QVBoxLayout(pMain3ClientInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->setSpacing(2);
    pDealInfoTop = named(new QWidget(pMain3ClientInfo), "pDealInfoTop");
    auto *infoTop = new QHBoxLayout(pDealInfoTop);
    infoTop->setContentsMargins(6, 2, 2, 2);
    lblNameInfo = named(new QLabel(QStringLiteral("Информация о сделке"), pDealInfoTop), "lblNameInfo");
    lblNameInfo->setFont(bold);
    lblRegNumber = named(new QLabel(QStringLiteral("[рег.номер]"), pDealInfoTop), "lblRegNumber");
    lblRegNumber->setFont(bold);
    btnCloseInfo = named(new QPushButton(QStringLiteral(">"), pDealInfoTop), "btnCloseInfo");
    btnCloseInfo->setFixedWidth(28);
    infoTop->addWidget(lblNameInfo);
    infoTop->addSpacing(12);
    infoTop->addWidget(lblRegNumber, 1);
    infoTop->addWidget(btnCloseInfo);
    infoLayout->addWidget(pDealInfoTop);
    SplitterClientInfoBottom =
        named(new QSplitter(Qt::Vertical, pMain3ClientInfo), "SplitterClientInfoBottom");
    SplitterClientInfoBottom->setChildrenCollapsible(false);
    infoLayout->addWidget(SplitterClientInfoBottom, 1);
    SplitterMain3ClientInfo->addWidget(pMain3ClientInfo);
    // Dragging the splitter can't squeeze the card or the list down to nothing, so the card
    // disappears only through hide(), in step with FCardOpen.
    SplitterMain3ClientInfo->setChildrenCollapsible(false);
    pMain3ClientInfo->hide();

    pMain3Right = named(new QWidget(this), "pMain3Right");
    auto *rightLayout = new QVBoxLayout(pMain3Right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    gbDealsButton = named(new QGroupBox(pMain3Right), "gbDealsButton");
    auto *buttons = new QVBoxLayout(gbDealsButton);
    buttons->setContentsMargins(6, 8, 6, 8);
    btnDealInfo = named(new QPushButton(QStringLiteral("О сделке"), gbDealsButton), "btnDealInfo");
    btnCreateListDeal = named(new QPushButton(QStringLiteral("О сделке в Excel формате"), gbDealsButton),
                              "btnCreateListDeal");
    buttons->addWidget(btnDealInfo);
    buttons->addWidget(btnCreateListDeal);
    rightLayout->addWidget(gbDealsButton);
    rightLayout->addStretch(1);

    middle->addWidget(pMain3Client, 1);
    middle->addWidget(pMain3Right);
    layout->addWidget(pMain3Top);
    layout->addLayout(middle, 1);

    // The sender is also the context of the connection, so the connection ends with it. The inner
    // lambda takes no arguments and thus drops those of the signal, and each handler runs inside
    // ui::guarded.
    const auto on = [](auto *sender, auto signal, std::function<void()> f) {
        QObject::connect(sender, signal, sender, [f = std::move(f)] { ui::guarded(f); });
    };
    on(cbCurrencyDeals, &QComboBox::currentIndexChanged, [this] { cbCurrencyDealsPropertiesChange(); });
    on(cbDealFilter, &QComboBox::currentIndexChanged, [this] { cbDealFilterPropertiesChange(); });
    // Both filters lead to the same handler because their values are combined into one request
    // type.
    on(cbDealFilterAnalog, &QComboBox::currentIndexChanged, [this] { cbDealFilterPropertiesChange(); });
    on(lcbUnitDeals, &QComboBox::currentIndexChanged, [this] { lcbUnitDealsPropertiesChange(); });
    on(btnDealInfo, &QPushButton::clicked, [this] { btnDealInfoClick(); });
    on(btnCloseInfo, &QPushButton::clicked, [this] { btnCloseInfoClick(); });
    on(btnCreateListDeal, &QPushButton::clicked, [this] { btnCreateListDealClick(); });

    FillCurrencyList();
}

// The grids are deleted by hand because the base class would delete child widgets only after this
// class's members, the data module among them, are gone. Ending the module last also ends its
// workers, whose callbacks hold this frame.
TDealsFrame::~TDealsFrame()
{
    // The grids watch the data module's datasets: they go first.
    delete GridDeals;
    delete GridDealsInfo;
    delete GridCombinedDeals;
    FDealsDataModule.reset();
}

// Places the strip's controls by hand from left to right, each group starting where the one before
// it ends. Label widths are both read and written, but they only grow to the common caption width,
// so a second call gives the same result.
void TDealsFrame::LayoutTopStrip()
{
    const int height = kStripHeight - 4;
    const auto place = [](QWidget *w, int x, int y, int width) { w->setGeometry(x, y, width, kRowHeight); };

    // Count: its caption over the counter.
    const int countWidth = std::max(lblDealsCont->width(), 80) + 16;
    // The caption width is at least 80, so the group is at least 96 wide, with 8 pixels on either
    // side.
    gbDealsCount->setGeometry(2, 2, countWidth, height);
    place(lblDealsCont, 8, kRowTop, countWidth - 16);
    lblDealsCont->setAlignment(Qt::AlignCenter);
    place(pCountDeal, 8, kRowSecond, countWidth - 16);

    // Filters: the filter, and under it the analogue filter when it shows. Wide enough for the
    // longest filter text.
    const QFontMetrics fm = cbDealFilter->fontMetrics();
    // The sample text sets the least width, which also covers the first call, when the list is
    // still empty. The 40 pixels added afterwards leave room for the frame and arrow of the combo
    // box.
    int textWidth = fm.horizontalAdvance(QStringLiteral("За государственные средства"));
    for (int i = 0; i < cbDealFilter->count(); ++i)
        textWidth = std::max(textWidth, fm.horizontalAdvance(cbDealFilter->itemText(i)));
    textWidth += 40;
    // Both captions take the width of the wider one, so the two combo boxes start at the same x
    // whether or not the second is shown.
    const int captions = std::max(lblDealFilter->width(), lblDealFilterAnalog->width());
    place(lblDealFilter, 8, kRowTop, lblDealFilter->width());
    place(cbDealFilter, 8 + captions + 6, kRowTop, textWidth);
    lblDealFilter->resize(captions, kRowHeight);
    place(lblDealFilterAnalog, 8, kRowSecond, captions);
    place(cbDealFilterAnalog, 8 + captions + 6, kRowSecond,
          fm.horizontalAdvance(QStringLiteral("Изменен товар")) + 40);
    // QRect::right() is the last pixel inside, hence the + 1. A count group at x = 2 and 96 wide
    // has right() = 97, so this group starts at 97 + 1 + 5 = 103. Of the 20 pixels added to the
    // width, 14 are the left margin and the space after the caption, and 6 remain on the right.
    gbDealsFilter->setGeometry(gbDealsCount->geometry().right() + 1 + kGap, 2,
                               lblDealFilter->width() + cbDealFilter->width() + 20, height);

    // Currency and sum; unit and volume: captions, then the values.
    const auto pairGroup = [&](QGroupBox *g, QLabel *l1, QWidget *w1, QLabel *l2, QWidget *w2,
                               int valueWidth) {
        // Same scheme as in the filter group: a common caption width, so both values line up and
        // end at the same x.
        const int captionWidth = std::max(l1->width(), l2->width());
        place(l1, 8, kRowTop, captionWidth);
        place(w1, 8 + captionWidth + 6, kRowTop, valueWidth);
        place(l2, 8, kRowSecond, captionWidth);
        place(w2, 8 + captionWidth + 6, kRowSecond, valueWidth);
        g->resize(8 + captionWidth + 6 + valueWidth + 8, height);
    };
    const QFontMetrics am = ceSumDeal->fontMetrics();
    // The sum field is sized by a sample amount, not by its present text, so the strip doesn't
    // shift as totals change.
    const int amountWidth = am.horizontalAdvance(QStringLiteral("99 999 999 999,99 BYN")) + 12;
    pairGroup(gbCurrencyDeals, lblCurrencyDeals, cbCurrencyDeals, lblSumDeals, ceSumDeal, amountWidth);
    pairGroup(gbUnitDeals, lblUnitDeals, lcbUnitDeals, lblSumValue, ceSumLotValue,
              am.horizontalAdvance(QStringLiteral("999 999 999,99")) + 12);
    // The moves come last and in this order: each needs the final right edge of the group before
    // it, and pairGroup has only just set the widths.
    gbCurrencyDeals->move(gbDealsFilter->geometry().right() + 1 + kGap, 2);
    gbUnitDeals->move(gbCurrencyDeals->geometry().right() + 1 + kGap, 2);
}

void TDealsFrame::FillCurrencyList()
{
    // Filling changes the current index, which would otherwise ask for the deals through
    // cbCurrencyDealsPropertiesChange.
    const QSignalBlocker quiet(cbCurrencyDeals);
    cbCurrencyDeals->clear();
    // The list is flat, four strings to a currency; the first becomes the item's data and the
    // second its text. An incomplete group at the end is left out: with 10 strings the groups at 0
    // and 4 are read, and 8 + 4 > 10 stops the loop.
    const QStringList &list = std::as_const(CurrencyList);
    // The code travels as it is listed: "000" and "040" keep their zeros.
    for (qsizetype i = 0; i + 4 <= list.size(); i += 4)
        cbCurrencyDeals->addItem(list.at(i + 1), list.at(i));
    // The first item has a meaning of its own: RefreshInterface takes index 0 as each deal's own
    // currency, so the order of the list matters. An empty list leaves nothing selected.
    cbCurrencyDeals->setCurrentIndex(cbCurrencyDeals->count() > 0 ? 0 : -1);
}

// The order of steps matters: the context is stored first because the later steps read it, the
// module has to exist before the grids that watch its datasets, and the filters come after the
// grids because filling them sends the first request.
void TDealsFrame::InitialisationFrame(const TScreenContext &AContext)
{
    FContext = AContext;
    // The pointer is kept, not a copy. The row painting and the filters follow it without a check,
    // so the header must be there and outlive the frame.
    FOwnSOAPHeader = AContext.SOAPHeader;
    FCallBackErrorDealsProcedure = AContext.Error;
    FDealsDataModule = std::make_unique<TDealsDataModule>(
        AContext, [this] { RefreshInterface(); }, [this] { RefreshDealInfo(); },
        [this](const std::exception &e) { DealsModuleError(e); });
    BuildGrids();
    FillDealFilters();
    FCardOpen = false;
    pMain3ClientInfo->hide();
    // In this session type the grade is hidden in all three places that show it: the list, the
    // goods and the card. The columns and the row are found by name, so these names must match
    // those in BuildGrids.
    if (AContext.SessionState->SessionType == 7) {
        GridDeals->column(QStringLiteral("GridDealsDBTableView1Sort"))->setVisible(false);
        GridCombinedDeals->column(QStringLiteral("GridCombinedDealsDBTableView1Sort"))->setVisible(false);
        GridDealsInfo->row(QStringLiteral("GridDealsInfoSort"))->setVisible(false);
    }
}

void TDealsFrame::BuildGrids()
{
    TDealsDataModule &dm = *FDealsDataModule;
    const auto money = amountFormat(",0.00");

    // The hidden columns have no caption. Further down columns are addressed by their position in
    // this list, so adding or moving one means checking those indexes too.
    QList<DataGridView::Column> list{
        column("GridDealsDBTableView1IdDeal", "IdDeal", QString(), 0, false),
        column("GridDealsDBTableView1NumLot", "NumLot", QStringLiteral("Лот"), 34),
        column("GridDealsDBTableView1RegNumber", "RegNumber", QStringLiteral("Код сделки"), 130),
        column("GridDealsDBTableView1NameGood", "NameGood", QStringLiteral("Наименование"), 420),
        column("GridDealsDBTableView1CodeTNVED", "CodeTNVED", QStringLiteral("Код ТНВЭД"), 80),
        column("GridDealsDBTableView1Sort", "Sort", QStringLiteral("Сорт"), 50),
        column("GridDealsDBTableView1LotValue", "LotValue", QStringLiteral("Объём"), 90),
        column("GridDealsDBTableView1EdIzm", "EdIzm", QStringLiteral("Ед. Изм."), 50),
        column("GridDealsDBTableView1PriceReal", "GoodPrice", QStringLiteral("Цена (без НДС)"), 120),
        column("GridDealsDBTableView1IdTraderBuy", "IdTraderBuy", QString(), 0, false),
        column("GridDealsDBTableView1IdTraderSale", "IdTraderSale", QString(), 0, false),
        column("GridDealsDBTableView1Valuta", "Valuta", QStringLiteral("Валюта"), 50),
        column("GridDealsDBTableView1PriceWithAct", "PriceWithAct", QStringLiteral("НДС"), 50),
        column("GridDealsDBTableView1SumDeal", "SumDeal", QStringLiteral("Стоимость (с учётом НДС)"), 100),
        column("GridDealsDBTableView1BaseGood", "BaseGood", QString(), 0, false),
    };
    // Codes, quantities and amounts are never cut: when the list is narrow only the name gives way.
    for (DataGridView::Column &c : list)
        c.minWidth = c.name.endsWith(QLatin1String("NameGood")) ? 200 : c.width;
    // A ten-digit goods code in the bold of the trader's own deals.
    QFont boldFont = font();
    boldFont.setBold(true);
    // Index 4 is CodeTNVED, 8 is GoodPrice and 13 is SumDeal. This has to follow the loop above,
    // which would otherwise set the minimum back to the plain width of 80.
    list[4].minWidth = std::max(list[4].minWidth,
                                QFontMetrics(boldFont).horizontalAdvance(QStringLiteral("0000000000")) + 10);
    list[8].def.alignment = Qt::AlignRight | Qt::AlignVCenter;
    list[13].def.format = money;
    GridDeals = named(new DataGridView(&dm.cdsDeals, list, pMain3Client), "GridDeals");
    GridDeals->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    GridDeals->setCellHints(true);
    GridDeals->setColumnAutoWidth(true);
    GridDeals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wrapCaptions(GridDeals);
    // Reads the record itself rather than the hidden columns, and the trader header at each call,
    // so no ownership is stored per row. An empty result means the row gets no style of its own.
    GridDeals->setStyleHook([this](int row, int, bool current) -> std::optional<CellStyle> {
        const data::Record r = FDealsDataModule->cdsDeals.recordAt(row);
        switch (DealRowLook(r.value(Deals::IdTraderBuy), r.value(Deals::IdTraderSale), *FOwnSOAPHeader,
                            current)) {
        case TDealRowLook::Own:
            return kStyleMain;
        case TDealRowLook::Focused:
            return kStyle11;
        case TDealRowLook::OwnFocused:
            return kStyleMainSelected;
        case TDealRowLook::Normal:
            break;
        }
        return std::nullopt;
    });
    // With the card open, each move of the focus also asks for another card.
    GridDeals->setOnFocusedRowChanged(
        [this](int previous, int current) { GridDealsDBTableView1FocusedRecordChanged(previous, current); });
    GridDeals->setOnCellDblClick([this](int, int) { GridDealsDBTableView1CellDblClick(); });
    // The wheel moves the focused row by one instead of only scrolling, so it has the same effect
    // on an open card as the arrow keys.
    GridDeals->setOnMouseWheel([this](bool down) { GridDeals->moveFocus(down ? 1 : -1); });
    // Position 0 puts the list to the left of the card, which the constructor has already added.
    // The stretch factor gives the list the extra width when the window grows.
    SplitterMain3ClientInfo->insertWidget(0, GridDeals);
    SplitterMain3ClientInfo->setStretchFactor(0, 1);

    // The card.
    const auto item = [](const char *field, const QString &caption) {
        return DataSetRecordModel::Item(QString::fromLatin1(field), caption);
    };
    // A row can hold several items side by side, as the lot's volume and its unit do below.
    const auto row = [](const char *name, QList<DataSetRecordModel::Item> items) {
        return DataSetRecordModel::Row{QString::fromLatin1(name), std::move(items)};
    };
    DataSetRecordModel::Item price = item("PriceReal", QStringLiteral("Стоимость (без НДС)"));
    price.format = money;
    DataSetRecordModel::Item cost = item("SumDeal", QStringLiteral("Стоимость (с уч. НДС)"));
    cost.format = money;
    DataSetRecordModel::Item act = item("Act", QStringLiteral("Ставка НДС"));
    // The card shows the StrValue of the cdsAct record whose ID equals the deal's Act. Without
    // shared data no lookup is set.
    if (FContext.Shared)
        act.lookup = data::Lookup::byKeys(FContext.Shared->cdsAct, reference_shapes::Act::ID,
                                          reference_shapes::Act::StrValue);
    const QList<DataSetRecordModel::Row> rows{
        row("GridDealsInfoNumLot", {item("NumDeal", QStringLiteral("Лот №"))}),
        row("GridDealsInfoNameGood", {item("NameGood", QStringLiteral("Наименование"))}),
        row("GridDealsInfoNameTNVED", {item("CodeTNVED", QStringLiteral("Код ТНВЭД"))}),
        row("GridDealsInfoSort", {item("Sort", QStringLiteral("Сорт"))}),
        row("GridDealsInfoMultiEditorLotValue",
            {item("LotValue", QStringLiteral("Объём лота")), item("EdIzm", QStringLiteral("Ед. изм."))}),
        row("GridDealsInfoCodeClient", {item("", QStringLiteral("Код клиента"))}),
        row("GridDealsInfoPrice", {price}),
        row("GridDealsInfoNameVal", {item("Valuta", QStringLiteral("Валюта"))}),
        row("GridDealsInfoAct", {act}),
        row("GridDealsInfoSumAct", {item("SumAct", QStringLiteral("Сумма НДС"))}),
        row("GridDealsInfoCost", {cost}),
        row("GridDealsInfoMultiEditorUslPost",
            {item("DeliveryCondition", QStringLiteral("Условия поставки"))}),
        row("GridDealsInfoUslOpl", {item("UslOpl", QStringLiteral("Условия оплаты"))}),
        row("GridDealsInfoSrokPost", {item("DeliveryPeriod", QStringLiteral("Срок поставки"))}),
        row("GridDealsInfoStandart", {item("Standart", QStringLiteral("Качество товара"))}),
        row("GridDealsInfoAddInformation", {item("AddInformation", QStringLiteral("Доп. информация"))}),
        row("GridDealsInfoNameFund", {item("NameFund", QStringLiteral("Источник финансирования"))}),
        row("GridDealsInfoLocation", {item("Location", QStringLiteral("Местонахождение"))}),
    };
    GridDealsInfo =
        named(new ui::RecordGridView(&dm.cdsDealInfo, rows, SplitterClientInfoBottom), "GridDealsInfo");
    // This row is bound to no field, so it stays hidden.
    GridDealsInfo->row(QStringLiteral("GridDealsInfoCodeClient"))->setVisible(false);
    GridDealsInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The goods of the deal's lot.
    QList<DataGridView::Column> goods{
        column("GridCombinedDealsDBTableView1AddGood", "AddGood", QString(), 0, false),
        column("GridCombinedDealsDBTableView1IdGood", "IdGood", QString(), 0, false),
        column("GridCombinedDealsDBTableView1NumLot", "NumLot", QStringLiteral("№"), 35),
        column("GridCombinedDealsDBTableView1NameGood", "NameGood", QStringLiteral("Наименование"), 200),
        column("GridCombinedDealsDBTableView1Description", "Description",
               QStringLiteral("Характеристика товара"), 80),
        column("GridCombinedDealsDBTableView1CodeTNVED", "CodeTNVED", QStringLiteral("Код ТНВЭД"), 0, false),
        column("GridCombinedDealsDBTableView1Sort", "Sort", QStringLiteral("Сорт"), 42),
        column("GridCombinedDealsDBTableView1LotValue", "LotValue", QStringLiteral("Количество"), 60),
        column("GridCombinedDealsDBTableView1StartPrice", "StartPrice", QStringLiteral("Стартовая цена"), 0,
               false),
        column("GridCombinedDealsDBTableView1CurPrice", "CurPrice", QStringLiteral("Цена (без НДС)"), 50),
        column("GridCombinedDealsDBTableView1SumAct", "SumAct", QStringLiteral("Сумма НДС"), 70),
        column("GridCombinedDealsDBTableView1CostWithAct", "CostWithAct",
               QStringLiteral("Стоимость (с учётом НДС)"), 90),
    };
    // Positions in the list above again: 3 is the name, 7 the quantity, 9 the price, 10 the tax
    // sum and 11 the cost.
    goods[3].minWidth = 200;
    goods[7].def.format = amountFormat(",0.####");
    goods[9].def.format = money;
    goods[10].def.alignment = Qt::AlignRight | Qt::AlignVCenter;
    goods[11].def.alignment = Qt::AlignRight | Qt::AlignVCenter;
    GridCombinedDeals =
        named(new DataGridView(&dm.cdsCombinedDeals, goods, SplitterClientInfoBottom), "GridCombinedDeals");
    GridCombinedDeals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridCombinedDeals->setRowAutoHeight(true);
    GridCombinedDeals->setMinimumHeight(100);
    wrapCaptions(GridCombinedDeals);
    // The order of these calls sets the order on screen: the deal above, its goods below. The
    // stretch factor then goes to index 0, so the deal's part takes the extra height.
    SplitterClientInfoBottom->addWidget(GridDealsInfo);
    SplitterClientInfoBottom->addWidget(GridCombinedDeals);
    SplitterClientInfoBottom->setStretchFactor(0, 1);
    SplitterClientInfoBottom->setSizes({400, 188});
}

void TDealsFrame::FillDealFilters()
{
    static const TSessionData noSession;
    // Without shared data the filter items are worked out from an empty session.
    const TSessionData &session = FContext.Shared ? FContext.Shared->FSessionData : noSession;
    // Fills a combo box without a signal, so the only requests sent are the explicit calls below,
    // whatever index the box had before.
    const auto fill = [](QComboBox *c, const std::vector<TDealFilterItem> &items) {
        {
            const QSignalBlocker quiet(c);
            c->clear();
            for (const TDealFilterItem &i : items)
                c->addItem(i.Text, i.Value);
            c->setCurrentIndex(0);
        }
    };
    // Selecting the first item asks for the list, once per list.
    fill(cbDealFilter, DealFilterItems(session, *FOwnSOAPHeader));
    // While the analogue filter is hidden, this request and the one after the second list have the
    // same type. The module merges requests made while its worker is busy, so the second costs at
    // most one more fetch.
    cbDealFilterPropertiesChange();
    fill(cbDealFilterAnalog, DealAnalogFilterItems());
    cbDealFilterPropertiesChange();
    // The filter group is as wide as the filter's longest item.
    LayoutTopStrip();
}

// Tells whether the trader is choosing a unit right now. An automatic request at that moment would
// end in RefreshInterface, which may clear and refill the very list that is open.
bool TDealsFrame::UnitListOpen() const
{
    return lcbUnitDeals->view()->isVisible();
}

void TDealsFrame::RequestDeals()
{
    // The combo boxes are connected in the constructor, before there is a data module; until then
    // a change asks for nothing.
    if (!FDealsDataModule)
        return;
    // isHidden() looks at the filter's own state, whereas isVisible() would also be false while
    // the whole screen is out of sight and would then change the type. With filter value 2 and
    // analogue value 3 the type is 2 + 3 * 10 = 32, or just 2 when the analogue filter is hidden.
    const std::int32_t type =
        DealsRequestType(cbDealFilter->currentData().toInt(), !cbDealFilterAnalog->isHidden(),
                         cbDealFilterAnalog->currentData().toInt());
    // The currency goes by its code, the unit by its shown name. Until the first units arrive,
    // that name is empty.
    FDealsDataModule->UpdateDeals(type, cbCurrencyDeals->currentData().toString(),
                                  lcbUnitDeals->currentText());
}

void TDealsFrame::cbCurrencyDealsPropertiesChange()
{
    if (!UnitListOpen())
        RequestDeals();
}

void TDealsFrame::cbDealFilterPropertiesChange()
{
    RequestDeals();
}

// Doesn't look at UnitListOpen, because this is the choice of the unit itself. RefreshInterface
// calls it too, when it has changed the selection with signals blocked.
void TDealsFrame::lcbUnitDealsPropertiesChange()
{
    RequestDeals();
}

// A refresh that arrives while the unit list is open is dropped, not put off; the next one or any
// change of a filter brings the list up to date.
void TDealsFrame::WMRefreshData(qintptr)
{
    if (!UnitListOpen())
        RequestDeals();
}

void TDealsFrame::WMClearData()
{
    if (FDealsDataModule)
        FDealsDataModule->ClearAllDataSets();
}

// Runs when the module reports a new state of the list. It can send requests of its own, for the
// list when the selected unit changes and for the card when it is open.
void TDealsFrame::RefreshInterface()
{
    TDealsDataModule &dm = *FDealsDataModule;
    pCountDeal->setText(QString::number(dm.FDealsCount));
    ceSumDeal->setText(
        DealsSumText(dm.FSumDeal, cbCurrencyDeals->currentIndex() == 0, cbCurrencyDeals->currentText()));
    ceSumLotValue->setText(zd::FormatFloat(QStringLiteral(",0.00"), dm.FSumLotValue, zd::regionalFormats()));

    // The unit list follows the data module's units; the unit in use is selected.
    const QString before = lcbUnitDeals->currentText();
    {
        // Clearing and refilling pass through several indexes, and each would ask for the deals.
        // With signals blocked, only the text before and after is compared, which gives one
        // request at most.
        const QSignalBlocker quiet(lcbUnitDeals);
        const data::DataSet &units = dm.cdsDealUnits;
        const int idField = units.field(Units::UnitID).index();
        const int nameField = units.field(Units::UnitName).index();
        // The list is rebuilt only when the number, an ID or a name differs, so an unchanged list
        // keeps its items.
        bool same = lcbUnitDeals->count() == units.recordCount();
        for (int i = 0; same && i < units.recordCount(); ++i)
            same = lcbUnitDeals->itemData(i).toString() == units.valueAt(i, idField).toString() &&
                   lcbUnitDeals->itemText(i) == units.valueAt(i, nameField).toString();
        if (!same) {
            lcbUnitDeals->clear();
            for (int i = 0; i < units.recordCount(); ++i)
                lcbUnitDeals->addItem(units.valueAt(i, nameField).toString(),
                                      units.valueAt(i, idField).toString());
        }
        // A single unit is selected whatever FDealsUnit says; otherwise its ID is looked up, and
        // no match gives -1, an empty selection. When a first list of one unit arrives, the text
        // goes from empty to its name and one more request follows; the next answer with the same
        // list finds the text unchanged, and the chain ends.
        lcbUnitDeals->setCurrentIndex(
            units.recordCount() == 1
                ? 0
                : lcbUnitDeals->findData(dm.FDealsUnit, Qt::UserRole, Qt::MatchFixedString));
    }
    // A unit the program selects asks for the list like one the trader picks.
    if (lcbUnitDeals->currentText() != before)
        lcbUnitDealsPropertiesChange();

    // The new list may have another current deal, so an open card is asked for again.
    if (FCardOpen)
        dm.UpdateDealInfo();

    const TSessionState &state = *FContext.SessionState;
    switch (AnalogFilterShown(state.SessionType, state.IsGroupAnalogues)) {
    case TAnalogFilterShown::Shown:
        // Showing the filter sends no request; its value enters the type from the next
        // RequestDeals on.
        lblDealFilterAnalog->show();
        cbDealFilterAnalog->show();
        gbDealsFilter->resize(cbDealFilterAnalog->x() + cbDealFilterAnalog->width() + 5,
                              gbDealsFilter->height());
        break;
    case TAnalogFilterShown::Hidden:
        lblDealFilterAnalog->hide();
        cbDealFilterAnalog->hide();
        gbDealsFilter->resize(lblDealFilter->width() + cbDealFilter->width() + 20, gbDealsFilter->height());
        break;
    // The width of the filter group stays as it is, so the groups to its right need no move.
    case TAnalogFilterShown::Unchanged:
        return;
    }
    // The filter group may have changed its width, so the other two follow it, the currency group
    // first because the unit group is placed by it. x + width equals the right() + 1 of
    // LayoutTopStrip.
    gbCurrencyDeals->move(gbDealsFilter->x() + gbDealsFilter->width() + kGap, gbCurrencyDeals->y());
    gbUnitDeals->move(gbCurrencyDeals->x() + gbCurrencyDeals->width() + kGap, gbUnitDeals->y());
}

bool TDealsFrame::CardOpen() const
{
    return FCardOpen;
}

void TDealsFrame::ToggleCard()
{
    // The card takes 65 percent of the width: of 1000 pixels it gets 650 and the list 350.
    const int cardWidth = pMain3Client->width() * 65 / 100;
    if (FCardOpen) {
        // Once the flag is off, neither moving through the list nor reloading it asks for cards.
        FCardOpen = false;
        pMain3ClientInfo->hide();
        return;
    }
    // This only starts the fetch; the card's grids and number follow when the answer arrives.
    FDealsDataModule->UpdateDealInfo();
    FCardOpen = true;
    pMain3ClientInfo->show();
    SplitterMain3ClientInfo->setSizes({std::max(0, pMain3Client->width() - cardWidth), cardWidth});
}

void TDealsFrame::btnDealInfoClick()
{
    ToggleCard();
}

// The button sits inside the card and can be reached only while it is open, so toggling here
// closes it.
void TDealsFrame::btnCloseInfoClick()
{
    ToggleCard();
}

void TDealsFrame::GridDealsDBTableView1CellDblClick()
{
    ToggleCard();
}

void TDealsFrame::GridDealsDBTableView1FocusedRecordChanged(int previous, int current)
{
    // A change from no row (previous below 0) is skipped, since RefreshInterface already asks for
    // the card after a new list. Moving from row 3 to row 4 asks for it, and a report of the same
    // row doesn't.
    if (FCardOpen && previous >= 0 && previous != current)
        FDealsDataModule->UpdateDealInfo();
}

// Only the number has to be set here, as the card's grids watch their datasets themselves.
void TDealsFrame::RefreshDealInfo()
{
    // The number of the deal whose card came, whatever row the list has moved to since.
    lblRegNumber->setText(FDealsDataModule->ShownDealNumber());
}

void TDealsFrame::btnCreateListDealClick()
{
    TDealsDataModule &dm = *FDealsDataModule;
    // Without deals there is nothing to report on, so neither question is asked.
    if (dm.cdsDeals.isEmpty())
        return;
    // Only an explicit Yes counts; closing the box in any other way is taken as No.
    const auto ask = [this](const QString &question) {
        return ui::showMessage(question, QStringLiteral("Сделки"), ui::Icon::Information, ui::Buttons::YesNo,
                               ui::Answer::None, this) == ui::Answer::Yes;
    };
    // No doesn't cancel the report, it limits it to the current deal. Rows are counted from 1, so
    // with 12 deals Yes gives the range 1 to 12.
    const bool all = ask(QStringLiteral("Сформировать информацию по всем совершенным биржевым сделкам?"));
    const std::int32_t lastRow = all ? dm.cdsDeals.recordCount() : 1;
    const bool open = ask(QStringLiteral("Загружать Microsoft Excel?"));
    // Runs on the main thread, so the screen waits for it. A server failure passes through this
    // method to the ui::guarded set up in the constructor.
    dm.PrepareDealAccountList(1, lastRow, all, open);
}

void TDealsFrame::DealsModuleError(const std::exception &ErrorExc)
{
    // A transport failure is left to the screen's common error callback, without a message box of
    // its own here.
    if (dynamic_cast<const soap::HttpError *>(&ErrorExc)) {
        if (FCallBackErrorDealsProcedure)
            FCallBackErrorDealsProcedure(ErrorExc);
        return;
    }
    // A fault answered by the server is also announced to the top-level window. It is posted
    // before the box opens, so the notice is queued by then. Other exceptions get only the box.
    if (dynamic_cast<const soap::SoapFault *>(&ErrorExc))
        ui::postMessage(window(), WM_ERROR_STOP);
    ui::showMessage(zd::messageOf(ErrorExc), QStringLiteral("Ошибка"), ui::Icon::Error, ui::Buttons::Ok,
                    ui::Answer::None, this);
}
