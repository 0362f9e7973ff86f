/*
 * Turns a colour as typed into "#RRGGBB", trying a table of names first and six hex digits second.
 * The list of names for messages comes from the same table, so an entry added there is both
 * accepted and listed.
 */
#include "subtitlelook.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace SubtitleLooks {

namespace {

struct NamedColour {
    const char *name;
    const char *rgb;
};

// The four colours of the window's colour list, and the usual outline and
// box colours.
const QList<NamedColour> &named()
{
    // colourtext() returns these values unchanged, so each must already be "#" and six upper-case
    // digits.
    static const QList<NamedColour> colours = {
        {"black", "#000000"}, {"white", "#FFFFFF"}, {"red", "#FF0000"},  {"blue", "#0000FF"},
        {"gold", "#FFD700"},  {"yellow", "#FFFF00"}, {"green", "#00FF00"}, {"grey", "#808080"},
    };
    return colours;
}

} // namespace

std::optional<QString> colourtext(const QString &value)
{
    const QString text = value.trimmed();
    for (const NamedColour &colour : named())
        if (text.compare(QLatin1String(colour.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(colour.rgb);
    static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = hex.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The capture leaves out any "#" typed, so "ffd700" and "#ffd700" both give "#FFD700".
    return QLatin1Char('#') + match.captured(1).toUpper();
}

QString colournames()
{
    QStringList names;
    for (const NamedColour &colour : named())
        names << QString::fromLatin1(colour.name);
    return names.join(QLatin1Char('|'));
}

} // namespace SubtitleLooks
