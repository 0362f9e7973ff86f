#pragma once

#include <cstdint>
#include <span>

// What the segmenter needs of a voice-activity detector: one answer per
// frame of 16-bit little-endian mono PCM. The answer may depend on every
// earlier call, so callers keep their order of calls.
class VoiceDetector {
public:
    virtual ~VoiceDetector() = default;
    // 1 speech, 0 non-speech, -1 a frame the detector cannot judge.
    virtual int process(std::span<const char> frame) = 0;
};

// The WebRTC detector (libfvad or its twin in webrtc-audio-processing),
// one instance per object.
class FvadDetector final : public VoiceDetector {
public:
    // Throws SegmenterError when the instance cannot be made or refuses the
    // mode (0 to 3) or the sample rate (8000, 16000, 32000, 48000 Hz).
    FvadDetector(int mode, int sample_rate);
    ~FvadDetector() override;
    FvadDetector(const FvadDetector &) = delete;
    FvadDetector &operator=(const FvadDetector &) = delete;

    int process(std::span<const char> frame) override;

private:
    void *m_inst = nullptr; // the detector's own instance type stays out of this header
    std::int16_t m_aligned[1440]; // 30 ms at 48 kHz; for bytes that are not 2-byte aligned
};
