/*
 * Holds the subtitle rows for Qt's table views and keeps, beside them, a mark per row for the
 * reading limits it breaks. Each change to the rows goes out as one of Qt's model signals, and the
 * model listens to its own signals to bring the marks and their count up to date. User edits come
 * in through setData, which also emits edited() for the history; the program's changes use the
 * other setters, which do not. Code that alters m_rows must therefore send the matching signal, or
 * marks and rows drift apart.
 */
#include "subtitlemodel.h"

#include <algorithm>

#include "assdocument.h"
#include "subtitleserror.h"

#include <QBrush>
#include <QColor>

#include <optional>

namespace {

std::optional<qint64> readtime(const QString &text)
{
    try {
        return AssDocument::timemillis(text);
    } catch (const SubtitlesError &) {
        return std::nullopt;
    }
}

// A time that reads is held as milliseconds; any other text as typed.
void settime(qint64 &ms, bool &unread, QString &typed, const QString &text)
{
    // Each outcome resets the fields of the other, so a given time has a single stored form. The
    // defaulted comparison of TimedRow relies on this to see that two spellings of one time are
    // equal.
    if (const std::optional<qint64> read = readtime(text)) {
        ms = *read;
        unread = false;
        typed.clear();
    } else {
        ms = 0;
        unread = true;
        typed = text;
    }
}

} // namespace

// Works on its own copy, so callers can compare the result with the row they still hold before
// changing the table.
TimedRow withcell(TimedRow row, int column, const QString &text)
{
    switch (column) {
    case SubtitleModel::StartColumn:
        settime(row.startMs, row.startUnread, row.startTyped, text);
        break;
    case SubtitleModel::EndColumn:
        settime(row.endMs, row.endUnread, row.endTyped, text);
        break;
    // Any column other than the two times is taken as the text.
    default:
        row.text = text;
        break;
    }
    return row;
}

TimedRow timedrow(const SubtitleRow &row)
{
    TimedRow timed;
    timed = withcell(timed, SubtitleModel::StartColumn, row.start_time);
    timed = withcell(timed, SubtitleModel::EndColumn, row.end_time);
    timed.text = row.text;
    return timed;
}

QString timecell(qint64 ms, bool unread, const QString &typed)
{
    return unread ? typed : AssDocument::centitext(ms);
}

SubtitleRow subtitlerow(const TimedRow &row)
{
    return SubtitleRow{timecell(row.startMs, row.startUnread, row.startTyped), timecell(row.endMs, row.endUnread, row.endTyped), row.text};
}

SubtitleModel::SubtitleModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    watchmarks();
}

int SubtitleModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows; columnCount follows the
    // same rule.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SubtitleModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant SubtitleModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TimedRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case StartColumn:
            return timecell(row.startMs, row.startUnread, row.startTyped);
        case EndColumn:
            return timecell(row.endMs, row.endUnread, row.endTyped);
        default:
            return row.text;
        }
    case MarkedRole:
        // An unread time marks its own cell only, while a reversed row marks both time cells. The
        // two cannot coincide, since reversed() needs both times to be readable.
        if (index.column() == StartColumn)
            return row.startUnread || row.reversed();
        if (index.column() == EndColumn)
            return row.endUnread || row.reversed();
        return false;
    default:
        return {};
    }
}

QVariant SubtitleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The bound is m_marks, not m_rows, because that is the list read here. A role not handled
    // below drops out of the switch to the base class, which supplies the row number.
    if (orientation == Qt::Vertical && section >= 0 && section < m_marks.size()) {
        const quint8 marks = m_marks.at(section);
        switch (role) {
        case LimitsRole:
            return int(marks);
        case Qt::DecorationRole:
            return marks ? QVariant(QColor(230, 115, 0)) : QVariant();
        case Qt::BackgroundRole:
            return marks ? QVariant(QBrush(QColor(255, 221, 170))) : QVariant();
        case Qt::ToolTipRole:
            // The texts are worked out when the tooltip is asked for; only the bits are stored.
            return marks ? QVariant(breachtexts(m_rows, section, m_limits).join(QStringLiteral("；"))) : QVariant();
        default:
            break;
        }
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case StartColumn:
        return QStringLiteral("开始时间");
    case EndColumn:
        return QStringLiteral("结束时间");
    case TextColumn:
        return QStringLiteral("字幕文本");
    default:
        return {};
    }
}

