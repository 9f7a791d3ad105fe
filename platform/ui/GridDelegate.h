#pragma once

// Internal to the grid views: paints and edits cells by their editor items.

#include "platform/ui/EditRepository.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

namespace ui::detail {

class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using EditorOf = std::function<EditorItem *(const QModelIndex &index)>;

    enum class Part
    {
        None,
        Button,
        Up,
        Down
    };

    GridDelegate(QAbstractItemView *view, EditorOf editorOf);

    EditorItem *editorOf(const QModelIndex &index) const { return m_editorOf(index); }
    // The button part of a cell under `pos` (None when the cell shows no live button there).
    Part partAt(const QModelIndex &index, const QRect &cell, const QPoint &pos) const;
    // Where a part lies in a cell of an item of `kind`.
    static QRect partRect(EditorItem::Kind kind, const QRect &cell, Part part);
    // Whether the cell shows buttons: a Button always; a spin and a text's button while editable.
    static bool showsButtons(const EditorItem *item, const QModelIndex &index);
    // Whether the cell shows a drop-down arrow: a list while editable. The arrow is no button of
    // its own: a click anywhere on the cell drops the list down.
    static bool showsDropDown(const EditorItem *item, const QModelIndex &index);
    // Runs what a click on `part` of the cell does.
    void press(const QModelIndex &index, Part part) const;
    // The next editor opened by a mouse click drops its list at once.
    void dropDownNextList() { m_dropDownNext = true; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    void paintButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text, bool enabled, Qt::ArrowType arrow = Qt::NoArrow) const;

    QAbstractItemView *m_view;
    EditorOf m_editorOf;
    mutable bool m_dropDownNext = false;
    // Where the left button went down on a cell's button: only a release on that same part of
    // that cell, still the view's current row, clicks it.
    QPersistentModelIndex m_pressedIndex;
    Part m_pressedPart = Part::None;
};

} // namespace ui::detail
