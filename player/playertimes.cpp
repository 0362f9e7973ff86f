/*
 * Turns row times into spans in seconds, finds the row that holds the playhead, and writes
 * playhead times as text. Both span builders mark unusable times as not valid, and the row search
 * passes over such spans.
 */
#include "playertimes.h"

#include "assdocument.h"
#include "subtitleserror.h"

#include <cmath>

namespace {

// A position that mpv reports as 13.1 may be 13.0999999...: the hundredth it
// stands for is kept whole.
qint64 centiseconds(double seconds)
{
    // Catches NaN and infinity before the cast, which is undefined for them.
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // 13.0999999999 gives 1309.99999999, which the tolerance lifts to 1310; a true 13.099 stays
    // 1309.
    return qint64(std::floor(seconds * 100.0 + 1e-6));
}

} // namespace

QVector<RowSpan> rowspans(const SubtitleRows &rows)
{
    QVector<RowSpan> spans;
    spans.reserve(rows.size());
    for (const SubtitleRow &row : rows) {
        RowSpan span;
        try {
            const qint64 start = AssDocument::timemillis(row.start_time);
            const qint64 end = AssDocument::timemillis(row.end_time);
            span = RowSpan{double(start) / 1000.0, double(end) / 1000.0, end >= start};
        } catch (const SubtitlesError &) {
            // Holds no moment until its times are put right.
        }
        // Appended even when unreadable, so that an index into the spans is also the row number.
        spans.append(span);
    }
    return spans;
}

RowSpan rowspan(const TimedRow &row)
{
    if (!row.readable() || row.startMs < 0 || row.endMs < 0)
        return {};
    // Rounded to the hundredth as the table shows the time.
    const auto shown = [](qint64 ms) { return (ms / 10 + (ms % 10 >= 5 ? 1 : 0)) * 10; };
    // 1234 ms becomes 1230, 1235 becomes 1240. A row from 1236 to 1244 shrinks to 1240 at both
    // ends: valid, yet holding no moment.
    const qint64 start = shown(row.startMs);
    const qint64 end = shown(row.endMs);
    return RowSpan{double(start) / 1000.0, double(end) / 1000.0, end >= start};
}

int rowholding(const QVector<RowSpan> &spans, double seconds, int preferred)
{
    const auto holds = [&](int row) {
        const RowSpan &span = spans.at(row);
        return span.valid && span.start <= seconds && seconds < span.end;
    };
    if (preferred >= 0 && preferred < spans.size() && holds(preferred))
        return preferred;
    for (int row = 0; row < spans.size(); ++row)
        if (holds(row))
            return row;
    return -1;
}

double seektarget(double start)
{
    return start + 0.005 - 0.000001;
}

QString playheadtext(double seconds)
{
    // Hundredths times ten are milliseconds.
    return AssDocument::centitext(centiseconds(seconds) * 10);
}

QString positiontext(double position, double duration)
{
    return playheadtext(position) + QStringLiteral(" / ") + playheadtext(duration);
}
