#pragma once

#include "controlsnapshot.h"
#include "mpvplayer.h"
#include "playerdocument.h"
#include "rowfollower.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class PreviewWindow;
class StyledLines;
class SubtitleTable;

// The player of the 字幕预览 window: mpv showing the chosen video with the
// document 转换视频 would burn with the controls as they stand, the
// transport, and the table's current row and the playhead following each
// other while the window is open. The document is kept line by line: a
// change of the rows rebuilds the lines of the rows it names, and the
// document is written again at once, off the GUI thread (changes coming
// together are taken together, at most one write in 100 ms). A table of up
// to 2,000 rows goes to mpv whole; of a longer one, the rows within five
// minutes of the playhead (mpv reads its whole file again at each change).
class PreviewPlayer : public QObject {
    Q_OBJECT
public:
    using Controls = std::function<ControlSnapshot(bool withRows)>;

    PreviewPlayer(SubtitleTable *table, Controls controls, QObject *parent = nullptr);
    ~PreviewPlayer() override;

    // Whether the player can run here: an X11 display (mpv draws into a
    // window of ours only there) and the mpv program on the search path.
    // When not, `why` says so for the user, with how to put it right.
    static bool available(QString *why);

    // Plays `video` in `window`, paused at the current row's start (the
    // first row's when none is current); the window comes up once the video
    // shows. Returns false, saying why in `why` (for the user), when mpv
    // cannot be started: then the window is left alone.
    bool open(PreviewWindow *window, const QString &video, QString *why);
    // The player runs for the window.
    bool active() const { return m_player.running(); }
    // Ends the player; the window keeps what it shows.
    void stop();
    // The document mpv was last given; empty before the first.
    QString document() const;

public slots:
    void playpause(); // 播放/暂停
    void playrow();   // 播放当前行: from the row's start to its end, then paused
    void back();      // 后退 1 秒
    void forward();   // 前进 1 秒
    void setstart();  // 设为开始时间: the current row starts at the playhead
    void setend();    // 设为结束时间: the current row ends at the playhead
    // Shows the frame at `seconds`, paused; the row holding it becomes current.
    void seekto(double seconds);
    // The table or a style control changed: the document is written and
    // read again shortly (changes coming together are taken at once).
    void refresh();

signals:
    // The player died or cannot show the video; `why` is for the user.
    void failed(QString why);
    // A transport key came while no player runs: the window is to be opened
    // (the transport's action follows once the video shows).
    void wanted();
    // Where the video is, as mpv reports it.
    void playheadmoved(double seconds);
    // It plays, or not (paused, stopped).
    void playingchanged(bool playing);

private:
    enum class Pending { Nothing, Play, PlayRow };
    void writedocument();
    // A long table's stretch given to mpv holds `seconds` well inside it;
    // when it is moved and `write` is set, the document is written at once.
    void keepnear(double seconds, bool write);
    void follownotices();
    void seektorow(int row);
    void settime(int column);
    void failedbyplayer(const QString &why);

    SubtitleTable *m_table;
    Controls m_controls;
    MpvPlayer m_player;
    RowFollower m_follower;
    PlayerDocument m_file;
    std::unique_ptr<StyledLines> m_lines; // the document's lines, from the first open on
    QPointer<PreviewWindow> m_window;
    QTimer m_refresh;
    QElapsedTimer m_written; // since the document was last handed to be written
    qint64 m_stretchFrom = 0; // a long table: the rows overlapping these milliseconds go to mpv
    qint64 m_stretchTo = -1;  // -1: the whole table
    Pending m_pending = Pending::Nothing;
    QString m_documentTrouble; // the notice shown while the rows cannot make a document
    bool m_playing = false;    // as last said by playingchanged()
    bool m_followOnce = false; // a step's frame: the row follows even though paused
    double m_rowEnd = -1;      // while 播放当前行 plays: the row stays current up to its end
};
