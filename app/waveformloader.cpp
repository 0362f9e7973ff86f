#include "waveformloader.h"

#include "mediainfo.h"
#include "peakpyramid.h"
#include "speechrecord.h"
#include "transcoder.h"

#include <QTemporaryDir>
#include <cmath>
#include <exception>
#include <stop_token>

WaveformLoader::WaveformLoader(const QString &ffmpeg, QObject *parent)
    : QObject(parent)
    , m_worker([ffmpeg](const QString &video, const WorkStep &step) { return read(ffmpeg, video, step); })
{
    connect(m_worker.bell(), &WorkerBell::arrived, this, &WaveformLoader::collect, Qt::QueuedConnection);
    connect(m_worker.bell(), &WorkerBell::told, this, &WaveformLoader::tellextracting, Qt::QueuedConnection);
}

WaveformLoader::~WaveformLoader() = default;

WaveformLoader::Outcome WaveformLoader::read(const QString &ffmpeg, const QString &video, const WorkStep &step)
{
    // Its own ffprobe and ffmpeg, ended by the stop.
    Transcoder transcoder(ffmpeg);
    const std::stop_callback ending(step.stop, [&transcoder] { transcoder.stopchildren(); });
    Outcome outcome;
    outcome.video = video;
    try {
        // The strip spans the video, which may last longer than its sound.
        const MediaInfo media = transcoder.probemedia(video, step.stop);
        const std::optional<double> length = media.end ? media.end : media.duration;
        if (length && *length > 0)
            outcome.durationMs = std::llround(*length * 1000);
        if (media.audio.isEmpty()) {
            outcome.silent = true;
            return outcome;
        }
        if (const std::optional<SpeechRecord> record = readspeechrecord(video)) {
            outcome.peaks = PeakPyramid::build(record->wav, step.stop);
            for (const auto &[start, end] : record->speech)
                outcome.speech.push_back({std::llround(start * 1000), std::llround(end * 1000)});
            return outcome;
        }
        step.tell(); // the extraction takes a while
        QTemporaryDir folder;
        if (!folder.isValid())
            throw std::runtime_error(("cannot create a temporary folder: " + folder.errorString()).toStdString());
        const QString wav = folder.filePath(QStringLiteral("sound.wav"));
        transcoder.extractwav(video, wav, {}, step.stop);
        // The peaks keep the file open for reading when zoomed in; its name
        // can go with the folder.
        outcome.peaks = PeakPyramid::build(wav, step.stop);
    } catch (const std::exception &error) {
        outcome.peaks.reset();
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

void WaveformLoader::load(const QString &video)
{
    m_worker.post(video);
}

void WaveformLoader::tellextracting()
{
    // Done already, or about to give way to a newer request: nothing to say.
    if (m_worker.telling())
        emit extracting();
}

void WaveformLoader::collect()
{
    std::optional<Outcome> outcome = m_worker.take();
    if (!outcome)
        return;
    if (outcome->peaks || outcome->silent)
        emit loaded(outcome->video, outcome->peaks, std::move(outcome->speech), outcome->durationMs);
    else
        emit failed(outcome->video, outcome->error);
}
