/*
 * The three row operations read the current rows, let free functions work out the new ones, and
 * pass the difference to replacerows as hunks: a starting index, the rows before and the rows
 * after. Text still being typed has to be settled before the rows are read, or the result would
 * miss it. The current row is set again only once replacerows has accepted the change.
 */
#include "rowtools.h"

#include "noticebar.h"
#include "readinglimits.h"
#include "rowedits.h"
#include "subtitletable.h"
#include "tidy.h"

#include <QAbstractItemDelegate>
#include <QLineEdit>
#include <QTableView>
#include <cmath>

RowTools::RowTools(SubtitleTable *table, NoticeBar *notices, Punctuation punctuation, Playhead playhead,
                   QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_notices(notices)
    , m_punctuation(punctuation)
    , m_playhead(std::move(playhead))
{
}

void RowTools::tidy()
{
    if (!m_table->allowedit())
        return;
    // Comes before the rows are read, so that an open cell's text is tidied too.
    m_table->committyping();
    SubtitleModel *model = m_table->model();
    const int current = m_table->currentRow();
    const TidyResult result = tidyrows(model->rows(), model->limits(), m_punctuation);
    if (!m_table->replacerows(result.hunks, QStringLiteral("整理字幕")))
        return;
    // Tidying may leave fewer rows: with row 9 current and 8 rows left, row 7 becomes current.
    if (current >= 0)
        m_table->setcurrentrow(std::min(current, m_table->rowcount() - 1));
    QString text = tidyreport(result);
    const QString marks = markednote(model->markedcount());
    if (!marks.isEmpty())
        text += QStringLiteral("；仍有 ") + marks;
    m_notices->setnotice(text, text);
}

void RowTools::splitrow()
{
    if (!m_table->allowedit())
        return;
    const int index = m_table->currentRow();
    if (index < 0 || index >= m_table->rowcount()) {
        m_notices->shownotice(QStringLiteral("拆分行：请先选中要拆分的行"));
        return;
    }
    // Both positions are optional hints. A playhead of 12.345 seconds becomes 12345 ms; without a
    // finite one the field stays as constructed.
    SplitAt at;
    if (m_playhead)
        if (const std::optional<double> seconds = m_playhead(); seconds && std::isfinite(*seconds))
            at.playheadMs = std::llround(*seconds * 1000.0);

    TimedRow row = m_table->model()->row(index);
    QTableView *view = m_table->widget();
    const QModelIndex cell = view->currentIndex();
    QWidget *editor = view->indexWidget(cell);
    if (editor && cell.column() == SubtitleModel::TextColumn) {
        // What was typed goes into the two rows; the cell closes as it was.
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            row.text = line->text();
            at.cursor = line->cursorPosition();
        }
        // Closed without committing, so the typed text reaches the model only through the split
        // and does not become a separate edit.
        emit view->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    } else if (editor) {
        // A time cell is open instead: its value is committed, and the row read again because the
        // copy above predates it.
        m_table->committyping();
        row = m_table->model()->row(index);
    }

    // The :: is needed, since the member of the same name hides the free function.
    const auto split = ::splitrow(row, at);
    if (!split) {
        m_notices->shownotice(QStringLiteral("拆分行：第 %1 行的时间无法读取或太短，不能拆分").arg(index + 1));
        return;
    }
    // The before side is the model's own row, not `row`, which may carry uncommitted typing;
    // undoing thus brings back what the table really held.
    const RowsHunk hunk{index, {m_table->model()->row(index)}, {split->first, split->second}};
    if (m_table->replacerows({hunk}, QStringLiteral("拆分行")))
        m_table->setcurrentrow(index + 1);
}

void RowTools::mergerows()
{
    if (!m_table->allowedit())
        return;
    const int index = m_table->currentRow();
    // The last row is refused as well, having no next row to join.
    if (index < 0 || index + 1 >= m_table->rowcount()) {
        m_notices->shownotice(QStringLiteral("合并行：当前行之后没有可以合并的行"));
        return;
    }
    m_table->committyping();
    const SubtitleModel *model = m_table->model();
    // Two rows go out and one comes in at the same index, so that index stays valid as the current
    // row.
    const RowsHunk hunk{index, {model->row(index), model->row(index + 1)},
                        {::mergerows(model->row(index), model->row(index + 1))}};
    if (m_table->replacerows({hunk}, QStringLiteral("合并行")))
        m_table->setcurrentrow(index);
}

void RowTools::tellmarks()
{
    m_notices->addnote(markednote(m_table->model()->markedcount()));
}
