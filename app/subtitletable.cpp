// Rows of the table: the model under the view, filled by the program,
// inserted, deleted and typed by the user, each change a step of the history
// that holds the change alone, and what changed since the last fill or
// export read off that history.
#include "subtitletable.h"

#include "assdocument.h"
#include "hunkschange.h"
#include "rowschange.h"
#include "subtitleserror.h"
#include "tablelook.h"

#include <QLineEdit>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUndoCommand>
#include <algorithm>
#include <numeric>

namespace {

// Length of a row made by 插入行: one placed after a row ending at 10000 ms runs from 10000 to 12000.
// In an empty table the new row ends at 2000.
constexpr qint64 insertedRowMillis = 2000;
// Steps kept for 撤销: far more than a session needs.
constexpr int historySteps = 1000;

} // namespace

// Tells the table what is being typed into a cell before it is committed,
// so that the recovery file has it too.
class TypingDelegate : public QStyledItemDelegate {
public:
    using Typed = std::function<void(const QModelIndex &, const QString &)>;
    using Allowed = std::function<bool()>;
    TypingDelegate(Typed typed, Allowed allowed, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_typed(std::move(typed))
        , m_allowed(std::move(allowed))
    {
    }

    // A null return opens no editor, so a locked table cannot be typed into. The check runs
    // through allowedit(), which also emits refused() with the reason, so the user hears why at
    // the moment of the attempt.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Every way into a cell (a double-click, a key, F2) comes here.
        if (!m_allowed())
            return nullptr;
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Typing is reported from line edits; another kind of editor still works, but its text is
        // unknown to the table until it is committed.
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // The handler outlives this call and `index` does not, so it captures copies. A
            // persistent index also keeps pointing at the same cell when rows are inserted or
            // removed above it.
            const QPersistentModelIndex cell(index);
            const Typed typed = m_typed;
            // textEdited fires for the user's typing but not for setText(), so loading the cell's
            // value into the editor does not count as an edit.
            QObject::connect(line, &QLineEdit::textEdited, line, [typed, cell](const QString &text) { typed(cell, text); });
        }
        return editor;
    }

private:
    Typed m_typed;
    Allowed m_allowed;
};

// The whole table before and after, each kept once: a fill, an import.
class TableReplace : public QUndoCommand {
public:
    TableReplace(SubtitleModel *model, QVector<TimedRow> before, QVector<TimedRow> after, const QString &text)
        : QUndoCommand(text)
        , m_model(model)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }
    void undo() override { m_model->reset(m_before); }
    void redo() override { m_model->reset(m_after); }

private:
    SubtitleModel *m_model;
    QVector<TimedRow> m_before;
    QVector<TimedRow> m_after;
};

// One row before and after: a typed cell (already in the model when the
// step is made), new start and end times.
class RowEdit : public QUndoCommand {
public:
    // `applied` says that the model already holds `after`. Both rows are taken by value, so a
    // reference into the model passed as `before` is copied before redo() overwrites that row.
    RowEdit(SubtitleModel *model, int row, TimedRow before, TimedRow after, bool applied, const QString &text)
        : QUndoCommand(text)
        , m_model(model)
        , m_row(row)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_applied(applied)
    {
    }
    void undo() override { m_model->setrow(m_row, m_before); }
    void redo() override
    {
        // QUndoStack::push() calls redo() at once. For a typed cell that first call has nothing to
        // do; the flag is cleared by it, so a redo after an undo does write the row.
        if (std::exchange(m_applied, false))
            return; // typed: the model holds it already
        m_model->setrow(m_row, m_after);
    }

private:
    SubtitleModel *m_model;
    int m_row;
    TimedRow m_before;
    TimedRow m_after;
    bool m_applied;
};

// Rows put in at one place (插入行).
class RowsInsert : public QUndoCommand {
public:
    // `at` is a place in the table as it stands just before this step. It still holds at undo and
    // redo because the history runs its steps strictly in order.
    RowsInsert(SubtitleModel *model, int at, QVector<TimedRow> rows, const QString &text)
        : QUndoCommand(text)
        , m_model(model)
        , m_at(at)
        , m_rows(std::move(rows))
    {
    }
    void undo() override { m_model->remove(m_at, int(m_rows.size())); }
    void redo() override { m_model->insert(m_at, m_rows); }

private:
    SubtitleModel *m_model;
    int m_at;
    QVector<TimedRow> m_rows;
};

