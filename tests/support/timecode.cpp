/*
 * Makes videos whose frames carry their number as a colour, and turns such a colour back into the
 * number. The number is written as three base-5 digits, the lowest in red, each multiplied by 60.
 * The filter expression given to ffmpeg and the arithmetic in timeCodedFrame have to agree on step
 * and digit order.
 */
#include "timecode.h"

#include "fixtures.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

bool makeTimeCodedVideo(const QString &path, const QString &size, int rate, double seconds, bool withAudio)
{
    // The escaped commas belong to mod(); a bare one would end the filter.
    const QString source = QStringLiteral("color=c=black:s=%1:r=%2:d=%3,"
                                          "geq=r='mod(N\\,5)*60':g='mod(floor(N/5)\\,5)*60':b='mod(floor(N/25)\\,5)*60'")
                               .arg(size)
                               .arg(rate)
                               .arg(seconds);
    QStringList arguments = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                             QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             source};
    if (withAudio)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:duration=%1").arg(seconds) << QStringLiteral("-c:a")
                  << QStringLiteral("aac");
    // Output options follow all the inputs. A quantizer of 0 makes x264 lossless, so encoding adds
    // no colour error beyond the conversion to 4:2:0.
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast") << QStringLiteral("-qp") << QStringLiteral("0") << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p") << path;
    const ProgramResult made = runProgram(QStringLiteral("ffmpeg"), arguments);
    if (made.started && made.exitCode == 0)
        return true;
    std::fprintf(stderr, "fixture: the time-coded video %s was not made:\n%s\n", qPrintable(path), made.output.constData());
    return false;
}

int timeCodedFrame(int red, int green, int blue, int tolerance)
{
    int digits[3] = {};
    const int channels[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        // Rounds to the nearest step: 130 gives digit 2, 10 away from 120, and passes at a
        // tolerance of 24; 90 also gives 2 but is 30 away and is refused.
        const int digit = (channels[i] + 30) / 60;
        if (digit > 4 || std::abs(channels[i] - digit * 60) > tolerance)
            return -1;
        digits[i] = digit;
    }
    // Red 120, green 60 and blue 180 are digits 2, 1 and 3: 2 + 5 + 75 = frame 82.
    return digits[0] + digits[1] * 5 + digits[2] * 25;
}

} // namespace testsupport
