#pragma once

// 封装字幕: the table's rows, in the style the window's controls and 更多样式…
// chose, as a subtitle track of a copy of the chosen video, every stream of
// it copied as it is: no re-encoding, so it takes seconds where a burn-in
// takes minutes.

#include "controlsnapshot.h"
#include "muxarguments.h"
#include "settings.h"
#include "transcoder.h"

#include <QString>
#include <QStringList>
#include <optional>

// What a mux takes from the settings.
struct MuxSetup {
    QString font_directory;                            // where the chosen font's file is found
    QString subtitle_language = QStringLiteral("chi"); // the subtitle track's language
};
MuxSetup muxsetup(const AppSettings &settings);

// Where the window puts a mux: 新视频/<stem>.mkv.
QString muxvideopath(const QString &video);

// What an output's name asks for: .mkv or .mp4, in any case; nothing for
// any other name.
std::optional<MuxFormat> muxformat(const QString &output);

// The file of a font of the font list in `folder`: <name>.ttf or
// <name>.otf, else one whose name differs only in case (arial.ttf for
// Arial); empty when there is none.
QString fontfile(const QString &folder, const QString &name);

// What a finished mux made.
struct MuxResult {
    QString output;
    QString font;      // the font file attached; empty when none was
    QStringList notes; // what the user should know (styling dropped, no font file found), also sent as notices
};

class MuxJob {
public:
    MuxJob(Transcoder &transcoder, MuxSetup setup);

    // Into 新视频/<stem>.mkv (the window's).
    MuxResult mux(const ControlSnapshot &snapshot, const JobOutlet &outlet);

    // Into `output`, a .mkv (the styled document, its font attached) or an
    // .mp4 (plain text). Progress 0, 20, then as ffmpeg reports, 100 once
    // the file is in place. Refused before ffmpeg runs: an output of
    // another kind, rows without any text or with times that cannot be
    // read, a video that cannot be read or has no video track, an output
    // that is the video or the font file. ffmpeg writes to a partial file
    // beside the output, which is checked (every video and audio track, the
    // subtitle track, the font) and only then renamed over it: a failure
    // or a cancel leaves an earlier file of that name as it was. Throws
    // JobError, MediaError, SubtitlesError or JobCancelled.
    MuxResult mux(const ControlSnapshot &snapshot, const QString &output, const JobOutlet &outlet);

private:
    void check(const QString &partial, const MediaInfo &source, const QString &font, MuxFormat format,
               const JobOutlet &outlet);

    Transcoder &m_transcoder;
    MuxSetup m_setup;
};
