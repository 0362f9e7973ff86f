#pragma once

#include "subtitleimport.h"
#include "subtitlerow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// SubRip (.srt) documents: numbered blocks of a timing line
// "hh:mm:ss,mmm --> hh:mm:ss,mmm" and the text's lines, each block ended by
// a blank line.
namespace SubRip {

// The entries of a document as rows, times in the table's form hh:mm:ss.cc,
// in any encoding SubtitleEncoding::decode reads. Made for files as real
// editors leave them: any line end, no final blank line, numbers that skip,
// run backwards or are missing, blanks around the number and the timing,
// "." before the milliseconds, one to three digits of milliseconds (read as
// a count of milliseconds, as ffmpeg reads them) and more digits read by the
// leading three, coordinates after the timing, blank lines anywhere.
//
// An entry starts at a timing line, or at a number line followed by one
// (directly or after blank lines), even without a blank line before it. Its
// text is every line up to the next entry, joined with "\n": the first line
// after the timing even when blanks only, then the lines that are not blank
// (a blank line between them is a line break). Texts lose their formatting
// (see withoutMarkup) and control characters. An entry that cannot be read
// (a timing line that does not read, a number without a timing, text before
// the first entry) is skipped with its text, and counted. Throws
// SubtitlesError naming `name` when no entry can be read but some could not
// (quoting the first fault and its line), and on everything
// SubtitleEncoding::decode refuses.
SubtitleImport read(const QByteArray &bytes, const QString &name);
SubtitleRows parse(const QByteArray &bytes, const QString &name); // read(...).rows
SubtitleRows readfile(const QString &path);

// The rows as a document: UTF-8 without a byte-order mark, "\n" line ends,
// blocks numbered from 1, each text line on a line of its own, control
// characters removed. Blank lines inside a text are left out, since they
// only stand for line breaks when read. A row whose times cannot be read is
// left out and its reason added to `leftOut`; without `leftOut`, it throws
// SubtitlesError "row N of the table: ..." quoting the text.
QByteArray document(const SubtitleRows &rows, QStringList *leftOut = nullptr);

// Writes document(rows) to a new file beside `path` and renames it over, so
// that a failure leaves an existing file as it was. Throws SubtitlesError
// naming the path (or the row) on failure.
void writefile(const QString &path, const SubtitleRows &rows, QStringList *leftOut = nullptr);

} // namespace SubRip
