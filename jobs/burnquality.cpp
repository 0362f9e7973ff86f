/*
 * Turns the user's settings into encoder arguments: values equal to the defaults of BurnQuality
 * are left out, and a bitrate and a constant quality are not set together.
 */
#include "burnquality.h"

#include "joberror.h"

namespace {

const BurnQuality encoderDefaults;

} // namespace

BurnQuality burnquality(const AppSettings &settings)
{
    return BurnQuality{settings.video_quality, settings.match_source, settings.encoder_speed};
}

EncodeChoice encodechoice(const BurnQuality &quality, const MediaInfo &media)
{
    EncodeChoice choice;
    if (quality.encoder_speed != encoderDefaults.encoder_speed)
        choice.preset = quality.encoder_speed;
    // The bitrate takes precedence: with match_source set and video_quality 18, only the bitrate
    // is passed on.
    if (quality.match_source) {
        const std::optional<qint64> rate = videobitrate(media);
        if (!rate)
            throw JobError(QStringLiteral("the bitrate of the source video cannot be told, so it cannot be matched; "
                                          "choose a quality (video_quality, --crf) instead"));
        choice.bitrate = rate;
    } else if (quality.video_quality != encoderDefaults.video_quality) {
        choice.crf = quality.video_quality;
    }
    return choice;
}
