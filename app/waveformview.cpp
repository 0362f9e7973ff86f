/*
 * Draws sound, speech and row spans along one time axis, and turns mouse input into seeks, span
 * drags and moves of the view. m_viewStart and m_viewLength, in milliseconds, set the scale that
 * painting and hit testing share through xat() and timeat(); clampview() must follow whatever
 * changes them or the extent. A press lives in m_press until release, with the dragged times in
 * m_live, while m_spans keeps the old times until the owner hands over new ones. m_spans, m_labels
 * and m_labelWidths are indexed by the same row and must grow and shrink together.
 */
#include "waveformview.h"

#include "peakpyramid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVector>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kClickSlop = 3;      // pixels a press may move and still be a click
constexpr double kEdgeGrip = 4.0;  // pixels either side of an edge that grab it
constexpr double kZoomStep = 0.8;  // the view's length per wheel step in
constexpr double kScrollStep = 0.1; // the view's share scrolled per wheel step
// The quietest track is drawn at most this much magnified, so that hiss does
// not fill the strip.
constexpr int kQuietestScale = 1000;

const QColor kBackground(32, 36, 40);
const QColor kSpeech(80, 150, 90, 55);
const QColor kSpeechBand(90, 190, 100);
const QColor kSpan(230, 180, 60, 45);
const QColor kSpanEdge(230, 180, 60);
const QColor kCurrent(255, 130, 40, 95);
const QColor kCurrentEdge(255, 150, 50);
const QColor kWave(110, 190, 255);
const QColor kLabel(235, 235, 235);
const QColor kLabelBacking(0, 0, 0, 150);
const QColor kPlayhead(255, 60, 60);

// A span on screen, from x0 to x1.
struct Shown {
    int row;
    double x0;
    double x1;
};

} // namespace

