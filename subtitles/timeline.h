#pragma once

#include <QList>
#include <QVector>
#include <QString>
#include <concepts>
#include <optional>

// The timeline of a generation job: one voice entry per speech segment and
// one gap entry per silence that crosses a whole-second boundary, in whole
// seconds (truncated), interleaved. A precise timeline (precisetimeline) has
// voice entries only, in hundredths of a second.

// How a generation times its subtitles.
enum class SubtitleTiming {
    Seconds, // whole seconds with gap entries between the voice entries
    Precise, // the detector's own times, to the hundredth of a second
};

// The shortest row of a precise timeline, in hundredths of a second.
inline constexpr int minimumCentis = 30;

// A voice pair or a gap, in whole seconds.
struct SecondSpan {
    int start = 0;
    int end = 0;

    friend bool operator==(const SecondSpan &, const SecondSpan &) = default;
};

struct SplitLists {
    QList<SecondSpan> voicelist;
    QList<SecondSpan> nulllist;
};

// One subtitle event of the timeline.
struct TimelineEntry {
    QString ifvoice;  // "true" for a voice entry, "false" for a gap entry
    int index = 0;    // position in voicelist or nulllist; the two count apart
    int start_time = 0; // whole seconds, or hundredths in a precise timeline
    int end_time = 0;
    QString text;     // "" until merged for a voice entry, " " for a gap

    friend bool operator==(const TimelineEntry &, const TimelineEntry &) = default;
};

using Timeline = QList<TimelineEntry>;

// A segment's recognised text, tied to its voice entry by the segment index.
struct SegmentText {
    int index = 0;
    QString voicetext;
};

// One slot per transcript entry; an empty slot is not the empty text.
using SlotList = QVector<std::optional<QString>>;

// Pairs the times two by two into voicelist (a last odd time is dropped) and
// records a gap wherever two neighbouring pairs do not touch. Throws
// SubtitlesError on a time that is not a finite number of seconds within the
// int range.
SplitLists splitlist(const QList<double> &times);

// Interleaves voice entries and gap entries: each gap follows the first
// voice entry, after the previously placed gap, whose end is the gap's start.
Timeline maketimeline(const QList<SecondSpan> &voicelist, const QList<SecondSpan> &nulllist);

// One voice entry per pair of times (a last odd time is dropped), no gap
// entries, times in hundredths of a second: the start rounded down and the
// end rounded up, each time first taken to the nearest millisecond (the
// detector's frames are whole milliseconds; its sums drift by far less). An
// end is never after the next start. A row shorter than minimumCentis is
// lengthened into the silence after it, up to the next start, or for the
// last row up to `trackEndCentis` when known. Throws SubtitlesError on a time
// that is not a finite, non-negative number of seconds within range.
Timeline precisetimeline(const QList<double> &times, std::optional<int> trackEndCentis = std::nullopt);

// A length of the sound track in seconds as the end of a precise timeline:
// hundredths, rounded down. Nothing for a length that is not a finite,
// non-negative number within range.
std::optional<int> trackendcentis(std::optional<double> seconds);

// Puts each text into the slot of its segment index; the last entry of an
// index wins, an index that names no slot is ignored.
SlotList listsort(const QList<SegmentText> &entries);

// Writes each slot's text, without "，", "。" and control characters (tab and
// line breaks kept), into the voice entries of the
// same index. Throws SubtitlesError, leaving the timeline untouched, when a
// voice entry's index names an empty slot. With `keepStops`, "，" and "。"
// stay: a text cut into rows later is cut there first.
void mergetexts(Timeline &timeline, const QList<SegmentText> &entries, bool keepStops = false);

// The same for any list of records with an index and a voicetext, such as the
// transcription's results.
template <typename Entries>
    requires requires(const Entries &list) {
        { list.begin()->index } -> std::convertible_to<int>;
        { list.begin()->voicetext } -> std::convertible_to<QString>;
    }
void mergetexts(Timeline &timeline, const Entries &entries, bool keepStops = false)
{
    QList<SegmentText> texts;
    for (const auto &entry : entries)
        texts.append(SegmentText{static_cast<int>(entry.index), QString(entry.voicetext)});
    mergetexts(timeline, texts, keepStops);
}
