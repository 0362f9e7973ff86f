#pragma once

#include "childprocesses.h"
#include "mpvmessage.h"

#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

class QLocalSocket;

// How mpv is started.
struct PlayerOptions {
    QString program = QStringLiteral("mpv"); // looked up on the search path unless it holds a slash
    quint64 window = 0;                        // the X window it draws into (--wid); 0: a window of its own
    QString videoOutput;                       // --vo, a list mpv tries in order; empty: mpv's own choice
    int firstFrameSeconds = 30;                // a load that shows no frame by then fails
};

// The video output named by ORVENDEL_PLAYER_VO (for instance x11), else
// mpv's GPU output where OpenGL is accelerated and its X11 output where it
// is not or is missing ("gpu,x11"), so that the player runs on any X11
// display.
QString playervideooutput();

// The sound outputs named by ORVENDEL_PLAYER_AO, else the desktop's sound
// servers and ALSA ("pipewire,pulse,alsa"), never JACK, whose broken state
// can hold mpv for good; without any of them mpv plays in silence.
QString playeraudiooutput();

// mpv's command line: no user configuration, idle and paused, talking over
// its standard input, the ASS document drawn as it stands (no style of
// mpv's own over it, no other subtitle file picked up), silent without a
// sound device, and exiting when our end of the connection closes.
QStringList mpvarguments(const PlayerOptions &options);

// The mpv program as a child process of its own (a job's stopchildren never
// ends it), driven over its JSON IPC through a socket pair that is its
// standard input: the program dying closes our end, and mpv quits as soon
// as it sees its end close. Everything runs on the thread that made the
// object, through its event loop: commands go out at once, replies and
// events come back as signals. Destroying the object ends mpv.
class MpvPlayer : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const MpvMessage &reply)>;

    explicit MpvPlayer(QObject *parent = nullptr);
    ~MpvPlayer() override;

    // Starts mpv, idle, with nothing loaded. Throws PlayerError naming the
    // program when it cannot be started.
    void start(const PlayerOptions &options);
    // Started and not yet seen to end.
    bool running() const { return m_socket != nullptr; }
    // Ends mpv and forgets the video; no signal comes.
    void stop();
    // mpv's process id while it runs, else 0.
    qint64 pid() const { return running() ? m_pid : 0; }

    // Opens the video with this subtitle file, paused; loaded() once its
    // first frame is shown. A seek or span asked for meanwhile waits for it.
    // No frame within the options' firstFrameSeconds: mpv is ended and
    // failed() says so.
    void load(const QString &video, const QString &subtitles);
    QString video() const { return m_video; }
    bool isloaded() const { return m_loaded; }
    QSize videosize() const { return m_size; }

    double position() const { return m_position; }
    double duration() const { return m_duration; }
    bool paused() const { return m_paused; }

    // Shows the frame at `seconds` exactly and pauses there.
    void seek(double seconds);
    // From `from` (exactly), playing, until `to` is reached; then paused.
    void playspan(double from, double to);
    // Moves the playhead by `seconds` exactly, playing on or staying paused.
    void skip(double seconds);
    void play();
    void pause();
    void togglepause();
    // Has mpv read the subtitle file again; subtitlesreloaded() once done.
    void reloadsubtitles();

    // Sends any command; `done` gets mpv's reply.
    void command(const QJsonArray &command, Reply done = {});

signals:
    void loaded(QSize videoSize);
    void positionchanged(double seconds);
    void pausedchanged(bool paused);
    void durationchanged(double seconds);
    // The frame after a seek (or the load) is on screen.
    void framesettled();
    void subtitlesreloaded();
    // mpv ended, or cannot play or show the video: the player is stopped,
    // `why` says what happened in plain words.
    void failed(QString why);

private:
    void readlines();
    void handle(const MpvMessage &message);
    void handleevent(const MpvMessage &message);
    void handleproperty(const MpvMessage &message);
    void whenloaded(std::function<void()> action);
    void checkshown();
    void ended();
    void fail(const QString &why);
    void setplaying(bool playing);

    ChildProcesses m_children; // mpv alone
    ChildHandle m_child;
    qint64 m_pid = 0;
    QString m_program;
    QLocalSocket *m_socket = nullptr;
    qint64 m_nextRequest = 1;
    QHash<qint64, Reply> m_replies;
    QString m_lastError; // the last error line mpv logged

    QString m_video;
    QString m_subtitles;
    bool m_loaded = false;
    bool m_fileLoaded = false; // mpv has opened the file; its first frame may not be shown yet
    QTimer m_firstFrame;       // from a load until its first frame is shown
    std::function<void()> m_pending; // the last seek or span asked for before the video was shown
    QSize m_size;
    double m_position = 0;
    double m_duration = 0;
    bool m_paused = true;
    std::optional<double> m_stopAt; // a span's end, while one plays
    bool m_stopArmed = false;       // its first frame has been shown
};