Qt::ItemFlags SubtitleModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool SubtitleModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    // A copy, not a reference: the row is overwritten below and the old state is still needed for
    // edited().
    const TimedRow before = m_rows.at(index.row());
    const TimedRow after = withcell(before, index.column(), value.toString());
    if (after == before)
        return true; // the same time in another form, or the same text
    m_rows[index.row()] = after;
    // A time edit reports both time columns, since it can change the mark on the other cell:
    // moving the end from 5 s to 3 s in a row that starts at 4 s marks the start as well.
    changedrow(index.row(), index.column() == TextColumn ? TextColumn : StartColumn,
               index.column() == TextColumn ? TextColumn : EndColumn);
    // Sent after dataChanged, so the row and its marks are already current when the history hears
    // of the edit.
    emit edited(index.row(), before);
    return true;
}

SubtitleRows SubtitleModel::subtitlerows() const
{
    SubtitleRows rows;
    rows.reserve(m_rows.size());
    for (const TimedRow &row : m_rows)
        rows.append(subtitlerow(row));
    return rows;
}

void SubtitleModel::reset(QVector<TimedRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Emits modelReset, on which the marks are rebuilt for the new rows.
    endResetModel();
}

void SubtitleModel::insert(int at, const QVector<TimedRow> &rows)
{
    // `at` may equal the row count, which appends. A position out of range is ignored, not
    // clamped.
    if (rows.isEmpty() || at < 0 || at > m_rows.size())
        return;
    // Qt wants the last new row inclusive: three rows at 2 are announced as 2 to 4.
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    m_rows.insert(at, rows.size(), TimedRow());
    std::copy(rows.cbegin(), rows.cend(), m_rows.begin() + at);
    endInsertRows();
}

void SubtitleModel::remove(int at, int count)
{
    // A range that runs past the end is refused whole, so nothing is removed.
    if (count <= 0 || at < 0 || at + count > m_rows.size())
        return;
    beginRemoveRows({}, at, at + count - 1);
    m_rows.remove(at, count);
    endRemoveRows();
}

void SubtitleModel::setrow(int index, const TimedRow &row)
{
    if (index < 0 || index >= m_rows.size() || m_rows.at(index) == row)
        return;
    const TimedRow before = m_rows.at(index);
    m_rows[index] = row;
    const bool times = before.startMs != row.startMs || before.endMs != row.endMs
        || before.startUnread != row.startUnread || before.endUnread != row.endUnread
        || before.startTyped != row.startTyped || before.endTyped != row.endTyped;
    const bool text = before.text != row.text;
    // The rows differ, so at least one flag is set. Times alone give columns 0 to 1, text alone 2
    // to 2, both 0 to 2.
    changedrow(index, times ? StartColumn : TextColumn, text ? TextColumn : EndColumn);
}

