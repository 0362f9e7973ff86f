// Rows of the table: filled by the program, inserted and deleted by the
// user, and the bookkeeping of what changed since the last fill or export.
#include "mymainwindow.h"

#include "assdocument.h"
#include "subtitleserror.h"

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

// Tells the window what is being typed into a cell before it is committed,
// so that the recovery file has it too.
class TypingDelegate : public QStyledItemDelegate {
public:
    using Typed = std::function<void(const QModelIndex &, const QString &)>;
    TypingDelegate(Typed typed, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_typed(std::move(typed))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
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
};

void MyMainWindow::filltable(SubtitleRows rows)
{
    if (m_rowsBefore)
        m_rowsBefore->replaced = true;
    replacerows(rows);
    m_edited = false;
    m_exported = false;
    tablechanged(false);
}

void MyMainWindow::replacerows(const SubtitleRows &rows)
{
    m_filling = true;
    tableWidget->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const SubtitleRow &r = rows.at(row);
        tableWidget->setItem(row, 0, newcell(r.start_time));
        tableWidget->setItem(row, 1, newcell(r.end_time));
        tableWidget->setItem(row, 2, newcell(r.text));
    }
    m_filling = false;
    m_typingIndex = QPersistentModelIndex();
}

SubtitleRows MyMainWindow::tablerows() const
{
    SubtitleRows rows;
    for (int row = 0; row < tableWidget->rowCount(); ++row)
        rows.append(SubtitleRow{celltext(tableWidget, row, 0), celltext(tableWidget, row, 1),
                                celltext(tableWidget, row, 2)});
    return rows;
}

// Every change of the table ends up in the recovery file a few seconds later;
// a change the user made also makes the table edited.
void MyMainWindow::tablechanged(bool byUser)
{
    if (byUser) {
        m_edited = true;
        m_exported = false;
    }
    if (!m_autosave.isActive())
        m_autosave.start();
}

void MyMainWindow::insertrow()
{
    const int current = tableWidget->currentRow();
    const int at = current >= 0 ? current + 1 : tableWidget->rowCount();
    const int from = current >= 0 ? current : tableWidget->rowCount() - 1;
    QString start = from >= 0 ? celltext(tableWidget, from, 1) : QStringLiteral("00:00:00.00");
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
    tableWidget->insertRow(at);
    tableWidget->setItem(at, 0, newcell(start));
    tableWidget->setItem(at, 1, newcell(end));
    tableWidget->setItem(at, 2, newcell(QString()));
    m_filling = false;
    tablechanged(true);

    tableWidget->setCurrentCell(at, 2);
    tableWidget->editItem(tableWidget->item(at, 2));
}

void MyMainWindow::deleterows()
{
    QSet<int> chosen;
    for (const QModelIndex &index : tableWidget->selectionModel()->selectedIndexes())
        chosen.insert(index.row());
    if (chosen.isEmpty())
        return;
    QList<int> rows(chosen.cbegin(), chosen.cend());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    m_filling = true;
    for (const int row : rows)
        tableWidget->removeRow(row);
    m_filling = false;
    m_typingIndex = QPersistentModelIndex();
    tablechanged(true);
}

void MyMainWindow::watchtable()
{
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(2000);
    connect(&m_autosave, &QTimer::timeout, this, &MyMainWindow::keeptable);
    connect(tableWidget, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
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
    tableWidget->setItemDelegate(new TypingDelegate(
        [this](const QModelIndex &index, const QString &text) {
            m_typingIndex = index;
            m_typingText = text;
            tablechanged(true);
        },
        tableWidget));
}
