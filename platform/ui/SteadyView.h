#pragma once

#include <QKeyEvent>
#include <QModelIndex>
#include <QTableView>
#include <type_traits>
#include <utility>

namespace ui {

// A table view whose rows never move under the mouse. Qt scrolls the current row into view
// whenever it changes: when code selects a partly shown row again after a click (a list that
// came anew keeps its focused record) and while a drag nears an edge, so the next click at the
// same place lands on another row. Here the keyboard scrolls to the current row as usual; a
// current row set by code is scrolled to only when none of it is in sight; the mouse never
// scrolls. `View` is QTableView or a class derived from it.
template<class View> class SteadyView : public View
{
public:
    template<class... A, class = std::enable_if_t<std::is_constructible_v<View, A...>>>
    explicit SteadyView(A &&...args) : View(std::forward<A>(args)...)
    {
        View::setAutoScroll(false);
    }

    // Brings the current cell wholly into view, as a move by the keyboard does.
    void showCurrent()
    {
        const QModelIndex current = View::currentIndex();
        if (current.isValid())
            View::scrollTo(current);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        View::keyPressEvent(event);
        showCurrent();
    }

    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        View::currentChanged(current, previous);
        if (!current.isValid() || View::isRowHidden(current.row()))
            return;
        const int top = View::rowViewportPosition(current.row());
        const int bottom = top + View::rowHeight(current.row());
        if (bottom <= 0 || top >= View::viewport()->height())
            View::scrollTo(current);
    }
};

} // namespace ui
