#pragma once

#include "platform/data/DataSetModel.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/SteadyView.h"

#include <QPointer>
#include <QTableView>
#include <functional>

namespace ui {

namespace detail {
class GridDelegate;
class GridFooter;
} // namespace detail

class DataGridView;

// A column of a data grid, a child of the grid named as the form names it, so that screens and
// tests find it with findChild.
class DataGridColumn : public QObject
{
    Q_OBJECT

public:
    int index() const { return m_index; }
    DataGridView *grid() const;

    // "Visible" is the column's own flag, whether or not the grid is on screen.
    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    void setEditable(bool editable);
    bool isEditable() const;
    void setCaption(const QString &caption);
    QString caption() const;
    void setWidth(int width);
    int width() const { return m_width; }
    void setMinWidth(int width);
    int minWidth() const { return m_minWidth; }

    // How the column's cells are shown and edited: an item chosen per row (a button that reads
    // "Удалить" or "Вернуть" by the row's state, a list per row named after the row's index),
    // else the column's own item, else plain text (a line edit when editable).
    void setEditor(EditorItem *item);
    void setRowEditor(std::function<EditorItem *(int row)> editorOf);
    EditorItem *editorAt(int row) const;

    QString text(int row) const; // display text of a cell

private:
    friend class DataGridView;
    DataGridColumn(DataGridView *grid, int index, const QString &name);

    int m_index;
    bool m_visible = true;
    int m_width = 0;
    int m_minWidth = 0;
    QPointer<EditorItem> m_editor;
    std::function<EditorItem *(int)> m_rowEditor;
};

// A read-mostly grid over a dataset: one row per visible record, rows 19 pixels high, whole-row
// focus that follows the dataset's cursor both ways, no sorting, grouping or column moving by the
// user. Row looks come from the style hook (it paints the focused row too), a footer under the
// columns shows their sums and counts, and an empty grid shows its empty text. An editable cell
// opens its editor on a click (a list, which shows a drop-down arrow, drops down at once); a
// button in a cell runs its item's click handler for that row, after the row has become the
// current one. A selection of one row, however made, makes it the focused row. Handlers run
// inside ui::guarded; a write or a move that fails in the model goes to the error box.
class DataGridView : public SteadyView<QTableView>
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 19;

    struct Column
    {
        QString name; // the column's object name
        data::DataSetModel::Column def;
        int width = 0; // pixels; 0 keeps the header's default
        int minWidth = 0;
        bool visible = true;
    };

    // Throws zd::Exception when a column names a field that the dataset does not have.
    DataGridView(data::DataSet *dataSet, QList<Column> columns, QWidget *parent = nullptr);
    ~DataGridView() override;

    data::DataSetModel *dataModel() const { return m_model; }
    data::DataSet *dataSet() const { return m_model->dataSet(); }
    // Shows another dataset with the same fields (see DataSetModel::setDataSet); the columns keep
    // their looks, editors and handlers.
    void setDataSet(data::DataSet *dataSet) { m_model->setDataSet(dataSet); }
    int columnCount() const { return int(m_columns.size()); }
    DataGridColumn *column(int index) const { return m_columns.at(index); }
    DataGridColumn *column(const QString &name) const; // nullptr when absent

    void setStyleHook(data::DataSetModel::StyleHook hook) { m_model->setStyleHook(std::move(hook)); }
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }
    // Fits the visible columns into the grid's width, in proportion to their widths and not
    // below their minimum widths.
    void setColumnAutoWidth(bool on);
    // A cell whose text does not fit shows it whole as a tooltip.
    void setCellHints(bool on) { m_cellHints = on; }
    // Rows grow to their wrapped text (for small grids: it measures every row).
    void setRowAutoHeight(bool on);
    // Column captions wrap at blanks and the header grows to the tallest one; no column gets
    // narrower than the longest word of its caption.
    void setHeaderAutoHeight(bool on);

    // The grid is as high as its rows need, counted between `minRows` and `maxRows`, with its
    // header, its footer and, while the columns are wider than the grid, the sideways scroll bar:
    // a short list takes no room from what stands beside it, a long one scrolls.
    void setHeightByRows(int minRows, int maxRows);

    bool hasFooter() const;
    QString footerText(int column) const { return m_model->footerText(column); }

    int currentRow() const; // -1 when none
    // Moves the focus by `delta` rows, stopping at the first and the last.
    void moveFocus(int delta);
    // Where the button part of a cell is (viewport coordinates; `part` 0 the button or the
    // spin's upper button, 1 the spin's lower one); empty when the cell shows none.
    QRect buttonRect(int row, int column, int part = 0) const;

    // `previous` and `current` are rows, -1 for none. Also when code moves the dataset's cursor.
    void setOnFocusedRowChanged(std::function<void(int previous, int current)> handler);
    void setOnCellClick(std::function<void(int row, int column)> handler)
    {
        m_onCellClick = std::move(handler);
    }
    void setOnCellDblClick(std::function<void(int row, int column)> handler)
    {
        m_onCellDblClick = std::move(handler);
    }
    // With a wheel handler the wheel no longer scrolls: each notch calls it (`down` true when
    // turned towards the user).
    void setOnMouseWheel(std::function<void(bool down)> handler) { m_onMouseWheel = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void updateGeometries() override;

private:
    friend class DataGridColumn;
    void fitColumns();
    void applyWidth(DataGridColumn *column);
    bool onButton(const QPoint &pos) const;
    void scheduleRowHeights();
    void fitHeaderHeight();
    void fitHeightToRows();
    // The column's minimum width; with wrapped captions also its caption's longest word.
    int minimumWidth(const DataGridColumn *column) const;

    data::DataSetModel *m_model = nullptr;
    QList<DataGridColumn *> m_columns;
    detail::GridDelegate *m_delegate = nullptr;
    detail::GridFooter *m_footer = nullptr;
    QString m_emptyText;
    bool m_autoWidth = false;
    bool m_fitting = false;
    bool m_cellHints = false;
    bool m_rowAutoHeight = false;
    bool m_rowHeightsPending = false;
    bool m_headerAutoHeight = false;
    int m_wheelRemainder = 0;
    int m_minRows = 0;
    int m_maxRows = 0; // 0: the layout decides the grid's height
    QPersistentModelIndex m_pressed;
    std::function<void(int, int)> m_onFocusedRowChanged;
    std::function<void(int, int)> m_onCellClick;
    std::function<void(int, int)> m_onCellDblClick;
    std::function<void(bool)> m_onMouseWheel;
};

} // namespace ui
