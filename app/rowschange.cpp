/*
 * Undo and redo write one of two stored sets of rows to the same places in the model.
 */
#include "rowschange.h"

RowsChange::RowsChange(SubtitleModel *model, QVector<int> places, QVector<TimedRow> before, QVector<TimedRow> after,
                       const QString &text)
    : QUndoCommand(text)
    , m_model(model)
    , m_places(std::move(places))
    , m_before(std::move(before))
    , m_after(std::move(after))
{
}

void RowsChange::undo()
{
    m_model->setrows(m_places, m_before);
}

// QUndoStack runs this on push as well, so it must also suit the first time.
void RowsChange::redo()
{
    m_model->setrows(m_places, m_after);
}