WaveformView::WaveformView(QWidget *parent)
    : QWidget(parent)
    , m_cache(std::make_unique<PeakCache>())
{
    setAccessibleName(QStringLiteral("波形"));
    // Brings move events with no button down, which the cursor shape over spans and edges depends
    // on.
    setMouseTracking(true);
    // Qt then skips erasing the background, so paintEvent() has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Defaulted here, where PeakColumn is complete; the cache's vector of columns cannot be destroyed
// without it.
WaveformView::~WaveformView() = default;

void WaveformView::setpeaks(std::shared_ptr<const PeakPyramid> peaks)
{
    // When no duration is set the peaks give the track's length, so the view may need clamping to
    // a new extent.
    m_peaks = std::move(peaks);
    clampview();
    update();
}

void WaveformView::setduration(qint64 ms)
{
    // A negative length counts as 0, which makes duration() fall back on the peaks.
    m_duration = std::max<qint64>(ms, 0);
    clampview();
    update();
}

void WaveformView::setspans(std::vector<WaveSpan> spans)
{
    m_spans = std::move(spans);
    m_labels.clear();
    m_labels.reserve(m_spans.size());
    // Line breaks and runs of spaces become single spaces, as the label is drawn on one line.
    for (const WaveSpan &span : m_spans)
        m_labels.push_back(span.text.simplified());
    // Widths are measured at the first drawing, so a long table costs no text measuring for labels
    // out of view.
    m_labelWidths.assign(m_spans.size(), -1);
    // The row pressed may now be another row.
    droppress();
    clampview();
    update();
}

// A press on no row survives: it can only end as a click, which needs the time pressed and no
// span.
void WaveformView::droppress()
{
    if (m_press && m_press->hit.row >= 0) {
        m_press.reset();
        m_live.reset();
        unsetCursor();
    }
}

void WaveformView::setspan(int row, WaveSpan span)
{
    if (row < 0 || std::size_t(row) >= m_spans.size())
        return;
    // The press holds the row's old times, and a drag continued from them would overwrite the
    // change just received.
    if (m_press && m_press->hit.row == row)
        droppress();
    const auto at = std::size_t(row);
    m_labels[at] = span.text.simplified();
    m_labelWidths[at] = -1;
    m_spans[at] = std::move(span);
    // With no track length known, the last span's end sets the extent, so a change of times can
    // move the limits.
    clampview();
    update();
}

void WaveformView::insertspans(int at, std::vector<WaveSpan> spans)
{
    // An index equal to the size is accepted and appends.
    if (at < 0 || std::size_t(at) > m_spans.size() || spans.empty())
        return;
    const auto count = int(spans.size());
    std::vector<QString> labels;
    labels.reserve(spans.size());
    for (const WaveSpan &span : spans)
        labels.push_back(span.text.simplified());
    m_spans.insert(m_spans.begin() + at, std::make_move_iterator(spans.begin()), std::make_move_iterator(spans.end()));
    m_labels.insert(m_labels.begin() + at, std::make_move_iterator(labels.begin()), std::make_move_iterator(labels.end()));
    m_labelWidths.insert(m_labelWidths.begin() + at, std::size_t(count), -1);
    // The held row keeps its identity: with 2 rows put in at 3, a press on row 4 becomes one on
    // row 6. A press on no row has -1, below any index accepted here, and is left alone.
    if (m_press && m_press->hit.row >= at)
        m_press->hit.row += count;
    if (m_current >= at)
        m_current += count;
    clampview();
    update();
}

void WaveformView::removespans(int at, int count)
{
    // The signs are tested first, since a negative number cast to size_t would turn huge.
    if (at < 0 || count <= 0 || std::size_t(at) + std::size_t(count) > m_spans.size())
        return;
    m_spans.erase(m_spans.begin() + at, m_spans.begin() + at + count);
    m_labels.erase(m_labels.begin() + at, m_labels.begin() + at + count);
    m_labelWidths.erase(m_labelWidths.begin() + at, m_labelWidths.begin() + at + count);
    // With rows 2 to 4 taken out (at 2, count 3), a press on row 6 moves to 3, one on row 3 is
    // dropped and one on row 1 stays.
    if (m_press && m_press->hit.row >= at + count)
        m_press->hit.row -= count;
    else if (m_press && m_press->hit.row >= at)
        droppress();
    if (m_current >= at + count)
        m_current -= count;
    else if (m_current >= at)
        m_current = -1;
    clampview();
    update();
}

void WaveformView::setcurrentrow(int row)
{
    // Not checked against the rows: it is only compared with row numbers, so a row that does not
    // exist highlights nothing.
    m_current = row;
    update();
}

void WaveformView::setplayhead(qint64 ms)
{
    m_playhead = ms;
    follow();
    update();
}

void WaveformView::setspeech(std::vector<SpeechStretch> speech)
{
    // paintEvent() stops at the first stretch that starts past the view, which is right only in
    // order of start.
    std::sort(speech.begin(), speech.end(),
              [](const SpeechStretch &a, const SpeechStretch &b) { return a.startMs < b.startMs; });
    m_speech = std::move(speech);
    update();
}

void WaveformView::setfollowing(bool following)
{
    m_following = following;
    follow();
    update();
}

void WaveformView::follow()
{
    // Moving the view under a held button would change the time beneath the mouse, so paging waits
    // for a playhead update after the release.
    if (!m_following || m_press || m_playhead < 0)
        return;
    const auto playhead = double(m_playhead);
    if (playhead >= m_viewStart && playhead < m_viewStart + m_viewLength)
        return;
    // The playhead lands a tenth into the new page: at 30000 ms with a view of 30000, the page
    // starts at 27000 and most of it lies ahead.
    m_viewStart = playhead - kScrollStep * m_viewLength;
    clampview();
}

void WaveformView::showrow(int row)
{
    const std::optional<SpanTimes> times = shownspan(row);
    if (m_press || !times)
        return;
    const auto start = double(times->startMs);
    const auto end = double(times->endMs);
    if (start >= m_viewStart && end <= m_viewStart + m_viewLength)
        return;
    // A span of up to 80% of the view is centred; a longer one starts a tenth in, so that its
    // beginning is seen. In a view of 30000 ms, a span from 40000 to 44000 puts the start at
    // 27000, while one from 40000 to 68000 puts it at 37000.
    if (end - start <= (1 - 2 * kScrollStep) * m_viewLength)
        m_viewStart = (start + end) / 2 - m_viewLength / 2;
    else
        m_viewStart = start - kScrollStep * m_viewLength;
    clampview();
    update();
}

void WaveformView::setview(double startMs, double lengthMs)
{
    m_viewStart = startMs;
    m_viewLength = lengthMs;
    clampview();
    update();
}

qint64 WaveformView::duration() const
{
    if (m_duration > 0)
        return m_duration;
    return m_peaks ? m_peaks->durationMs() : 0;
}

double WaveformView::extent() const
{
    // The result is above 0 in either case, which keeps m_viewLength above 0 after clamping and so
    // lets xat() divide by it.
    if (const qint64 track = duration(); track > 0)
        return double(track);
    qint64 last = shortestViewMs;
    for (const WaveSpan &span : m_spans)
        if (span.times)
            last = std::max(last, span.times->endMs);
    return double(last);
}

void WaveformView::clampview()
{
    const double whole = extent();
    // std::clamp lets NaN through, because its comparisons with NaN are false, so values that are
    // not finite are replaced first.
    if (!std::isfinite(m_viewLength))
        m_viewLength = whole;
    // The lower limit gives way on a short track, as std::clamp needs its limits in order: a track
    // of 3000 ms is shown whole, below the usual 5000.
    m_viewLength = std::clamp(m_viewLength, std::min(double(shortestViewMs), whole), whole);
    if (!std::isfinite(m_viewStart))
        m_viewStart = 0;
    // Comes after the length, on which the last possible start depends: 60000 ms viewed 30000 at a
    // time can start from 0 to 30000.
    m_viewStart = std::clamp(m_viewStart, 0.0, whole - m_viewLength);
}

double WaveformView::timeat(double x) const
{
    // A widget of no width counts as one pixel wide, which avoids dividing by 0. At 600 pixels for
    // 30000 ms, pixel 100 is 5000 ms past the start.
    return m_viewStart + x * m_viewLength / std::max(width(), 1);
}

double WaveformView::xat(double ms) const
{
    return (ms - m_viewStart) * std::max(width(), 1) / m_viewLength;
}

std::optional<SpanTimes> WaveformView::shownspan(int row) const
{
    if (row < 0 || std::size_t(row) >= m_spans.size())
        return std::nullopt;
    // Painting and hit testing both read times through here, so a drag is seen by both before the
    // table knows of it.
    if (m_live && m_press && m_press->hit.row == row)
        return m_live;
    const std::optional<SpanTimes> &times = m_spans[std::size_t(row)].times;
    // Equal start and end pass: a row of no length is still shown and can be dragged open by an
    // edge.
    if (!times || times->startMs < 0 || times->endMs < times->startMs)
        return std::nullopt;
    return times;
}

WaveformView::Hit WaveformView::hitat(double x) const
{
    // The edge nearest to the mouse; between edges as near (neighbours that
    // touch), the current row's, then the one whose span holds the mouse,
    // then the one that faces it (a span of no length: its start to the left).
    struct Grip {
        double distance;
        bool current;
        bool inside;
        bool facing;
        Hit hit;
    };
    const auto better = [](const Grip &a, const Grip &b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        // Lets the highlighted row win where two spans share a boundary, so the user can choose
        // which one to drag by making it current.
        if (a.current != b.current)
            return a.current;
        if (a.inside != b.inside)
            return a.inside;
        return a.facing && !b.facing;
    };
    std::optional<Grip> best;
    Hit middle;
    for (int row = 0; row < int(m_spans.size()); ++row) {
        const std::optional<SpanTimes> times = shownspan(row);
        if (!times)
            continue;
        const double x0 = xat(double(times->startMs));
        const double x1 = xat(double(times->endMs));
        // A third of the span's width, so that a narrow span keeps a middle to hold: 9 pixels give
        // 3 to each edge and 3 between, while 30 pixels reach the limit of 4. Below 4.5 pixels the
        // edges keep 1.5 each.
        const double grip = std::clamp((x1 - x0) / 3, 1.5, kEdgeGrip);
        const bool inside = x >= x0 && x <= x1;
        for (const SpanPart part : {SpanPart::Start, SpanPart::End}) {
            const double edge = part == SpanPart::Start ? x0 : x1;
            const double distance = std::abs(x - edge);
            if (distance > grip)
                continue;
            // The last test separates the two edges of a span with no length. At pixel 50, a mouse
            // at 49 takes the start and one at 51 the end; exactly on it, neither faces the mouse
            // and the start, tried first, stays.
            const Grip candidate{distance, row == m_current, inside, part == SpanPart::Start ? x < x0 : x > x1,
                                 {row, part}};
            if (!best || better(candidate, *best))
                best = candidate;
        }
        // The middle: the current row's span, else the one drawn last.
        if (inside && (middle.row < 0 || middle.row != m_current))
            middle = {row, SpanPart::Middle};
    }
    // An edge in reach wins over a middle, even the middle of another row.
    return best ? best->hit : middle;
}

// Worked out from the times and the mouse position at the press, not from the last move, so
// rounding and snapping do not add up during a drag. Needs m_press to be set.
SpanTimes WaveformView::draggedto(const QMouseEvent *event) const
{
    // Holding Shift turns snapping to the speech boundaries off, and can be pressed or let go
    // during the drag.
    const bool snap = !(event->modifiers() & Qt::ShiftModifier);
    const qint64 track = duration();
    // An unknown track length is passed as -1, not 0.
    return dragSpan(m_press->before, m_press->hit.part, m_press->ms, timeat(event->localPos().x()), m_speech, snap,
                    track > 0 ? track : -1);
}

void WaveformView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    Press press;
    press.at = event->pos();
    press.ms = timeat(event->localPos().x());
    press.hit = hitat(event->localPos().x());
    // hitat() names only rows that shownspan() gives times for, so the optional holds a value
    // here.
    if (press.hit.row >= 0)
        press.before = *shownspan(press.hit.row);
    m_press = press;
    m_live.reset();
    event->accept();
}

