#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QTableView>

// The window's table as a user reaches it: through the view and its model.
namespace tablecells {

inline QString text(const QTableView *view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

// What committing an editor with `text` does.
inline bool settext(QTableView *view, int row, int column, const QString &text)
{
    return view->model()->setData(view->model()->index(row, column), text);
}

inline int rows(const QTableView *view)
{
    return view->model()->rowCount();
}

inline int currentRow(const QTableView *view)
{
    return view->currentIndex().row();
}

inline void setCurrent(QTableView *view, int row, int column)
{
    view->setCurrentIndex(view->model()->index(row, column));
}

inline QModelIndex cell(const QTableView *view, int row, int column)
{
    return view->model()->index(row, column);
}

} // namespace tablecells
