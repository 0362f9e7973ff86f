#pragma once

#include "controlsnapshot.h"
#include "jobmailbox.h"
#include "settings.h"
#include "subtitlerow.h"
#include "ui_form.h"

#include <QMainWindow>
#include <QMetaType>
#include <QUrl>
#include <functional>
#include <map>
#include <thread>

// The one window of the program. Its widgets come from Ui_Form; its jobs run
// on their own threads and talk back only through the window's signals.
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

    // The controls as they stand; the table rows only when `withRows`.
    ControlSnapshot snapshot(bool withRows) const;

    bool jobRunning() const { return m_jobRunning; }

    // Joins every job thread; returns once all have ended.
    void waitForJobs();

    // Seams for tests: the desktop's launcher and the file dialog.
    DesktopLauncher launcher;
    FileChooser fileDialog;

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

private slots:
    void finishjob(quint64 job, QString kind, QString message);
    void shownotice(QString message);
    void drainjobs();

private:
    void startjob(const QString &jobName, const JobBody &body, bool withRows);
    JobOutlet makeOutlet();
    void setJobButtonsEnabled(bool enabled);
    void setnotice(const QString &text, const QString &detail);
    void clearnotice();

    QString m_fontDirectory;
    QString m_homePageUrl;
    JobBody m_generation;
    JobBody m_burnin;
    JobMailbox m_mailbox;
    std::map<quint64, std::thread> m_jobs;
    quint64 m_lastJob = 0;
    bool m_jobRunning = false;
};
