#include "timeline.h"

#include "plaintext.h"
#include "subtitleserror.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int wholeSeconds(double time, qsizetype position)
{
    // Truncation toward zero; outside the int range the conversion itself
    // would be undefined, so such a time is refused instead.
    const double whole = std::trunc(time);
    if (!std::isfinite(whole) || whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        throw SubtitlesError(QStringLiteral("time %1 (position %2 of the timestamps) is not a usable number of seconds")
                                 .arg(time)
                                 .arg(position));
    return static_cast<int>(whole);
}

// Past this, a row's hundredths (and the lengthening of a short one) would
// leave the int range.
constexpr qint64 maxMillis = (qint64(std::numeric_limits<int>::max()) - minimumCentis) * 10 - 10;

// A detector time in whole milliseconds: its frames are whole milliseconds
// long, and the sums of their lengths drift by far less than half of one.
qint64 wholeMillis(double time, qsizetype position)
{
    const double millis = std::round(time * 1000.0);
    if (!std::isfinite(millis) || millis < 0 || millis > double(maxMillis))
        throw SubtitlesError(QStringLiteral("time %1 (position %2 of the timestamps) is not a usable number of seconds")
                                 .arg(time)
                                 .arg(position));
    return qint64(millis);
}

int centisDown(qint64 millis)
{
    return int(millis / 10);
}

int centisUp(qint64 millis)
{
    return int((millis + 9) / 10);
}

// A segment's times in hundredths, rounded outwards.
struct CentiSpan {
    int start = 0;
    int end = 0;
};

} // namespace

SplitLists splitlist(const QList<double> &times)
{
    SplitLists lists;
    for (qsizetype i = 0; i + 1 < times.size(); i += 2)
        lists.voicelist.append(SecondSpan{wholeSeconds(times.at(i), i), wholeSeconds(times.at(i + 1), i + 1)});

    for (qsizetype n = 0; n + 1 < lists.voicelist.size(); ++n) {
        const SecondSpan &pair = lists.voicelist.at(n);
        const SecondSpan &next = lists.voicelist.at(n + 1);
        if (next.start != pair.end)
            lists.nulllist.append(SecondSpan{pair.end, next.start});
    }
    return lists;
}

Timeline maketimeline(const QList<SecondSpan> &voicelist, const QList<SecondSpan> &nulllist)
{
    Timeline timeline;
    timeline.reserve(voicelist.size() + nulllist.size());
    int g = 0;
    for (int k = 0; k < voicelist.size(); ++k) {
        const SecondSpan &pair = voicelist.at(k);
        timeline.append(TimelineEntry{QStringLiteral("true"), k, pair.start, pair.end, QString()});
        if (g < nulllist.size() && nulllist.at(g).start == pair.end) {
            const SecondSpan &gap = nulllist.at(g);
            timeline.append(TimelineEntry{QStringLiteral("false"), g, gap.start, gap.end, QStringLiteral(" ")});
            ++g;
        }
    }
    return timeline;
}

Timeline precisetimeline(const QList<double> &times, std::optional<int> trackEndCentis)
{
    QList<CentiSpan> spans;
    for (qsizetype i = 0; i + 1 < times.size(); i += 2)
        spans.append(CentiSpan{centisDown(wholeMillis(times.at(i), i)), centisUp(wholeMillis(times.at(i + 1), i + 1))});

    Timeline timeline;
    timeline.reserve(spans.size());
    for (int k = 0; k < spans.size(); ++k) {
        const int start = spans.at(k).start;
        int end = std::max(start, spans.at(k).end);
        const std::optional<int> next = k + 1 < spans.size() ? std::optional<int>(spans.at(k + 1).start) : std::nullopt;
        // Rounding the start down and the end up can make neighbours that
        // lie within one hundredth overlap.
        if (next)
            end = std::min(end, std::max(start, *next));
        if (end - start < minimumCentis) {
            // A flash too short to read is held on into the silence after it.
            int longest = start + minimumCentis;
            const std::optional<int> limit = next ? next : trackEndCentis;
            if (limit)
                longest = std::min(longest, *limit);
            end = std::max(end, longest);
        }
        timeline.append(TimelineEntry{QStringLiteral("true"), k, start, end, QString()});
    }
    return timeline;
}

std::optional<int> trackendcentis(std::optional<double> seconds)
{
    if (!seconds)
        return std::nullopt;
    const double millis = std::round(*seconds * 1000.0);
    if (!std::isfinite(millis) || millis < 0 || millis > double(maxMillis))
        return std::nullopt;
    return centisDown(qint64(millis));
}

SlotList listsort(const QList<SegmentText> &entries)
{
    SlotList slotlist(entries.size());
    // In list order, so that the last entry of an index wins.
    for (const SegmentText &entry : entries) {
        if (entry.index >= 0 && entry.index < slotlist.size())
            slotlist[entry.index] = entry.voicetext;
    }
    return slotlist;
}

void mergetexts(Timeline &timeline, const QList<SegmentText> &entries, bool keepStops)
{
    const SlotList slotlist = listsort(entries);

    for (const TimelineEntry &entry : std::as_const(timeline)) {
        if (entry.ifvoice == QLatin1String("true") && entry.index >= 0 && entry.index < slotlist.size()
            && !slotlist.at(entry.index).has_value())
            throw SubtitlesError(QStringLiteral("no recognised text for segment %1 (%2 transcript entries)")
                                     .arg(entry.index)
                                     .arg(entries.size()));
    }

    for (TimelineEntry &entry : timeline) {
        if (entry.ifvoice != QLatin1String("true") || entry.index < 0 || entry.index >= slotlist.size())
            continue;
        // A recognised text is data: control characters from the service
        // never reach the timeline or the document.
        QString text = withoutControls(*slotlist.at(entry.index));
        if (!keepStops) {
            text.remove(QChar(0xFF0C)); // fullwidth comma
            text.remove(QChar(0x3002)); // ideographic full stop
        }
        entry.text = text;
    }
}
