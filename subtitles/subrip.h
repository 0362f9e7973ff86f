#pragma once

#include "subtitlerow.h"

#include <QByteArray>
#include <QString>

// SubRip (.srt) documents: numbered blocks of a timing line
// "hh:mm:ss,mmm --> hh:mm:ss,mmm" and the text's lines, each block ended by
// a blank line.
namespace SubRip {

// The blocks of a document as rows, times in the table's form hh:mm:ss.cc
// and texts as they stand, their lines joined with "\n" and control
// characters removed. Tolerant of what real files hold: a UTF-8 byte-order
// mark, any line end, no final blank line, numbers that skip, run backwards
// or are missing, blanks after the number and the timing, "." before the
// milliseconds, one to three digits of milliseconds (read as a count of
// milliseconds, as ffmpeg reads them), extra blank lines, coordinates after
// the timing. The first line after the timing line is text even when it is
// blanks only; after it an empty or blanks-only line ends the block. Throws
// SubtitlesError naming `name` and the line at the first malformed block,
// and on everything DocumentText::decode refuses.
SubtitleRows parse(const QByteArray &bytes, const QString &name);
SubtitleRows readfile(const QString &path);

// The rows as a document: UTF-8 without a byte-order mark, "\n" line ends,
// blocks numbered from 1, each text line on a line of its own, control
// characters removed. A blank line would end the block early, so blank
// lines inside a text are left out. Throws SubtitlesError "row N: ..."
// quoting the text of the first invalid time.
QByteArray document(const SubtitleRows &rows);

// Writes document(rows) to a new file beside `path` and renames it over, so
// that a failure leaves an existing file as it was. Throws SubtitlesError
// naming the path (or the row) on failure.
void writefile(const QString &path, const SubtitleRows &rows);

} // namespace SubRip
