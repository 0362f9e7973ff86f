/*
 * Wraps one detector instance from the C interface: the constructor creates and configures it,
 * process() passes it frames, and the destructor frees it.
 */
#include "voicedetector.h"

#include "fvadapi.h"
#include "segmentererror.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "frames hold little-endian samples and are handed to the detector as they are");

namespace {

fvadapi::Fvad *instance(void *handle)
{
    return static_cast<fvadapi::Fvad *>(handle);
}

} // namespace

FvadDetector::FvadDetector(int mode, int sample_rate)
    : m_inst(fvadapi::fvad_new())
{
    if (!m_inst)
        throw SegmenterError(QStringLiteral("cannot create the voice-activity detector"));
    // A constructor that throws gets no destructor call, so each refusal below frees the instance
    // itself before throwing.
    if (fvadapi::fvad_set_mode(instance(m_inst), mode) != 0) {
        fvadapi::fvad_free(instance(m_inst));
        throw SegmenterError(QStringLiteral("voice-activity detector refuses mode %1").arg(mode));
    }
    if (fvadapi::fvad_set_sample_rate(instance(m_inst), sample_rate) != 0) {
        fvadapi::fvad_free(instance(m_inst));
        throw SegmenterError(QStringLiteral("voice-activity detector refuses sample rate %1 Hz").arg(sample_rate));
    }
}

FvadDetector::~FvadDetector()
{
    fvadapi::fvad_free(instance(m_inst));
}

int FvadDetector::process(std::span<const char> frame)
{
    // Half a sample cannot be judged. An even size is halved because the detector counts samples:
    // 960 bytes are 480.
    if (frame.size() % 2 != 0)
        return -1;
    const size_t samples = frame.size() / 2;
    const char *data = frame.data();
    if (reinterpret_cast<std::uintptr_t>(data) % alignof(int16_t) == 0)
        return fvadapi::fvad_process(instance(m_inst), reinterpret_cast<const int16_t *>(data), samples);
    if (frame.size() > sizeof m_aligned)
        return -1; // longer than any frame the detector accepts
    // A frame may start at an odd address, where reading 16-bit values in place is not allowed, so
    // its bytes go through the aligned member buffer, which holds up to 2880 bytes.
    std::memcpy(m_aligned, data, frame.size());
    return fvadapi::fvad_process(instance(m_inst), reinterpret_cast<const int16_t *>(m_aligned), samples);
}
