#pragma once

#include "subtitleimport.h"
#include "subtitlerow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// WebVTT (.vtt), the web's subtitle format: a "WEBVTT" line, then blocks
// separated by blank lines, each cue an optional identifier, a timing line
// "hh:mm:ss.mmm --> hh:mm:ss.mmm" with optional settings, and its text.
namespace WebVtt {

// The cues of a file as rows, times in the table's form hh:mm:ss.cc, read as
// the W3C parsing rules read them: the header line and the lines after it
// up to the first blank one, NOTE, STYLE and REGION blocks passed over, cue
// identifiers and settings read and dropped, times "mm:ss.mmm" or
// "h...:mm:ss.mmm", cue text up to the next blank line (a line holding
// "-->" starts the next cue), its lines joined with "\n". Texts lose their
// tags (<c.x>, <i>, <b>, <u>, <v Name>, <lang>, <ruby>, timestamps; the
// text of <rt> goes with it) and control characters, and entities are
// decoded (&amp; &lt; &gt; &nbsp; &lrm; &rlm; and &#...;). Any encoding
// SubtitleEncoding::decode reads. A block that cannot be read (a timing
// that does not read, text that belongs to no cue) is skipped and counted.
// Throws SubtitlesError naming `name` when the first line is not a WebVTT
// header, when no cue can be read but some could not (quoting the first
// fault and its line), and on everything SubtitleEncoding::decode refuses.
SubtitleImport read(const QByteArray &bytes, const QString &name);
SubtitleRows readfile(const QString &path);

// The rows as a valid WebVTT file, as browsers load it: UTF-8 without a
// byte-order mark, "WEBVTT", then one cue per row in the order of their
// start times (rows that start together keep the table's order), "\n" line
// ends, times hh:mm:ss.mmm, texts with "&", "<" and ">" escaped (so no text
// holds "-->"), blank lines inside a text and control characters left out.
// A row whose times cannot be read, or that does not end after it starts
// (the format allows neither), is left out and its reason added to
// `leftOut`; without `leftOut`, it throws SubtitlesError naming the row.
QByteArray document(const SubtitleRows &rows, QStringList *leftOut = nullptr);

// Writes document(rows) whole or not at all. Throws SubtitlesError naming
// the path (or the row) on failure.
void writefile(const QString &path, const SubtitleRows &rows, QStringList *leftOut = nullptr);

} // namespace WebVtt
