#pragma once

#include "subtitleimport.h"
#include "subtitlerow.h"

#include <QByteArray>
#include <QString>

// ASS and SSA documents from this program or any other editor, read for the
// table: only the [Events] section's "Dialogue:" lines give rows.
namespace AssImport {

// The events as rows, in any encoding SubtitleEncoding::decode reads. The
// field order comes from the [Events] Format line (Start, End and Text found
// by name; Text is the last field and takes the rest of the line, commas
// included); without one, the standard order Layer (SSA: Marked), Start,
// End, Style, Name, MarginL, MarginR, MarginV, Effect, Text. Times are shown
// as hh:mm:ss.cc. Texts lose their {...} override blocks, their drawing
// commands (the text after \p1 and up, until \p0) and control characters;
// \N and \n become line breaks, \h a no-break space; nothing is trimmed.
// Left out and counted: drawings (events with nothing but blanks beside
// their drawing commands), events with no text at all once the tags are
// gone, and events equal in start, end and text to one read before. Throws SubtitlesError naming `name` and the line
// for an event with too few fields, an invalid time or a Format line
// without Start, End or a last Text field, and on everything
// SubtitleEncoding::decode refuses.
SubtitleImport read(const QByteArray &bytes, const QString &name);
SubtitleRows parse(const QByteArray &bytes, const QString &name); // read(...).rows
SubtitleRows readfile(const QString &path);

} // namespace AssImport