// Rows taken out wherever they were (删除行), each with its place.
class RowsRemove : public QUndoCommand {
public:
    // The rows are read from the model here, so the step must be built while they are still in the
    // table; push() then removes them through redo(). Places may come in any order but without
    // duplicates.
    RowsRemove(SubtitleModel *model, QList<int> places, const QString &text)
        : QUndoCommand(text)
        , m_model(model)
        , m_places(std::move(places))
    {
        std::sort(m_places.begin(), m_places.end());
        for (const int place : m_places)
            m_rows.append(model->row(place));
    }
    void undo() override
    {
        // Places count in the full table, so the rows go back lowest first. With B and D taken
        // from A B C D E (places 1 and 3), B at 1 gives A B C E, then D at 3 lands where it was.
        for (int i = 0; i < m_places.size(); ++i)
            m_model->insert(m_places.at(i), {m_rows.at(i)});
    }
    void redo() override
    {
        // Runs of neighbours go at once, the last first so that the places
        // before them still hold.
        for (int i = int(m_places.size()) - 1; i >= 0;) {
            // Walks back to the start of the run ending at i. For places 2, 3, 4, 7 the first pass
            // removes one row at 7, the second three rows at 2.
            int first = i;
            while (first > 0 && m_places.at(first - 1) == m_places.at(first) - 1)
                --first;
            m_model->remove(m_places.at(first), i - first + 1);
            i = first - 1;
        }
    }

private:
    SubtitleModel *m_model;
    QList<int> m_places;
    QVector<TimedRow> m_rows;
};

