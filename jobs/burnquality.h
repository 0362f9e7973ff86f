#pragma once

#include "mediainfo.h"
#include "settings.h"
#include "transcoder.h"

#include <QString>

// How a burn-in encodes, as the settings (and the command line's --crf,
// --preset and --match-source) choose it.
struct BurnQuality {
    int video_quality = 23;         // constant quality, 0 (best) to 51; 23 is libx264's own
    bool match_source = false;      // aim at the source video's bitrate instead
    QString encoder_speed = QStringLiteral("medium"); // libx264's preset; medium is its own

    bool operator==(const BurnQuality &) const = default;
};

// The settings' video_quality and encoder_speed.
BurnQuality burnquality(const AppSettings &settings);

// The encoder's arguments for this source. libx264's own defaults (23,
// medium) add none, so that a burn-in nobody tuned runs as it always has;
// match_source aims at the source video's bitrate (videobitrate). Throws
// JobError when that rate cannot be told.
EncodeChoice encodechoice(const BurnQuality &quality, const MediaInfo &media);
