#pragma once

#include <QtGlobal>
#include <vector>

// A row's times on the waveform strip, in milliseconds.
struct SpanTimes {
    qint64 startMs = 0;
    qint64 endMs = 0;

    friend bool operator==(const SpanTimes &, const SpanTimes &) = default;
};

// A stretch in which the voice detector heard speech, in milliseconds.
struct SpeechStretch {
    qint64 startMs = 0;
    qint64 endMs = 0;

    friend bool operator==(const SpeechStretch &, const SpeechStretch &) = default;
};

// What of a span the mouse holds.
enum class SpanPart {
    Start,  // the left edge: the row's start
    End,    // the right edge: the row's end
    Middle, // the whole span, its length kept
};

// How far an edge looks for a speech boundary to snap to.
inline constexpr qint64 snapDistanceMs = 100;

// The speech boundary (a stretch's start or end) nearest to `ms` within
// snapDistanceMs, or -1 when there is none.
qint64 nearestBoundary(const std::vector<SpeechStretch> &speech, double ms);

// The span after the mouse that grabbed `part` of `before` at `pressMs` has
// moved to `atMs`: the part moves as far as the mouse did. An edge lands on
// the hundredth of a second nearest to it, or, when `snap` is set and a
// speech boundary lies within snapDistanceMs, on that boundary (a start
// rounded down to the hundredth, an end rounded up). A moved span keeps its
// length, its start on a hundredth. The result never starts before 0, never
// ends before it starts and, when `trackMs` is not negative, never ends
// after the last hundredth of the track (a moved span stops there whole). A
// span of no length grows on the side the mouse moves to, whichever edge
// was grabbed.
SpanTimes dragSpan(SpanTimes before, SpanPart part, double pressMs, double atMs,
                   const std::vector<SpeechStretch> &speech, bool snap, qint64 trackMs);
