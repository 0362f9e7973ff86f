/*
 * Answers what range of sample values each waveform column covers, without rereading a long track
 * at every zoom. build() reads the audio once into buckets of 400 samples and merges them pairwise
 * up to a single bucket; the levels do not change after that, so they are read without a lock.
 * columns() takes the coarsest level that fits a column and hands over to fromLevel(), or to
 * fromSamples() when a column is shorter than a bucket. Of these, only fromSamples() goes back to
 * the open file, under m_sourceLock.
 */
#include "peakpyramid.h"

#include "waveformerror.h"
#include "wavesource.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace {

// Samples read at a time while building: whole buckets of level 0.
constexpr qint64 kBuildBlock = PeakPyramid::finestBucket * 256;

// Needs a count of at least 1, because samples[0] is read before the loop.
PeakPair peakOf(const qint16 *samples, qint64 count)
{
    qint16 low = samples[0];
    qint16 high = samples[0];
    for (qint64 i = 1; i < count; ++i) {
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
    }
    return {low, high};
}

PeakPair merged(PeakPair a, PeakPair b)
{
    return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

// The first sample of column `c`, before clipping to the track.
qint64 columnStart(double first, double samplesPerColumn, qint64 c)
{
    // Computed from `c` each time rather than by adding up widths, so rounding errors do not pile
    // up and one column's end is exactly the next one's start. Floor keeps this even left of the
    // track: -0.5 gives -1, where a plain cast would give 0.
    return qint64(std::floor(first + double(c) * samplesPerColumn));
}

} // namespace

std::shared_ptr<const PeakPyramid> PeakPyramid::build(const QString &wavPath, const std::stop_token &stop)
{
    std::shared_ptr<PeakPyramid> pyramid(new PeakPyramid);
    pyramid->m_source = std::make_unique<WaveSource>(wavPath);
    WaveSource &source = *pyramid->m_source;
    pyramid->m_rate = source.sampleRate();
    pyramid->m_count = source.sampleCount();
    const qint64 count = pyramid->m_count;
    // An empty track keeps no levels; levelFor() then gives -1 and columns() returns empty
    // columns.
    if (count == 0)
        return pyramid;

    std::vector<PeakPair> finest;
    finest.reserve(std::size_t((count + finestBucket - 1) / finestBucket));
    std::vector<qint16> block(std::size_t(std::min(kBuildBlock, count)));
    // A full block is a whole number of buckets, so no bucket straddles two blocks and only the
    // track's last one can be short: 1000 samples give buckets of 400, 400 and 200.
    for (qint64 done = 0; done < count;) {
        if (stop.stop_requested())
            return nullptr;
        const qint64 wanted = std::min(kBuildBlock, count - done);
        const qint64 got = source.readNext(block.data(), wanted);
        if (got < wanted)
            throw WaveformError(QStringLiteral("cannot read WAV file %1: its audio ended after %2 of %3 samples")
                                    .arg(QDir::toNativeSeparators(wavPath))
                                    .arg(done + got)
                                    .arg(count));
        for (qint64 i = 0; i < got; i += finestBucket)
            finest.push_back(peakOf(block.data() + i, std::min(finestBucket, got - i)));
        done += got;
    }

    pyramid->m_levels.push_back(std::move(finest));
    while (pyramid->m_levels.back().size() > 1) {
        const std::vector<PeakPair> &below = pyramid->m_levels.back();
        std::vector<PeakPair> next;
        next.reserve((below.size() + 1) / 2);
        // An odd last bucket moves up unchanged, so 3 buckets become 2, then 1.
        for (std::size_t i = 0; i < below.size(); i += 2)
            next.push_back(i + 1 < below.size() ? merged(below[i], below[i + 1]) : below[i]);
        pyramid->m_levels.push_back(std::move(next));
    }
    const PeakPair whole = pyramid->m_levels.back().front();
    // The negation is done in int because 32768, the magnitude of the lowest sample, does not fit
    // a qint16.
    pyramid->m_loudest = std::max(-int(whole.low), int(whole.high));
    return pyramid;
}

// Defined here, where WaveSource is a complete type; the header only declares it.
PeakPyramid::~PeakPyramid() = default;

QString PeakPyramid::path() const
{
    return m_source->path();
}

qint64 PeakPyramid::durationMs() const
{
    return m_rate > 0 ? m_count * 1000 / m_rate : 0;
}