void WaveformView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_press) {
        updatecursor(hitat(event->localPos().x()));
        return;
    }
    if (!m_press->moved) {
        // The distance is across plus down: 1 and 1 is still a click, 2 and 1 is a drag. Once past
        // it the press stays a drag, even if the mouse comes back.
        if ((event->pos() - m_press->at).manhattanLength() < kClickSlop)
            return;
        m_press->moved = true;
    }
    // A press on empty strip drags nothing, but it has been marked as moved, so its release does
    // not seek.
    if (m_press->hit.row < 0)
        return;
    if (m_press->hit.part == SpanPart::Middle)
        setCursor(Qt::ClosedHandCursor);
    m_live = draggedto(event);
    update();
}

void WaveformView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_press) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Tested again because the release may be further away than the last move event reported.
    const bool moved = m_press->moved || (event->pos() - m_press->at).manhattanLength() >= kClickSlop;
    const Hit hit = m_press->hit;
    const SpanTimes before = m_press->before;
    const double pressMs = m_press->ms;
    const bool dragged = moved && hit.row >= 0;
    // Taken from the release itself, so m_live, which may lag behind the mouse, is not what gets
    // reported.
    const SpanTimes after = dragged ? draggedto(event) : before;
    // Settled before the signals, whose receivers may hand over new rows.
    m_press.reset();
    m_live.reset();
    update();
    updatecursor(hitat(event->localPos().x()));
    if (!moved) {
        // The seek goes to the time pressed, not the one released at, and is kept from 0 to the
        // track's end when that is known.
        const qint64 track = duration();
        qint64 at = std::max<qint64>(std::llround(pressMs), 0);
        if (track > 0)
            at = std::min(at, track);
        emit seekrequested(at);
    } else if (dragged && after != before) {
        emit spanchanged(hit.row, after.startMs, after.endMs);
    }
}

