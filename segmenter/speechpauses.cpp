/*
 * Finds the pauses in a segment by scanning its frames once: the segment's times become a range of
 * frame indices, and each run of silent frames is measured and kept or skipped as a whole.
 */
#include "speechpauses.h"

#include <algorithm>
#include <cmath>

std::vector<SilenceSpan> internalpauses(const DetectorFrames &frames, double start, double end, double shortest)
{
    std::vector<SilenceSpan> pauses;
    const double d = frames.frameSeconds;
    if (!(d > 0) || !std::isfinite(start) || !std::isfinite(end) || end <= start)
        return pauses;
    const long long count = static_cast<long long>(frames.speech.size());
    // The segment's times are frame boundaries, up to the drift of their sums.
    const long long first = std::clamp(std::llround(start / d), 0LL, count);
    const long long last = std::clamp(std::llround(end / d), first, count);
    // The small allowance keeps a rounding error from asking for one frame more: 0.15 s of 0.03 s
    // frames is 5, even if the quotient comes out just above.
    const long long fewest = std::max(1LL, static_cast<long long>(std::ceil(shortest / d - 1e-9)));

    bool spoken = false; // a frame called speech came before, in the segment
    for (long long i = first; i < last;) {
        if (frames.speech[std::size_t(i)]) {
            spoken = true;
            ++i;
            continue;
        }
        long long run = i;
        while (run < last && !frames.speech[std::size_t(run)])
            ++run;
        if (spoken && run < last && run - i >= fewest)
            pauses.push_back(SilenceSpan{double(i) * d, double(run) * d});
        i = run;
    }
    return pauses;
}
