#pragma once

#include <QString>
#include <optional>

// What a row shows of the full-width comma and full stop that a recognised
// text (or a cut) leaves in it.
enum class Punctuation {
    Spaces, // published style: a ，or 。 inside a line is a space; at a line's end it goes, with 、；：
    Keep,   // as recognised or typed
    Remove, // every ，and 。 taken out, wherever it stands
};

// "spaces", "keep" or "remove" (any case); nothing for another word.
std::optional<Punctuation> punctuationfrom(const QString &word);
QString punctuationword(Punctuation punctuation);

// The text as a row shows it, each line on its own. With Spaces, a run of
// ，and 。 inside a line becomes one space (none beside a space already
// there, none before a closing quote or bracket); at the line's start or
// end, before nothing but closing quotes and brackets, it goes, and so do
// 、；and ： at the end. ？！… and quotes always stay. Nothing else changes.
QString shownpunctuation(const QString &text, Punctuation punctuation);

struct ClassedText;

// Code points [first, last) of a one-line text as a piece of it shows them
// (see above), blanks at both ends trimmed; and that text's length in code
// points, found without making it.
QString shownpiece(const ClassedText &text, int first, int last, Punctuation punctuation);
int shownlength(const ClassedText &text, int first, int last, Punctuation punctuation);
