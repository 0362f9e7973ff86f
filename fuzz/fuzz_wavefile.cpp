// WAV files as ffmpeg (or anything put in its place) leaves them: read_wave
// either refuses the file with SegmenterError or hands over 16-bit mono
// samples at one of the three rates the detector takes.
#include "fuzzsupport.h"
#include "segmentererror.h"
#include "vadsegmenter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = fuzzsupport::scratchDir() + QStringLiteral("/input.wav");
    fuzzsupport::writeFile(path, fuzzsupport::bytes(data, size));
    WaveAudio wave;
    try {
        wave = VadSegmenter::read_wave(path);
    } catch (const SegmenterError &) {
        return 0;
    }
    fuzzsupport::check(wave.sample_rate == 8000 || wave.sample_rate == 16000 || wave.sample_rate == 32000,
                       "read_wave accepted a rate it refuses", QString::number(wave.sample_rate));
    fuzzsupport::check(wave.pcm.size() % 2 == 0, "read_wave handed over half a sample");
    fuzzsupport::check(wave.pcm.size() < qsizetype(size), "read_wave handed over more audio than the file holds");
    return 0;
}
