#include "previewplayer.h"

#include "assdocument.h"
#include "burninjob.h"
#include "playererror.h"
#include "playertimes.h"
#include "preview.h"
#include "previewwindow.h"
#include "styledlines.h"
#include "subtitlemodel.h"
#include "subtitletable.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <utility>
#include <exception>
#include <system_error>

namespace {

// Changes coming together (a slider dragged, rows typed fast) are written
// at most this often; a change after a quiet spell is written at once.
constexpr qint64 refreshMillis = 100;

// mpv reads its whole subtitle file again for every change, about 4 µs a
// line: a table this long is given whole; of a longer one only the rows
// within five minutes of the playhead, moved on when the playhead comes
// within two minutes of an end of that stretch.
constexpr int wholeRows = 2000;
constexpr qint64 stretchHalfMs = 5 * 60 * 1000;
constexpr qint64 stretchEdgeMs = 2 * 60 * 1000;

} // namespace

PreviewPlayer::PreviewPlayer(SubtitleTable *table, Controls controls, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_controls(std::move(controls))
    , m_follower(table)
{
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (active())
            writedocument();
    });
    connect(&m_file, &PlayerDocument::written, this, [this] {
        if (active())
            m_player.reloadsubtitles();
    });
    connect(&m_file, &PlayerDocument::failed, this, [this](const QString &why) {
        if (m_window)
            m_window->setnotice(QStringLiteral("播放器的字幕无法更新：%1").arg(why));
    });
    follownotices();
    connect(&m_follower, &RowFollower::picked, this, &PreviewPlayer::seektorow);

    connect(&m_player, &MpvPlayer::positionchanged, this, [this](double seconds) {
        if (m_window)
            m_window->setposition(seconds, m_player.duration());
        emit playheadmoved(seconds);
        keepnear(seconds, true);
        if (!m_player.paused() && (m_rowEnd < 0 || seconds < m_rowEnd))
            m_follower.follow(seconds);
    });
    connect(&m_player, &MpvPlayer::durationchanged, this, [this](double seconds) {
        if (m_window)
            m_window->setposition(m_player.position(), seconds);
    });
    connect(&m_player, &MpvPlayer::pausedchanged, this, [this](bool paused) {
        if (m_window)
            m_window->setplaying(!paused);
        m_playing = !paused;
        emit playingchanged(!paused);
    });
    connect(&m_player, &MpvPlayer::framesettled, this, [this] {
        if (m_followOnce) {
            m_followOnce = false;
            m_follower.follow(m_player.position());
        }
    });
    connect(&m_player, &MpvPlayer::loaded, this, [this](QSize size) {
        if (!m_window)
            return;
        m_window->showvideo(size);
        m_window->settransportenabled(true);
        const Pending pending = m_pending;
        m_pending = Pending::Nothing;
        if (pending == Pending::Play)
            m_player.play();
        else if (pending == Pending::PlayRow)
            playrow();
    });
    connect(&m_player, &MpvPlayer::failed, this, &PreviewPlayer::failedbyplayer);
}

// The model names the rows each change touched: only their lines are made
// again (once the lines exist: the first open makes them all).
void PreviewPlayer::follownotices()
{
    const SubtitleModel *model = m_table->model();
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        if (m_lines)
            m_lines->changed(from.row(), to.row());
        refresh();
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (m_lines)
            m_lines->inserted(first, last);
        refresh();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        if (m_lines)
            m_lines->removed(first, last);
        refresh();
    });
    const auto allrows = [this] {
        if (m_lines)
            m_lines->reset();
        refresh();
    };
    connect(model, &QAbstractItemModel::modelReset, this, allrows);
    connect(model, &QAbstractItemModel::layoutChanged, this, allrows);
}

PreviewPlayer::~PreviewPlayer()
{
    // Cut first, so that nothing the player sends while stopping reaches an object being
    // destroyed.
    m_player.disconnect(this);
    m_player.stop();
}

