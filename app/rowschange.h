#pragma once

#include "subtitlemodel.h"

#include <QUndoCommand>
#include <QVector>

// Rows changed in place at once (全部替换, 应用替换表, 转为繁体, 平移时间):
// one step of the history that holds the changed rows alone, before and
// after, never the table.
class RowsChange : public QUndoCommand {
public:
    // `places` in rising order; `before` and `after` the rows there.
    RowsChange(SubtitleModel *model, QVector<int> places, QVector<TimedRow> before, QVector<TimedRow> after,
               const QString &text);

    void undo() override;
    void redo() override;

    // How many rows the step holds.
    int size() const { return int(m_places.size()); }
    const QVector<int> &places() const { return m_places; }

private:
    SubtitleModel *m_model;
    QVector<int> m_places;
    QVector<TimedRow> m_before;
    QVector<TimedRow> m_after;
};