void SubtitleModel::setrows(const QVector<int> &places, const QVector<TimedRow> &rows)
{
    // Surplus entries in the longer list are ignored.
    const int count = int(std::min(places.size(), rows.size()));
    // Places 3, 4, 5, 9 form two runs and send at most two signals. A run is announced once it is
    // written, while later runs still hold their old rows; their own signals then bring the marks
    // up to date, including that of the row before.
    for (int i = 0; i < count;) {
        // A run of neighbours, told once over the columns any of them changed.
        int low = TextColumn + 1;
        // Starts as an empty span, low 3 and high -1, so a run in which nothing changed fails the
        // test low <= high and stays silent.
        int high = -1;
        int j = i;
        for (; j < count && (j == i || places.at(j) == places.at(j - 1) + 1); ++j) {
            const int at = places.at(j);
            // A bad place ends the run before it. The next pass starts on it, finds an empty run
            // and steps over it.
            if (at < 0 || at >= m_rows.size())
                break;
            TimedRow &row = m_rows[at];
            const TimedRow &after = rows.at(j);
            // The new row with the old text: if this differs from the current row, a time has
            // changed.
            const TimedRow sameText = [&] {
                TimedRow copy = after;
                copy.text = row.text;
                return copy;
            }();
            if (!(sameText == row)) {
                low = std::min(low, int(StartColumn));
                high = std::max(high, int(EndColumn));
            }
            if (row.text != after.text) {
                low = std::min(low, int(TextColumn));
                high = TextColumn;
            }
            row = after;
        }
        if (j > i && low <= high)
            emit dataChanged(index(places.at(i), low), index(places.at(j - 1), high));
        i = j > i ? j : i + 1;
    }
}

void SubtitleModel::setcell(int index, int column, const QString &text)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // Goes through setrow, so unlike setData it does not emit edited().
    setrow(index, withcell(m_rows.at(index), column, text));
}

void SubtitleModel::changedrow(int index, int first, int last)
{
    // `this->` is needed because the parameter hides the index() method.
    emit dataChanged(this->index(index, first), this->index(index, last));
}

void SubtitleModel::setlimits(const ReadingLimits &limits)
{
    m_limits = limits;
    // New limits can alter any row's marks, so all are checked, but the rows themselves are not
    // reported as changed.
    markrows(0, int(m_rows.size()) - 1);
}

void SubtitleModel::watchmarks()
{
    // Connected before any view, so the marks are right when a view asks.
    connect(this, &QAbstractItemModel::modelReset, this, [this] {
        // Marks and count must be zeroed together, because markrows only adds differences to the
        // count.
        m_marks = QVector<quint8>(m_rows.size(), 0);
        m_markedCount = 0;
        markrows(0, int(m_rows.size()) - 1);
    });
    connect(this, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // Zero marks go in first to keep m_marks aligned with m_rows; being unmarked, they leave
        // the count as it is.
        m_marks.insert(first, last - first + 1, 0);
        markrows(first, last);
    });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        // Marked rows have to be taken off the count while their marks still exist.
        for (int i = first; i <= last; ++i)
            m_markedCount -= m_marks.at(i) ? 1 : 0;
        m_marks.remove(first, last - first + 1);
        // An empty range on purpose: the rows from `first` on keep their marks, but the row before
        // now has a different successor. After removing from 4, marking restarts at row 3, or
        // further up if row 3 is blank.
        markrows(first, first - 1);
    });
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                markrows(topLeft.row(), bottomRight.row());
            });
}

void SubtitleModel::markrows(int first, int last)
{
    // The row before them measures its gap to the first of them; rows that
    // show nothing lie between.
    int from = first - 1;
    // Steps back over readable blank rows to one that shows something or cannot be read. With row
    // 2 changed and row 1 blank, row 0 is checked again too.
    while (from >= 0 && m_rows.at(from).readable() && blankrow(m_rows.at(from)))
        --from;
    from = std::max(0, from);
    last = std::min(last, int(m_rows.size()) - 1);
    int changedFirst = -1;
    int changedLast = -1;
    for (int i = from; i <= last; ++i) {
        const quint8 marks = breachesat(m_rows, i, m_limits);
        if (marks == m_marks.at(i))
            continue;
        // Adds 1 when a row gains its first mark, takes 1 off when it loses its last, and adds 0
        // when one breach replaces another.
        m_markedCount += (marks ? 1 : 0) - (m_marks.at(i) ? 1 : 0);
        m_marks[i] = marks;
        if (changedFirst < 0)
            changedFirst = i;
        changedLast = i;
    }
    // One signal spans the first to the last changed mark, so it may cover unchanged rows between
    // them.
    if (changedFirst >= 0)
        emit headerDataChanged(Qt::Vertical, changedFirst, changedLast);
}