// Qt sends the first press and release before this event, so a double-click has already sought
// once. The release that follows finds no m_press and goes to the base class.
void WaveformView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The button stays down after a double-click, but holds nothing.
    m_press.reset();
    m_live.reset();
    const Hit hit = hitat(event->localPos().x());
    if (hit.row >= 0)
        emit spanactivated(hit.row);
}

void WaveformView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // Scrolling or zooming would shift the time scale under a press and distort the drag.
    if (m_press)
        return;
    const QPoint delta = event->angleDelta();
    // Qt reports 120 for a usual wheel notch, and finer devices give fractions of a step. Sideways
    // movement counts only when there is no vertical one.
    const double steps = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    if (steps == 0)
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        const double x = event->position().x();
        const double anchor = timeat(x);
        const double whole = extent();
        // Clamped before the start is worked out, or the time under the mouse would slide at the
        // limits of the zoom. With 600 pixels showing 0 to 30000, one step in at pixel 300 gives a
        // length of 24000 and a start of 3000, so 15000 stays under the mouse.
        m_viewLength = std::clamp(m_viewLength * std::pow(kZoomStep, steps), std::min(double(shortestViewMs), whole),
                                  whole);
        m_viewStart = anchor - x * m_viewLength / std::max(width(), 1);
    } else {
        // A positive step goes back in time: one notch moves a view of 30000 ms by 3000.
        m_viewStart -= steps * kScrollStep * m_viewLength;
    }
    clampview();
    update();
}

