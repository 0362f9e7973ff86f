#pragma once

#include "rowedits.h"

#include <QUndoCommand>
#include <QVector>

class SubtitleModel;

// One step of the table's history that replaces rows where they stand, as
// many as they become (拆分行, 合并行, 整理字幕): it keeps only the rows it
// touched, before and after.
class HunksChange : public QUndoCommand {
public:
    HunksChange(SubtitleModel *model, QVector<RowsHunk> hunks, const QString &text);

    void undo() override;
    void redo() override;

private:
    SubtitleModel *m_model;
    QVector<RowsHunk> m_hunks;
};
