#pragma once

#include <QString>

namespace testsupport {

// A video whose frames tell their number by their colour, one flat colour a
// frame: frame n has red (n % 5) * 60, green (n / 5 % 5) * 60 and blue
// (n / 25 % 5) * 60, so that 125 frames in a row differ and a frame read
// back through any scaling or colour conversion is still known. H.264,
// 4:2:0, `rate` frames a second, no sound unless `withAudio` (a tone).
bool makeTimeCodedVideo(const QString &path, const QString &size, int rate, double seconds, bool withAudio = false);

// The frame number a colour tells (modulo 125), or -1 when it is no frame's
// colour within `tolerance` in each channel.
int timeCodedFrame(int red, int green, int blue, int tolerance = 24);

} // namespace testsupport
