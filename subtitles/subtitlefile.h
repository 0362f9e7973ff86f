#pragma once

#include "assdocument.h"
#include "subtitleimport.h"
#include "subtitlerow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Subtitle files chosen by the user, to import into the table and to export
// from it. The suffix (compared without case) decides: .srt is SubRip,
// .ass and .ssa are ASS/SSA, .vtt is WebVTT. Which kinds are read and written is said once,
// here; the dialogs, the command line's checks and the messages follow.

// The suffixes read and written, lower case without the dot, in the order
// the dialogs offer them: "srt", "ass", "ssa", "vtt" read; "srt", "ass",
// "vtt" written.
QStringList readableSubtitleSuffixes();
QStringList writableSubtitleSuffixes();

// Whether the path's suffix names a kind that is read / written.
bool isReadableSubtitle(const QString &path);
bool isWritableSubtitle(const QString &path);

// The name of the kind written for the path's suffix ("SubRip", "ASS"); empty
// for a kind that is not written.
QString writtenKindName(const QString &path);

// Suffixes as the words of a list, dots before them, the last two joined by
// `lastSeparator`: ".srt, .ass or .vtt" for ", " and " or ".
QString joinedSuffixes(const QStringList &suffixes, const QString &separator, const QString &lastSeparator);

// The file read by the reader its suffix names (SubRip::read,
// AssImport::read or WebVtt::read), with the rows that end before they start marked. Throws
// SubtitlesError naming the path for any other suffix, for a file that
// cannot be read, and whatever the reader throws.
SubtitleImport importSubtitleFile(const QString &path);

// The same for bytes that `name` stands for (its suffix decides the reader).
SubtitleImport importSubtitleBytes(const QByteArray &bytes, const QString &name);

// importSubtitleFile(path).rows.
SubtitleRows readSubtitleFile(const QString &path);

// Writes the rows whole or not at all: SubRip for .srt, WebVTT for .vtt
// (rows that do not end after they start left out); for .ass the styled
// document the burn-in would write with `style` (rows that end before they
// start included: the file is the user's). A row whose times cannot be
// read is left out; the returned list says why, a line per row. Throws
// SubtitlesError naming the path for any other suffix and when the file
// cannot be written.
QStringList writeSubtitleFile(const QString &path, const SubtitleRows &rows, const SubtitleStyle &style);
