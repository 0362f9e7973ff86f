#pragma once

#include "textreplace.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <optional>

class FindReplaceDialog;
class NoticeBar;
class QWidget;
class SubtitleTable;


// 查找 and 替换 over the rows' texts, in one small non-modal dialog: plain
// text or a regular expression, with or without case, over the whole table
// or the rows selected. 下一个 makes the next row that matches current (the
// player follows the current row); 替换 changes the current row's matches
// and goes on; 全部替换 changes every row in reach as one step of 撤销 and
// says how many rows changed. Replacing is refused while a generation runs.
class FindReplace : public QObject {
    Q_OBJECT
public:
    // `window` parents the dialog.
    FindReplace(SubtitleTable *table, NoticeBar *notices, QWidget *window, QObject *parent = nullptr);
    ~FindReplace() override;

    // The dialog, made at the first use.
    FindReplaceDialog *dialog();

public slots:
    void find();    // 查找: the dialog, its find field ready
    void replace(); // 替换: the same
    void findnext();
    void replaceone();
    void replaceall();

private:
    void show();
    // The rule the dialog holds; nothing (said in the dialog) when it
    // cannot be used.
    std::optional<TextReplacer> rule();
    // The rows in reach, in rising order.
    QList<int> scope() const;
    void keepselection();
    void say(const QString &text);
    // The next row after `from` (or from the start) in reach whose text
    // matches; -1 for none. `wrapped` says whether it came round.
    int nextmatch(const TextReplacer &rule, int from, bool *wrapped) const;

    SubtitleTable *m_table;
    NoticeBar *m_notices;
    QPointer<QWidget> m_window;
    QPointer<FindReplaceDialog> m_dialog;
    // The rows last selected by the user: the reach of 选中的行. Kept apart
    // from the selection, which follows the current row that 下一个 moves.
    QList<QPersistentModelIndex> m_selected;
    bool m_moving = false;
};
