#pragma once

#include <QString>

// A subtitle text is data: control characters in it (from a recognition
// reply or a pasted cell) could cut a document short or make it unreadable.
// Removes U+0000 to U+001F and U+007F, except the tab, the line feed and the
// carriage return, which every writer handles in its own way.
QString withoutControls(const QString &text);

// True when the text holds a character that withoutControls removes.
bool hasControls(const QString &text);
