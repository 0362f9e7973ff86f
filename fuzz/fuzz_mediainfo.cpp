// ffprobe's report on a file the user chose (its tags are the file's own
// words): parseprobe either refuses it with MediaError or gives a record
// whose streams the burn-in can map and whose audio track can be chosen.
#include "fuzzsupport.h"
#include "mediainfo.h"
#include "transcoder.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MediaInfo media;
    try {
        media = parseprobe(fuzzsupport::bytes(data, size));
    } catch (const MediaError &) {
        return 0;
    }
    for (const AudioTrack &track : media.audio)
        fuzzsupport::check(track.stream >= 0, "an audio track without a stream index");
    if (media.video)
        fuzzsupport::check(media.video->stream >= 0, "a video track without a stream index");
    for (const std::optional<double> &seconds : {media.duration, media.end})
        if (seconds)
            fuzzsupport::check(std::isfinite(*seconds) && *seconds >= 0, "a length that is no length");

    if (!media.audio.isEmpty()) {
        const AudioTrack &chosen = soundtrack(media, 0);
        fuzzsupport::check(tracktext(media, chosen).startsWith(QStringLiteral("audio track ")), "a track not said");
    }
    const QStringList arguments = burninArguments(QStringLiteral("in.mp4"), media, QStringLiteral("out.mp4"));
    for (const QString &argument : arguments)
        fuzzsupport::check(!argument.isEmpty(), "an empty ffmpeg argument", arguments.join(QLatin1Char(' ')));
    fuzzsupport::check(arguments.last() == QStringLiteral("out.mp4"), "the output is not the last argument");
    return 0;
}