// `why` is written only when the answer is false, and must then point to a string.
bool PreviewPlayer::available(QString *why)
{
    const QString platform = QGuiApplication::platformName();
    // xcb is Qt's X11 platform plugin, which is also the one in use under XWayland.
    if (platform != QLatin1String("xcb")) {
        *why = QStringLiteral("播放器只能在 X11 桌面上显示视频（当前的显示方式是 %1），这里显示的是静止画面").arg(platform);
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        *why = QStringLiteral("没有找到播放器 mpv，这里显示的是静止画面。请安装 mpv（例如 sudo apt install mpv），"
                              "然后再按 Ctrl+P");
        return false;
    }
    return true;
}

bool PreviewPlayer::open(PreviewWindow *window, const QString &video, QString *why)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    const int current = m_table->currentRow();
    const int row = current >= 0 ? current : (m_table->rowcount() > 0 ? 0 : -1);
    const RowSpan span = m_follower.span(row);
    const double start = span.valid ? span.start : 0.0;
    try {
        keepnear(start, false);
        writedocument(); // the first time, into a new file at once
        if (m_window != window) {
            if (m_window)
                m_window->disconnect(this);
            m_window = window;
            connect(window, &PreviewWindow::closed, this, &PreviewPlayer::stop);
        }
        if (!m_player.running())
            m_player.start(PlayerOptions{program, window->videowindow(), playervideooutput()});
    } catch (const PlayerError &error) {
        *why = QStringLiteral("播放器无法启动（%1），这里显示的是静止画面；按 Ctrl+P 再试")
                   .arg(QString::fromUtf8(error.what()));
        return false;
    } catch (const std::system_error &error) {
        *why = QStringLiteral("播放器无法启动（cannot start its thread: %1），这里显示的是静止画面；按 Ctrl+P 再试")
                   .arg(QString::fromUtf8(error.what()));
        return false;
    }
    // Up before the video loads: frames that mpv shows into a window not
    // yet on screen may never reach it.
    window->showvideo(m_player.isloaded() ? m_player.videosize() : QSize());
    m_follower.setactive(true);
    if (m_player.video() != video)
        m_player.load(video, m_file.path());
    m_player.seek(seektarget(start));
    return true;
}

void PreviewPlayer::stop()
{
    m_player.stop();
    m_refresh.stop();
    m_follower.setactive(false);
    m_pending = Pending::Nothing;
    m_followOnce = false;
    m_rowEnd = -1;
    if (m_window) {
        m_window->settransportenabled(false);
        m_window->setplaying(false);
    }
    if (std::exchange(m_playing, false))
        emit playingchanged(false);
}

QString PreviewPlayer::document() const
{
    return m_file.document();
}

void PreviewPlayer::failedbyplayer(const QString &why)
{
    // Stopped before failed() goes out, so whoever hears it finds the player already reset.
    stop();
    // mpv found no way to show video on this display: say what to try.
    static const QStringList videoTrouble = {QStringLiteral("video_out"), QStringLiteral("--vo"),
                                             QStringLiteral("KMS"), QStringLiteral("OpenGL"), QStringLiteral("GLX"),
                                             QStringLiteral("EGL")};
    for (const QString &sign : videoTrouble) {
        // The first match adds the advice and returns, so failed() is emitted once however many
        // signs the message holds.
        if (why.contains(sign, Qt::CaseInsensitive)) {
            emit failed(why + QStringLiteral("。播放器无法在这个显示器上显示视频：请确认桌面是 X11（或 XWayland），"
                                             "或者在启动程序前设置环境变量 ORVENDEL_PLAYER_VO=x11 再试"));
            return;
        }
    }
    emit failed(why);
}

void PreviewPlayer::writedocument()
{
    // The style as it stands; the rows as the lines hold them.
    const SubtitleStyle style = burninstyle(m_controls(false));
    StyledLines::Parts parts;
    try {
        if (m_lines)
            m_lines->setstyle(style);
        else
            m_lines = std::make_unique<StyledLines>(m_table->model()->rows(), style);
        if (m_table->rowcount() <= wholeRows)
            parts = m_lines->parts();
        else {
            if (m_stretchTo < 0)
                keepnear(m_player.position(), false);
            parts = m_lines->parts(m_stretchFrom, m_stretchTo);
        }
    } catch (const std::exception &error) {
        // The player keeps the last document that could be made.
        m_documentTrouble = QStringLiteral("表格中的字幕有误，播放器仍显示修改前的字幕：%1").arg(QString::fromUtf8(error.what()));
        if (m_window)
            m_window->setnotice(m_documentTrouble);
        if (!m_file.isopen())
            m_file.open({AssDocument::headertext(style), {}}); // a file for mpv to read all the same
        return;
    }
    if (!m_documentTrouble.isEmpty()) {
        if (m_window && m_window->notice() == m_documentTrouble)
            m_window->setnotice(QString());
        m_documentTrouble.clear();
    }
    m_written.start();
    if (m_file.isopen())
        m_file.write(std::move(parts));
    else
        m_file.open(parts); // throws PlayerError
}

