#include "mpvplayer.h"

#include "playererror.h"

#include <QJsonObject>
#include <QLocalSocket>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The properties watched, by the id they are observed under.
enum Observed : qint64 { ObservedPosition = 1, ObservedPause, ObservedDuration };

} // namespace

QString playervideooutput()
{
    const QString chosen = qEnvironmentVariable("ORVENDEL_PLAYER_VO").trimmed();
    if (!chosen.isEmpty())
        return chosen;
    // mpv's own choice refuses a software OpenGL renderer (a virtual
    // machine, a remote desktop, Xvfb) for its GPU output and goes on to
    // outputs that cannot draw into our window; its X11 output draws in
    // software with no OpenGL at all. mpv takes the first that works.
    return QStringLiteral("gpu,x11");
}

QString playeraudiooutput()
{
    const QString chosen = qEnvironmentVariable("ORVENDEL_PLAYER_AO").trimmed();
    if (!chosen.isEmpty())
        return chosen;
    // mpv's own list goes on to JACK after ALSA, and a JACK left in a bad
    // state (a stale lock in /dev/shm) holds mpv there for good, deaf even
    // to SIGTERM: the player would never show a frame. The desktop's sound
    // servers and ALSA cover every desktop; without them, silence.
    return QStringLiteral("pipewire,pulse,alsa");
}

QStringList mpvarguments(const PlayerOptions &options)
{
    QStringList arguments = {
        // The user's mpv.conf, scripts and saved positions would change what
        // is shown; the picture must be the one the burn-in makes.
        QStringLiteral("--no-config"),
        QStringLiteral("--resume-playback=no"),
        QStringLiteral("--load-scripts=no"),
        QStringLiteral("--osc=no"),
        QStringLiteral("--osd-level=0"),
        QStringLiteral("--ytdl=no"),
        // Idle until told what to play; at the end the last frame stays.
        QStringLiteral("--idle=yes"),
        QStringLiteral("--keep-open=always"),
        QStringLiteral("--pause"),
        QStringLiteral("--hr-seek=yes"),
        // Our end of the socket pair is its only input; keys and the mouse
        // over the video stay with the window.
        QStringLiteral("--no-terminal"),
        QStringLiteral("--input-ipc-client=fd://0"),
        QStringLiteral("--input-default-bindings=no"),
        QStringLiteral("--input-vo-keyboard=no"),
        QStringLiteral("--input-cursor=no"),
        QStringLiteral("--cursor-autohide=no"),
        // The document as the burn-in's ass filter draws it: its own styles
        // and sizes, no subtitle file of the user's found beside the video.
        QStringLiteral("--sub-auto=no"),
        QStringLiteral("--sub-ass-override=no"),
        QStringLiteral("--sub-scale=1"),
        QStringLiteral("--sub-fix-timing=no"),
        // No sound device: silence, not an error.
        QStringLiteral("--ao=%1").arg(playeraudiooutput()),
        QStringLiteral("--audio-fallback-to-null=yes"),
    };
    if (options.window != 0)
        arguments << QStringLiteral("--wid=%1").arg(options.window);
    // The GPU output only on X11, where our window is: trying the console's
    // DRM instead, mpv closes its standard input (our socket) when no
    // terminal is there.
    arguments << QStringLiteral("--gpu-context=x11egl");
    if (!options.videoOutput.isEmpty())
        arguments << QStringLiteral("--vo=%1").arg(options.videoOutput);
    return arguments;
}

MpvPlayer::MpvPlayer(QObject *parent)
    : QObject(parent)
{
    // mpv can hang before its first frame (a sound or video output that
    // never answers) and would then say nothing at all.
    m_firstFrame.setSingleShot(true);
    connect(&m_firstFrame, &QTimer::timeout, this, [this] {
        if (running() && !m_loaded)
            fail(QStringLiteral("the player (%1) showed nothing of \"%2\" within %3 s and was stopped%4")
                     .arg(m_program, m_video)
                     .arg(m_firstFrame.interval() / 1000)
                     .arg(m_lastError.isEmpty() ? QString() : QStringLiteral(": ") + m_lastError));
    });
}

MpvPlayer::~MpvPlayer()
{
    stop();
}

