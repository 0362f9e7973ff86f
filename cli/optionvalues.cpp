/*
 * Turns the text typed after an option into the value the program works with, and throws
 * UsageError where the text does not fit. Fixed choices are looked up in small tables that pair a
 * typed word with its result, numbers pass a pattern and then a range test, and script names and
 * colours are checked against the code that knows them. The functions share no state that changes,
 * so they may be called in any order.
 */
#include "optionvalues.h"

#include "arguments.h"
#include "chinesescript.h"
#include "subtitlelook.h"

#include <QDir>
#include <QRegularExpression>

namespace OptionValues {

// The header's extern declaration is what lets other sources link to these lists; a const at
// namespace scope would otherwise be local to this one.
const QList<Choice> colours = {
    {"black", QStringLiteral("字幕颜色-黑色")},
    {"red", QStringLiteral("字幕颜色-红色")},
    {"blue", QStringLiteral("字幕颜色-蓝色")},
    {"gold", QStringLiteral("字幕颜色-金黄色")},
};
const QList<Choice> positions = {
    {"bottom", QStringLiteral("字幕位置-下")},
    {"top", QStringLiteral("字幕位置-上")},
};
const QList<Choice> modes = {
    {"karaoke", QStringLiteral("卡拉OK模式")},
    {"plain", QStringLiteral("普通模式")},
};

namespace {

struct TimingWord {
    const char *word;
    SubtitleTiming timing;
};
const QList<TimingWord> timings = {
    {"seconds", SubtitleTiming::Seconds},
    {"precise", SubtitleTiming::Precise},
};

} // namespace

QString words(const QList<Choice> &choices)
{
    QStringList all;
    for (const Choice &choice : choices)
        all << QString::fromLatin1(choice.word);
    return all.join(QLatin1Char('|'));
}

// The match is exact and minds case: with `colours`, "red" gives its list text while "Red" is
// refused.
QString choose(const QString &option, const QString &value, const QList<Choice> &choices)
{
    for (const Choice &choice : choices)
        if (value == QLatin1String(choice.word))
            return choice.text;
    // One arg call fills all three places in a single pass, so a typed value that itself holds
    // "%3" is shown as typed.
    throw UsageError(QStringLiteral("--%1 \"%2\": choose one of %3").arg(option, value, words(choices)));
}

SubtitleTiming timing(const QString &value)
{
    for (const TimingWord &choice : timings)
        if (value == QLatin1String(choice.word))
            return choice.timing;
    // The words are spelled out here, not taken from `timings`, so a new entry there needs this
    // message changed too.
    throw UsageError(QStringLiteral("--timing \"%1\": choose one of seconds|precise").arg(value));
}

// Digits only: no sign, blank or fraction slips through.
int number(const QString &option, const QString &value, int lowest, int highest)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    // Nine digits stay below 2^31, so toInt cannot overflow. Text that does not match becomes -1,
    // which the range test refuses as long as `lowest` is 0 or more: "12a" and the ten digits of
    // "1234567890" both end that way.
    const int parsed = digits.match(value).hasMatch() ? value.toInt() : -1;
    if (parsed < lowest || parsed > highest)
        throw UsageError(QStringLiteral("--%1 \"%2\": give a whole number from %3 to %4")
                             .arg(option, value)
                             .arg(lowest)
                             .arg(highest));
    return parsed;
}

// One of OpenCC's conversions, by its name.
QString scriptName(const QString &value)
{
    if (!ScriptConverter::names().contains(value))
        throw UsageError(QStringLiteral("--script \"%1\": choose one of %2").arg(value, ScriptConverter::names().join(QLatin1Char('|'))));
    return value;
}

// A decimal number in plain digits (0.8, 12.5).
double decimal(const QString &option, const QString &value, double lowest, double highest)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,6})?$"));
    // As in number(), -1 stands for text of the wrong form, so `lowest` must not be negative.
    // ".5", "5." and "1e3" all fail the pattern.
    const double parsed = digits.match(value).hasMatch() ? value.toDouble() : -1;
    if (parsed < lowest || parsed > highest)
        throw UsageError(QStringLiteral("--%1 \"%2\": give a number from %3 to %4")
                             .arg(option, value)
                             .arg(lowest)
                             .arg(highest));
    return parsed;
}

QString nonEmpty(const QString &option, const QString &value)
{
    if (value.isEmpty())
        throw UsageError(QStringLiteral("--%1 needs a value").arg(option));
    return value;
}

// The font name goes into the document's style line, whose fields commas
// separate and a line end would cut.
QString fontName(const QString &value)
{
    if (value.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--font needs a font name"));
    // Other_Control covers tab, carriage return and line feed. The name is returned as typed,
    // outer blanks included, since trimming served only the test above.
    for (const QChar c : value)
        if (c == QLatin1Char(',') || c.category() == QChar::Other_Control)
            throw UsageError(QStringLiteral("--font \"%1\": a font name holds no comma or control character")
                                 .arg(value));
    return value;
}

QString colourOption(const QString &option, const QString &value)
{
    const std::optional<QString> colour = SubtitleLooks::colourtext(value);
    if (!colour)
        throw UsageError(QStringLiteral("--%1 \"%2\": give #RRGGBB or one of %3")
                             .arg(option, value, SubtitleLooks::colournames()));
    return *colour;
}

// Relative paths are made absolute at once: the work never depends on the
// current directory.
QString absolute(const QString &given, const QDir &current)
{
    // cleanPath works on the text alone, without looking at the disk: from /home/a, "../b/x.srt"
    // becomes /home/b/x.srt.
    return QDir::cleanPath(current.absoluteFilePath(given));
}

} // namespace OptionValues
