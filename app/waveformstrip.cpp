/*
 * Keeps a waveform widget in step with a subtitle table, and turns gestures on the widget into
 * table edits or seek requests. Changes reported by the table's model become span updates for the
 * rows concerned. The widget is made in the first show(), so the row handlers return early until
 * then and respan() catches up on what they skipped. Sound comes later than the request for it:
 * load() passes m_video to a loader, and loaded() or failed() takes the answer, dropping one for a
 * video no longer shown.
 */
#include "waveformstrip.h"

#include "noticebar.h"
#include "peakpyramid.h"
#include "playertimes.h"
#include "previewwindow.h"
#include "speechrecord.h"
#include "subtitlemodel.h"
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

// Opens the notices set here, so that clearnotice() can ask the bar for them by this text.
const QString noticePrefix = QStringLiteral("波形：");

} // namespace

WaveformStrip::WaveformStrip(SubtitleTable *table, NoticeBar *notices, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_notices(notices)
{
    // The model says what changed: only those spans are made again.
    const SubtitleModel *model = table->model();
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { changedrows(from.row(), to.row()); });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { insertedrows(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { removedrows(first, last); });
    // These two signals name no range of rows to remake, so the whole list is built again.
    connect(model, &QAbstractItemModel::modelReset, this, &WaveformStrip::respan);
    connect(model, &QAbstractItemModel::layoutChanged, this, &WaveformStrip::respan);
    connect(table, &SubtitleTable::currentrowchanged, this, [this](int row) { pickrow(row); });
}

// Defaulted here because unique_ptr needs the complete WaveformLoader to delete it; the header
// only declares that class.
WaveformStrip::~WaveformStrip() = default;

WaveformView *WaveformStrip::view() const
{
    // Null until show() has made the view.
    return m_view;
}

void WaveformStrip::show(PreviewWindow *window, const QString &video)
{
    if (!m_view) {
        m_view = new WaveformView(window);
        window->stripslot()->addWidget(m_view);
        connect(m_view, &WaveformView::seekrequested, this, [this](qint64 ms) { emit seekrequested(double(ms) / 1000.0); });
        connect(m_view, &WaveformView::spanchanged, this, &WaveformStrip::changespan);
        connect(m_view, &WaveformView::spanactivated, this, &WaveformStrip::editrow);
        // Row changes and play state that came before the view existed did not reach it, so it is
        // given both now.
        respan();
        m_view->setfollowing(m_playing);
    }
    m_view->setcurrentrow(m_table->currentRow());
    m_view->showrow(m_table->currentRow());
    // Showing the same video again keeps its sound. For a new one the old peaks, length and speech
    // go first, so they are not drawn under the new video while it loads; with length 0 the view
    // spans the rows instead.
    if (video != m_video) {
        m_video = video;
        m_view->setpeaks(nullptr);
        m_view->setduration(0);
        m_view->setspeech({});
        m_hasSpeech = false;
        load();
    }
}

// The speech record is looked for last, after the cheaper tests: a view exists, a video is chosen,
// and no speech is shown for it yet.
void WaveformStrip::jobended()
{
    // Only a generation of this video leaves a track and speech to take;
    // after any other job the sound shown stays, never extracted again.
    if (m_view && !m_video.isEmpty() && !m_hasSpeech && readspeechrecord(m_video))
        load();
}

void WaveformStrip::load()
{
    // Made at the first load and kept for later ones. If the constructor throws, m_loader stays
    // empty and the next load() tries again.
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
    // The user may have moved to another video while this one was loading; its answer must not
    // replace the newer one's.
    if (video != m_video || !m_view)
        return;
    // Without speech this stays false, which lets jobended() load again once a generation has left
    // a record.
    m_hasSpeech = !speech.empty();
    // Must be read before peaks is moved into the view below, which leaves the pointer null.
    const bool silent = !peaks;
    // The video's length, when it outlasts its sound: rows past the sound's
    // end are drawn and dragged too.
    const qint64 sound = peaks ? peaks->durationMs() : 0;
    // A video of 60000 ms whose sound ends at 58000 gets 60000.
    m_view->setduration(std::max(durationMs, sound));
    m_view->setpeaks(std::move(peaks));
    m_view->setspeech(std::move(speech));
    // The new length may have clamped the view to another place, so the current row is brought
    // back into it.
    m_view->showrow(m_table->currentRow());
    // Takes down the extracting notice; it has to come before the notice about a silent video,
    // which it would otherwise clear.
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
    // The bar is shared, so a notice without this prefix is left standing.
    if (m_notices->showing(noticePrefix))
        m_notices->clearnotice();
}

void WaveformStrip::setplayhead(double seconds)
{
    // Seconds to the nearest millisecond: 1.2346 becomes 1235.
    if (m_view)
        m_view->setplayhead(std::llround(seconds * 1000));
}

void WaveformStrip::setplaying(bool playing)
{
    // Kept even without a view: show() hands it to a new one, and pickrow() reads it.
    m_playing = playing;
    if (m_view)
        m_view->setfollowing(playing);
}

// A row whose times are not valid still gives a span, with its text but no times, so that span
// indexes and table rows stay the same numbers.
WaveSpan WaveformStrip::spanof(int row) const
{
    const TimedRow &timed = m_table->model()->row(row);
    WaveSpan span;
    span.text = timed.text;
    if (const RowSpan times = rowspan(timed); times.valid)
        span.times = SpanTimes{std::llround(times.start * 1000), std::llround(times.end * 1000)};
    return span;
}

void WaveformStrip::respan()
{
    if (!m_view)
        return;
    const int count = m_table->rowcount();
    std::vector<WaveSpan> shown;
    shown.reserve(std::size_t(count));
    for (int row = 0; row < count; ++row)
        shown.push_back(spanof(row));
    m_view->setspans(std::move(shown));
    m_view->setcurrentrow(m_table->currentRow());
}

void WaveformStrip::changedrows(int first, int last)
{
    if (!m_view)
        return;
    // The range is cut to the rows that exist: a change of rows 3 to 5 in a table of 5 remakes
    // rows 3 and 4.
    for (int row = std::max(first, 0); row <= last && row < m_table->rowcount(); ++row)
        m_view->setspan(row, spanof(row));
}

void WaveformStrip::insertedrows(int first, int last)
{
    if (!m_view)
        return;
    std::vector<WaveSpan> added;
    added.reserve(std::size_t(std::max(last - first + 1, 0)));
    // The model already holds the new rows when it sends rowsInserted, so spanof() can read them
    // at their final places.
    for (int row = first; row <= last; ++row)
        added.push_back(spanof(row));
    m_view->insertspans(first, std::move(added));
    // The current row keeps its row, which may have moved.
    m_view->setcurrentrow(m_table->currentRow());
}

void WaveformStrip::removedrows(int first, int last)
{
    if (!m_view)
        return;
    // The model's last row is included, so rows 2 to 4 make a count of 3.
    m_view->removespans(first, last - first + 1);
    m_view->setcurrentrow(m_table->currentRow());
}

void WaveformStrip::pickrow(int row)
{
    if (!m_view)
        return;
    m_view->setcurrentrow(row);
    // While playing, the strip follows the playhead instead.
    if (!m_playing)
        m_view->showrow(row);
}

// The view does not store the dragged times itself; it gets them back through changedrows() when
// the model reports the row changed.
void WaveformStrip::changespan(int row, qint64 startMs, qint64 endMs)
{
    m_table->settimes(row, startMs, endMs);
}

void WaveformStrip::editrow(int row)
{
    if (row < 0 || row >= m_table->rowcount() || m_table->locked())
        return;
    QTableView *table = m_table->widget();
    // The strip sits in another window, and setFocus() brings keyboard input only within the
    // active one, so the table's window is activated first.
    table->window()->activateWindow();
    table->setFocus();
    m_table->opentext(row);
}

