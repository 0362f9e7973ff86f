#pragma once

#include "controlsnapshot.h"
#include "recoverywriter.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class NoticeBar;
class QWidget;
class SubtitleTable;

// Keeps the table: the recovery file written a few seconds after every
// change, an earlier session's file set aside, 导入字幕 and 导出字幕 with their
// dialogs, and the question before unexported edits are discarded.
class TableKeeper : public QObject {
    Q_OBJECT
public:
    // The controls as they stand, with the table's rows when asked.
    using Controls = std::function<ControlSnapshot(bool withRows)>;

    // `window` parents the dialogs and questions.
    TableKeeper(SubtitleTable *table, NoticeBar *notices, QWidget *window, Controls controls,
                QObject *parent = nullptr);

    QString recoveryPath() const { return m_recoveryPath; }

    // Looks at the recovery file an earlier session left; the bar says when
    // it holds rows that were never exported.
    void checkrecovery();
    // Writes the recovery file now, after any write under way.
    void keeptable();
    // Writes it now when a change is waiting for the autosave; returns once
    // the file holds the table.
    void keeppending();
    // The edits are given up on purpose: the recovery file goes with them.
    void discard();
    // The last write of the recovery file failed: the table is in no file.
    bool failing() const { return m_failing; }

    // 导入字幕… and 导出字幕…
    void importsubtitles();
    void exportsubtitles();

    // Asks 导出 / 放弃修改 / 取消 about edits that were never exported; runs
    // `proceed` after an export or a discard.
    void askbeforediscarding(std::function<void()> proceed);

private:
    // The autosave: the table handed to the writing thread.
    void keepinbackground();
    void setasideonce();
    // A write of the recovery file ended, with `error` or none.
    void kept(const QString &error);
    void openimport();
    void importfrom(const QString &path);
    void exportthen(std::function<void()> after);
    void exportfailed(const QString &message);
    bool exportto(const QString &path);
    QString proposedexport() const;

    SubtitleTable *m_table;
    NoticeBar *m_notices;
    QWidget *m_window;
    Controls m_controls;
    QTimer m_autosave;
    RecoveryWriter m_writer;
    quint64 m_backgroundWrite = 0; // the newest table handed to the writer
    bool m_keptOnce = false;
    bool m_failing = false;
    QString m_recoveryPath;
    QString m_proposedImport; // a recovery file 导入字幕 offers first
    QString m_lastExport;
};
