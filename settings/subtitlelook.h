#pragma once

#include <QString>
#include <optional>

// How the subtitles are drawn beyond the window's style controls (更多样式…):
// kept in the settings file, drawn alike by the burn-in, the preview, the
// player and 封装字幕. The defaults draw what the burn-in has always drawn:
// a one-pixel white outline, no shadow, no box, 10 pixels from the edge.
struct SubtitleLook {
    int outline_width = 1;                          // 0 to 4
    QString outline_colour = QStringLiteral("#FFFFFF"); // "#RRGGBB"
    int shadow_depth = 0;                           // 0 to 4
    bool box = false;                               // an opaque box behind the text instead of the outline
    QString box_colour = QStringLiteral("#000000");
    int box_opacity = 100;                          // percent: 100 hides the picture behind the box
    int vertical_margin = 10;                       // pixels from the top or bottom edge, 0 to 200

    bool operator==(const SubtitleLook &) const = default;
};

namespace SubtitleLooks {

inline constexpr int maxOutline = 4;
inline constexpr int maxShadow = 4;
inline constexpr int maxMargin = 200;

// "#RRGGBB" (upper case) for "#rrggbb", "rrggbb" or a colour's name (black,
// white, red, blue, gold, yellow, green, grey); nothing for anything else.
std::optional<QString> colourtext(const QString &value);

// The colour names colourtext knows, joined by "|", for messages.
QString colournames();

} // namespace SubtitleLooks