void PreviewPlayer::keepnear(double seconds, bool write)
{
    if (m_table->rowcount() <= wholeRows) {
        m_stretchTo = -1;
        return;
    }
    const qint64 ms = std::max<qint64>(std::llround(seconds * 1000), 0);
    const bool inside = m_stretchTo >= 0 && (m_stretchFrom == 0 || ms >= m_stretchFrom + stretchEdgeMs)
        && ms <= m_stretchTo - stretchEdgeMs;
    if (inside)
        return;
    m_stretchFrom = std::max<qint64>(ms - stretchHalfMs, 0);
    m_stretchTo = ms + stretchHalfMs;
    // At once: the frame sought is to show its subtitles.
    if (write && active()) {
        m_refresh.stop();
        writedocument();
    }
}

void PreviewPlayer::refresh()
{
    if (!active() || m_refresh.isActive())
        return;
    // At once after a quiet spell (still after the changes made together
    // with this one); else when the spell is over.
    const qint64 since = m_written.isValid() ? m_written.elapsed() : refreshMillis;
    m_refresh.start(int(std::max<qint64>(refreshMillis - since, 0)));
}

void PreviewPlayer::seektorow(int row)
{
    if (!active())
        return; // a pick while the video loads waits for it
    const RowSpan span = m_follower.span(row);
    if (span.valid) {
        m_rowEnd = -1;
        keepnear(span.start, true);
        m_player.seek(seektarget(span.start));
    }
}

void PreviewPlayer::playpause()
{
    // Playing on or pausing by hand lifts the limit of a single row, so the selection follows the
    // video again.
    m_rowEnd = -1;
    if (m_player.isloaded()) {
        m_player.togglepause();
        return;
    }
    m_pending = Pending::Play;
    // An active player is already loading and will find the request; otherwise wanted() asks for
    // the player to be opened.
    if (!active())
        emit wanted();
}

void PreviewPlayer::playrow()
{
    if (!m_player.isloaded()) {
        m_pending = Pending::PlayRow;
        if (!active())
            emit wanted();
        return;
    }
    const RowSpan span = m_follower.span(m_table->currentRow());
    if (!span.valid)
        return;
    m_rowEnd = span.end;
    keepnear(span.start, true);
    m_player.playspan(seektarget(span.start), span.end);
}

void PreviewPlayer::back()
{
    if (!m_player.isloaded())
        return;
    // Set before the skip, so the frame it settles on finds the flag.
    m_followOnce = true;
    m_rowEnd = -1;
    m_player.skip(-1.0);
}

void PreviewPlayer::forward()
{
    if (!m_player.isloaded())
        return;
    m_followOnce = true;
    m_rowEnd = -1;
    m_player.skip(1.0);
}

void PreviewPlayer::seekto(double seconds)
{
    if (!active())
        return; // a seek while the video loads is made once it shows
    m_rowEnd = -1;
    keepnear(seconds, true);
    m_player.seek(seektarget(seconds));
    // The time is known: the row holding it need not wait for the frame.
    m_follower.follow(seconds);
}

void PreviewPlayer::settime(int column)
{
    // Needs a loaded video, whose position is the time written, and a current row to take it.
    // Column 0 is the start and column 1 the end, as setstart() and setend() pass them.
    const int row = m_table->currentRow();
    if (!m_player.isloaded() || row < 0)
        return;
    m_table->editcell(row, column, playheadtext(m_player.position()));
}

void PreviewPlayer::setstart()
{
    settime(0);
}

void PreviewPlayer::setend()
{
    settime(1);
}