void WaveformView::changeEvent(QEvent *event)
{
    // The cached widths belong to the old font; -1 has paintEvent() measure them again.
    if (event->type() == QEvent::FontChange)
        m_labelWidths.assign(m_spans.size(), -1);
    QWidget::changeEvent(event);
}

void WaveformView::updatecursor(const Hit &hit)
{
    if (hit.row < 0)
        unsetCursor();
    else
        setCursor(hit.part == SpanPart::Middle ? Qt::OpenHandCursor : Qt::SizeHorCursor);
}

const std::vector<PeakColumn> &WaveformView::peakcolumns()
{
    PeakCache &cache = *m_cache;
    if (!m_peaks) {
        cache.columns.clear();
        cache.peaks = nullptr;
        return cache.columns;
    }
    // A moving playhead repaints often with the view unchanged, and those paints reuse the columns
    // read before.
    if (cache.peaks != m_peaks.get() || cache.start != m_viewStart || cache.length != m_viewLength
        || cache.width != width()) {
        // Converts the view from milliseconds to samples. At 16000 samples a second there are 16
        // to a millisecond, so 30000 ms over 600 pixels make 800 samples a column.
        const double perMs = m_peaks->sampleRate() / 1000.0;
        cache.columns = m_peaks->columns(m_viewStart * perMs, m_viewLength / std::max(width(), 1) * perMs, width());
        cache.peaks = m_peaks.get();
        cache.start = m_viewStart;
        cache.length = m_viewLength;
        cache.width = width();
    }
    return cache.columns;
}

void WaveformView::paintpeaks(QPainter &painter)
{
    const std::vector<PeakColumn> &columns = peakcolumns();
    if (columns.empty())
        return;
    const double middle = height() / 2.0;
    // The loudest peak reaches 2 pixels short of the top or bottom. At a height of 120 that is 58
    // pixels, but a track whose loudest is 500 is scaled as if it were 1000 and reaches 29.
    const double scale = std::max(middle - 2, 1.0) / std::max(m_peaks->loudest(), kQuietestScale);
    QVector<QLine> lines;
    lines.reserve(int(columns.size()));
    for (int x = 0; x < int(columns.size()); ++x) {
        const PeakColumn &column = columns[std::size_t(x)];
        // Screen y grows downwards, so the values are subtracted from the middle to put the high
        // one on top.
        if (!column.empty())
            lines.append(QLine(x, int(std::lround(middle - column.high * scale)), x,
                               int(std::lround(middle - column.low * scale))));
    }
    painter.setPen(kWave);
    painter.drawLines(lines);
}

