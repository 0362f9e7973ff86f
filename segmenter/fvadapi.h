#pragma once

// The voice-activity detector behind libfvad's interface. When libfvad is
// installed it is used as is; otherwise fvadwebrtc.cpp provides the same five
// operations over the identical WebRTC detector exported by the
// webrtc-audio-processing library.

#include <cstddef>
#include <cstdint>

#if SUBTITLER_HAVE_LIBFVAD

#include <fvad.h>

namespace fvadapi {
using ::Fvad;
using ::fvad_free;
using ::fvad_new;
using ::fvad_process;
using ::fvad_set_mode;
using ::fvad_set_sample_rate;
} // namespace fvadapi

#else

namespace fvadapi {

struct Fvad;

// A new detector in mode 0 at 8000 Hz, or nullptr when memory runs out.
Fvad *fvad_new();
void fvad_free(Fvad *inst);
// Mode 0 (least aggressive) to 3 (most aggressive); 0 on success, -1 otherwise.
int fvad_set_mode(Fvad *inst, int mode);
// 8000, 16000, 32000 or 48000 Hz; 0 on success, -1 otherwise.
int fvad_set_sample_rate(Fvad *inst, int sample_rate);
// One frame of 10, 20 or 30 ms: 1 speech, 0 non-speech, -1 invalid frame.
int fvad_process(Fvad *inst, const int16_t *frame, size_t length);

} // namespace fvadapi

#endif
