#pragma once

#include "asrclient.h"
#include "waits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <stop_token>

// The recognised text of one segment; "" when recognition failed.
struct TranscriptEntry {
    int index = 0;
    QString voicetext;

    friend bool operator==(const TranscriptEntry &, const TranscriptEntry &) = default;
};

using ProgressSink = std::function<void(const QString &percent)>;

// One worker's share of the segments: [start, end).
struct WorkerRange {
    int start = 0;
    int end = 0;

    friend bool operator==(const WorkerRange &, const WorkerRange &) = default;
};

// Contiguous ranges in ascending order: one segment each up to 14 segments,
// 8 to 11 workers beyond.
QList<WorkerRange> workerRanges(int segmentCount);

// Pauses of the workers.
inline constexpr std::chrono::milliseconds pauseAfterRetry{300};
inline constexpr std::chrono::milliseconds pauseAfterSegment{200};
// A segment costs at most the first attempt and this many retries.
inline constexpr int maxRetries = 10;

// What the workers of one job share. Everything but the result list and the
// accumulator is fixed while they run; those two are guarded by `lock`.
struct TranscriptionState {
    TranscriptionState(const QStringList &wavlist, Recognizer &recognizer, ProgressSink signal1, Sleeper sleeper,
                       std::stop_token stop = {});

    const QStringList wavlist;
    Recognizer &recognizer;
    const ProgressSink signal1;
    const Sleeper sleeper;
    const double step; // 40 * (1 / N)
    const std::stop_token stop; // once requested, no attempt starts

    std::mutex lock;
    QList<TranscriptEntry> results; // in the order segments were finished
    double accumulator = 20.0;
};

// Has every segment of `wavlist` (names inside Workspace::newWavName())
// recognised by a pool of workers, sending progress from 20 towards 60 through
// `signal1`. Returns one entry per segment, in the order they were finished.
// Once `stop` is requested no worker starts another attempt (the one in
// flight is the recognizer's to abandon) and the entries so far come back.
QList<TranscriptEntry> transcribeall(const QStringList &wavlist, Recognizer &recognizer, const ProgressSink &signal1,
                                     const Sleeper &sleeper, std::stop_token stop = {});

// The body of one worker: the segments from `start` up to, not including, `end`.
void producttext_thds(int start, int end, const QStringList &wavlist, TranscriptionState &state);
