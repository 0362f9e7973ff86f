#pragma once

#include "controlsnapshot.h"
#include "jobmailbox.h"
#include "settings.h"
#include "subtitlerow.h"
#include "ui_form.h"

#include <QMainWindow>
#include <QMetaType>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <thread>

// The one window of the program. Its widgets come from Ui_Form; its jobs run
// on their own threads and talk back only through the window's signals.
class QAction;
class CloseGuard;
class Previewer;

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

    bool jobRunning() const { return m_jobRunning; }

    // Joins every job thread; returns once all have ended.
    void waitForJobs();

    // Seams for tests: the desktop's launcher and the file dialog.
    DesktopLauncher launcher;
    FileChooser fileDialog;

    // The window's actions, in the table's context menu and on their keys
    // (windowactions.cpp).
    QAction *actionImport = nullptr;    // 导入字幕… Ctrl+O
    QAction *actionExport = nullptr;    // 导出字幕… Ctrl+S
    QAction *actionInsertRow = nullptr; // 插入行 Ctrl+Insert
    QAction *actionDeleteRow = nullptr; // 删除行 Ctrl+Delete
    QAction *actionCancel = nullptr;    // 取消任务 Esc, while a job runs
    QAction *actionPreview = nullptr;   // 预览字幕效果 Ctrl+P

    // Whether the table holds changes not exported since it was last filled.
    bool tableEdited() const { return m_edited; }
    // Every row as it stands; a cell without an item gives the empty text.
    SubtitleRows tablerows() const;
    // Writes the recovery file now (it is written by itself a few seconds
    // after every change).
    void keeptable();
    QString recoveryPath() const { return m_recoveryPath; }

    QString filename;
    int zijianju = 0;
    int zitisize = 15;

signals:
    void _signal1(QString msg);
    void rowsready(SubtitleRows rows);
    // A job thread's last message; an empty kind means success.
    void jobended(quint64 job, QString kind, QString message);
    void noticeposted(QString message);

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
    void importsubtitles(); // 导入字幕…
    void exportsubtitles(); // 导出字幕…
    void insertrow();       // 插入行
    void deleterows();      // 删除行
    void canceljob();       // 取消任务
    void previewsubtitles(); // 预览字幕效果 (preview.cpp)

private slots:
    void finishjob(quint64 job, QString kind, QString message);
    void shownotice(QString message);
    void drainjobs();

private:
    void createactions();
    void watchtable();
    void guardclose();
    void showtablemenu(const QPoint &position);
    void showprogressmenu(const QPoint &position);
    void showstatus(const QString &text);
    void keeprowsbefore();
    void putrowsback();
    void checkrecovery();
    void tablechanged(bool byUser);
    void replacerows(const SubtitleRows &rows);
    void importfrom(const QString &path);
    void exportthen(std::function<void()> after);
    bool exportto(const QString &path);
    QString proposedexport() const;
    void askbeforediscarding(std::function<void()> proceed);
    bool allowclose();
    void startjob(const QString &jobName, const JobBody &body, bool withRows);
    JobOutlet makeOutlet();
    void setJobButtonsEnabled(bool enabled);
    void setnotice(const QString &text, const QString &detail);
    void setstatusline(const QString &text);
    void clearnotice();

    QString m_fontDirectory;
    QString m_homePageUrl;
    JobBody m_generation;
    JobBody m_burnin;
    JobMailbox m_mailbox;
    std::map<quint64, std::thread> m_jobs;
    std::map<quint64, std::stop_source> m_jobStops;
    QSet<quint64> m_cancelledJobs;
    QString m_statusShown;
    quint64 m_lastJob = 0;
    bool m_jobRunning = false;

    // The table's keeping (rowediting.cpp, importexport.cpp, recovery.cpp).
    bool m_edited = false;   // changed by the user since last filled or exported
    bool m_exported = false; // the rows as they stand are in a file the user has
    bool m_filling = false;  // the program itself is putting rows in
    bool m_closeAgreed = false;
    bool m_keptOnce = false;
    QTimer m_autosave;
    QString m_recoveryPath;
    QString m_proposedImport; // a recovery file 导入字幕 offers first
    QString m_lastExport;
    QPersistentModelIndex m_typingIndex; // a cell being typed into, not yet committed
    QString m_typingText;
    CloseGuard *m_closeGuard = nullptr;
    Previewer *m_previewer = nullptr; // made by the first preview; a child of the window
    // The table as it was when a generation started, with its flags.
    struct RowsBefore {
        SubtitleRows rows;
        bool edited = false;
        bool exported = false;
        bool replaced = false; // the job's rows have come in since
    };
    std::optional<RowsBefore> m_rowsBefore;
};
