/*
 * Applies and revokes stored row hunks; the constructor changes nothing, since QUndoStack::push
 * calls redo itself.
 */
#include "hunkschange.h"

#include "subtitlemodel.h"

HunksChange::HunksChange(SubtitleModel *model, QVector<RowsHunk> hunks, const QString &text)
    : QUndoCommand(text)
    , m_model(model)
    , m_hunks(std::move(hunks))
{
}

void HunksChange::undo()
{
    revokehunks(*m_model, m_hunks);
}

void HunksChange::redo()
{
    applyhunks(*m_model, m_hunks);
}
