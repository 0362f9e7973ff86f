#include "previewsession.h"

#include "burninjob.h"
#include "noticebar.h"
#include "preview.h"
#include "previewer.h"
#include "previewplayer.h"
#include "previewwindow.h"
#include "subtitlemodel.h"
#include "subtitletable.h"
#include "waveformstrip.h"
#include "windowactions.h"

#include <QAction>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <system_error>

namespace {

const QString failurePrefix = QStringLiteral("预览失败：");

} // namespace

PreviewSession::PreviewSession(QWidget *window, SubtitleTable *table, NoticeBar *notices, Controls controls,
                               const WindowActions &actions)
    : m_window(window)
    , m_table(table)
    , m_notices(notices)
    , m_controls(std::move(controls))
    , m_windowActions(actions.previewwindowactions())
    , m_playPause(actions.playPause)
    , m_back(actions.back)
    , m_forward(actions.forward)
    , m_player(std::make_unique<PreviewPlayer>(table, m_controls))
    , m_strip(std::make_unique<WaveformStrip>(table, notices))
{
    PreviewPlayer *player = m_player.get();
    connect(player, &PreviewPlayer::wanted, this, &PreviewSession::previewsubtitles);
    connect(player, &PreviewPlayer::playheadmoved, this, &PreviewSession::playheadmoved);
    connect(player, &PreviewPlayer::playingchanged, this, &PreviewSession::playingchanged);
    connect(player, &PreviewPlayer::failed, this, &PreviewSession::failed);
    // The strip hears of the player only through the session.
    connect(this, &PreviewSession::playheadmoved, m_strip.get(), &WaveformStrip::setplayhead);
    connect(this, &PreviewSession::playingchanged, m_strip.get(), &WaveformStrip::setplaying);
    connect(m_strip.get(), &WaveformStrip::seekrequested, player, &PreviewPlayer::seekto);
    // The window stays, with the frame of the current row and why.
    connect(this, &PreviewSession::failed, this, [this](const QString &why) {
        std::fprintf(stderr, "player failed: %s\n", qUtf8Printable(why));
        PreviewRequest request;
        if (makerequest(request))
            renderstill(std::move(request),
                        QStringLiteral("播放器已停止（%1），这里显示的是静止画面；按 Ctrl+P 重新启动播放器").arg(why));
    });
}

PreviewSession::~PreviewSession()
{
    // mpv goes first, then the window (the strip's view with it), then the
    // render thread.
    m_player->stop();
    delete m_preview.data();
}

PreviewWindow *PreviewSession::previewwindow() const
{
    return m_preview;
}

void PreviewSession::fail(const QString &message)
{
    std::fprintf(stderr, "preview failed: %s\n", qUtf8Printable(message));
    m_notices->setnotice(failurePrefix + message, failurePrefix + message);
    // A window opened for a player that could not play, with nothing else
    // to show, goes again.
    if (m_preview && !m_player->active() && m_preview->frame().isNull())
        m_preview->hide();
}

bool PreviewSession::makerequest(PreviewRequest &request)
{
    const ControlSnapshot controls = m_controls(true);
    if (controls.filename.isEmpty()) {
        std::fprintf(stderr, "preview failed: no video chosen\n");
        m_notices->setnotice(failurePrefix + QStringLiteral("请先选择视频"), failurePrefix + QStringLiteral("请先选择视频"));
        return false;
    }
    // The rows and the style the burn-in would take; the moment from the
    // current row as it stands in the table.
    try {
        request.video = controls.filename;
        request.document = previewdocument(burninstyle(controls), controls.rowlist);
        const SubtitleModel *model = m_table->model();
        const int current = m_table->currentRow();
        const int row = current >= 0 && current < model->size() ? current : 0;
        request.seconds = model->size() > 0 ? previewseconds({subtitlerow(model->row(row))}, 0) : 0;
    } catch (const std::exception &error) {
        fail(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

PreviewWindow *PreviewSession::window()
{
    if (!m_preview) {
        m_preview = new PreviewWindow(m_window);
        m_preview->addActions(m_windowActions); // their keys work there too
        m_preview->settransportactions(m_playPause, m_back, m_forward);
    }
    return m_preview;
}

void PreviewSession::previewsubtitles()
{
    PreviewRequest request;
    if (!makerequest(request))
        return;

    QString why;
    if (PreviewPlayer::available(&why)) {
        PreviewWindow *shown = window();
        if (!m_stillWhy.isEmpty() && shown->notice() == m_stillWhy)
            shown->setnotice(QString()); // tried again: the reason may be gone
        m_strip->show(shown, request.video); // in before the window takes its size
        if (m_player->open(shown, request.video, &why)) {
            m_stillWhy.clear();
            if (m_notices->showing(failurePrefix))
                m_notices->clearnotice();
            return;
        }
    }
    m_player->stop();
    // An open window's strip takes the video at once; its picture follows.
    if (m_preview && m_preview->isVisible())
        m_strip->show(m_preview, request.video);
    renderstill(std::move(request), why);
}

void PreviewSession::videochanged()
{
    if (m_preview && m_preview->isVisible())
        previewsubtitles();
}

void PreviewSession::jobended()
{
    m_strip->jobended();
}

void PreviewSession::stylechanged()
{
    m_player->refresh();
}

void PreviewSession::renderstill(PreviewRequest request, const QString &why)
{
    m_stillWhy = why;
    m_stillVideo = request.video;
    if (!m_previewer) {
        try {
            m_previewer = std::make_unique<Previewer>(QStringLiteral("ffmpeg"));
        } catch (const std::system_error &error) {
            fail(QStringLiteral("cannot start its thread: %1").arg(QString::fromUtf8(error.what())));
            return;
        }
        connect(m_previewer.get(), &Previewer::failed, this, &PreviewSession::fail);
        connect(m_previewer.get(), &Previewer::rendered, this, &PreviewSession::showstill);
    }
    m_previewer->render(std::move(request));
}

void PreviewSession::showstill(const QImage &frame)
{
    if (m_player->active())
        return; // the player came back meanwhile
    PreviewWindow *shown = window();
    m_strip->show(shown, m_stillVideo);
    shown->showframe(frame);
    shown->setnotice(m_stillWhy);
    // An earlier preview's failure no longer holds; a job's notice stays.
    if (m_notices->showing(failurePrefix))
        m_notices->clearnotice();
}
