/*
 * Shows the current row's subtitles over the video in a window made on demand under the main one.
 * Each preview builds a request from the controls and the table, tries the player first and falls
 * back to a rendered still frame when the player is unavailable or refuses. The frame arrives
 * later by signal, so the reason and the video of the last still wait in members until then.
 * Failures go to the notice bar under one shared prefix, by which a later success recognises and
 * clears them.
 */
#include "framepreview.h"

#include "burninjob.h"
#include "noticebar.h"
#include "preview.h"
#include "previewer.h"
#include "previewplayer.h"
#include "previewwindow.h"
#include "subtitletable.h"
#include "windowactions.h"

#include <QAction>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <system_error>

namespace {

const QString failurePrefix = QStringLiteral("预览失败：");

} // namespace

// The player's wanted signal runs the whole preview again, so the controls and the current row are
// read afresh. Its failed signal goes straight to a still frame and does not try the player a
// second time.
FramePreview::FramePreview(QWidget *window, SubtitleTable *table, NoticeBar *notices, Controls controls,
                           const WindowActions &actions, PreviewPlayer *player)
    : m_window(window)
    , m_table(table)
    , m_notices(notices)
    , m_controls(std::move(controls))
    , m_windowActions(actions.previewwindowactions())
    , m_playPause(actions.playPause)
    , m_back(actions.back)
    , m_forward(actions.forward)
    , m_player(player)
{
    connect(player, &PreviewPlayer::wanted, this, &FramePreview::previewsubtitles);
    // The window stays, with the frame of the current row and why.
    connect(player, &PreviewPlayer::failed, this, [this](const QString &why) {
        std::fprintf(stderr, "player failed: %s\n", qUtf8Printable(why));
        // If no request can be made, makerequest has already said why in the bar, and the window
        // is left as it is.
        PreviewRequest request;
        if (makerequest(request))
            renderstill(std::move(request),
                        QStringLiteral("播放器已停止（%1），这里显示的是静止画面；按 Ctrl+P 重新启动播放器").arg(why));
    });
}

void FramePreview::fail(const QString &message)
{
    std::fprintf(stderr, "preview failed: %s\n", qUtf8Printable(message));
    m_notices->setnotice(failurePrefix + message, failurePrefix + message);
    // A window opened for a player that could not play, with nothing else
    // to show, goes again.
    auto *shown = m_window->findChild<PreviewWindow *>(QStringLiteral("previewWindow"), Qt::FindDirectChildrenOnly);
    // Hidden, not deleted: the lookup by name still finds it, and the next preview reuses it with
    // its actions in place.
    if (shown && !m_player->active() && shown->frame().isNull())
        shown->hide();
}

// On false the request may be half filled, since an exception can come after the video was set;
// callers drop it.
bool FramePreview::makerequest(PreviewRequest &request)
{
    // Asked for with the rows, because the document below is built from controls.rowlist.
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
        request.seconds = previewseconds(m_table->rows(), m_table->currentRow());
    } catch (const std::exception &error) {
        fail(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

PreviewWindow *FramePreview::previewwindow()
{
    // Finds the window only if PreviewWindow gives itself this object name; otherwise each call
    // would make another window.
    auto *shown = m_window->findChild<PreviewWindow *>(QStringLiteral("previewWindow"), Qt::FindDirectChildrenOnly);
    if (shown == nullptr) {
        shown = new PreviewWindow(m_window);
        shown->addActions(m_windowActions); // their keys work there too
        shown->settransportactions(m_playPause, m_back, m_forward);
    }
    return shown;
}

void FramePreview::previewsubtitles()
{
    PreviewRequest request;
    if (!makerequest(request))
        return;

    // Filled by available() or by open(), whichever turns the player down, and shown with the
    // still frame as its reason.
    QString why;
    if (PreviewPlayer::available(&why)) {
        PreviewWindow *shown = previewwindow();
        // Only a notice this class put there is removed; different text in the window stays.
        if (!m_stillWhy.isEmpty() && shown->notice() == m_stillWhy)
            shown->setnotice(QString()); // tried again: the reason may be gone
        emit previewing(shown, request.video); // the strip is in before the window takes its size
        if (m_player->open(shown, request.video, &why)) {
            m_stillWhy.clear();
            if (m_notices->showing(failurePrefix))
                m_notices->clearnotice();
            return;
        }
    }
    // Stopped before the still is asked for, because the rendered handler drops a frame that
    // arrives while the player is active.
    m_player->stop();
    renderstill(std::move(request), why);
}

void FramePreview::videochanged()
{
    auto *shown = m_window->findChild<PreviewWindow *>(QStringLiteral("previewWindow"), Qt::FindDirectChildrenOnly);
    // A hidden window is not brought back by a change of video; it takes the new one at the next
    // preview.
    if (shown && shown->isVisible())
        previewsubtitles();
}

void FramePreview::renderstill(PreviewRequest request, const QString &why)
{
    // Kept in members because the rendered handler is connected once and reads them when a frame
    // arrives; values captured there would stay those of the first still. The video is copied
    // before the request is moved away below.
    m_stillWhy = why;
    m_stillVideo = request.video;
    if (m_previewer == nullptr) {
        try {
            // If the constructor throws, m_previewer stays null and the next still frame tries
            // again.
            m_previewer = new Previewer(QStringLiteral("ffmpeg"), this);
        } catch (const std::system_error &error) {
            fail(QStringLiteral("cannot start its thread: %1").arg(QString::fromUtf8(error.what())));
            return;
        }
        connect(m_previewer, &Previewer::failed, this, &FramePreview::fail);
        connect(m_previewer, &Previewer::rendered, this, [this](const QImage &frame) {
            if (m_player->active())
                return; // the player came back meanwhile
            PreviewWindow *shown = previewwindow();
            emit previewing(shown, m_stillVideo);
            shown->showframe(frame);
            shown->setnotice(m_stillWhy);
            // An earlier preview's failure no longer holds; a job's notice stays.
            if (m_notices->showing(failurePrefix))
                m_notices->clearnotice();
        });
    }
    m_previewer->render(std::move(request));
}
