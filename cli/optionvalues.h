#pragma once

#include "timeline.h"

#include <QList>
#include <QString>

class QDir;

// The values of the command line's options, each read and checked; a value
// that is not one throws UsageError naming the option and what it takes.
namespace OptionValues {

// The word the user typed for each choice, and the text the window's list
// holds for it.
struct Choice {
    const char *word;
    QString text;
};

extern const QList<Choice> colours;
extern const QList<Choice> positions;
extern const QList<Choice> modes;

// The choices' words, as "a|b|c".
QString words(const QList<Choice> &choices);
// The text of the choice `value` names.
QString choose(const QString &option, const QString &value, const QList<Choice> &choices);
// seconds or precise.
SubtitleTiming timing(const QString &value);
// A whole number in [lowest, highest], in digits only: no sign, blank or
// fraction slips through.
int number(const QString &option, const QString &value, int lowest, int highest);
// A decimal number in plain digits (0.8, 12.5) in [lowest, highest].
double decimal(const QString &option, const QString &value, double lowest, double highest);
// One of OpenCC's conversions, by its name.
QString scriptName(const QString &value);
QString nonEmpty(const QString &option, const QString &value);
// A font name that the document's style line can hold.
QString fontName(const QString &value);
// #RRGGBB or a colour's name, as the look writes it.
QString colourOption(const QString &option, const QString &value);
// Relative paths are made absolute at once: the work never depends on the
// current directory.
QString absolute(const QString &given, const QDir &current);

} // namespace OptionValues
