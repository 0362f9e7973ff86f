#pragma once

#include <QObject>

class JobRunner;
class QWidget;
class SubtitleTable;
class TableKeeper;

// Decides whether the window may close: while a job runs it asks whether to
// cancel it and quit; while the table holds edits that were never exported
// it asks 导出 / 放弃修改 / 取消. Watches the window's close events, so the
// window overrides none of its own event handling.
class CloseGuard : public QObject {
    Q_OBJECT
public:
    CloseGuard(QWidget *window, JobRunner *jobs, SubtitleTable *table, TableKeeper *keeper);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool allowclose();

    QWidget *m_window;
    JobRunner *m_jobs;
    SubtitleTable *m_table;
    TableKeeper *m_keeper;
    bool m_jobAgreed = false; // the running job was given up for the close under way
    bool m_closeAgreed = false;
};
