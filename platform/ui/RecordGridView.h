#pragma once

#include "platform/data/DataSetRecordModel.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/SteadyView.h"

#include <QPointer>
#include <QTableView>
#include <optional>

namespace ui {

namespace detail {
class GridDelegate;
}

class RecordGridView;

// A row of a card, a child of the card named as the form names it (findChild finds it).
class RecordGridRow : public QObject
{
    Q_OBJECT

public:
    int index() const { return m_index; }
    RecordGridView *grid() const;

    // "Visible" is the row's own flag, whether or not the card is on screen.
    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    // Editable rows take the trader's input into the current record, posted at once.
    void setEditable(bool editable);
    bool isEditable() const;
    // The look of the row's values; nullopt for the card's default.
    void setStyle(std::optional<data::CellStyle> style);
    std::optional<data::CellStyle> style() const;
    // How item `item` of the row is shown and edited (nullptr: plain text, a line edit when
    // editable). Screens hand out other items as the card's view changes.
    void setEditor(EditorItem *editor, int item = 0);
    EditorItem *editor(int item = 0) const;

    QString caption(int item = 0) const;
    QString text(int item = 0) const; // display text of the item's value
    bool isCategory() const;

private:
    friend class RecordGridView;
    RecordGridRow(RecordGridView *grid, int index, const QString &name);

    int m_index;
    bool m_visible = true;
    QList<QPointer<EditorItem>> m_editors;
};

// A card: the current record of a dataset as rows of caption and value, with up to several
// items side by side in a row and category rows that group the rows below them. Captions stand
// in a column of their own (182 pixels by default), values wrap and rows grow to fit them.
// Value cells get their look from the row's style, their editor from the row's editor items:
// a spin's buttons and the Up and Down keys on a focused editable spin row call its step
// handler; a list in an editable cell shows a drop-down arrow and drops down on the first click.
// A write that fails in the model goes to the error box.
class RecordGridView : public SteadyView<QTableView>
{
    Q_OBJECT

public:
    static constexpr int kCaptionWidth = 182;

    // Rows are named by Row::name. Throws zd::Exception when an item names a field that the
    // dataset does not have.
    RecordGridView(data::DataSet *dataSet, QList<data::DataSetRecordModel::Row> rows,
                   QWidget *parent = nullptr);

    data::DataSetRecordModel *recordModel() const { return m_model; }
    data::DataSet *dataSet() const { return m_model->dataSet(); }
    int rowCount() const { return int(m_rows.size()); }
    RecordGridRow *row(int index) const { return m_rows.at(index); }
    RecordGridRow *row(const QString &name) const; // nullptr when absent

    void setCaptionWidth(int width);
    int captionWidth() const { return m_captionWidth; }

    // Where a button of a row's item is (viewport coordinates; `part` 0 the button or the spin's
    // upper button, 1 the spin's lower one); empty when the cell shows none.
    QRect buttonRect(const QString &rowName, int item = 0, int part = 0) const;

    // Rows (by name) that are always in sight without scrolling: the card is never lower than
    // the shown rows from the first down to the last of them need. Hidden ones do not count.
    void setRowsInSight(const QStringList &rowNames);
    QStringList rowsInSight() const { return m_inSight; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class RecordGridRow;
    EditorItem *editorOf(const QModelIndex &index) const;
    void layoutColumns();
    void scheduleRowHeights();
    void keepRowsInSight();

    data::DataSetRecordModel *m_model = nullptr;
    QList<RecordGridRow *> m_rows;
    detail::GridDelegate *m_delegate = nullptr;
    int m_captionWidth = kCaptionWidth;
    bool m_rowHeightsPending = false;
    QStringList m_inSight;
};

} // namespace ui