qint64 PeakPyramid::memoryBytes() const
{
    qint64 bytes = qint64(sizeof *this) + qint64(m_levels.capacity() * sizeof(std::vector<PeakPair>));
    for (const std::vector<PeakPair> &level : m_levels)
        bytes += qint64(level.capacity() * sizeof(PeakPair));
    return bytes;
}

int PeakPyramid::levelFor(double samplesPerColumn) const
{
    if (m_levels.empty() || samplesPerColumn < double(finestBucket))
        return -1;
    int level = 0;
    // With 1000 samples per column, level 1 (800) fits and level 2 (1600) does not.
    while (level + 1 < levelCount() && double(bucketSize(level + 1)) <= samplesPerColumn)
        ++level;
    return level;
}

std::vector<PeakColumn> PeakPyramid::columns(double first, double samplesPerColumn, int columns) const
{
    std::vector<PeakColumn> out(std::size_t(std::max(columns, 0)));
    // Written as a negated comparison so that NaN is turned away too.
    if (out.empty() || m_count == 0 || !(samplesPerColumn > 0) || !std::isfinite(first))
        return out;
    const int level = levelFor(samplesPerColumn);
    if (level < 0)
        fromSamples(first, samplesPerColumn, out);
    else
        fromLevel(level, first, samplesPerColumn, out);
    return out;
}

void PeakPyramid::fromLevel(int level, double first, double samplesPerColumn, std::vector<PeakColumn> &out) const
{
    const std::vector<PeakPair> &buckets = m_levels[std::size_t(level)];
    const qint64 size = bucketSize(level);
    const auto bucketCount = qint64(buckets.size());
    qint64 a = std::clamp(columnStart(first, samplesPerColumn, 0), qint64(0), m_count);
    for (std::size_t c = 0; c < out.size(); ++c) {
        const qint64 b = std::clamp(columnStart(first, samplesPerColumn, qint64(c) + 1), qint64(0), m_count);
        const qint64 i0 = a / size;
        // Dividing would drop a short last bucket: with 1000 samples and a size of 400, 1000 / 400
        // is 2, but there are 3 buckets.
        const qint64 i1 = b == m_count ? bucketCount : b / size;
        PeakColumn &column = out[c];
        if (a < b && i0 < i1) {
            PeakPair peak = buckets[std::size_t(i0)];
            for (qint64 i = i0 + 1; i < i1; ++i)
                peak = merged(peak, buckets[std::size_t(i)]);
            column = {i0 * size, std::min(i1 * size, m_count), peak.low, peak.high};
        } else {
            const qint64 at = std::min(i0 * size, m_count);
            column = {at, at, 0, 0};
        }
        // Starting where this column ended makes both share one bucket boundary, so no bucket is
        // shown twice or skipped.
        a = b;
    }
}

void PeakPyramid::fromSamples(double first, double samplesPerColumn, std::vector<PeakColumn> &out) const
{
    const auto columns = qint64(out.size());
    const qint64 begin = std::clamp(columnStart(first, samplesPerColumn, 0), qint64(0), m_count);
    // One sample more for a last column narrower than a sample.
    const qint64 end = std::clamp(columnStart(first, samplesPerColumn, columns) + 1, qint64(0), m_count);
    std::vector<qint16> samples(std::size_t(std::max(end - begin, qint64(0))));
    qint64 got = 0;
    {
        // readAt() moves the file's one read position, so a seek and its read must not mix with
        // another thread's.
        std::lock_guard lock(m_sourceLock);
        got = m_source->readAt(begin, samples.data(), end - begin);
    }
    const qint64 readEnd = begin + got; // less than `end` only if the file has shrunk

    for (qint64 c = 0; c < columns; ++c) {
        const qint64 from = columnStart(first, samplesPerColumn, c);
        qint64 to = columnStart(first, samplesPerColumn, c + 1);
        // At 0.25 samples per column from sample 10, columns 0 to 3 all become [10, 11).
        if (from == to)
            to = from + 1; // narrower than a sample: the sample it falls in
        const qint64 a = std::clamp(from, begin, readEnd);
        const qint64 b = std::clamp(to, begin, readEnd);
        PeakColumn &column = out[std::size_t(c)];
        if (a < b) {
            const PeakPair peak = peakOf(samples.data() + (a - begin), b - a);
            column = {a, b, peak.low, peak.high};
        } else {
            column = {a, a, 0, 0};
        }
    }
}
