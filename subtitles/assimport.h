#pragma once

#include "subtitlerow.h"

#include <QByteArray>
#include <QString>

// ASS and SSA documents from this program or any other editor, read for the
// table: only the [Events] section's "Dialogue:" lines give rows.
namespace AssImport {

// The events as rows. The field order comes from the [Events] Format line
// (Start, End and Text found by name; Text is the last field and takes the
// rest of the line, commas included); without one, the standard order
// Layer (SSA: Marked), Start, End, Style, Name, MarginL, MarginR, MarginV,
// Effect, Text. Times are shown as hh:mm:ss.cc. Texts lose their {...}
// override blocks and control characters; \N and \n become line breaks, \h
// a no-break space; nothing is trimmed. Throws SubtitlesError naming `name`
// and the line for an event with too few fields, an invalid time or a Format
// line without Start, End or a last Text field, and on everything
// DocumentText::decode refuses.
SubtitleRows parse(const QByteArray &bytes, const QString &name);
SubtitleRows readfile(const QString &path);

} // namespace AssImport