void WaveformView::paintEvent(QPaintEvent *)
{
    // Later layers cover earlier ones: speech, span fills, sound, span edges, labels, then the
    // playhead, which thus stays visible over the rest.
    QPainter painter(this);
    const QRectF whole = rect();
    painter.fillRect(whole, kBackground);
    const double left = m_viewStart;
    const double right = m_viewStart + m_viewLength;

    for (const SpeechStretch &stretch : m_speech) {
        if (double(stretch.startMs) > right)
            break;
        // Skipped rather than ending the loop: later stretches may still reach into the view.
        if (double(stretch.endMs) < left)
            continue;
        const double x0 = xat(double(stretch.startMs));
        const double x1 = xat(double(stretch.endMs));
        painter.fillRect(QRectF(x0, 0, x1 - x0, whole.height()), kSpeech);
        painter.fillRect(QRectF(x0, whole.height() - 4, x1 - x0, 4), kSpeechBand);
    }

    // The spans in view, the current row's last (drawn on top).
    std::vector<Shown> shown;
    std::optional<Shown> current;
    for (int row = 0; row < int(m_spans.size()); ++row) {
        const std::optional<SpanTimes> times = shownspan(row);
        // A span is kept if it overlaps the view at all, so one that starts before it and ends
        // after it is drawn too.
        if (!times || double(times->endMs) < left || double(times->startMs) > right)
            continue;
        const Shown span{row, xat(double(times->startMs)), xat(double(times->endMs))};
        if (row == m_current)
            current = span;
        else
            shown.push_back(span);
    }
    if (current)
        shown.push_back(*current);
    for (const Shown &span : shown)
        painter.fillRect(QRectF(span.x0, 0, span.x1 - span.x0, whole.height()),
                         span.row == m_current ? kCurrent : kSpan);

    paintpeaks(painter);

    QVector<QLineF> edges;
    edges.reserve(int(shown.size()) * 2);
    for (const Shown &span : shown) {
        // The current row's edges come after this loop in a thicker pen, so a neighbour's line at
        // the same place does not hide them.
        if (span.row == m_current)
            continue;
        edges.append(QLineF(span.x0, 0, span.x0, whole.height()));
        edges.append(QLineF(span.x1, 0, span.x1, whole.height()));
    }
    painter.setPen(kSpanEdge);
    painter.drawLines(edges);
    if (current) {
        painter.setPen(QPen(kCurrentEdge, 2));
        painter.drawLine(QLineF(current->x0, 0, current->x0, whole.height()));
        painter.drawLine(QLineF(current->x1, 0, current->x1, whole.height()));
    }

    // Each label on a dark backing, readable over loud sound.
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(kLabel);
    for (const Shown &span : shown) {
        // The label sticks to the strip's left side when its span starts outside: a span from -200
        // to 100 has its text between 3 and 97.
        const double x0 = std::max(span.x0, 0.0) + 3;
        const double x1 = std::min(span.x1, whole.width()) - 3;
        const auto row = std::size_t(span.row);
        const QString &label = m_labels[row];
        // Under 12 pixels there is no room for readable text, so nothing is measured or drawn.
        if (x1 - x0 < 12 || label.isEmpty())
            continue;
        if (m_labelWidths[row] < 0)
            m_labelWidths[row] = metrics.horizontalAdvance(label);
        // The box is no wider than the text, to keep the backing small, nor than the span, where
        // drawText() cuts the rest off.
        const QRectF box(x0, 2, std::min(double(m_labelWidths[row]), x1 - x0), metrics.height());
        painter.fillRect(box.adjusted(-2, -1, 2, 1), kLabelBacking);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    }

    if (m_playhead >= 0 && double(m_playhead) >= left && double(m_playhead) <= right) {
        const double x = xat(double(m_playhead));
        painter.setPen(QPen(kPlayhead, 2));
        painter.drawLine(QLineF(x, 0, x, whole.height()));
    }
}

QSize WaveformView::sizeHint() const
{
    // Narrow: the window takes the video's width, and the strip goes along.
    return {240, 120};
}

QSize WaveformView::minimumSizeHint() const
{
    return {120, 60};
}
