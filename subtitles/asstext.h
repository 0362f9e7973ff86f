#pragma once

#include <QString>
#include <QStringView>

// A dialogue text is data, not markup: what the user typed is what libass
// draws. In an event line, "{" would open an override block that hides the
// text up to "}", and "\N", "\n" and "\h" would break a line or leave a
// gap; libass reads "\{" and "\}" as the braces themselves, and a backslash
// followed by a word joiner (U+2060, drawn as nothing) as a backslash.
namespace AssText {

// The text as it goes into an event line: control characters removed, the
// braces escaped, a word joiner after each backslash that would otherwise
// start an escape, and each line break (LF, CR or CRLF) as "\N".
QString escaped(const QString &text);

// Escapes one field that is not a dialogue text (a time, a style value):
// only its line breaks become "\N", so that the event stays on one line.
QString oneline(QString field);

// An escaped text read back: "\{", "\}" and a backslash before a word
// joiner give the characters typed, "\N" a line break. With
// `dropKaraokeTags`, the karaoke tags the generated document puts in
// ({\K<digits>}) are taken out; other braces stay as they stand.
QString unescaped(QStringView text, bool dropKaraokeTags);

} // namespace AssText
