/*
 * Cuts the speech out of a WAV file and saves each segment as a numbered file. vadmain() loads the
 * samples, has a detector made for their rate, splits them into frames and pulls segments from a
 * collector until it returns none. The trace stream is held by reference, so it must outlive the
 * object.
 */
#include "vadsegmenter.h"

#include "workspace.h"

#include <iostream>

namespace {

constexpr int kFrameMs = 30;
constexpr int kWindowMs = 300;
constexpr int kMode = 3; // the most aggressive: least non-speech let through

std::unique_ptr<VoiceDetector> makeFvadDetector(int mode, int sample_rate)
{
    return std::make_unique<FvadDetector>(mode, sample_rate);
}

} // namespace

// An empty factory, the default argument, is replaced by makeFvadDetector, so m_makeDetector can
// be called without a check.
VadSegmenter::VadSegmenter(std::ostream &trace, DetectorFactory makeDetector)
    : m_trace(trace)
    , m_makeDetector(makeDetector ? std::move(makeDetector) : DetectorFactory(makeFvadDetector))
{
}

VadSegmenter::VadSegmenter()
    : VadSegmenter(std::cout)
{
}

FrameSequence VadSegmenter::frame_generator(int frame_duration_ms, const QByteArray &audio, int sample_rate)
{
    return FrameSequence(frame_duration_ms, audio, sample_rate);
}

VadCollector VadSegmenter::vad_collector(int sample_rate, int frame_duration_ms, int padding_duration_ms,
                                         VoiceDetector &vad, std::span<const Frame> frames)
{
    return VadCollector(sample_rate, frame_duration_ms, padding_duration_ms, vad, frames, m_trace);
}

DetectorFrames VadSegmenter::vadmain(const QString &path)
{
    const WaveAudio wave = read_wave(path);
    const std::unique_ptr<VoiceDetector> vad = m_makeDetector(kMode, wave.sample_rate);
    // Kept in a named local because the collector sees the frames only through a span.
    const std::vector<Frame> frames = frame_generator(kFrameMs, wave.pcm, wave.sample_rate).rest();
    VadCollector collector = vad_collector(wave.sample_rate, kFrameMs, kWindowMs, *vad, frames);
    const QString folder = Workspace::newWavName();
    for (int k = 0; std::optional<QByteArray> segment = collector.next(); ++k) {
        const QString segmentPath = QStringLiteral("%1/%2.wav").arg(folder).arg(k);
        m_trace << "--end" << std::endl;
        write_wave(segmentPath, *segment, wave.sample_rate);
    }
    // Asked for after the loop, once the collector has run out of segments.
    return DetectorFrames{frames.empty() ? 0.0 : frames.front().duration, collector.speechcalls()};
}
