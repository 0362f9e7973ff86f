#pragma once

#include <QByteArray>
#include <optional>
#include <span>
#include <vector>

// One fixed-length slice of a sound track. `bytes` views the track's own
// buffer instead of copying it, so a frame is valid as long as that buffer
// lives unchanged; nothing changes a frame once it is made.
struct Frame {
    std::span<const char> bytes;
    double timestamp = 0.0; // seconds from the start of the track
    double duration = 0.0;  // seconds covered
};

// Bytes in a frame of frame_duration_ms at sample_rate: the whole part of
// rate × (ms / 1000.0) × 2, in double arithmetic in that order.
qsizetype frameByteCount(int sample_rate, int frame_duration_ms);

// The frames of a track, cut one by one as they are asked for. A frame is
// cut only while it ends strictly before the end of the data; timestamps
// grow by repeated addition of the duration, so they drift from exact
// multiples just as the segment boundaries downstream expect.
class FrameSequence {
public:
    // The frames view `audio`'s buffer: keep that buffer alive and unchanged
    // while they are in use.
    FrameSequence(int frame_duration_ms, const QByteArray &audio, int sample_rate);

    std::optional<Frame> next();
    // Every frame not yet handed out, in order.
    std::vector<Frame> rest();

    qsizetype frameBytes() const { return m_size; }
    double frameDuration() const { return m_duration; }

private:
    QByteArray m_audio; // shares the caller's buffer
    qsizetype m_size = 0;
    double m_duration = 0.0;
    qsizetype m_offset = 0;
    double m_timestamp = 0.0;
};