SubtitleTable::SubtitleTable(QTableView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_model(new SubtitleModel(this))
{
    // The header, the proxy and its source model are in place before watch(), which connects to
    // the view's selection model: setModel() gives the view a new one, and connections made
    // earlier would be to the old.
    view->setVerticalHeader(new RowHeader(view));
    auto *look = new TableLook(this);
    look->setSourceModel(m_model);
    view->setModel(look);
    // QUndoStack accepts a limit only while it is empty, so this must come before any step is
    // pushed.
    m_history.setUndoLimit(historySteps);
    watch();
}

SubtitleTable::~SubtitleTable()
{
    // The view may outlive this object for a moment; it must not keep a
    // model that is going.
    if (m_view)
        m_view->setModel(nullptr);
}

QTableView *SubtitleTable::widget() const
{
    return m_view.data();
}

// The stack takes ownership of `change`, drops any undone steps above the present one and runs
// redo() before returning. Callers can therefore rely on the model being changed when this
// returns.
void SubtitleTable::push(QUndoCommand *change)
{
    m_history.push(change);
}

// Marks the present place in the history as the unedited one. `exported` says whether that state
// is in a user's file; it is kept apart because freshly generated rows are clean without being
// exported.
void SubtitleTable::markclean(bool exported)
{
    m_history.setClean();
    m_cleanIsExport = exported;
}

bool SubtitleTable::edited() const
{
    return !m_history.isClean() || m_typingIndex.isValid();
}

// The flag describes the clean state, so it counts only while the table stands there. After fill()
// both edited() and exported() are false.
bool SubtitleTable::exported() const
{
    return !edited() && m_cleanIsExport;
}

SubtitleRows SubtitleTable::rows() const
{
    return m_model->subtitlerows();
}

SubtitleRows SubtitleTable::rowsAsTyped() const
{
    SubtitleRows rows = this->rows();
    if (m_typingIndex.isValid() && m_typingIndex.row() < rows.size()) {
        SubtitleRow &row = rows[m_typingIndex.row()];
        // The order of these pointers is the column order of the table: 0 start, 1 end, 2 text.
        // The typed text goes in as it is, even a half-typed time.
        QString *cell[] = {&row.start_time, &row.end_time, &row.text};
        if (m_typingIndex.column() >= 0 && m_typingIndex.column() < 3)
            *cell[m_typingIndex.column()] = m_typingText;
    }
    return rows;
}

SubtitleTable::TypedCell SubtitleTable::typedcell() const
{
    if (!m_typingIndex.isValid())
        return {};
    return {m_typingIndex.row(), m_typingIndex.column(), m_typingText};
}

int SubtitleTable::rowcount() const
{
    return m_model->size();
}

int SubtitleTable::currentRow() const
{
    return m_view->currentIndex().row();
}

void SubtitleTable::setcurrentrow(int row, bool scroll)
{
    if (row < 0 || row >= m_model->size())
        return;
    // Rows and columns of the view's model are used as those of the source model throughout this
    // class, so the proxy between them must not sort or filter.
    const int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : SubtitleModel::TextColumn;
    const QModelIndex index = m_view->model()->index(row, column);
    // setCurrentIndex() scrolls by itself while auto-scroll is on, so it is switched off for a
    // move that must not scroll, and the view's own setting is put back afterwards.
    const bool autoScroll = m_view->hasAutoScroll();
    m_view->setAutoScroll(scroll && autoScroll);
    m_view->setCurrentIndex(index);
    m_view->setAutoScroll(autoScroll);
    if (scroll)
        m_view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

// A locked table is passed over silently here, without refused(), unlike the edits that go through
// allowedit().
void SubtitleTable::opentext(int row)
{
    if (row < 0 || row >= m_model->size() || m_locked)
        return;
    const QModelIndex index = m_view->model()->index(row, SubtitleModel::TextColumn);
    m_view->setCurrentIndex(index);
    m_view->edit(index);
}

// indexWidget() also returns the open editor of a cell. Only the current cell is looked at, which
// is where opentext() opens its editor.
bool SubtitleTable::editing() const
{
    return m_view->indexWidget(m_view->currentIndex()) != nullptr;
}

void SubtitleTable::fill(const SubtitleRows &rows)
{
    // Tells putbackbefore() that there is something to undo. Without the mark a cancelled
    // generation would leave its rows in the table.
    if (m_rowsBefore)
        m_rowsBefore->replaced = true;
    QVector<TimedRow> after;
    after.reserve(rows.size());
    for (const SubtitleRow &row : rows)
        after.append(timedrow(row));
    push(new TableReplace(m_model, m_model->rows(), std::move(after), QStringLiteral("生成字幕")));
    // The clean mark goes after the push, on the new rows. Undoing the fill then moves off it, and
    // edited() becomes true.
    markclean(false);
}

void SubtitleTable::load(const SubtitleRows &rows, bool edited, bool exported)
{
    QVector<TimedRow> after;
    after.reserve(rows.size());
    for (const SubtitleRow &row : rows)
        after.append(timedrow(row));
    push(new TableReplace(m_model, m_model->rows(), std::move(after), QStringLiteral("导入字幕")));
    // With `edited` the clean mark stays behind at the state before the import, so the rows read
    // count as unexported edits and `exported` is not looked at.
    if (!edited)
        markclean(exported);
}

void SubtitleTable::markexported()
{
    markclean(true);
}

void SubtitleTable::settimes(int row, qint64 startMs, qint64 endMs)
{
    if (!allowedit() || row < 0 || row >= m_model->size())
        return;
    const TimedRow &before = m_model->row(row);
    TimedRow after = before;
    after.startMs = startMs;
    after.endMs = endMs;
    // Times given as numbers replace whatever unreadable text the user had typed, so the marks and
    // the kept text must go together with the old values.
    after.startUnread = after.endUnread = false;
    after.startTyped.clear();
    after.endTyped.clear();
    if (!(after == before))
        push(new RowEdit(m_model, row, before, after, false, QStringLiteral("时间")));
}

int SubtitleTable::changerows(const QVector<int> &places, const QVector<TimedRow> &after, const QString &text)
{
    if (!allowedit())
        return -1;
    QVector<int> changed;
    QVector<TimedRow> before;
    QVector<TimedRow> rows;
    // Pairs are taken up to the shorter list, and places out of range or rows already equal are
    // dropped. For places 2, 5, 9 where row 5 is unchanged, the step holds rows 2 and 9 and the
    // result is 2.
    for (int i = 0; i < places.size() && i < after.size(); ++i) {
        const int place = places.at(i);
        if (place < 0 || place >= m_model->size() || m_model->row(place) == after.at(i))
            continue;
        changed.append(place);
        before.append(m_model->row(place));
        rows.append(after.at(i));
    }
    if (changed.isEmpty())
        return 0;
    // Counted before the push, because `changed` is moved into the step.
    const int count = int(changed.size());
    push(new RowsChange(m_model, std::move(changed), std::move(before), std::move(rows), text));
    return count;
}

QVector<int> SubtitleTable::selectedrows() const
{
    QVector<int> rows;
    if (!m_view)
        return rows;
    // By its ranges: a whole table selected is one range, not every cell.
    for (const QItemSelectionRange &range : m_view->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    // Two ranges can cover the same row, as when columns 0 and 2 of row 4 are selected, so the row
    // is listed twice until here. unique() drops only neighbours, hence the sort first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QVector<int> SubtitleTable::chosenrows() const
{
    QVector<int> rows = selectedrows();
    if (rows.size() > 1)
        return rows;
    // A single selected row is usually just where the cursor stands, so it is overwritten by the
    // full list 0, 1, 2 and so on.
    rows.resize(m_model->size());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

bool SubtitleTable::replacerows(QVector<RowsHunk> hunks, const QString &text)
{
    if (!allowedit())
        return false;
    // No hunks means no step in the history, yet the call still returns true: false is kept for a
    // locked table.
    if (!hunks.isEmpty())
        push(new HunksChange(m_model, std::move(hunks), text));
    return true;
}

void SubtitleTable::committyping()
{
    QWidget *editor = m_view->indexWidget(m_view->currentIndex());
    if (!editor)
        return;
    QAbstractItemDelegate *delegate = m_view->itemDelegate();
    // The commit must come first, since closing disposes of the editor and its text. The view
    // writes the text to the model, whose edited() signal makes the history step; NoHint keeps the
    // view from opening a neighbouring cell.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void SubtitleTable::undo()
{
    // In a cell being typed into the keys are the cell's own.
    if (editing() || !allowedit())
        return;
    m_history.undo();
}

void SubtitleTable::redo()
{
    if (editing() || !allowedit())
        return;
    m_history.redo();
}

void SubtitleTable::setlocked(bool locked, const QString &why)
{
    // The reason is stored before the signal goes out and is updated even when the lock stays as
    // it was; lockchanged() is emitted only for a real change.
    const bool changed = m_locked != locked;
    m_locked = locked;
    m_lockedWhy = why;
    if (changed)
        emit lockchanged(locked);
}

// Not a plain query: on a locked table it emits refused(), so calling it twice for one action
// would tell the user twice. Use locked() just to look.
bool SubtitleTable::allowedit()
{
    if (!m_locked)
        return true;
    emit refused(m_lockedWhy);
    return false;
}

// Keeps positions in the history, not rows: the steps themselves bring the rows back. Call it
// before the job's rows arrive through fill().
void SubtitleTable::keepbefore()
{
    m_rowsBefore = RowsBefore{m_history.index(), m_history.cleanIndex(), m_cleanIsExport, false};
}

// Back to where the history stood, and where it was clean then.
void SubtitleTable::putbackbefore()
{
    if (!m_rowsBefore || !m_rowsBefore->replaced)
        return;
    const RowsBefore before = *m_rowsBefore;
    // A negative clean index means the history had no clean state to return to; the mark set by
    // fill() is then removed, so the old rows count as edited again.
    if (before.cleanIndex < 0) {
        m_history.setIndex(before.index);
        m_history.resetClean();
    } else {
        // setClean() marks only the present place, so the history is walked to the clean one,
        // marked, and walked on. With index 7 and clean 5, fill() makes both 8; this goes to 5,
        // marks it, and ends at 7.
        m_history.setIndex(before.cleanIndex);
        m_history.setClean();
        m_history.setIndex(before.index);
    }
    // fill() set this to false along with its own clean mark, so it has to be restored too, or
    // rows exported before the job would no longer count as exported.
    m_cleanIsExport = before.cleanIsExport;
}

void SubtitleTable::forgetbefore()
{
    m_rowsBefore.reset();
}

void SubtitleTable::tablechanged()
{
    emit changed();
}

void SubtitleTable::insertrow()
{
    if (!allowedit())
        return;
    const int current = currentRow();
    // With no current row the new one goes at the end and takes its time from the last row. In an
    // empty table `from` is -1 and the last branch applies.
    const int at = current >= 0 ? current + 1 : m_model->size();
    const int from = current >= 0 ? current : m_model->size() - 1;
    TimedRow row;
    if (from >= 0 && !m_model->row(from).endUnread) {
        row.startMs = m_model->row(from).endMs;
        row.endMs = row.startMs + insertedRowMillis;
    } else if (from >= 0) {
        // The row before holds no valid time; the new one starts with the
        // same text and the user sets both.
        row = withcell(row, SubtitleModel::StartColumn, m_model->row(from).endTyped);
        row = withcell(row, SubtitleModel::EndColumn, m_model->row(from).endTyped);
    } else {
        row.endMs = insertedRowMillis;
    }
    push(new RowsInsert(m_model, at, {row}, QStringLiteral("插入行")));
    // The row is already in the model, as push() has run the step, so it can be opened for typing.
    opentext(at);
}

void SubtitleTable::deleterows()
{
    if (!allowedit())
        return;
    // The selection lists cells, so a fully selected row appears once per column; the set reduces
    // it to one place. Its order is arbitrary, and RowsRemove sorts.
    QSet<int> chosen;
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes())
        chosen.insert(index.row());
    if (chosen.isEmpty())
        return;
    push(new RowsRemove(m_model, QList<int>(chosen.cbegin(), chosen.cend()), QStringLiteral("删除行")));
}

bool SubtitleTable::editcell(int row, int column, const QString &text)
{
    // The lock is tested last, so a cell outside the table fails without a refused() message.
    if (row < 0 || row >= m_model->size() || column < 0 || column > 2 || !allowedit())
        return false;
    const TimedRow &before = m_model->row(row);
    const TimedRow after = withcell(before, column, text);
    // Unchanged text makes no step but still returns true, since the cell holds what was asked
    // for.
    if (!(after == before))
        push(new RowEdit(m_model, row, before, after, false, QStringLiteral("编辑")));
    return true;
}

void SubtitleTable::watch()
{
    // Every change of the model, whoever made it, is a change of the rows.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &SubtitleTable::tablechanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &SubtitleTable::tablechanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &SubtitleTable::tablechanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &SubtitleTable::tablechanged);
    // A cell the user committed: one step, already made.
    connect(m_model, &SubtitleModel::edited, this, [this](int row, const TimedRow &before) {
        // The text is in the model now, so the cell no longer counts as being typed into; from
        // here the pushed step is what makes the table edited.
        m_typingIndex = QPersistentModelIndex();
        push(new RowEdit(m_model, row, before, m_model->row(row), true, QStringLiteral("编辑")));
    });
    // The signal also comes when only the column changes, which is filtered out here. A row of -1
    // stands for no current cell.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (current.row() != previous.row())
                    emit currentrowchanged(current.row(), previous.row());
            });
    auto *delegate = new TypingDelegate(
        [this](const QModelIndex &index, const QString &text) {
            m_typingIndex = index;
            m_typingText = text;
            // The model does not change until the commit, so it sends no notice of its own; this
            // one lets listeners such as the autosave pick up text still being typed.
            tablechanged();
        },
        [this] { return allowedit(); }, m_view);
    // Typing given up (Esc), or committed unchanged, leaves the cell as it was.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
        // After a committed change the index is already cleared by the edited() handler, so no
        // second notice is sent.
        if (m_typingIndex.isValid()) {
            m_typingIndex = QPersistentModelIndex();
            tablechanged();
        }
    });
    // The view does not take ownership of a delegate; this one is deleted with the view because it
    // was made as its child.
    m_view->setItemDelegate(delegate);
}
