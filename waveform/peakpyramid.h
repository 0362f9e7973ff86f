#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

class WaveSource;

// The lowest and highest sample of one bucket of a level.
struct PeakPair {
    qint16 low = 0;
    qint16 high = 0;
};

// What one column of the strip shows: the samples [from, to) it covers and
// their lowest and highest value. A column outside the track covers no
// sample (from == to) and its low and high are 0.
struct PeakColumn {
    qint64 from = 0;
    qint64 to = 0;
    qint16 low = 0;
    qint16 high = 0;

    bool empty() const { return from >= to; }
};

// A min/max pyramid of a 16-bit mono WAV file. Level 0 holds the lowest and
// highest sample of every bucket of finestBucket samples; each further level
// halves the one before (buckets twice as long), up to a single bucket. An
// hour of 16 kHz sound takes about 1.15 MB. The file stays open: when the
// strip is zoomed in closer than level 0, the columns are read from its
// samples. Safe to use from several threads once built.
class PeakPyramid {
public:
    static constexpr qint64 finestBucket = 400; // 25 ms at 16 kHz

    // Reads the whole file once and builds every level; meant for a worker
    // thread (an hour of sound takes a fraction of a second). Throws
    // WaveformError naming the file when it cannot be read (see WaveSource);
    // returns null when `stop` is requested before it is done.
    static std::shared_ptr<const PeakPyramid> build(const QString &wavPath, const std::stop_token &stop = {});

    ~PeakPyramid();
    PeakPyramid(const PeakPyramid &) = delete;
    PeakPyramid &operator=(const PeakPyramid &) = delete;

    QString path() const;
    int sampleRate() const { return m_rate; }
    qint64 sampleCount() const { return m_count; }
    // The track's length in milliseconds, rounded down.
    qint64 durationMs() const;
    // The largest magnitude of any sample (0 for silence): the strip's scale.
    int loudest() const { return m_loudest; }

    int levelCount() const { return int(m_levels.size()); }
    qint64 bucketSize(int level) const { return finestBucket << level; }
    const std::vector<PeakPair> &level(int level) const { return m_levels.at(std::size_t(level)); }
    // Bytes the levels take.
    qint64 memoryBytes() const;

    // The level read for columns of `samplesPerColumn` samples: the coarsest
    // whose buckets are no longer than a column, or -1 (the samples
    // themselves) when a column is shorter than a bucket of level 0.
    int levelFor(double samplesPerColumn) const;

    // `columns` columns side by side, column c over the samples from
    // floor(first + c * samplesPerColumn) to floor(first + (c + 1) *
    // samplesPerColumn), clipped to the track. Read from the samples, a column
    // covers exactly those (a column narrower than one sample shows the
    // sample it falls in). Read from a level, its ends move back to the
    // bucket boundaries at or before them (a column that reaches the end of
    // the track keeps its last bucket whole), so the columns still tile the
    // range without gap or overlap and each wholly inside the track covers
    // at least one bucket.
    std::vector<PeakColumn> columns(double first, double samplesPerColumn, int columns) const;

private:
    PeakPyramid() = default;
    void fromLevel(int level, double first, double samplesPerColumn, std::vector<PeakColumn> &out) const;
    void fromSamples(double first, double samplesPerColumn, std::vector<PeakColumn> &out) const;

    std::unique_ptr<WaveSource> m_source; // under m_sourceLock
    mutable std::mutex m_sourceLock;
    int m_rate = 0;
    qint64 m_count = 0;
    int m_loudest = 0;
    std::vector<std::vector<PeakPair>> m_levels;
};
