#pragma once

#include "subtitlerow.h"
#include "timeline.h"

#include <QString>
#include <QStringList>

// The values a writer puts into a document's style line and event lines.
// Colours stand in their ASS form ("&H" then blue, green, red), unconverted.
struct SubtitleStyle {
    QString font;
    QString fontsize;
    QString PrimaryColour;
    QString SecondaryColour; // also written as the outline and back colour
    QString alignment;
    int fontspace = 0;
    QString ifkaraok;        // the mode text; "卡拉OK模式" selects karaoke lines
    // Outline, shadow, box and margin (更多样式…); the defaults write the
    // style line as it has always been.
    QString OutlineColour{}; // empty: SecondaryColour
    QString BackColour{};    // the shadow's (and with BorderStyle 3 the box's shadow); empty: SecondaryColour
    int BorderStyle = 1;     // 1: outline and shadow; 3: an opaque box in OutlineColour
    int Outline = 1;         // the outline's width; with the box, how far it reaches beyond the text
    int Shadow = 0;          // the shadow's depth
    int MarginV = 10;        // from the top or bottom edge
};

// The two ASS documents of the program: 字幕/final.ass, generated from the
// timeline and read back into the table, and 字幕/f-final.ass, written from the
// table rows for the burn-in. Both are UTF-8 without a byte-order mark, with
// the platform's line end, and are only ever appended to: the job's workspace
// reset is what makes each one start empty.
namespace AssDocument {


bool iskaraoke(const QString &ifkaraok);

// Whole seconds as hh:mm:ss.00, the hours taken modulo 24. Throws
// SubtitlesError on a negative number.
QString timetext(int seconds);

// Reads hours:minutes:seconds[.fraction] as whole seconds, the fraction
// dropped, never rounded; a comma may stand for the dot. Blanks around the
// whole text are allowed; inside it only ASCII digits, the two colons and
// the one dot or comma: no sign, blank or further field. Minutes and seconds have no upper limit; a part of
// more than twelve significant digits is refused. Throws SubtitlesError,
// quoting the text, on anything else.
qint64 timech(const QString &text);

// The same text in milliseconds: the fraction is a decimal fraction of a
// second (".5" and ",5" are 500, ".05" is 50), digits after the third
// dropped.
qint64 timemillis(const QString &text);

// Milliseconds as hh:mm:ss.cc for the table: hours of at least two digits
// and never wrapped, the centiseconds rounded to nearest. Throws
// SubtitlesError on a negative time.
QString centitext(qint64 millis);

// Lines 1 to 12 of a document, each followed by "\n".
QString headertext(const SubtitleStyle &style);

// One "Dialogue:" line without its line end. Line breaks inside the fields
// become ASS hard breaks, so that every event stays on one line; the text is
// data (AssText::escaped): braces and backslashes are drawn as typed.
QString eventline(const QString &start, const QString &end, qint64 durationSeconds, const QString &text, bool karaoke);
// The same with the karaoke duration in hundredths of a second.
QString centieventline(const QString &start, const QString &end, qint64 durationCentis, const QString &text,
                       bool karaoke);

// Append the text to final.ass / f-final.ass, "\n" written as the platform's
// line end. Throw SubtitlesError with the path when the file cannot be opened
// (the 字幕 folder missing included) or written.
void writeass(const QString &text);
void writefass(const QString &text);

// The generated document: the header, then one event line per timeline
// entry, texts of more than ten characters split into timed karaoke pieces.
// A precise timeline's times (hundredths) are written as hh:mm:ss.cc, hours
// never wrapped, and its karaoke durations in hundredths; whole seconds as
// hh:mm:ss.00, the hours modulo 24.
void prodass(const SubtitleStyle &style, const Timeline &timeline, SubtitleTiming timing = SubtitleTiming::Seconds);
// The generated document of a precise timeline whose texts are cut into
// their rows already (cutsegment): one event per entry, times in hundredths,
// a karaoke line only in the karaoke mode.
void prodrowsass(const SubtitleStyle &style, const Timeline &rows);

// A row's start and end, read from its time texts.
struct RowTimes {
    qint64 start = 0; // milliseconds
    qint64 end = 0;
};
// Throws SubtitlesError naming the row (`index` counts from 0) and the text
// that cannot be read.
RowTimes rowtimes(const SubtitleRow &row, int index);

// One row's event line of the styled document: its times as hh:mm:ss.cc
// (the one form libass reads as the table means it), its karaoke sweep as
// long as the row in hundredths, its text escaped as data.
QString styledevent(const RowTimes &times, const QString &text, bool karaoke);

// One row's event line of the burn-in's document, without its line end,
// the row's karaoke sweep when `karaoke` is set: the line burnindocument
// writes for it. Throws SubtitlesError as burnindocument does when it
// refuses the row (`index` counts from 0).
QString burninevent(const SubtitleRow &row, int index, bool karaoke);

// The styled document: the header, then one event line per row, its text
// whole. Throws SubtitlesError at the first row whose time texts are
// invalid or whose end lies before its start (libass would never show it),
// after the rows before it were written.
void writenewass(const SubtitleStyle &style, const SubtitleRows &rows);

// The text writenewass writes, "\n" line ends, refusing the same rows: the
// document a burn-in or a preview draws. Throws SubtitlesError naming the
// first row refused.
QString burnindocument(const SubtitleStyle &style, const SubtitleRows &rows);

// The same document for an export of the table: rows that end before they
// start are kept as they stand (the file is the user's). A row whose times
// cannot be read is left out, its reason added to `leftOut`; without
// `leftOut`, it throws SubtitlesError naming the first such row.
QString styleddocument(const SubtitleStyle &style, const SubtitleRows &rows, QStringList *leftOut = nullptr);

// The dialogue lines of final.ass as rows, karaoke tags removed.
SubtitleRows readass();
// The same for any document.
SubtitleRows readassfile(const QString &path);
// The same for a document's bytes, `name` standing for the file in messages;
// a UTF-8 byte-order mark is skipped. Only lines that begin with "Dialogue:" are events: start is the text
// between their first and second comma, end between the second and third,
// both as they stand; the text is everything after the ninth comma with
// every {\K<digits>} tag removed and the text's escapes read back
// (AssText::unescaped). Throws SubtitlesError naming the document
// and the line when the bytes are larger than 64 MB, are not valid UTF-8,
// hold a NUL byte or have an event line with fewer than nine commas.
SubtitleRows parseass(const QByteArray &bytes, const QString &name);

} // namespace AssDocument
