/*
 * Turns a frame list into speech segments with a loop that is either waiting for speech or inside
 * a segment. next() reads on from m_next, so the position and state carry over between calls.
 * While waiting, the ring holds the frames that may open a segment; inside one, it measures the
 * silence that may close it. The segment itself is kept as a first index and a count, from which
 * voicedBytes() builds the result. A segment still open when the frames run out is returned before
 * a further call writes the timestamps.
 */
#include "vadcollector.h"

#include "segmentererror.h"
#include "timestamps.h"
#include "vadsegmenter.h"
#include "voicedetector.h"

#include <cstring>
#include <ostream>

VadCollector::VadCollector(int /*sample_rate: the detector already knows it*/, int frame_duration_ms,
                           int padding_duration_ms, VoiceDetector &vad, std::span<const Frame> frames,
                           std::ostream &trace)
    : m_vad(vad)
    , m_frames(frames)
    , m_trace(trace)
{
    if (frame_duration_ms <= 0 || padding_duration_ms < 0)
        throw SegmenterError(QStringLiteral("cannot collect segments with %1 ms frames and a %2 ms window")
                                 .arg(frame_duration_ms)
                                 .arg(padding_duration_ms));
    // Integer division drops a partial frame: 300 / 30 gives 10. A window shorter than one frame
    // gives 0, and then no segment ever starts.
    m_capacity = static_cast<std::size_t>(padding_duration_ms / frame_duration_ms);
    m_ring.resize(m_capacity);
}

bool VadCollector::isSpeech(const Frame &frame)
{
    const int answer = m_vad.process(frame.bytes);
    if (answer < 0)
        throw SegmenterError(QStringLiteral("the voice-activity detector rejected the frame at %1 s (%2 bytes)")
                                 .arg(QString::fromStdString(formatSeconds(frame.timestamp)))
                                 .arg(frame.bytes.size()));
    return answer == 1;
}

void VadCollector::pushRing(std::size_t index)
{
    if (m_capacity == 0)
        return;
    // A full ring overwrites its oldest entry. With 3 slots holding 4, 5, 6 and the head at 0,
    // index 7 replaces 4 and the head moves to 5.
    if (m_ringSize == m_capacity) {
        m_ring[m_ringHead] = index;
        m_ringHead = (m_ringHead + 1) % m_capacity;
    } else {
        m_ring[(m_ringHead + m_ringSize) % m_capacity] = index;
        ++m_ringSize;
    }
}

int VadCollector::countRing(int wanted)
{
    int count = 0;
    // The answers in m_speech cannot stand in for these calls: the detector keeps state, so
    // leaving calls out could change its later answers and move the boundaries.
    for (std::size_t i = 0; i < m_ringSize; ++i) {
        const Frame &frame = m_frames[m_ring[(m_ringHead + i) % m_capacity]];
        if (int(isSpeech(frame)) == wanted)
            ++count;
    }
    return count;
}

void VadCollector::mark(char sign, double seconds)
{
    m_trace << sign << '(' << formatSeconds(seconds) << ')';
    m_timestamps.push_back(seconds);
}

QByteArray VadCollector::voicedBytes() const
{
    const std::span<const Frame> voiced = m_frames.subspan(m_voicedFirst, m_voicedCount);
    qsizetype total = 0;
    bool adjacent = true;
    for (std::size_t i = 0; i < voiced.size(); ++i) {
        total += static_cast<qsizetype>(voiced[i].bytes.size());
        if (i > 0 && voiced[i].bytes.data() != voiced[i - 1].bytes.data() + voiced[i - 1].bytes.size())
            adjacent = false;
    }
    if (voiced.empty())
        return {};
    // Frames cut from one track lie back to back: the segment is a view.
    if (adjacent)
        return QByteArray::fromRawData(voiced.front().bytes.data(), total);
    QByteArray joined(total, Qt::Uninitialized);
    char *out = joined.data();
    for (const Frame &frame : voiced) {
        if (!frame.bytes.empty())
            std::memcpy(out, frame.bytes.data(), frame.bytes.size());
        out += frame.bytes.size();
    }
    return joined;
}

std::optional<QByteArray> VadCollector::next()
{
    if (m_finished)
        return std::nullopt;
    if (m_resetPending) {
        m_ringHead = m_ringSize = 0;
        m_voicedCount = 0;
        m_resetPending = false;
    }
    // The count has to exceed this value. A ring of 10 gives 9, so all 10 frames must agree; a
    // ring of 20 gives 18, so 19 are enough.
    const double threshold = 0.9 * static_cast<double>(m_capacity);

    while (m_next < m_frames.size()) {
        const std::size_t index = m_next++;
        const Frame &frame = m_frames[index];
        const bool speech = isSpeech(frame);
        m_speech.push_back(speech);
        m_trace.put(speech ? '1' : '0');

        if (!m_triggered) {
            pushRing(index);
            const int voiced = countRing(1);
            if (voiced > threshold) {
                mark('+', m_frames[m_ring[m_ringHead]].timestamp);
                m_triggered = true;
                // The segment reaches back to the oldest frame in the ring: a trigger at index 9
                // with 10 entries starts it at frame 0.
                m_voicedFirst = index + 1 - m_ringSize;
                m_voicedCount = m_ringSize;
                m_ringHead = m_ringSize = 0;
            }
        } else {
            ++m_voicedCount;
            pushRing(index);
            const int unvoiced = countRing(0);
            if (unvoiced > threshold) {
                mark('-', frame.timestamp + frame.duration);
                m_triggered = false;
                m_resetPending = true;
                return voicedBytes();
            }
        }
    }

    if (!m_tailDone) {
        m_tailDone = true;
        if (m_triggered) {
            const Frame &last = m_frames.back();
            mark('-', last.timestamp + last.duration);
        }
        m_trace << '\n';
        m_trace.flush();
        // Holds only for a segment still open at the end, since the reset above has cleared the
        // count of one already returned.
        if (m_voicedCount > 0) {
            m_resetPending = true;
            return voicedBytes();
        }
    }

    VadSegmenter::writetxt(m_timestamps);
    m_finished = true;
    return std::nullopt;
}
