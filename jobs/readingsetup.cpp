/*
 * Copies the reading settings into the structures that hold limits and line rules, turning seconds
 * into whole milliseconds on the way.
 */
#include "readingsetup.h"

#include <cmath>

namespace {

qint64 millis(double seconds)
{
    // Rounds instead of truncating: 1.005 * 1000 comes out just below 1005 in binary and would
    // otherwise become 1004.
    return std::llround(seconds * 1000.0);
}

} // namespace

ReadingLimits readinglimits(const AppSettings &settings)
{
    ReadingLimits limits;
    limits.maxLineCharacters = settings.max_line_characters;
    limits.maxCharactersPerSecond = settings.max_characters_per_second;
    limits.minDurationMs = millis(settings.min_duration);
    limits.maxDurationMs = millis(settings.max_duration);
    limits.minGapMs = millis(settings.min_gap);
    return limits;
}

LineRules linerules(const AppSettings &settings)
{
    LineRules rules;
    rules.maxLineCharacters = settings.max_line_characters;
    // A punctuation text that punctuationfrom cannot read falls back to Spaces and raises no
    // error.
    rules.punctuation = punctuationfrom(settings.punctuation).value_or(Punctuation::Spaces);
    return rules;
}
