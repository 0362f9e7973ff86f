/*
 * Ties the waveform view to the subtitle table, the player and the sound loader. Changes of the
 * rows, the current row, the position and the pause state go into the view; seeks, dragged times
 * and double-clicks come back out to the player or the table. The view exists only from the first
 * show(), so the handlers that touch it check for it. Sound arrives later through loaded() or
 * failed(), which ignore a video other than the one on show.
 */
#include "waveformstrip.h"

#include "previewplayer.h"
#include "noticebar.h"
#include "peakpyramid.h"
#include "playertimes.h"
#include "previewwindow.h"
#include "speechrecord.h"
#include "subtitletable.h"
#include "waveformloader.h"
#include "waveformview.h"

#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

// Starts each notice of the strip, so that clearnotice() can ask the bar whether the one showing
// is the strip's before clearing it.
const QString noticePrefix = QStringLiteral("波形：");

} // namespace

WaveformStrip::WaveformStrip(SubtitleTable *table, PreviewPlayer *player, NoticeBar *notices, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_player(player)
    , m_notices(notices)
{
    connect(table, &SubtitleTable::changed, this, &WaveformStrip::respan);
    connect(table, &SubtitleTable::currentrowchanged, this, [this](int row) { pickrow(row); });
    // The player counts in seconds and the view in whole milliseconds: 2.5 becomes 2500.
    connect(&player->player(), &MpvPlayer::positionchanged, this, [this](double seconds) {
        if (m_view)
            m_view->setplayhead(std::llround(seconds * 1000));
    });
    connect(&player->player(), &MpvPlayer::pausedchanged, this, [this](bool paused) {
        if (m_view)
            m_view->setfollowing(!paused);
    });
}

WaveformStrip::~WaveformStrip() = default;

WaveformView *WaveformStrip::view() const
{
    return m_view;
}

void WaveformStrip::show(PreviewWindow *window, const QString &video)
{
    if (!m_view) {
        m_view = new WaveformView(window);
        window->stripslot()->addWidget(m_view);
        connect(m_view, &WaveformView::seekrequested, this, &WaveformStrip::seek);
        connect(m_view, &WaveformView::spanchanged, this, &WaveformStrip::changespan);
        connect(m_view, &WaveformView::spanactivated, this, &WaveformStrip::editrow);
        // Table changes made before the view existed were passed over by respan(), so the new view
        // gets its rows here.
        respan();
    }
    m_view->setcurrentrow(m_table->currentRow());
    m_view->showrow(m_table->currentRow());
    // The old sound, length and speech are removed before the load starts, so they do not stand
    // under the new video while it is read. Showing the same video again keeps what is there.
    if (video != m_video) {
        m_video = video;
        m_view->setpeaks(nullptr);
        m_view->setduration(0);
        m_view->setspeech({});
        m_hasSpeech = false;
        load();
    }
}

void WaveformStrip::jobended()
{
    // Only a generation of this video leaves a track and speech to take;
    // after any other job the sound shown stays, never extracted again.
    if (m_view && !m_video.isEmpty() && !m_hasSpeech && readspeechrecord(m_video))
        load();
}

void WaveformStrip::load()
{
    // The loader and its thread are made at the first load and then reused. If that throws,
    // m_loader stays null, the bar shows the failure, and a later load() tries again.
    if (!m_loader) {
        try {
            m_loader = std::make_unique<WaveformLoader>();
        } catch (const std::exception &error) {
            failed(m_video, QStringLiteral("cannot start its thread: %1").arg(QString::fromUtf8(error.what())));
            return;
        }
        connect(m_loader.get(), &WaveformLoader::extracting, this, [this] {
            m_notices->shownotice(noticePrefix + QStringLiteral("正在从视频中提取声音…"));
        });
        connect(m_loader.get(), &WaveformLoader::loaded, this, &WaveformStrip::loaded);
        connect(m_loader.get(), &WaveformLoader::failed, this, &WaveformStrip::failed);
    }
    m_loader->load(m_video);
}

void WaveformStrip::loaded(const QString &video, std::shared_ptr<const PeakPyramid> peaks,
                           std::vector<SpeechStretch> speech, qint64 durationMs)
{
    if (video != m_video || !m_view)
        return;
    // This flag and the one below are read before the moves further down empty their sources.
    m_hasSpeech = !speech.empty();
    const bool silent = !peaks;
    // The video's length, when it outlasts its sound: rows past the sound's
    // end are drawn and dragged too.
    const qint64 sound = peaks ? peaks->durationMs() : 0;
    // With a video of 60000 ms and sound of 58000 the strip spans 60000; when the probe gave 0, it
    // spans 58000.
    m_view->setduration(std::max(durationMs, sound));
    m_view->setpeaks(std::move(peaks));
    m_view->setspeech(std::move(speech));
    m_view->showrow(m_table->currentRow());
    // Removes the notice about extraction. It must come before the notice for a silent video,
    // which it would otherwise wipe out.
    clearnotice();
    if (silent)
        m_notices->setnotice(noticePrefix + QStringLiteral("这个视频没有声音，波形是空的；时间仍可拖动"),
                             noticePrefix + QStringLiteral("%1 没有声音轨道，波形是空的；字幕的时间仍可在波形条上拖动").arg(video));
}

void WaveformStrip::failed(const QString &video, const QString &why)
{
    if (video != m_video)
        return;
    std::fprintf(stderr, "waveform failed: %s\n", qUtf8Printable(why));
    // The spans stay: times can still be dragged without the sound.
    m_notices->setnotice(noticePrefix + QStringLiteral("无法显示声音（%1）").arg(why),
                         noticePrefix + QStringLiteral("无法显示声音：%1").arg(why));
}

void WaveformStrip::clearnotice()
{
    if (m_notices->showing(noticePrefix))
        m_notices->clearnotice();
}

void WaveformStrip::respan()
{
    if (!m_view)
        return;
    const SubtitleRows rows = m_table->rows();
    const QVector<RowSpan> spans = rowspans(rows);
    std::vector<WaveSpan> shown;
    shown.reserve(std::size_t(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        WaveSpan span;
        span.text = rows.at(row).text;
        // A row without valid times still gets an entry, only without times. The index of a span
        // thus equals its table row, which changespan() and editrow() rely on when the view hands
        // a row back.
        if (spans.at(row).valid)
            span.times = SpanTimes{std::llround(spans.at(row).start * 1000), std::llround(spans.at(row).end * 1000)};
        shown.push_back(std::move(span));
    }
    m_view->setspans(std::move(shown));
    // Replacing the spans does not touch the view's current row, which may have shifted in the
    // table.
    m_view->setcurrentrow(m_table->currentRow());
}

void WaveformStrip::pickrow(int row)
{
    if (!m_view)
        return;
    m_view->setcurrentrow(row);
    // While playing, the strip follows the playhead instead.
    if (m_player->player().paused())
        m_view->showrow(row);
}

void WaveformStrip::changespan(int row, qint64 startMs, qint64 endMs)
{
    m_table->settimes(row, startMs, endMs);
}

void WaveformStrip::editrow(int row)
{
    // A locked table is not opened for editing, and a row outside the table is ignored.
    if (row < 0 || row >= m_table->rowcount() || m_table->locked())
        return;
    QTableView *table = m_table->widget();
    // The strip sits in the preview window, so the table's own window is activated first; keyboard
    // focus takes effect only in an active window.
    table->window()->activateWindow();
    table->setFocus();
    m_table->opentext(row);
}

void WaveformStrip::seek(qint64 ms)
{
    // Dividing by 1000.0 keeps the fraction: 1250 ms seek to 1.25 seconds.
    m_player->seekto(ms / 1000.0);
}
