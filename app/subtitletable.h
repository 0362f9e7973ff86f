#pragma once

#include "subtitlerow.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QUndoStack>
#include <optional>

class QTableWidget;

// Owns the rows of the subtitle table: rows into and out of the table
// widget, what counts as an edit, inserting and deleting rows, the history
// of every change (撤销 and 重做), and the rows as they stood when a
// generation started.
class SubtitleTable : public QObject {
    Q_OBJECT
public:
    explicit SubtitleTable(QTableWidget *table, QObject *parent = nullptr);

    QTableWidget *widget() const { return m_table; }

    // Every row as it stands; a cell without an item gives the empty text.
    SubtitleRows rows() const;
    // The same, with the text of a cell being typed into as typed so far.
    SubtitleRows rowsAsTyped() const;
    // The rows whose three cells all hold an item: what a job takes.
    SubtitleRows completeRows() const;
    int currentRow() const;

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
    void settimes(int row, const QString &start, const QString &end);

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
    // Any change of the rows, by the user or the program.
    void changed();
    // An edit was refused while the table is locked.
    void refused(QString why);

private:
    friend class RowsChange;
    friend class CellsChange;

    void replacerows(const SubtitleRows &rows);
    void setcell(int row, int column, const QString &text);
    void push(QUndoCommand *change);
    void markclean(bool exported);
    void tablechanged();
    void markreversed();
    void watch();

    QTableWidget *m_table;
    QUndoStack m_history;
    bool m_cleanIsExport = false; // the clean state of the history was exported
    bool m_filling = false; // the program itself is putting rows in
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
