// Rows of the table: filled by the program, inserted and deleted by the
// user, and the bookkeeping of what changed since the last fill or export.
#include "subtitletable.h"

#include "assdocument.h"
#include "subtitleserror.h"
#include "subtitleimport.h"

#include <QLineEdit>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

namespace {

constexpr qint64 insertedRowMillis = 2000;
// Marks a cell the table has already shown: a later change of its text is an
// edit, while a cell put in (by the program or setItem) is not.
constexpr int shownRole = Qt::UserRole + 1;

QTableWidgetItem *newcell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setData(shownRole, true);
    return item;
}

QString celltext(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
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

SubtitleTable::SubtitleTable(QTableWidget *table, QObject *parent)
    : QObject(parent)
    , m_table(table)
{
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
    replacerows(rows);
    m_edited = false;
    m_exported = false;
    tablechanged(false);
}

void SubtitleTable::load(const SubtitleRows &rows, bool edited, bool exported)
{
    replacerows(rows);
    m_edited = edited;
    m_exported = exported;
    tablechanged(false);
}

void SubtitleTable::markexported()
{
    m_edited = false;
    m_exported = true;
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
    m_rowsBefore = RowsBefore{rows(), m_edited, m_exported, false};
}

void SubtitleTable::putbackbefore()
{
    if (!m_rowsBefore || !m_rowsBefore->replaced)
        return;
    const RowsBefore before = *m_rowsBefore;
    load(before.rows, before.edited, before.exported);
}

void SubtitleTable::forgetbefore()
{
    m_rowsBefore.reset();
}

// A change the user made also makes the table edited.
// Rows that end before they start show their times in red: the burn-in
// refuses them.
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
            const QBrush wanted = reversed ? QBrush(Qt::red) : QBrush();
            if (item->foreground() != wanted)
                item->setForeground(wanted);
        }
    }
    m_filling = filling;
}

void SubtitleTable::tablechanged(bool byUser)
{
    markreversed();
    if (byUser) {
        m_edited = true;
        m_exported = false;
    }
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

    m_filling = true;
    m_table->insertRow(at);
    m_table->setItem(at, 0, newcell(start));
    m_table->setItem(at, 1, newcell(end));
    m_table->setItem(at, 2, newcell(QString()));
    m_filling = false;
    tablechanged(true);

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
    QList<int> rows(chosen.cbegin(), chosen.cend());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    m_filling = true;
    for (const int row : rows)
        m_table->removeRow(row);
    m_filling = false;
    m_typingIndex = QPersistentModelIndex();
    tablechanged(true);
}

bool SubtitleTable::editcell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_table->rowCount() || column < 0 || column >= m_table->columnCount() || !allowedit())
        return false;
    // A shown cell's new text, or a new cell marked as shown: either way the
    // table takes it as the user's edit.
    if (QTableWidgetItem *item = m_table->item(row, column))
        item->setText(text);
    else
        m_table->setItem(row, column, newcell(text));
    return true;
}

void SubtitleTable::watch()
{
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling)
            return;
        if (!item->data(shownRole).toBool()) {
            // A cell just put in: filled, not edited.
            m_filling = true;
            item->setData(shownRole, true);
            m_filling = false;
            tablechanged(false);
            return;
        }
        m_typingIndex = QPersistentModelIndex();
        tablechanged(true);
    });
    m_table->setItemDelegate(new TypingDelegate(
        [this](const QModelIndex &index, const QString &text) {
            m_typingIndex = index;
            m_typingText = text;
            tablechanged(true);
        },
        [this] { return allowedit(); }, m_table));
}
