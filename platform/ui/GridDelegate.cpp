/*
 * Draws, hit-tests and edits cells according to the EditorItem that m_editorOf returns for an
 * index. Painting and mouse handling share the rectangles of partRect, so a button is clicked
 * exactly where it is drawn. A press and release on a button go through editorEvent and press to
 * the item's handlers. Typed, listed and dated values go through createEditor, setEditorData and
 * setModelData, which writes to the model and then tells the item. What an editor started from and
 * whether an entry was picked travel between those steps as dynamic properties of the editor
 * widget.
 */
#include "platform/ui/GridDelegate.h"

#include "platform/data/DataSetModel.h"
#include "platform/sys/DayCount.h"
#include "platform/ui/HoverLook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace ui::detail {

namespace {

// Pixels at the cell's right edge for the two arrows. textArea and partRect must use the same
// width, or text and arrows would overlap.
constexpr int kSpinWidth = 16;
constexpr int kEllipsisWidth = 18;
constexpr int kDropDownWidth = 16;
const char *const kPicked = "zdPicked";       // a list entry was chosen
const char *const kWritesKey = "zdWritesKey"; // the list writes its entries' values
const char *const kInitial = "zdInitial";     // what the editor started from

// The part of the cell left for text and for the line editor. In a spin cell spanning x 0 to 99 it
// ends at 83, and partRect starts the arrows at 99 - 16 + 1 = 84.
QRect textArea(EditorItem::Kind kind, const QRect &cell)
{
    switch (kind) {
    case EditorItem::Kind::Spin:
        return cell.adjusted(0, 0, -kSpinWidth, 0);
    case EditorItem::Kind::ButtonText:
        return cell.adjusted(0, 0, -kEllipsisWidth, 0);
    default:
        return cell;
    }
}

} // namespace

// The view is the QObject parent and so frees the delegate; it is also kept because editorEvent
// compares its current row.
GridDelegate::GridDelegate(QAbstractItemView *view, EditorOf editorOf)
    : QStyledItemDelegate(view), m_view(view), m_editorOf(std::move(editorOf))
{}

QRect GridDelegate::partRect(EditorItem::Kind kind, const QRect &cell, Part part)
{
    switch (kind) {
    case EditorItem::Kind::Button:
        // The button stands one pixel inside the cell, so a click on that border hits no part.
        return part == Part::Button ? cell.adjusted(1, 1, -1, -1) : QRect();
    case EditorItem::Kind::ButtonText:
        return part == Part::Button
                   ? QRect(cell.right() - kEllipsisWidth + 1, cell.top(), kEllipsisWidth, cell.height())
                   : QRect();
    case EditorItem::Kind::Spin: {
        // An odd height gives its spare pixel to the lower arrow: 21 splits into 10 and 11,
        // leaving no gap between the two.
        const int upper = cell.height() / 2;
        if (part == Part::Up)
            return QRect(cell.right() - kSpinWidth + 1, cell.top(), kSpinWidth, upper);
        if (part == Part::Down)
            return QRect(cell.right() - kSpinWidth + 1, cell.top() + upper, kSpinWidth,
                         cell.height() - upper);
        return QRect();
    }
    default:
        return QRect();
    }
}

bool GridDelegate::showsDropDown(const EditorItem *item, const QModelIndex &index)
{
    return item && item->kind() == EditorItem::Kind::List && index.flags().testFlag(Qt::ItemIsEditable);
}

bool GridDelegate::showsButtons(const EditorItem *item, const QModelIndex &index)
{
    if (!item)
        return false;
    switch (item->kind()) {
    case EditorItem::Kind::Button:
        // A whole-cell button needs no editable flag, as it opens no editor. The other two kinds
        // lose their buttons in a read-only cell.
        return true;
    case EditorItem::Kind::ButtonText:
    case EditorItem::Kind::Spin:
        return index.flags().testFlag(Qt::ItemIsEditable);
    default:
        return false;
    }
}

GridDelegate::Part GridDelegate::partAt(const QModelIndex &index, const QRect &cell, const QPoint &pos) const
{
    const EditorItem *item = m_editorOf(index);
    if (!showsButtons(item, index))
        return Part::None;
    // Parts that the kind does not have come back as an empty rectangle, which contains no point,
    // so one loop serves every kind.
    for (Part part : {Part::Button, Part::Up, Part::Down}) {
        if (partRect(item->kind(), cell, part).contains(pos))
            return part;
    }
    return Part::None;
}

