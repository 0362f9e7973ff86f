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

class ActionStates;
class BatchDialog;
class CloseGuard;
class FindReplace;
class RowCorrections;
class MoreStyles;
class RowTools;
class PreviewPlacement;
class ToolStrip;
class SettingsKeeper;
class SharedSettings;
class ShortcutsHelp;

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

    // 封装字幕 runs the program's own mux over a transcoder of its own.
    MyMainWindow(const AppSettings &settings, JobBody generation, JobBody burnin, QWidget *parent = nullptr);
    MyMainWindow(const AppSettings &settings, JobBody generation, JobBody burnin, JobBody mux,
                 QWidget *parent = nullptr);
    // The same, over settings that 设置 may replace: the job bodies made over
    // the same store take the new ones at the next job.
    MyMainWindow(std::shared_ptr<SharedSettings> settings, JobBody generation, JobBody burnin, JobBody mux,
                 QWidget *parent = nullptr);
    ~MyMainWindow() override;

    // Fills the table header and the font list.
    void insideui();

    // The video to work on, as if picked with 选择视频.
    void choosevideo(const QString &path);

    // The controls as they stand; the table rows only when `withRows`.
    ControlSnapshot snapshot(bool withRows) const;

    // Joins every job thread; returns once all have ended.
    void waitForJobs();

    // The window's collaborators (the table and its history, its keeping,
    // the jobs, the bar's words, the 字幕预览 window): the way in for the
    // program's entry and for tests, which drive them as the window does.
    // The actions are the window's children, found by their object names.
    const WindowContext &context() const { return m_context; }

    // Seams for tests: the desktop's launcher and the file dialog.
    DesktopLauncher launcher;
    FileChooser fileDialog;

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
    void muxing();    // 封装字幕: the subtitles into a copy of the video, not re-encoded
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
    // A notice in the bar whose click opens 设置.
    void offersettings(const QString &why);
    void startjob(const QString &jobName, const JobBody &body, bool withRows);
    void jobended(const QString &kind, const QString &message, bool cancelled);
    void setJobButtonsEnabled(bool enabled);

    // What the window was given.
    const QString m_fontDirectory;
    const QString m_homePageUrl;
    const JobBody m_generation;
    const JobBody m_burnin;
    const JobBody m_mux;

    // Its collaborators, gone before its widgets.
    std::unique_ptr<NoticeBar> m_notices;
    std::unique_ptr<MoreStyles> m_styles; // 更多样式…: the look every document of the window takes
    std::unique_ptr<SubtitleTable> m_table;
    std::unique_ptr<TableKeeper> m_keeper;
    std::unique_ptr<JobRunner> m_jobs;
    std::unique_ptr<PreviewSession> m_preview; // the 字幕预览 window: player, strip, still frame
    std::unique_ptr<FindReplace> m_find;
    std::unique_ptr<RowCorrections> m_corrections;
    std::unique_ptr<CloseGuard> m_closeGuard;
    std::unique_ptr<RowTools> m_rows; // 整理字幕, 拆分行, 合并行
    std::unique_ptr<SettingsKeeper> m_settings; // 设置
    std::unique_ptr<ShortcutsHelp> m_help;      // 快捷键
    std::unique_ptr<ActionStates> m_states;     // which actions can be used now
    std::unique_ptr<ToolStrip> m_toolStrip;     // row 0 beside the logo
    std::unique_ptr<PreviewPlacement> m_placement; // the 字幕预览 window's size and place, kept
    std::unique_ptr<BatchDialog> m_batch; // 批量生成, gone first
    WindowContext m_context;
};
