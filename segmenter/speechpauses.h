#pragma once

#include <vector>

// The detector's call on every frame of a sound track, in order: frame i
// covers [i × frameSeconds, (i + 1) × frameSeconds).
struct DetectorFrames {
    double frameSeconds = 0;
    std::vector<bool> speech;
};

// A stretch of frames called silence, in seconds.
struct SilenceSpan {
    double start = 0;
    double end = 0;

    friend bool operator==(const SilenceSpan &, const SilenceSpan &) = default;
};

// The shortest pause inside a segment that a cut may follow.
inline constexpr double shortestPauseSeconds = 0.15;

// The pauses inside the segment [start, end]: runs of at least `shortest`
// seconds of frames called silence with a frame called speech before and
// after them in the segment, in order. A segment's own end, the silence
// that closed it, is no pause inside it.
std::vector<SilenceSpan> internalpauses(const DetectorFrames &frames, double start, double end,
                                        double shortest = shortestPauseSeconds);