void MpvPlayer::start(const PlayerOptions &options)
{
    stop();
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw PlayerError(QStringLiteral("cannot make a socket to talk to the player: %1")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
    ChildOptions childOptions;
    childOptions.input = ends[1];
    // The sound libraries under it write straight to the standard error
    // when there is no sound device; mpv's own errors come over the socket.
    childOptions.errorLog = QStringLiteral("/dev/null");
    ChildHandle child = m_children.start(options.program, mpvarguments(options), childOptions);
    ::close(ends[1]);
    const ChildStatus status = m_children.status(child);
    if (!status.started) {
        ::close(ends[0]);
        throw PlayerError(status.message);
    }

    auto *socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(ends[0])) {
        ::close(ends[0]);
        delete socket;
        m_children.stopchild(child);
        throw PlayerError(QStringLiteral("cannot talk to the player \"%1\": %2").arg(options.program, socket->errorString()));
    }
    m_child = child;
    m_pid = m_children.processid(child);
    m_program = options.program;
    m_firstFrame.setInterval(std::max(1, options.firstFrameSeconds) * 1000);
    m_socket = socket;
    m_lastError.clear();
    connect(socket, &QLocalSocket::readyRead, this, &MpvPlayer::readlines);
    connect(socket, &QLocalSocket::disconnected, this, &MpvPlayer::ended, Qt::QueuedConnection);

    command({QStringLiteral("request_log_messages"), QStringLiteral("error")});
    command({QStringLiteral("observe_property"), ObservedPosition, QStringLiteral("time-pos")});
    command({QStringLiteral("observe_property"), ObservedPause, QStringLiteral("pause")});
    command({QStringLiteral("observe_property"), ObservedDuration, QStringLiteral("duration")});
}

void MpvPlayer::stop()
{
    if (m_socket != nullptr) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
        m_socket = nullptr;
    }
    // Closing the socket alone would end it; a kill makes sure it is gone
    // and reaped before we go on.
    if (!m_child.isNull())
        m_children.stopchild(m_child);
    m_child = ChildHandle();
    m_replies.clear();
    m_video.clear();
    m_loaded = false;
    m_fileLoaded = false;
    m_firstFrame.stop();
    m_pending = nullptr;
    m_stopAt.reset();
    m_position = 0;
    m_duration = 0;
    m_paused = true;
}

void MpvPlayer::command(const QJsonArray &command, Reply done)
{
    if (m_socket == nullptr)
        return;
    const qint64 id = m_nextRequest++;
    if (done)
        m_replies.insert(id, std::move(done));
    m_socket->write(mpvcommandline(command, id));
}

void MpvPlayer::load(const QString &video, const QString &subtitles)
{
    m_video = video;
    m_subtitles = subtitles;
    m_loaded = false;
    m_fileLoaded = false;
    m_stopAt.reset();
    command({QStringLiteral("loadfile"), video, QStringLiteral("replace")});
    setplaying(false);
    if (running())
        m_firstFrame.start();
}

void MpvPlayer::whenloaded(std::function<void()> action)
{
    if (m_loaded)
        action();
    else
        m_pending = std::move(action);
}

void MpvPlayer::seek(double seconds)
{
    whenloaded([this, seconds] {
        m_stopAt.reset();
        setplaying(false);
        command({QStringLiteral("seek"), seconds, QStringLiteral("absolute+exact")});
    });
}

void MpvPlayer::playspan(double from, double to)
{
    whenloaded([this, from, to] {
        m_stopAt = to;
        m_stopArmed = false; // positions before the seek's frame are not the span's
        command({QStringLiteral("seek"), from, QStringLiteral("absolute+exact")});
        setplaying(true);
    });
}

void MpvPlayer::skip(double seconds)
{
    if (!m_loaded)
        return;
    m_stopAt.reset();
    command({QStringLiteral("seek"), seconds, QStringLiteral("relative+exact")});
}

void MpvPlayer::play()
{
    if (!m_loaded)
        return;
    m_stopAt.reset();
    setplaying(true);
}

void MpvPlayer::pause()
{
    if (!m_loaded)
        return;
    m_stopAt.reset();
    setplaying(false);
}

void MpvPlayer::togglepause()
{
    if (m_paused)
        play();
    else
        pause();
}

void MpvPlayer::setplaying(bool playing)
{
    command({QStringLiteral("set_property"), QStringLiteral("pause"), !playing});
}

void MpvPlayer::reloadsubtitles()
{
    if (!m_fileLoaded)
        return; // the file is read when the video has loaded
    command({QStringLiteral("sub-reload")}, [this](const MpvMessage &) { emit subtitlesreloaded(); });
}

