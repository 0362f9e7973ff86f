#pragma once

#include "readinglimits.h"
#include "subtitlerow.h"

#include <QAbstractTableModel>
#include <QMetaType>
#include <QString>
#include <QVector>

// One row as the table holds it: its times as milliseconds and its text. A
// time typed so that it cannot be read is kept as typed, for the user to
// mend; nothing can be made of that row until then.
struct TimedRow {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    bool startUnread = false; // the start could not be read: startTyped holds it
    bool endUnread = false;
    QString startTyped;
    QString endTyped;

    bool readable() const { return !startUnread && !endUnread; }
    // Ends before it starts: libass would never show it.
    bool reversed() const { return readable() && endMs < startMs; }

    friend bool operator==(const TimedRow &, const TimedRow &) = default;
};

Q_DECLARE_METATYPE(TimedRow)

// The row read from its texts: a time that reads is held as milliseconds, any
// other text as typed (an empty time included).
TimedRow timedrow(const SubtitleRow &row);
// The row's texts: times as hh:mm:ss.cc, or as typed when they do not read.
SubtitleRow subtitlerow(const TimedRow &row);
// A time cell's text as the table shows it.
QString timecell(qint64 ms, bool unread, const QString &typed);

// The rows of the subtitle table, for Qt's views: three columns (开始时间,
// 结束时间, 字幕文本), edited in place. Every change says what it changed and
// no more: a cell or a row's cells (dataChanged), rows inserted or removed,
// or the whole table once (modelReset), so that whoever follows the rows
// reads only what changed. A typed time that reads is held as milliseconds
// and shown at once as hh:mm:ss.cc.
class SubtitleModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StartColumn = 0, EndColumn = 1, TextColumn = 2 };
    // A time cell that cannot be read, or of a row that ends before it
    // starts: the burn-in refuses the row. bool.
    static constexpr int MarkedRole = Qt::UserRole + 1;

    // The limits a row breaks (LimitBreach bits), on the vertical header.
    static constexpr int LimitsRole = Qt::UserRole + 2;

    explicit SubtitleModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // An edit of the user's (a view's editor): the cell changes and edited()
    // says so, for the history.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    int size() const { return int(m_rows.size()); }
    const TimedRow &row(int index) const { return m_rows.at(index); }
    const QVector<TimedRow> &rows() const { return m_rows; }
    // The rows as texts, for the jobs and the files.
    SubtitleRows subtitlerows() const;

    // The program's changes (a fill, an import, a step of the history);
    // edited() is not emitted for them.
    void reset(QVector<TimedRow> rows);
    void insert(int at, const QVector<TimedRow> &rows);
    void remove(int at, int count);
    void setrow(int index, const TimedRow &row);
    // Rows at their places (in rising order) set at once; each run of
    // neighbouring rows is told as one change.
    void setrows(const QVector<int> &places, const QVector<TimedRow> &rows);
    void setcell(int index, int column, const QString &text);

    // The reading limits the rows are marked against: a row that breaks one
    // has a coloured marker in its header (Qt::DecorationRole and
    // Qt::BackgroundRole of the vertical header) and a tooltip naming each
    // limit and the row's figure. The marks follow every change, looking
    // only at the rows it touched and the row before them.
    void setlimits(const ReadingLimits &limits);
    const ReadingLimits &limits() const { return m_limits; }
    quint8 breaches(int index) const { return index >= 0 && index < m_marks.size() ? m_marks.at(index) : 0; }
    // Rows that break a limit.
    int markedcount() const { return m_markedCount; }

signals:
    // The user changed a cell from `before` to the row as it now stands.
    void edited(int index, const TimedRow &before);

private:
    void changedrow(int index, int first, int last);
    void watchmarks();
    // Marks rows [first, last] afresh, from the row before them whose gap
    // they decide; the header hears of those that changed.
    void markrows(int first, int last);

    QVector<TimedRow> m_rows;
    ReadingLimits m_limits;
    QVector<quint8> m_marks;
    int m_markedCount = 0;
};

// The row with one cell's text put in, read as the table reads it.
TimedRow withcell(TimedRow row, int column, const QString &text);
