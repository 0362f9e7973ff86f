#pragma once

// Media files of the kinds users bring, each made small by ffmpeg inside the
// test, and a look into what a burn-in made of them through ffprobe.

#include <QList>
#include <QString>
#include <QStringList>

namespace realworld {

// The kinds of source file.
enum class Kind {
    Hevc10,      // HEVC Main 10 (yuv420p10le), or 10-bit H.264 where libx265 is missing; AAC
    OddSize,     // a 161x121 screen recording: VP9 and Opus in WebM
    TwoTracks,   // H.264; a silent AAC track "chi", then a spoken MP3 track "eng" flagged default
    CoverArtMp3, // spoken MP3 with an attached picture: no video at all
    StillImage,  // one frame of picture, then seconds of sound
    Truncated,   // an MP4 whose data was cut at the half; the header still states the whole length
};

// Makes a file of that kind, `seconds` long (its sound, where the picture is
// shorter), 160x120 where nothing else is said. False, with ffmpeg's words on
// stderr, when it could not be made.
bool make(Kind kind, const QString &path, double seconds);

// Speech by espeak-ng (lead seconds of silence before it, as much after),
// as an AAC track under a test pattern; attenuated by `decibels` when
// that is below zero.
bool makeSpeechVideo(const QString &path, const QString &text, double lead, double decibels = 0);

// Runs ffmpeg quietly with these arguments; false with its words on stderr.
bool ffmpeg(const QStringList &arguments);

// One stream of a file as ffprobe tells it.
struct Stream {
    QString type; // "video", "audio", ...
    QString codec;
    QString pixelFormat;
    QString profile;
    QString language;
    int width = 0;
    int height = 0;
    bool isDefault = false;
    bool coverArt = false;
};
QList<Stream> streamsOf(const QString &file);
// The container's duration in seconds, or -1.
double durationOf(const QString &file);
// The MD5 of the packets of one stream ("0:a:0") as they stand in the
// file: equal for a stream that was copied, not re-encoded.
QString packetHash(const QString &file, const QString &stream);

// "video h264 yuv420p 160x120 | audio aac chi | audio aac eng default": a
// whole file in one line, for comparisons that show everything when they fail.
QString describe(const QList<Stream> &streams);

} // namespace realworld
