// Rows of the table: filled by the program, inserted, deleted and typed by
// the user, each change a step of the history, and what changed since the
// last fill or export read off that history.
#include "subtitletable.h"

#include "assdocument.h"
#include "subtitleserror.h"
#include "subtitleimport.h"

#include <QLineEdit>
#include <QSet>
#include <QUndoCommand>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

namespace {

constexpr qint64 insertedRowMillis = 2000;
// What a cell held when the table last saw it settle: a later change of its
// text is an edit (and the step's "before"), while a cell put in by the
// program or setItem carries none yet and is not.
constexpr int committedRole = Qt::UserRole + 1;
// Steps kept for 撤销: far more than a session needs.
constexpr int historySteps = 1000;

QTableWidgetItem *newcell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setData(committedRole, text);
    return item;
}

QString celltext(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// A typed time that reads, in the one form the table shows (hh:mm:ss.cc),
// so that what the user sees is what every document writes; any other text
// as it stands.
QString canonicaltime(const QString &text)
{
    try {
        return AssDocument::centitext(AssDocument::timemillis(text));
    } catch (const SubtitlesError &) {
        return text;
    }
}

bool readable(const QString &time)
{
    try {
        AssDocument::timemillis(time);
        return true;
    } catch (const SubtitlesError &) {
        return false;
    }
}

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

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Every way into a cell (a double-click, a key, F2) comes here.
        if (!m_allowed())
            return nullptr;
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            const QPersistentModelIndex cell(index);
            const Typed typed = m_typed;
            QObject::connect(line, &QLineEdit::textEdited, line, [typed, cell](const QString &text) { typed(cell, text); });
        }
        return editor;
    }

private:
    Typed m_typed;
    Allowed m_allowed;
};

// The whole table before and after: a fill, an import, rows inserted or
// deleted.
class RowsChange : public QUndoCommand {
public:
    RowsChange(SubtitleTable *table, SubtitleRows before, SubtitleRows after, const QString &text)
        : QUndoCommand(text)
        , m_table(table)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }
    void undo() override { m_table->replacerows(m_before); }
    void redo() override { m_table->replacerows(m_after); }

private:
    SubtitleTable *m_table;
    SubtitleRows m_before;
    SubtitleRows m_after;
};

// Cells of one row: a typed cell (already in the table when the step is
// made), new start and end times.
class CellsChange : public QUndoCommand {
public:
    struct Cell {
        int column;
        QString before;
        QString after;
    };
    CellsChange(SubtitleTable *table, int row, QList<Cell> cells, bool applied, const QString &text)
        : QUndoCommand(text)
        , m_table(table)
        , m_row(row)
        , m_cells(std::move(cells))
        , m_applied(applied)
    {
    }
    void undo() override
    {
        for (const Cell &cell : m_cells)
            m_table->setcell(m_row, cell.column, cell.before);
    }
    void redo() override
    {
        if (m_applied) {
            m_applied = false; // typed: the table shows it already
            m_table->tablechanged();
            return;
        }
        for (const Cell &cell : m_cells)
            m_table->setcell(m_row, cell.column, cell.after);
    }

private:
    SubtitleTable *m_table;
    int m_row;
    QList<Cell> m_cells;
    bool m_applied;
};

SubtitleTable::SubtitleTable(QTableWidget *table, QObject *parent)
    : QObject(parent)
    , m_table(table)
{
    m_history.setUndoLimit(historySteps);
    watch();
}

void SubtitleTable::replacerows(const SubtitleRows &rows)
{
    m_filling = true;
    m_table->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const SubtitleRow &r = rows.at(row);
        m_table->setItem(row, 0, newcell(r.start_time));
        m_table->setItem(row, 1, newcell(r.end_time));
        m_table->setItem(row, 2, newcell(r.text));
    }
    m_filling = false;
    m_typingIndex = QPersistentModelIndex();
    tablechanged();
}

void SubtitleTable::setcell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_table->rowCount())
        return;
    m_filling = true;
    if (QTableWidgetItem *item = m_table->item(row, column)) {
        item->setText(text);
        item->setData(committedRole, text);
    } else {
        m_table->setItem(row, column, newcell(text));
    }
    m_filling = false;
    tablechanged();
}

