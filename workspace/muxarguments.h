#pragma once

// What ffmpeg is told to put subtitles into a video without re-encoding it
// (封装字幕): every stream copied as it is, the subtitles as a track of their
// own.

#include <QString>
#include <QStringList>

enum class MuxFormat {
    Matroska, // the styled ASS document as it is, its font attached
    Mp4,      // plain text (mov_text): MP4 carries no ASS styling
};

struct MuxTrack {
    QString subtitles; // the file read: the styled ASS for Matroska, SubRip for MP4
    QString font;      // a font file attached to a Matroska file; empty: none
    QString language;  // the track's language, ISO 639-2 ("chi")
};

// The MIME type Matroska players look for on an attached font, by the
// file's suffix (.ttf, .otf, .ttc); a TrueType font's for any other.
QString fontmimetype(const QString &font);

// ffmpeg's arguments after its name: every video track (cover pictures
// left out) and every audio track of `video` copied in order with their
// languages and flags, then the subtitle track flagged as the default, in
// `format` whatever the output's name says (it may be a partial file).
QStringList muxArguments(const QString &video, const MuxTrack &track, MuxFormat format, const QString &output);