void MpvPlayer::readlines()
{
    while (m_socket != nullptr && m_socket->canReadLine()) {
        const QByteArray line = m_socket->readLine().trimmed();
        if (line.isEmpty())
            continue;
        try {
            handle(readmpvmessage(line));
        } catch (const PlayerError &error) {
            std::fprintf(stderr, "player: %s\n", error.what());
        }
    }
}

void MpvPlayer::handle(const MpvMessage &message)
{
    switch (message.kind) {
    case MpvMessage::Kind::Reply: {
        const Reply done = m_replies.take(message.requestId);
        if (done)
            done(message);
        break;
    }
    case MpvMessage::Kind::Event:
        handleevent(message);
        break;
    case MpvMessage::Kind::PropertyChange:
        handleproperty(message);
        break;
    }
}

void MpvPlayer::handleevent(const MpvMessage &message)
{
    const QString &event = message.event;
    if (event == QLatin1String("log-message")) {
        // Without a sound device the audio outputs complain, and mpv plays
        // on in silence: that is no reason to give.
        if (!message.name.startsWith(QLatin1String("ao")))
            m_lastError = message.text;
    } else if (event == QLatin1String("file-loaded")) {
        m_fileLoaded = true;
        if (!m_subtitles.isEmpty())
            command({QStringLiteral("sub-add"), m_subtitles, QStringLiteral("select")});
    } else if (event == QLatin1String("playback-restart")) {
        if (m_fileLoaded && !m_loaded)
            checkshown();
        else if (m_loaded) {
            m_stopArmed = true;
            emit framesettled();
        }
    } else if (event == QLatin1String("end-file") && message.reason == QLatin1String("error")) {
        fail(QStringLiteral("mpv cannot play \"%1\": %2").arg(m_video, message.text.isEmpty() ? m_lastError : message.text));
    }
}

// The first frame is up: whether mpv found a video output that shows it.
void MpvPlayer::checkshown()
{
    command({QStringLiteral("get_property"), QStringLiteral("vo-configured")}, [this](const MpvMessage &reply) {
        if (!reply.data.toBool()) {
            fail(QStringLiteral("mpv cannot show the video \"%1\"%2")
                     .arg(m_video, m_lastError.isEmpty() ? QString() : QStringLiteral(": ") + m_lastError));
            return;
        }
        command({QStringLiteral("get_property"), QStringLiteral("video-params")}, [this](const MpvMessage &params) {
            const QJsonObject shape = params.data.toObject();
            m_size = QSize(shape.value(QStringLiteral("dw")).toInt(), shape.value(QStringLiteral("dh")).toInt());
            m_loaded = true;
            m_firstFrame.stop();
            // What was asked for meanwhile goes first: what the loaded()
            // handlers ask for comes after it.
            if (m_pending) {
                const std::function<void()> pending = std::move(m_pending);
                m_pending = nullptr;
                pending();
            }
            emit loaded(m_size);
            emit framesettled();
        });
    });
}

void MpvPlayer::handleproperty(const MpvMessage &message)
{
    switch (message.observeId) {
    case ObservedPosition:
        if (!message.data.isDouble())
            return;
        m_position = message.data.toDouble();
        emit positionchanged(m_position);
        // A span ends at the first frame at or past its end.
        if (m_stopAt && m_stopArmed && m_position >= *m_stopAt) {
            m_stopAt.reset();
            setplaying(false);
        }
        break;
    case ObservedPause:
        if (!message.data.isBool())
            return;
        m_paused = message.data.toBool();
        emit pausedchanged(m_paused);
        break;
    case ObservedDuration:
        if (!message.data.isDouble())
            return;
        m_duration = message.data.toDouble();
        emit durationchanged(m_duration);
        break;
    default:
        break;
    }
}

// Our end of the socket closed: mpv has ended or is ending.
void MpvPlayer::ended()
{
    if (m_socket == nullptr)
        return;
    ChildStatus status = m_children.status(m_child);
    if (!status.exited)
        status = m_children.stopchild(m_child);
    QString why = QStringLiteral("the player (%1) %2").arg(m_program, status.message);
    if (!m_lastError.isEmpty())
        why += QStringLiteral(": ") + m_lastError;
    fail(why);
}

void MpvPlayer::fail(const QString &why)
{
    stop();
    emit failed(why);
}
