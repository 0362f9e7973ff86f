#include "timeline.h"

#include "plaintext.h"
#include "subtitleserror.h"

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

void mergetexts(Timeline &timeline, const QList<SegmentText> &entries)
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
        text.remove(QChar(0xFF0C)); // fullwidth comma
        text.remove(QChar(0x3002)); // ideographic full stop
        entry.text = text;
    }
}
