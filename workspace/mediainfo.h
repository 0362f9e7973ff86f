#pragma once

// What a video (or audio) file holds, as ffprobe tells it, learnt once
// before ffmpeg runs: the up-front checks of both jobs and the burn-in's
// stream mapping read it from here.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// The user's file cannot be worked on; the message says why in plain words.
class MediaError : public std::runtime_error {
public:
    explicit MediaError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

struct AudioTrack {
    int stream = -1;   // the stream's index in the file: ffmpeg's "0:<stream>"
    QString codec;     // ffprobe's codec name: "aac", "mp3", "opus", ...
    QString language;  // its language tag, empty when it has none
    bool isDefault = false;
    std::optional<qint64> bitRate; // bits per second, when the file or its tags tell
};

struct VideoTrack {
    int stream = -1;
    QString codec;
    int width = 0;
    int height = 0;
    QString pixelFormat;
    std::optional<double> end; // seconds from the file's start at which its last frame ends
    std::optional<qint64> bitRate; // bits per second, when the file or its tags tell
};

struct MediaInfo {
    std::optional<double> duration;  // the container's, seconds
    std::optional<double> end;       // when the longest stream ends, seconds
    QList<AudioTrack> audio;         // in file order
    std::optional<VideoTrack> video; // the first video stream that is not an attached picture
    bool coverArt = false;           // it holds an attached picture (cover art)
    std::optional<qint64> bitRate;   // the whole file's, bits per second
    int videoTracks = 0;             // video streams that are not attached pictures
    int subtitleTracks = 0;
    int attachments = 0;             // attached files, such as fonts
};

// The ffprobe arguments that learn what parseprobe reads.
QStringList probeArguments(const QString &video);

// Reads ffprobe's JSON report. Throws MediaError when the report is not
// one; a report without audio or video streams gives an empty record.
MediaInfo parseprobe(const QByteArray &json);

// Refuses, before any program reads it, a file that cannot be a video: no
// path, nothing there, a folder, a file this user may not read, an empty
// file. Throws MediaError naming the file.
void checkreadable(const QString &video);

// The audio track to recognise: the `chosen`-th (1-based) among the audio
// tracks, or with 0 the default-flagged one (else the first). Throws
// MediaError when there is no sound track or no such track.
const AudioTrack &soundtrack(const MediaInfo &media, int chosen);

// The video to burn the subtitles into. Throws MediaError when the file has
// no video track (an audio file, with or without cover art).
const VideoTrack &videotrack(const MediaInfo &media);

// The bits per second of the video track: its own figure, else the file's
// less its audio tracks' (128 kb/s for one whose rate is not told), at
// least a tenth of the file's. Nothing without a video track or a rate.
std::optional<qint64> videobitrate(const MediaInfo &media);

// "track 2 of 2 (eng)": which audio track, for the messages.
QString tracktext(const MediaInfo &media, const AudioTrack &track);
