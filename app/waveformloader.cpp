/*
 * Loads one video's sound on a worker thread and hands the result to the GUI thread. load() leaves
 * a request in the shared state and wakes the worker, which probes the video, builds the peaks and
 * stores an outcome; a queued signal then lets collect() take it and emit loaded or failed. The
 * state's fields are read and written under its lock, while the slow work runs with the lock
 * released.
 */
#include "waveformloader.h"

#include "peakpyramid.h"
#include "speechrecord.h"
#include "mediainfo.h"
#include "transcoder.h"

#include <QTemporaryDir>
#include <cmath>
#include <exception>

namespace {

WaveformLoadState::Outcome loadwaveform(const std::shared_ptr<WaveformLoadState> &state, Transcoder &transcoder,
                                        const QString &video, const std::stop_token &stop)
{
    WaveformLoadState::Outcome outcome;
    outcome.video = video;
    try {
        // The strip spans the video, which may last longer than its sound.
        const MediaInfo media = transcoder.probemedia(video, stop);
        // The end is preferred to the duration. With neither, or with zero, durationMs stays 0 for
        // "not known"; 12.3456 seconds become 12346 ms.
        const std::optional<double> length = media.end ? media.end : media.duration;
        if (length && *length > 0)
            outcome.durationMs = std::llround(*length * 1000);
        if (media.audio.isEmpty()) {
            outcome.silent = true;
            return outcome;
        }
        if (const std::optional<SpeechRecord> record = readspeechrecord(video)) {
            outcome.peaks = PeakPyramid::build(record->wav, stop);
            for (const auto &[start, end] : record->speech)
                outcome.speech.push_back({std::llround(start * 1000), std::llround(end * 1000)});
            return outcome;
        }
        {
            // Set before the signal goes out, because tellextracting() checks the flag when the
            // queued signal is delivered.
            const std::lock_guard guard(state->lock);
            state->extracting = true;
        }
        emit state->extractionstarted();
        QTemporaryDir folder;
        if (!folder.isValid())
            throw std::runtime_error(("cannot create a temporary folder: " + folder.errorString()).toStdString());
        const QString wav = folder.filePath(QStringLiteral("sound.wav"));
        transcoder.extractwav(video, wav, {}, stop);
        // The peaks keep the file open for reading when zoomed in; its name
        // can go with the folder.
        outcome.peaks = PeakPyramid::build(wav, stop);
    } catch (const std::exception &error) {
        // Null peaks without the silent flag are what make collect() report a failure.
        outcome.peaks.reset();
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

void loadwaveforms(const std::shared_ptr<WaveformLoadState> &state, const QString &ffmpeg)
{
    Transcoder transcoder(ffmpeg);
    std::unique_lock guard(state->lock);
    for (;;) {
        state->changed.wait(guard, [&] { return state->stopping || state->pending; });
        if (state->stopping)
            return;
        const QString video = *state->pending;
        state->pending.reset();
        // Read under the same hold of the lock as the pending video, so the number belongs to that
        // video.
        const quint64 request = state->newest;
        // A stop request cannot be taken back, so each load gets a fresh source.
        state->running.emplace();
        const std::stop_token stop = state->running->get_token();
        guard.unlock();
        WaveformLoadState::Outcome outcome = loadwaveform(state, transcoder, video, stop);
        guard.lock();
        state->running.reset();
        state->extracting = false;
        // If load() is called while request 1 runs, newest becomes 2: the outcome of 1 is dropped,
        // and the next wait returns at once because a video is pending.
        if (request == state->newest && !stop.stop_requested()) {
            state->outcome = std::move(outcome);
            emit state->arrived();
        }
    }
}

} // namespace

WaveformLoader::WaveformLoader(const QString &ffmpeg, QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<WaveformLoadState>())
{
    connect(m_state.get(), &WaveformLoadState::arrived, this, &WaveformLoader::collect, Qt::QueuedConnection);
    connect(m_state.get(), &WaveformLoadState::extractionstarted, this, &WaveformLoader::tellextracting,
            Qt::QueuedConnection);
    // Started after the connections, so no signal is missed. The thread holds its own reference to
    // the state.
    m_thread = std::thread([state = m_state, ffmpeg] { loadwaveforms(state, ffmpeg); });
}

WaveformLoader::~WaveformLoader()
{
    {
        const std::lock_guard guard(m_state->lock);
        m_state->stopping = true;
        if (m_state->running)
            m_state->running->request_stop(); // ends its ffmpeg
        m_state->changed.notify_all();
    }
    // Joined with the lock released, since the worker must take it again to see that it is
    // stopping.
    m_thread.join();
}

void WaveformLoader::load(const QString &video)
{
    const std::lock_guard guard(m_state->lock);
    m_state->pending = video;
    ++m_state->newest;
    // An outcome stored but not yet collected belongs to the earlier request; without it, a
    // collect() already queued finds nothing and returns.
    m_state->outcome.reset();
    if (m_state->running)
        m_state->running->request_stop();
    m_state->changed.notify_all();
}

void WaveformLoader::tellextracting()
{
    {
        const std::lock_guard guard(m_state->lock);
        if (!m_state->extracting || m_state->pending)
            return; // done already, or about to give way to a newer request
    }
    emit extracting();
}

void WaveformLoader::collect()
{
    std::optional<WaveformLoadState::Outcome> outcome;
    {
        const std::lock_guard guard(m_state->lock);
        outcome.swap(m_state->outcome);
    }
    if (!outcome)
        return;
    // Emitted outside the lock, so that a receiver may call load() without a deadlock.
    if (outcome->peaks || outcome->silent)
        emit loaded(outcome->video, outcome->peaks, std::move(outcome->speech), outcome->durationMs);
    else
        emit failed(outcome->video, outcome->error);
}