void SubtitleTable::push(QUndoCommand *change)
{
    m_history.push(change);
}

void SubtitleTable::markclean(bool exported)
{
    m_history.setClean();
    m_cleanIsExport = exported;
}

bool SubtitleTable::edited() const
{
    return !m_history.isClean() || m_typingIndex.isValid();
}

bool SubtitleTable::exported() const
{
    return !edited() && m_cleanIsExport;
}

SubtitleRows SubtitleTable::rows() const
{
    SubtitleRows rows;
    for (int row = 0; row < m_table->rowCount(); ++row)
        rows.append(SubtitleRow{celltext(m_table, row, 0), celltext(m_table, row, 1),
                                celltext(m_table, row, 2)});
    return rows;
}

SubtitleRows SubtitleTable::rowsAsTyped() const
{
    SubtitleRows rows = this->rows();
    if (m_typingIndex.isValid() && m_typingIndex.row() < rows.size()) {
        SubtitleRow &row = rows[m_typingIndex.row()];
        QString *cell[] = {&row.start_time, &row.end_time, &row.text};
        if (m_typingIndex.column() >= 0 && m_typingIndex.column() < 3)
            *cell[m_typingIndex.column()] = m_typingText;
    }
    return rows;
}

SubtitleRows SubtitleTable::completeRows() const
{
    SubtitleRows rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *text = m_table->item(row, 2);
        const QTableWidgetItem *start = m_table->item(row, 0);
        const QTableWidgetItem *end = m_table->item(row, 1);
        if (text == nullptr || start == nullptr || end == nullptr)
            continue;
        rows.append(SubtitleRow{start->text(), end->text(), text->text()});
    }
    return rows;
}

int SubtitleTable::currentRow() const
{
    return m_table->currentRow();
}

void SubtitleTable::fill(const SubtitleRows &rows)
{
    if (m_rowsBefore)
        m_rowsBefore->replaced = true;
    push(new RowsChange(this, this->rows(), rows, QStringLiteral("生成字幕")));
    markclean(false);
}

void SubtitleTable::load(const SubtitleRows &rows, bool edited, bool exported)
{
    push(new RowsChange(this, this->rows(), rows, QStringLiteral("导入字幕")));
    if (!edited)
        markclean(exported);
}

void SubtitleTable::markexported()
{
    markclean(true);
}

void SubtitleTable::settimes(int row, const QString &start, const QString &end)
{
    if (!allowedit() || row < 0 || row >= m_table->rowCount())
        return;
    QList<CellsChange::Cell> cells;
    if (celltext(m_table, row, 0) != start)
        cells.append({0, celltext(m_table, row, 0), start});
    if (celltext(m_table, row, 1) != end)
        cells.append({1, celltext(m_table, row, 1), end});
    if (!cells.isEmpty())
        push(new CellsChange(this, row, cells, false, QStringLiteral("时间")));
}

void SubtitleTable::undo()
{
    // In a cell being typed into the keys are the cell's own.
    if (m_table->indexWidget(m_table->currentIndex()) != nullptr || !allowedit())
        return;
    m_history.undo();
}

void SubtitleTable::redo()
{
    if (m_table->indexWidget(m_table->currentIndex()) != nullptr || !allowedit())
        return;
    m_history.redo();
}

void SubtitleTable::setlocked(bool locked, const QString &why)
{
    m_locked = locked;
    m_lockedWhy = why;
}

bool SubtitleTable::allowedit()
{
    if (!m_locked)
        return true;
    emit refused(m_lockedWhy);
    return false;
}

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
    if (before.cleanIndex < 0) {
        m_history.setIndex(before.index);
        m_history.resetClean();
    } else {
        m_history.setIndex(before.cleanIndex);
        m_history.setClean();
        m_history.setIndex(before.index);
    }
    m_cleanIsExport = before.cleanIsExport;
}

void SubtitleTable::forgetbefore()
{
    m_rowsBefore.reset();
}

