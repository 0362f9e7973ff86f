#pragma once

// A detector whose answers the test writes, for tracks whose frame k holds
// nothing but the sample value k, so the detector knows which frame it is
// asked about. It logs every call.

#include "voicedetector.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class ScriptedDetector : public VoiceDetector {
public:
    // answer(frame, ask): ask counts the earlier calls about the same frame.
    using Script = std::function<int(int frame, int ask)>;

    explicit ScriptedDetector(Script script)
        : m_script(std::move(script))
    {
    }

    // One character per frame, '1' speech and '0' non-speech, the same at every call.
    static Script pattern(const QString &answers)
    {
        return [answers](int frame, int) {
            return frame < answers.size() && answers.at(frame) == QLatin1Char('1') ? 1 : 0;
        };
    }

    int process(std::span<const char> frame) override
    {
        std::int16_t first = 0;
        if (frame.size() >= 2)
            std::memcpy(&first, frame.data(), 2);
        calls.push_back(first);
        return m_script(first, m_asked[first]++);
    }

    std::vector<int> calls;

private:
    Script m_script;
    std::map<int, int> m_asked;
};

// Forwards to a detector the test keeps, so it can be read after the run.
class BorrowedDetector : public VoiceDetector {
public:
    explicit BorrowedDetector(VoiceDetector &target)
        : m_target(target)
    {
    }
    int process(std::span<const char> frame) override { return m_target.process(frame); }

private:
    VoiceDetector &m_target;
};

// `frames` frames of `frameBytes` bytes, frame k made of the sample value k,
// followed by `extra` bytes of 0x7f.
inline QByteArray numberedTrack(int frames, int frameBytes, int extra)
{
    QByteArray track;
    track.reserve(frames * frameBytes + extra);
    for (int k = 0; k < frames; ++k) {
        const std::int16_t value = static_cast<std::int16_t>(k);
        char sample[2];
        std::memcpy(sample, &value, 2);
        for (int i = 0; i < frameBytes / 2; ++i)
            track.append(sample, 2);
    }
    track.append(QByteArray(extra, '\x7f'));
    return track;
}
