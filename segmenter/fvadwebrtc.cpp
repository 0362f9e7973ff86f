/*
 * Wraps the WebRTC detector in a handle that also remembers the sample rate, since the detector
 * takes the rate with each frame. fvad_new must come first and fvad_free last; the calls in
 * between use the handle without a null check.
 */
#include "fvadapi.h"

#include <new>

// webrtc-audio-processing exports the detector's C functions but installs no
// header for them; these are their signatures in the library's 0.3 series.
extern "C" {
struct VadInst;
VadInst *WebRtcVad_Create();
void WebRtcVad_Free(VadInst *handle);
int WebRtcVad_Init(VadInst *handle);
int WebRtcVad_set_mode(VadInst *handle, int mode);
int WebRtcVad_Process(VadInst *handle, int fs, const int16_t *audio_frame, size_t frame_length);
}

namespace fvadapi {

struct Fvad {
    VadInst *core = nullptr;
    int sample_rate = 8000;
};

Fvad *fvad_new()
{
    auto *inst = new (std::nothrow) Fvad;
    if (!inst)
        return nullptr;
    inst->core = WebRtcVad_Create();
    // Whichever step fails, fvad_free releases what was made so far; it skips the core if that was
    // the part that could not be created.
    if (!inst->core || WebRtcVad_Init(inst->core) != 0 || WebRtcVad_set_mode(inst->core, 0) != 0) {
        fvad_free(inst);
        return nullptr;
    }
    return inst;
}

void fvad_free(Fvad *inst)
{
    if (!inst)
        return;
    if (inst->core)
        WebRtcVad_Free(inst->core);
    delete inst;
}

int fvad_set_mode(Fvad *inst, int mode)
{
    if (mode < 0 || mode > 3)
        return -1;
    return WebRtcVad_set_mode(inst->core, mode) == 0 ? 0 : -1;
}

int fvad_set_sample_rate(Fvad *inst, int sample_rate)
{
    switch (sample_rate) {
    case 8000:
    case 16000:
    case 32000:
    case 48000:
        inst->sample_rate = sample_rate;
        return 0;
    // A refused rate leaves the previous one in force.
    default:
        return -1;
    }
}

int fvad_process(Fvad *inst, const int16_t *frame, size_t length)
{
    const int answer = WebRtcVad_Process(inst->core, inst->sample_rate, frame, length);
    if (answer < 0)
        return -1;
    return answer > 0 ? 1 : 0;
}

} // namespace fvadapi