// Rows that end before they start show their times in red, and so does a
// time that cannot be read: the burn-in refuses both.
void SubtitleTable::markreversed()
{
    const bool filling = m_filling;
    m_filling = true;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const bool reversed = endsBeforeStart(SubtitleRow{celltext(m_table, row, 0), celltext(m_table, row, 1), {}});
        for (int column = 0; column < 2; ++column) {
            QTableWidgetItem *item = m_table->item(row, column);
            if (item == nullptr)
                continue;
            const QBrush wanted = reversed || !readable(item->text()) ? QBrush(Qt::red) : QBrush();
            if (item->foreground() != wanted)
                item->setForeground(wanted);
        }
    }
    m_filling = filling;
}

void SubtitleTable::tablechanged()
{
    markreversed();
    emit changed();
}

void SubtitleTable::insertrow()
{
    if (!allowedit())
        return;
    const int current = m_table->currentRow();
    const int at = current >= 0 ? current + 1 : m_table->rowCount();
    const int from = current >= 0 ? current : m_table->rowCount() - 1;
    QString start = from >= 0 ? celltext(m_table, from, 1) : QStringLiteral("00:00:00.00");
    QString end = start;
    try {
        const qint64 millis = AssDocument::timemillis(start);
        start = AssDocument::centitext(millis);
        end = AssDocument::centitext(millis + insertedRowMillis);
    } catch (const SubtitlesError &) {
        // The row before holds no valid time; the new one starts with the
        // same text and the user sets both.
    }

    SubtitleRows after = rows();
    after.insert(at, SubtitleRow{start, end, QString()});
    push(new RowsChange(this, rows(), after, QStringLiteral("插入行")));

    m_table->setCurrentCell(at, 2);
    m_table->editItem(m_table->item(at, 2));
}

void SubtitleTable::deleterows()
{
    if (!allowedit())
        return;
    QSet<int> chosen;
    for (const QModelIndex &index : m_table->selectionModel()->selectedIndexes())
        chosen.insert(index.row());
    if (chosen.isEmpty())
        return;
    QList<int> gone(chosen.cbegin(), chosen.cend());
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    SubtitleRows after = rows();
    for (const int row : gone)
        after.removeAt(row);
    push(new RowsChange(this, rows(), after, QStringLiteral("删除行")));
}

bool SubtitleTable::editcell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_table->rowCount() || column < 0 || column >= m_table->columnCount() || !allowedit())
        return false;
    if (celltext(m_table, row, column) != text)
        push(new CellsChange(this, row, {{column, celltext(m_table, row, column), text}}, false,
                             QStringLiteral("编辑")));
    return true;
}

void SubtitleTable::watch()
{
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling)
            return;
        const QVariant committed = item->data(committedRole);
        m_filling = true;
        item->setData(committedRole, item->text());
        m_filling = false;
        if (!committed.isValid()) {
            // A cell just put in: filled, not edited.
            tablechanged();
            return;
        }
        if (item->column() < 2) {
            const QString canonical = canonicaltime(item->text());
            if (canonical != item->text()) {
                m_filling = true;
                item->setText(canonical);
                item->setData(committedRole, canonical);
                m_filling = false;
            }
        }
        if (committed.toString() == item->text()) {
            // another of its data changed, or the same time typed in another form
            if (m_typingIndex.isValid() && m_typingIndex.row() == item->row()
                && m_typingIndex.column() == item->column()) {
                m_typingIndex = QPersistentModelIndex();
                tablechanged();
            }
            return;
        }
        m_typingIndex = QPersistentModelIndex();
        push(new CellsChange(this, item->row(), {{item->column(), committed.toString(), item->text()}}, true,
                             QStringLiteral("编辑")));
    });
    auto *delegate = new TypingDelegate(
        [this](const QModelIndex &index, const QString &text) {
            m_typingIndex = index;
            m_typingText = text;
            tablechanged();
        },
        [this] { return allowedit(); }, m_table);
    // Typing given up (Esc) leaves the cell as it was.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
        if (m_typingIndex.isValid()) {
            m_typingIndex = QPersistentModelIndex();
            tablechanged();
        }
    });
    m_table->setItemDelegate(delegate);
}