// Carries out a click that editorEvent has accepted. Whether it takes effect is settled in the
// item: click drops it when the item is disabled, and stepBy when the step would pass a bound. An
// empty spin cell counts as 0.
void GridDelegate::press(const QModelIndex &index, Part part) const
{
    const EditorItem *item = m_editorOf(index);
    if (!showsButtons(item, index) || part == Part::None)
        return;
    if (item->kind() == EditorItem::Kind::Spin)
        item->stepBy(part == Part::Up ? 1 : -1, index.data(Qt::EditRole).toDouble());
    else
        item->click(index.row());
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const EditorItem *item = m_editorOf(index);
    if (item && item->kind() == EditorItem::Kind::Spin && showsButtons(item, index)) {
        // A spin's arrows are as easy to hit in every row: the row is at least two lines high.
        QStyleOptionViewItem twoLines = option;
        // Fills in the cell's own font and icon, so the two lines are measured as this row is
        // drawn; only the text is replaced.
        initStyleOption(&twoLines, index);
        // The line separator breaks the text in an item view, so the style itself measures two
        // lines along with its margins.
        twoLines.text = QStringLiteral("0") + QChar(QChar::LineSeparator) + QStringLiteral("0");
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // The height is only ever raised: a hint of 20 with two lines at 34 gives 34, while a
        // taller cell keeps its height.
        size.setHeight(
            std::max(size.height(),
                     style->sizeFromContents(QStyle::CT_ItemViewItem, &twoLines, QSize(), widget).height()));
    }
    return size;
}

// The base class calls this from its own paint and sizeHint, so the colours set here reach plain
// cells as well as those painted by this class.
void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected))
        return;
    // A style given for the current row paints over the selection colours.
    const QVariant background = index.data(Qt::BackgroundRole);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    // The style picks the colour group by focus and enabled state, so all three are set; otherwise
    // the row would change colour when the window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // A role the model leaves unset gives an invalid variant, which does not convert, and the
        // normal selection colour stays.
        if (background.canConvert<QBrush>())
            option->palette.setBrush(group, QPalette::Highlight, background.value<QBrush>());
        if (foreground.canConvert<QBrush>())
            option->palette.setBrush(group, QPalette::HighlightedText, foreground.value<QBrush>());
    }
}

