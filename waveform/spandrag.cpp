/*
 * Works out a span's new times from a mouse drag, keeping no state between calls. dragSpan() adds
 * the mouse's movement to the times held before the drag, lets nearestBoundary() replace an edge's
 * target when snapping, then rounds to 10 ms and clamps to the track.
 */
#include "spandrag.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

qint64 nearestHundredth(double ms)
{
    // Halves round away from zero: 1234 gives 1230 and 1235 gives 1240.
    return qint64(std::llround(ms / 10.0)) * 10;
}

qint64 hundredthBelow(double ms)
{
    return qint64(std::floor(ms / 10.0)) * 10;
}

qint64 hundredthAbove(double ms)
{
    return qint64(std::ceil(ms / 10.0)) * 10;
}

} // namespace

qint64 nearestBoundary(const std::vector<SpeechStretch> &speech, double ms)
{
    qint64 best = -1;
    double bestDistance = double(snapDistanceMs);
    for (const SpeechStretch &stretch : speech) {
        for (const qint64 boundary : {stretch.startMs, stretch.endMs}) {
            const double distance = std::abs(double(boundary) - ms);
            // A boundary exactly 100 ms away still counts as the first find; after that only a
            // strictly nearer one wins, so on a tie the earlier in the list stays.
            if (distance <= bestDistance && (best < 0 || distance < bestDistance)) {
                best = boundary;
                bestDistance = distance;
            }
        }
    }
    return best;
}

SpanTimes dragSpan(SpanTimes before, SpanPart part, double pressMs, double atMs,
                   const std::vector<SpeechStretch> &speech, bool snap, qint64 trackMs)
{
    const double moved = atMs - pressMs;
    // A span of no length has its two edges in one place: it grows on the
    // side the mouse goes, whichever edge was grabbed.
    if (part != SpanPart::Middle && before.startMs == before.endMs && moved != 0)
        part = moved > 0 ? SpanPart::End : SpanPart::Start;
    // The last hundredth of the track; no limit without a track.
    const qint64 last = trackMs >= 0 ? hundredthBelow(double(trackMs)) : std::numeric_limits<qint64>::max() / 2;
    SpanTimes after = before;
    switch (part) {
    case SpanPart::Start: {
        const double wanted = double(before.startMs) + moved;
        const qint64 boundary = snap ? nearestBoundary(speech, wanted) : -1;
        // Rounding outwards keeps the speech inside the span: a boundary at 1234 gives a start of
        // 1230, but an end of 1240.
        const qint64 start = boundary >= 0 ? hundredthBelow(double(boundary)) : nearestHundredth(wanted);
        after.startMs = std::max<qint64>(0, std::min(start, before.endMs));
        break;
    }
    case SpanPart::End: {
        const double wanted = double(before.endMs) + moved;
        const qint64 boundary = snap ? nearestBoundary(speech, wanted) : -1;
        const qint64 end = boundary >= 0 ? hundredthAbove(double(boundary)) : nearestHundredth(wanted);
        // Rounding up can pass the track's end: in a track of 5004 ms a boundary at 5004 becomes
        // 5010 and is cut to 5000.
        after.endMs = std::max(before.startMs, std::min(end, last));
        break;
    }
    case SpanPart::Middle: {
        const qint64 length = before.endMs - before.startMs;
        const qint64 start = nearestHundredth(double(before.startMs) + moved);
        // The limit applies to the start so that the length survives: with `last` at 10000, a span
        // of 2000 starts no later than 8000.
        after.startMs = std::max<qint64>(0, std::min(start, last - length));
        after.endMs = after.startMs + length;
        break;
    }
    }
    return after;
}
