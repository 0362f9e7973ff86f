#pragma once

#include <QString>
#include <QStringList>

// Where a generation's subtitle files go, and whether they are there
// already: the command line's generate and the window's 批量生成 decide
// alike.

// A video's subtitle files; an empty path is not written.
struct GeneratedFiles {
    QString srt;
    QString ass;

    QStringList all() const; // .srt first
};

// <folder>/<video's stem>.srt and/or .ass; an empty folder means the
// video's own.
GeneratedFiles generatedfiles(const QString &video, const QString &folder, bool srt, bool ass);

// Whether every output is a file written after the video last changed: the
// video's subtitles are done already, and a resumed batch skips it. False
// for no outputs, or when the video cannot be looked at.
bool outputsuptodate(const QStringList &outputs, const QString &video);
