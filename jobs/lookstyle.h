#pragma once

// The look of 更多样式… in the style line of a document: outline, shadow, an
// opaque box, the margin.

#include "assdocument.h"
#include "subtitlelook.h"

#include <QString>

// "#RRGGBB" as an ASS colour, whose digits run blue, green, red:
// "&HBBGGRR", or "&HAABBGGRR" with a transparency (0 opaque, 255 clear).
QString asscolour(const QString &rgb, int alpha = 0);

// The look's values in the style. Values at their defaults leave the style
// as the burn-in has always written it. The box is ASS's opaque box
// (BorderStyle 3) in the box colour at its opacity, reaching two pixels
// plus the outline width beyond the text; a shadow is half-transparent
// black, offset by its depth.
void applylook(SubtitleStyle &style, const SubtitleLook &look);
