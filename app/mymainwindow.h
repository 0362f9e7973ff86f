#pragma once

#include "controlsnapshot.h"
#include "settings.h"
#include "subtitlerow.h"
#include "ui_form.h"
#include "windowcontext.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class CloseGuard;
class FindReplace;
class RowCorrections;

// The one window of the program: its widgets come from Ui_Form, its state is
// the three fields below, and everything else belongs to the collaborators it
// wires together (the table, its keeping, the jobs, the bar's words, the
// preview). Jobs run on their own threads and talk back only through the
// window's signals.
class MyMainWindow : public QMainWindow, public Ui_Form {
    Q_OBJECT
public:
    // Asks the desktop to open an address or a folder.
    using DesktopLauncher = std::function<bool(const QUrl &url)>;
    // The modal file-open dialog; returns the chosen path, empty on cancel.
    using FileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &directory,
                                              const QString &filter)>;

    MyMainWindow(const AppSettings &settings, JobBody generation, JobBody burnin, QWidget *parent = nullptr);
    ~MyMainWindow() override;

    // Fills the table header and the font list.
    void insideui();

    // The video to work on, as if picked with 选择视频.
    void choosevideo(const QString &path);

    // The controls as they stand; the table rows only when `withRows`.
    ControlSnapshot snapshot(bool withRows) const;

    bool jobRunning() const;
    // Joins every job thread; returns once all have ended.
    void waitForJobs();

    // Whether the table holds changes not exported since it was last filled.
    bool tableEdited() const;
    // Every row as it stands; a cell without an item gives the empty text.
    SubtitleRows tablerows() const;
    // Writes the recovery file now (it is written by itself a few seconds
    // after every change).
    void keeptable();
    QString recoveryPath() const;

    // Seams for tests: the desktop's launcher and the file dialog.
    DesktopLauncher launcher;
    FileChooser fileDialog;

    // The window's actions (windowactions.h), on their keys and in the
    // context menus.
    QAction *actionImport = nullptr;    // 导入字幕… Ctrl+O
    QAction *actionExport = nullptr;    // 导出字幕… Ctrl+S
    QAction *actionInsertRow = nullptr; // 插入行 Ctrl+Insert
    QAction *actionDeleteRow = nullptr; // 删除行 Ctrl+Delete
    QAction *actionCancel = nullptr;    // 取消任务 Esc, while a job runs
    QAction *actionPreview = nullptr;   // 预览字幕效果 Ctrl+P
    QAction *actionUndo = nullptr;      // 撤销 Ctrl+Z
    QAction *actionRedo = nullptr;      // 重做 Ctrl+Shift+Z, Ctrl+Y
    QAction *actionPlayPause = nullptr; // 播放/暂停 F5
    QAction *actionPlayRow = nullptr;   // 播放当前行 Ctrl+R
    QAction *actionBack = nullptr;      // 后退 1 秒 Alt+Left
    QAction *actionForward = nullptr;   // 前进 1 秒 Alt+Right
    QAction *actionSetStart = nullptr;  // 设为开始时间 Ctrl+[
    QAction *actionSetEnd = nullptr;    // 设为结束时间 Ctrl+]

    QString filename;
    int zijianju = 0;
    int zitisize = 15;

signals:
    void _signal1(QString msg);
    void rowsready(SubtitleRows rows);

public slots:
    void queryok();
    void openpath();
    void open_url();
    void slidedata();
    void slidedata_1();
    void starting();  // the burn-in job
    void starting1(); // the generation job
    void callback1(QString msg);
    void filltable(SubtitleRows rows);
    void importsubtitles();  // 导入字幕…
    void exportsubtitles();  // 导出字幕…
    void insertrow();        // 插入行
    void deleterows();       // 删除行
    void canceljob();        // 取消任务
    void previewsubtitles(); // 预览字幕效果

private:
    // The style controls, whose changes the player shows.
    void watchstyle();
    void startjob(const QString &jobName, const JobBody &body, bool withRows);
    void jobended(const QString &kind, const QString &message, bool cancelled);
    void setJobButtonsEnabled(bool enabled);

    // What the window was given.
    const QString m_fontDirectory;
    const QString m_homePageUrl;
    const JobBody m_generation;
    const JobBody m_burnin;

    // Its collaborators, gone before its widgets.
    std::unique_ptr<NoticeBar> m_notices;
    std::unique_ptr<SubtitleTable> m_table;
    std::unique_ptr<TableKeeper> m_keeper;
    std::unique_ptr<JobRunner> m_jobs;
    std::unique_ptr<PreviewSession> m_preview; // the 字幕预览 window: player, strip, still frame
    std::unique_ptr<FindReplace> m_find;
    std::unique_ptr<RowCorrections> m_corrections;
    std::unique_ptr<CloseGuard> m_closeGuard;
    WindowContext m_context;
};
