#pragma once

#include "frame.h"
#include "speechpauses.h"
#include "vadcollector.h"
#include "voicedetector.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <vector>

// Sample data and rate of a mono 16-bit PCM WAV file.
struct WaveAudio {
    QByteArray pcm;
    int sample_rate = 0;
};

// Cuts a sound track into speech segments: wavcache/<k>.wav for segment k and
// the segment boundaries appended to cache/test.txt, with a running trace
// (one character per frame, the boundaries, "--end" per segment file).
class VadSegmenter {
public:
    using DetectorFactory = std::function<std::unique_ptr<VoiceDetector>(int mode, int sample_rate)>;

    // The trace goes to `trace`; detectors come from `makeDetector`, by
    // default the WebRTC detector.
    explicit VadSegmenter(std::ostream &trace, DetectorFactory makeDetector = {});
    VadSegmenter();

    // Segments the WAV file at `path` with 30 ms frames, a 300 ms window and
    // a detector in mode 3. Each segment file is written as soon as its
    // segment is found, the timestamps file after the last one. Returns the
    // detector's call on every frame, for the pauses inside the segments.
    DetectorFrames vadmain(const QString &path);

    // Requires, in this order, PCM data in a RIFF WAVE file, one channel,
    // 2-byte samples, a rate of 8000, 16000 or 32000 Hz, and all the sample
    // data the header declares.
    static WaveAudio read_wave(const QString &path);
    // The length of a WAV file's sound in seconds, from its header; -1 when
    // it cannot be read.
    static double wave_seconds(const QString &path);
    // Creates or replaces a mono 16-bit PCM WAV file holding `audio`.
    static void write_wave(const QString &path, const QByteArray &audio, int sample_rate);

    static FrameSequence frame_generator(int frame_duration_ms, const QByteArray &audio, int sample_rate);
    // The segments of `frames`, one per next(); see VadCollector. `vad` and
    // `frames` must outlive the collector.
    VadCollector vad_collector(int sample_rate, int frame_duration_ms, int padding_duration_ms, VoiceDetector &vad,
                               std::span<const Frame> frames);

    // Appends the values to cache/test.txt, one per line.
    static void writetxt(const std::vector<double> &values);
    // Every line of cache/test.txt as a number, in file order.
    static std::vector<double> readtxt();

private:
    std::ostream &m_trace;
    DetectorFactory m_makeDetector;
};
