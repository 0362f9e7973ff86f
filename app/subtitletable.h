#pragma once

#include "rowedits.h"
#include "subtitlemodel.h"
#include "subtitlerow.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QUndoStack>
#include <optional>

class QTableView;

// Owns the rows of the subtitle table: the model under the table view, what
// counts as an edit, inserting and deleting rows, the history of every
// change (撤销 and 重做, each step the change alone), the current row, and
// the rows as they stood when a generation started.
class SubtitleTable : public QObject {
    Q_OBJECT
public:
    // Puts its model under `view`, and looks after the view's current row.
    explicit SubtitleTable(QTableView *view, QObject *parent = nullptr);
    ~SubtitleTable() override;

    QTableView *widget() const;
    SubtitleModel *model() const { return m_model; }

    // Every row as it stands, times as the table shows them.
    SubtitleRows rows() const;
    // The same, with the text of a cell being typed into as typed so far.
    SubtitleRows rowsAsTyped() const;
    // The cell being typed into and its text so far; row -1 for none.
    struct TypedCell {
        int row = -1;
        int column = -1;
        QString text;
    };
    TypedCell typedcell() const;
    // What a job takes: every row.
    SubtitleRows completeRows() const { return rows(); }
    int rowcount() const;

    // The current row, -1 for none. Picking a row anywhere (the table, the
    // strip, the player following the playhead) goes through here.
    int currentRow() const;
    // Makes `row` current, keeping the current column (the text's when
    // none), scrolled into view unless `scroll` is false.
    void setcurrentrow(int row, bool scroll = true);
    // Makes the row's text current and opens it for typing, unless locked.
    void opentext(int row);
    // A cell is being typed into.
    bool editing() const;

    // Changed by the user since the rows were last filled or exported: the
    // history stands elsewhere than where they were, or a cell is being
    // typed into. Undoing back to the exported rows counts as unchanged.
    bool edited() const;
    // The rows as they stand are in a file the user has.
    bool exported() const;

    // New rows from a generation: neither edited nor exported.
    void fill(const SubtitleRows &rows);
    // Rows read from a file, with what is known of them.
    void load(const SubtitleRows &rows, bool edited, bool exported);
    // The rows have just been written to a file the user has.
    void markexported();

    // 插入行: a new row below the current one (or at the end), from its end
    // time, two seconds long, ready for its text.
    void insertrow();
    // 删除行: the selected rows.
    void deleterows();
    // Puts `text` into a cell as an edit of the user's, one step of the
    // history, unless the table is locked; returns whether it did. The
    // program's way of editing a cell for the user (设为开始时间, 设为结束时间).
    bool editcell(int row, int column, const QString &text);
    // One row's start and end times, as one step (a drag on the waveform).
    void settimes(int row, qint64 startMs, qint64 endMs);
    // Rows changed at once (全部替换, 转为繁体, 平移时间...): `after` holds the
    // new rows at `places`; the rows that do change become one step named
    // `text`, holding them alone. Returns how many changed, or -1 when the
    // table is locked (said through refused()).
    int changerows(const QVector<int> &places, const QVector<TimedRow> &after, const QString &text);
    // The rows with a selected cell, in rising order.
    QVector<int> selectedrows() const;
    // The rows a change of "the chosen rows" works on: the selected ones, or
    // every row when at most one is selected.
    QVector<int> chosenrows() const;
    // Rows replaced where they stand (拆分行, 合并行, 整理字幕), as one step named
    // `text`, unless the table is locked; returns whether it was made.
    bool replacerows(QVector<RowsHunk> hunks, const QString &text);
    // A cell being typed into keeps what was typed (an edit of its own)
    // and closes, so that the rows are whole for a change of the program's.
    void committyping();

    // 撤销 and 重做, a step each. Every change of the rows is a step: a typed
    // cell, 插入行, 删除行, 导入字幕, a generation's rows, new times.
    void undo();
    void redo();
    const QUndoStack *history() const { return &m_history; }

    // While a generation runs the rows are the job's to replace: typing,
    // inserting, deleting and importing are refused, saying `why`.
    void setlocked(bool locked, const QString &why = {});
    bool locked() const { return m_locked; }
    // Whether an edit may go ahead now; if not, says why through refused().
    bool allowedit();

    // A generation starts: the rows and their flags are kept, so that a
    // cancelled one can put them back once its rows have come in.
    void keepbefore();
    void putbackbefore();
    void forgetbefore();

signals:
    // Any change of the rows, by the user or the program (the model's own
    // notices say which rows).
    void changed();
    // The current row moved.
    void currentrowchanged(int row, int previous);
    // An edit was refused while the table is locked.
    void refused(QString why);
    // The table was locked or unlocked.
    void lockchanged(bool locked);

private:
    friend class TableReplace;
    friend class RowEdit;
    friend class RowsInsert;
    friend class RowsRemove;

    void push(QUndoCommand *change);
    void markclean(bool exported);
    void tablechanged();
    void watch();

    QPointer<QTableView> m_view; // the window's; may go first when both are torn down
    SubtitleModel *m_model;
    QUndoStack m_history;
    bool m_cleanIsExport = false; // the clean state of the history was exported
    bool m_locked = false;
    QString m_lockedWhy;
    QPersistentModelIndex m_typingIndex; // a cell being typed into, not yet committed
    QString m_typingText;
    struct RowsBefore {
        int index = 0;      // where the history stood
        int cleanIndex = 0; // and where it was clean
        bool cleanIsExport = false;
        bool replaced = false; // the job's rows have come in since
    };
    std::optional<RowsBefore> m_rowsBefore;
};
