/*
 * Spreads the segments of a job over several threads and gathers their texts. transcribeall cuts
 * the index range into contiguous parts, runs producttext_thds on each in its own thread and joins
 * the threads before it returns or throws. A worker reads a file, lets recognise try it
 * repeatedly, then reports progress and stores the text under the shared lock. Texts are stored in
 * finishing order, so the index kept with each is what ties it to its segment.
 */
#include "transcription.h"

#include "recognitionerror.h"
#include "workspace.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

QList<WorkerRange> workerRanges(int segmentCount)
{
    // 14 segments give 15 / 8 = 1 per worker and so 14 workers; 15 give 16 / 8 = 2 and so 8
    // workers, the last with one segment. Below 7 the division gives 0, with which the loop would
    // never advance.
    int chunk = (segmentCount + 1) / 8;
    if (chunk == 0)
        chunk = 1;
    QList<WorkerRange> ranges;
    for (int start = 0; start < segmentCount; start += chunk)
        ranges.append({start, std::min(start + chunk, segmentCount)});
    return ranges;
}

TranscriptionState::TranscriptionState(const QStringList &wavlist, Recognizer &recognizer, ProgressSink signal1,
                                       Sleeper sleeper, std::stop_token stop)
    : wavlist(wavlist)
    , recognizer(recognizer)
    , signal1(std::move(signal1))
    , sleeper(std::move(sleeper))
    , step(wavlist.isEmpty() ? 0.0 : 40.0 * (1.0 / double(wavlist.size())))
    , stop(std::move(stop))
{
}

namespace {

// Each line is written in one piece so that lines of concurrent workers never
// mix: the worker's trace to stdout, failures to stderr.
void writeLine(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void traceLine(const QString &line)
{
    writeLine(stdout, line);
}

void traceFailure(const QString &line)
{
    writeLine(stderr, line);
}

// The first attempt and, while they bring no text, up to ten retries.
QString recognise(const QString &name, const QByteArray &body, TranscriptionState &state)
{
    AttemptOutcome outcome = state.recognizer.transcribeone(body);
    if (outcome.has_text)
        return outcome.text;
    traceFailure(QStringLiteral("%1: attempt 1 failed: %2").arg(name, outcome.failure));

    // The pause follows every retry, even one that brought text. After the first failed retry the
    // counter is 1 and the log says attempt 2, so the tenth is attempt 11.
    for (int failures = 0; failures < maxRetries;) {
        if (state.stop.stop_requested())
            return {};
        outcome = state.recognizer.transcribeone(body);
        if (outcome.reply)
            traceLine(QStringLiteral("%1: reply %2").arg(name, compactJson(*outcome.reply)));
        state.sleeper(pauseAfterRetry);
        if (outcome.has_text)
            return outcome.text;
        ++failures;
        traceFailure(QStringLiteral("%1: attempt %2 failed: %3").arg(name, QString::number(failures + 1), outcome.failure));
    }
    traceFailure(QStringLiteral("%1: no text after %2 attempts").arg(name, QString::number(maxRetries + 1)));
    return {};
}

} // namespace

void producttext_thds(int start, int end, const QStringList &wavlist, TranscriptionState &state)
{
    for (int i = start; i < end && !state.stop.stop_requested(); ++i) {
        const QString &name = wavlist.at(i);
        const QString path = Workspace::newWavName() + QLatin1Char('/') + name;

        QString text;
        bool readable = true;
        QByteArray body;
        try {
            body = get_file_content(path);
        } catch (const RecognitionError &error) {
            // The segment keeps its place with an empty text, so the entries
            // still cover every index and the progress still reaches its end.
            traceFailure(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(error.what())));
            readable = false;
        }
        if (readable)
            text = recognise(name, body, state);
        // recognise returns an empty text on a stop as well as on failure; this check keeps a
        // cancelled segment from being stored as a failed one.
        if (state.stop.stop_requested())
            break; // cancelled: nothing more is reported
        traceLine(QStringLiteral("%1: %2").arg(name, text));

        {
            const std::lock_guard<std::mutex> guard(state.lock);
            const double a = state.accumulator;
            // With 3 segments the step is 13.33 and the values sent are 33, 46 and 59: the old
            // fraction is dropped before the step is added, though the accumulator keeps it.
            // Sending under the lock keeps the percentages in order across workers; a sink that
            // took this lock itself would deadlock.
            const int value = int(std::floor(std::floor(a) + state.step));
            state.signal1(QString::number(value));
            state.accumulator = a + state.step;
            state.results.append({i, text});
        }
        state.sleeper(pauseAfterSegment);
    }
}

QList<TranscriptEntry> transcribeall(const QStringList &wavlist, Recognizer &recognizer, const ProgressSink &signal1,
                                     const Sleeper &sleeper, std::stop_token stop)
{
    TranscriptionState state(wavlist, recognizer, signal1, sleeper, std::move(stop));
    const QList<WorkerRange> ranges = workerRanges(int(wavlist.size()));

    // A failure inside a worker must not end the process; the first one is
    // handed to the job's thread once every worker has ended.
    std::vector<std::exception_ptr> failures(size_t(ranges.size()));
    std::vector<std::thread> workers;
    workers.reserve(size_t(ranges.size()));
    // Destroying a std::thread that is still joinable terminates the process, and the workers use
    // locals of this function, so both ways out join first.
    auto joinAll = [&workers] {
        for (std::thread &worker : workers)
            worker.join();
    };
    try {
        for (int k = 0; k < ranges.size(); ++k) {
            const WorkerRange range = ranges.at(k);
            workers.emplace_back([&state, &failures, range, k] {
                try {
                    producttext_thds(range.start, range.end, state.wavlist, state);
                } catch (...) {
                    // Each worker writes only its own slot, so this needs no lock.
                    failures[size_t(k)] = std::current_exception();
                }
            });
        }
    } catch (...) {
        joinAll();
        throw;
    }
    joinAll();

    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return state.results;
}
