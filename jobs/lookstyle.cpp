/*
 * Writes the chosen look into a subtitle style that already holds its other values. The box and
 * the outline are alternatives: with a box, the outline fields carry the box's size and colour.
 */
#include "lookstyle.h"

#include <algorithm>
#include <cmath>

namespace {

// Half-transparent black: a shadow that lifts the text off any picture.
const QString shadowColour = QStringLiteral("&H80000000");
// How far the box reaches beyond the text at outline width 0.
constexpr int boxPadding = 2;

} // namespace

QString asscolour(const QString &rgb, int alpha)
{
    const QString hex = rgb.startsWith(QLatin1Char('#')) ? rgb.mid(1) : rgb;
    // "#FF8000" becomes "0080FF", giving "&H0080FF"; with alpha 128 the result is "&H800080FF".
    const QString bgr = hex.mid(4, 2) + hex.mid(2, 2) + hex.left(2);
    if (alpha <= 0)
        return QStringLiteral("&H") + bgr.toUpper();
    return QStringLiteral("&H%1").arg(std::min(alpha, 255), 2, 16, QLatin1Char('0')).toUpper() + bgr.toUpper();
}

void applylook(SubtitleStyle &style, const SubtitleLook &look)
{
    const SubtitleLook defaults;
    style.MarginV = look.vertical_margin;
    style.Shadow = look.shadow_depth;
    if (look.box) {
        // Opacity is turned into transparency: 75 percent gives 25 * 255 / 100 = 63.75, rounded to
        // 64, which is written as 40 in hex.
        const int alpha = int(std::lround((100 - std::clamp(look.box_opacity, 0, 100)) * 255 / 100.0));
        style.BorderStyle = 3;
        style.Outline = boxPadding + look.outline_width;
        style.OutlineColour = asscolour(look.box_colour, alpha);
        style.BackColour = look.shadow_depth > 0 ? shadowColour : style.OutlineColour;
        // Leaves here so that the outline colour below cannot replace the box colour.
        return;
    }
    style.Outline = look.outline_width;
    if (look.outline_colour != defaults.outline_colour)
        style.OutlineColour = asscolour(look.outline_colour);
    if (look.shadow_depth > 0)
        style.BackColour = shadowColour;
}
