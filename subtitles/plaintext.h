#pragma once

#include <QString>
#include <QStringView>

// A subtitle text is data: control characters in it (from a recognition
// reply or a pasted cell) could cut a document short or make it unreadable.
// Removes U+0000 to U+001F and U+007F, except the tab, the line feed and the
// carriage return, which every writer handles in its own way.
QString withoutControls(const QString &text);

// True when the text holds a character that withoutControls removes.
bool hasControls(const QString &text);

// One line of a SubRip text without its formatting, which the table cannot
// hold: the HTML-like tags <i>, <b>, <u>, <s> and <font ...> and their
// closing forms (names without case), and {\...} override blocks as ASS
// writes them. A tag that only forms once the one inside it is gone
// ("<<i>i>") goes too, so the result holds none; other angle brackets and
// braces stay.
QString withoutMarkup(QStringView line);
