#pragma once

#include "frame.h"

#include <QByteArray>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <vector>

class VoiceDetector;

// The speech segments of a frame list, found one at a time. A segment starts
// when every frame of a full ring of the last window / frame frames answers
// speech and ends when every one answers non-speech. Each step asks the
// detector about the new frame once (for the trace) and then about every
// frame in the ring again, oldest first: the detector keeps state, so this
// order of calls decides where the boundaries fall.
//
// next() returns the next segment's bytes, or nothing once the frames are
// exhausted; that last call appends the boundaries to the timestamps file.
// A collector dropped before then writes no timestamps file. A segment's
// bytes view the frames' buffer when the frames lie back to back in it.
class VadCollector {
public:
    VadCollector(int sample_rate, int frame_duration_ms, int padding_duration_ms, VoiceDetector &vad,
                 std::span<const Frame> frames, std::ostream &trace);

    std::optional<QByteArray> next();

    // Start and end of every segment found so far, in seconds.
    const std::vector<double> &timestamps() const { return m_timestamps; }
    // The detector's first answer for each frame looked at so far (the one
    // the trace shows), true for speech, in frame order.
    const std::vector<bool> &speechcalls() const { return m_speech; }

private:
    bool isSpeech(const Frame &frame);
    void pushRing(std::size_t index);
    int countRing(int wanted);
    void mark(char sign, double seconds);
    QByteArray voicedBytes() const;

    VoiceDetector &m_vad;
    std::span<const Frame> m_frames;
    std::ostream &m_trace;

    // The ring holds frame indices, oldest at m_ringHead.
    std::vector<std::size_t> m_ring;
    std::size_t m_capacity = 0;
    std::size_t m_ringHead = 0;
    std::size_t m_ringSize = 0;

    // The voiced list is always a run of consecutive frames.
    std::size_t m_voicedFirst = 0;
    std::size_t m_voicedCount = 0;

    std::vector<double> m_timestamps;
    std::vector<bool> m_speech;
    std::size_t m_next = 0;
    bool m_triggered = false;
    bool m_resetPending = false;
    bool m_tailDone = false;
    bool m_finished = false;
};