// Draws one button face with either a text or an arrow, for every kind of cell. The caller decides
// whether it is enabled, but a disabled view greys it in any case.
void GridDelegate::paintButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                               const QString &text, bool enabled, Qt::ArrowType arrow) const
{
    const QWidget *widget = option.widget;
    if (!enabled || (widget && !widget->isEnabled())) {
        // The one look of every disabled button of the client: a light flat face, grey text.
        painter->save();
        painter->fillRect(rect, data::colorFromTColor(kDisabledButtonFace));
        painter->setPen(data::colorFromTColor(kDisabledButtonText));
        painter->setFont(option.font);
        if (arrow == Qt::NoArrow) {
            painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
        } else {
            QStyleOption indicator;
            indicator.rect = rect.adjusted(3, 2, -3, -2);
            indicator.palette = QApplication::palette();
            setDisabledButtonLook(indicator.palette);
            // Brushes are looked up in the palette's current group, so without this the arrow
            // would take the colours of an enabled one.
            indicator.palette.setCurrentColorGroup(QPalette::Disabled);
            indicator.state = QStyle::State_None;
            QStyle *style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(arrow == Qt::UpArrow ? QStyle::PE_IndicatorArrowUp
                                                      : QStyle::PE_IndicatorArrowDown,
                                 &indicator, painter, widget);
        }
        // The view uses one painter for many cells, so the grey pen and the font must not leak
        // into the next one.
        painter->restore();
        return;
    }
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton button;
    button.rect = rect;
    button.text = text;
    // The application's palette is used because the cell's may carry row colours put there by
    // initStyleOption.
    button.palette = QApplication::palette();
    button.fontMetrics = option.fontMetrics;
    button.state = QStyle::State_Raised | QStyle::State_Enabled;
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    if (arrow == Qt::NoArrow)
        return;
    QStyleOption indicator;
    // The arrow is drawn over the finished face and inset to leave its edge visible: a 16 by 10
    // half leaves 10 by 6 for the arrow.
    indicator.rect = rect.adjusted(3, 2, -3, -2);
    indicator.palette = button.palette;
    indicator.state = button.state;
    style->drawPrimitive(arrow == Qt::UpArrow ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                         &indicator, painter, widget);
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const EditorItem *item = m_editorOf(index);
    const bool dropDown = showsDropDown(item, index);
    if (!dropDown && !showsButtons(item, index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A copy, because the rectangle, text and icon are changed below while the caller's option is
    // const.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The full cell is kept here, since opt.rect is narrowed later and the button rectangles are
    // computed from the whole.
    const QRect cell = opt.rect;

    if (dropDown) {
        // An editable list shows that it drops down, as a combo box does, before it is clicked.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        const QRect arrow(cell.right() - kDropDownWidth + 1, cell.top(), kDropDownWidth, cell.height());
        // The panel above was painted over the full cell first. From here the item is confined to
        // the left part, so long text is cut short before the arrow instead of running under it.
        opt.rect = cell.adjusted(0, 0, -kDropDownWidth, 0);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        paintButton(painter, opt, arrow, QString(), true, Qt::DownArrow);
        return;
    }

    switch (item->kind()) {
    case EditorItem::Kind::Button:
        // The model's text and icon would show around or behind the button, so the item is drawn
        // for its background alone.
        opt.text.clear();
        opt.icon = QIcon();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        paintButton(painter, opt, partRect(item->kind(), cell, Part::Button), item->caption(),
                    item->isEnabled());
        return;
    case EditorItem::Kind::ButtonText:
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        opt.rect = textArea(item->kind(), cell);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        paintButton(painter, opt, partRect(item->kind(), cell, Part::Button), item->caption(), true);
        return;
    case EditorItem::Kind::Spin: {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        opt.rect = textArea(item->kind(), cell);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Read the same way as in press, so an arrow is grey exactly when stepBy would refuse the
        // step. With step 1, maximum 10 and value 10, up is grey and down is live.
        const double value = index.data(Qt::EditRole).toDouble();
        paintButton(painter, opt, partRect(item->kind(), cell, Part::Up), QString(),
                    item->stepAllowed(value, 1), Qt::UpArrow);
        paintButton(painter, opt, partRect(item->kind(), cell, Part::Down), QString(),
                    item->stepAllowed(value, -1), Qt::DownArrow);
        return;
    }
    default:
        QStyledItemDelegate::paint(painter, option, index);
    }
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                    const QModelIndex &index) const
{
    // The request is used up even when no editor results, so it cannot open the list of some later
    // cell.
    const bool dropDown = std::exchange(m_dropDownNext, false);
    const EditorItem *item = m_editorOf(index);
    const EditorItem::Kind kind = item ? item->kind() : EditorItem::Kind::Text;
    QWidget *editor = nullptr;
    switch (kind) {
    case EditorItem::Kind::Button:
        return nullptr;
    case EditorItem::Kind::Spin:
        // With typing off the arrows are the only way to change the value; a null editor tells the
        // view to open nothing.
        if (!item->typing())
            return nullptr;
        [[fallthrough]];
    case EditorItem::Kind::Text:
    case EditorItem::Kind::ButtonText: {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        if (alignment.isValid())
            line->setAlignment(Qt::Alignment(alignment.toInt()));
        else if (kind == EditorItem::Kind::Spin)
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor = line;
        break;
    }
    case EditorItem::Kind::List: {
        auto *combo = new QComboBox(parent);
        combo->setEditable(item->freeText());
        // Without this, Enter in a free-text list would add the typed text to the entries.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // Noted on the widget so that setEditorData and setModelData treat the list as it was when
        // it opened, even if the item is given other choices meanwhile.
        combo->setProperty(kWritesKey, item->hasSource());
        for (const Choice &c : item->choices())
            combo->addItem(c.text, c.value);
        // Picking an entry writes it at once, as the list closes.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // activated comes only from the user, not from setCurrentIndex in setEditorData. The
            // mark must be set before commitData, which leads to setModelData, and the commit must
            // precede the close, which ends the editor.
            combo->setProperty(kPicked, true);
            auto *self = const_cast<GridDelegate *>(this);
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        // Queued because the view places and shows the editor only after this function returns,
        // and the popup is positioned from the combo box.
        if (dropDown)
            QMetaObject::invokeMethod(combo, &QComboBox::showPopup, Qt::QueuedConnection);
        editor = combo;
        break;
    }
    case EditorItem::Kind::Date: {
        auto *date = new QDateEdit(parent);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        date->setCalendarPopup(true);
        date->setFrame(false);
        editor = date;
        break;
    }
    }
    editor->setObjectName(item ? item->objectName() : QStringLiteral("cellEditor"));
    // The cell is still painted underneath, and its text would show through an unfilled editor.
    editor->setAutoFillBackground(true);
    return editor;
}

// Loads the cell into its editor. The view calls this again when the cell's data changes during
// editing, so each branch must keep what the user has already entered.
void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(data::EditTextRole).toString();
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // setText clears the modified flag, so an untouched line follows the model and
        // setModelData still sees it as unmodified.
        if (!line->isModified())
            line->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->property(kInitial).isValid())
            return; // a repaint while the list is open keeps the trader's choice
        int at = -1;
        if (combo->property(kWritesKey).toBool()) {
            const QVariant key = index.data(Qt::EditRole);
            // Stops at the first equal key, so duplicates resolve to the earliest entry. An empty
            // cell has no valid key and selects nothing.
            for (int i = 0; key.isValid() && i < combo->count() && at < 0; ++i) {
                if (combo->itemData(i) == key)
                    at = i;
            }
        } else {
            at = combo->findText(text);
        }
        combo->setCurrentIndex(at);
        // A free-text cell may hold a value outside the list; index -1 alone would leave the edit
        // blank, so the cell's text is put back.
        if (combo->isEditable())
            combo->setEditText(at >= 0 ? combo->itemText(at) : text);
        // Taken last, once index and text are final, because setModelData compares the text with
        // it to detect typing.
        combo->setProperty(kInitial, combo->currentText());
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        const QVariant v = index.data(Qt::EditRole);
        if (!date->property(kInitial).isValid()) {
            // An empty cell opens on today's date. That date also becomes the starting value, so
            // closing the editor untouched writes nothing.
            date->setDate(v.isValid() ? zd::dateOfDayCount(v.toDouble()) : QDate::currentDate());
            date->setProperty(kInitial, date->date());
        }
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Only what the trader changed is written: a write runs the field's change handlers.
    Choice written;
    QVariant value;
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (!line->isModified())
            return;
        written.text = line->text();
        value = written.text;
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const bool picked = combo->property(kPicked).toBool();
        const int at = combo->currentIndex();
        const QString text = combo->currentText();
        // The text is compared as well, because in a free-text list the user can pick an entry and
        // then type over it.
        if (picked && at >= 0 && combo->itemText(at) == text) {
            written = {text, combo->itemData(at)};
            // For an entry with text "Red" and value 7, a list with a source writes 7, while a
            // list of given choices writes "Red" and passes 7 to the change handler.
            value = combo->property(kWritesKey).toBool() ? written.value : QVariant(text);
        } else if (combo->isEditable() && text != combo->property(kInitial).toString()) {
            written.text = text;
            value = text;
        } else {
            return; // the list closed without a choice
        }
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        if (date->date() == date->property(kInitial).toDate())
            return;
        written.text = date->text();
        value = date->date();
    } else {
        return;
    }
    // A write the model refuses ends here, so the change handler runs only after a successful one.
    if (!model->setData(index, value, Qt::EditRole))
        return;
    // Typed text and dates carry no value of their own, so the handler gets what the model holds
    // after the write, including any conversion it made.
    if (!written.value.isValid())
        written.value = index.data(Qt::EditRole);
    if (const EditorItem *item = m_editorOf(index))
        item->changed(index.row(), written);
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const EditorItem *item = m_editorOf(index);
    // The editor leaves the buttons uncovered, so they can still be clicked while the text is
    // being edited.
    editor->setGeometry(item && showsButtons(item, index) ? textArea(item->kind(), option.rect)
                                                          : option.rect);
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Part part = mouse->button() == Qt::LeftButton
                              ? partAt(index, option.rect, mouse->position().toPoint())
                              : Part::None;
        if (type == QEvent::MouseButtonPress) {
            // A persistent index follows its row when rows are inserted or moved between press and
            // release. A press away from any button clears it, so a later release over one does
            // nothing.
            m_pressedIndex = part != Part::None ? QPersistentModelIndex(index) : QPersistentModelIndex();
            m_pressedPart = part;
        }
        if (part != Part::None) {
            if (type == QEvent::MouseButtonRelease) {
                // The click acts on the row the button went down on, once it is the current one,
                // or not at all.
                const bool same = m_pressedIndex.isValid() && m_pressedIndex == index &&
                                  m_pressedPart == part && m_view->currentIndex().row() == index.row();
                // Cleared before the handler runs, so the press is spent whatever the handler does
                // to the model or the view.
                m_pressedIndex = QPersistentModelIndex();
                if (same)
                    press(index, part);
            } else if (type == QEvent::MouseButtonDblClick) {
                // Qt sends press, release, double click, release. Forgetting the press here makes
                // the last release do nothing, so a double click on a button acts once.
                m_pressedIndex = QPersistentModelIndex();
            }
            // The press still moves the focus to the cell; nothing on a button opens an editor.
            return type != QEvent::MouseButtonPress;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace ui::detail
