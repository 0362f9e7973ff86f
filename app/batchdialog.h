#pragma once

#include "batchlist.h"
#include "controlsnapshot.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class JobClient;
class JobRunner;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class SubtitleTable;
class TableKeeper;

// 批量生成: a list of videos, each generated in turn with the window's
// settings through the window's own job runner (one job at a time, so the
// window starts none meanwhile, but its table stays free for correcting),
// each video's subtitles written beside it or into a chosen folder, never
// over an existing file unless asked. One line per video tells its state; a
// failure goes on to the next video, 取消 stops once the current one is
// cancelled. A double-click on a finished video opens it in the window.
class BatchDialog : public QDialog {
    Q_OBJECT
public:
    using Controls = std::function<ControlSnapshot(bool withRows)>;
    // Asks for videos (several at once) or a folder, and hands the answer to
    // `chosen` (nothing on cancel). Seams for tests.
    using FilesChooser = std::function<void(QWidget *parent, const QString &caption, const QString &filter,
                                            std::function<void(const QStringList &)> chosen)>;
    using FolderChooser =
        std::function<void(QWidget *parent, const QString &caption, std::function<void(const QString &)> chosen)>;

    // `generation` is the window's 生成字幕 job; `choosevideo` makes a video
    // the window's, as 选择视频 does.
    BatchDialog(JobRunner *jobs, JobBody generation, Controls controls, SubtitleTable *table, TableKeeper *keeper,
                std::function<void(const QString &video)> choosevideo, QWidget *parent = nullptr);
    ~BatchDialog() override;

    FilesChooser filesDialog;
    FolderChooser folderDialog;

    const BatchList &list() const { return m_list; }
    // The state texts, one per video, as the list shows them.
    QStringList states() const;
    bool running() const { return m_running; }

    // Adds the videos that are not in the list yet.
    void addvideos(const QStringList &paths);
    // Where the subtitles go: an empty folder means beside each video.
    void setoutputfolder(const QString &folder);
    QString outputfolder() const;

public slots:
    void showbatch();   // 批量生成…
    void choosevideos(); // 添加视频…
    void removeselected();
    void moveup();
    void movedown();
    void startall();   // 全部生成
    void cancel();     // 取消
    void openvideo(int row); // a finished video into the window

signals:
    // A video's line has a new state text.
    void statechanged(int row, QString text);
    // The run has ended: every video tried, or 取消 taken.
    void batchended();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void build();
    void refresh();
    void refreshrow(int row);
    void updatecontrols();
    QList<int> selectedrows() const;
    void select(const QList<int> &rows);
    void runnext();
    void endrun(const QString &summary);
    void jobended(const QString &kind, const QString &message, bool cancelled);
    QString outputfor(const QString &video) const;

    JobRunner *m_jobs;
    const JobBody m_generation;
    const Controls m_controls;
    SubtitleTable *m_table;
    TableKeeper *m_keeper;
    const std::function<void(const QString &)> m_choosevideo;
    JobClient *m_client; // a child: the batch's jobs report here

    BatchList m_list;
    bool m_running = false;
    bool m_stopping = false; // 取消 was asked for
    int m_current = -1;      // the video whose job runs
    ControlSnapshot m_snapshot; // the window's controls when 全部生成 was pressed
    QString m_folder;

    QTreeWidget *m_view = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QRadioButton *m_beside = nullptr;
    QRadioButton *m_intoFolder = nullptr;
    QLineEdit *m_folderText = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    QComboBox *m_format = nullptr;
    QCheckBox *m_overwrite = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_close = nullptr;
};
