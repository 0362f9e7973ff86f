/*
 * Cuts a track of two-byte samples into equal frames that point into its buffer; next() moves
 * offset and timestamp on together, and rest() calls it until nothing is left.
 */
#include "frame.h"

#include "segmentererror.h"

qsizetype frameByteCount(int sample_rate, int frame_duration_ms)
{
    return static_cast<qsizetype>(sample_rate * (frame_duration_ms / 1000.0) * 2);
}

FrameSequence::FrameSequence(int frame_duration_ms, const QByteArray &audio, int sample_rate)
    : m_audio(audio)
    , m_size(frameByteCount(sample_rate, frame_duration_ms))
{
    // A frame of no bytes would never advance through the track.
    if (sample_rate <= 0 || m_size <= 0)
        throw SegmenterError(QStringLiteral("cannot cut %1 ms frames at %2 Hz: a frame would hold no audio")
                                 .arg(frame_duration_ms)
                                 .arg(sample_rate));
    // Derived from the whole bytes, not the requested length: 10 ms at 11025 Hz is 220.5, cut to
    // 220 bytes or about 9.977 ms.
    m_duration = static_cast<double>(m_size) / sample_rate / 2.0;
}

std::optional<Frame> FrameSequence::next()
{
    // A frame ending exactly at the end of the data is not cut: 1920 bytes in 960-byte frames give
    // one frame.
    if (m_offset + m_size >= m_audio.size())
        return std::nullopt;
    Frame frame{std::span<const char>(m_audio.constData() + m_offset, static_cast<size_t>(m_size)), m_timestamp,
                m_duration};
    m_timestamp += m_duration;
    m_offset += m_size;
    return frame;
}

std::vector<Frame> FrameSequence::rest()
{
    std::vector<Frame> frames;
    if (m_offset + m_size < m_audio.size())
        frames.reserve(static_cast<size_t>((m_audio.size() - m_offset - 1) / m_size));
    while (std::optional<Frame> frame = next())
        frames.push_back(*frame);
    return frames;
}
