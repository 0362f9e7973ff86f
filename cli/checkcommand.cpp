/*
 * Turns a subtitle file's rows into a list of broken reading limits and an exit status. The limits
 * are settled before the file is opened: the settings supply them, then each option given replaces
 * its own value. The imported rows pass through timedrow to checkrows, whose lines are gathered
 * into one string. Only that string goes to standard output, so it can be piped without the
 * warnings and the import report.
 */
#include "checkcommand.h"

#include "commands.h"
#include "readingsetup.h"
#include "settings.h"
#include "subtitleimport.h"
#include "subtitlefile.h"
#include "subtitlemodel.h"

#include <QFileInfo>
#include <cmath>
#include <cstdio>

namespace {

void writeTo(std::FILE *stream, const QString &text)
{
    // The length passed on is in UTF-8 bytes, not characters: "é" counts as 2.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Rounds to the nearest millisecond rather than cutting off: 1.2346 s gives 1235, not 1234.
qint64 millis(double seconds)
{
    return std::llround(seconds * 1000.0);
}

} // namespace

int runCheck(const CheckRequest &request)
{
    AppSettings settings;
    try {
        settings = Settings::load();
    } catch (const SettingsError &error) {
        writeTo(stderr, QStringLiteral("orvendel-subtitler: %1\n").arg(QString::fromUtf8(error.what())));
        return ExitStatus::failed;
    }
    for (const QString &warning : settings.warnings)
        writeTo(stderr, QStringLiteral("orvendel-subtitler: warning: %1\n").arg(warning));
    ReadingLimits limits = readinglimits(settings);
    // Tests whether the option was given, not its value, so a given 0 still replaces the setting.
    if (request.maxLineCharacters)
        limits.maxLineCharacters = *request.maxLineCharacters;
    if (request.maxCharactersPerSecond)
        limits.maxCharactersPerSecond = *request.maxCharactersPerSecond;
    if (request.minDuration)
        limits.minDurationMs = millis(*request.minDuration);
    if (request.maxDuration)
        limits.maxDurationMs = millis(*request.maxDuration);
    if (request.minGap)
        limits.minGapMs = millis(*request.minGap);
    // Compared after the overrides, because one option alone can clash with a setting:
    // --min-duration 7 against a longest of 7000 ms stops here, as equal values are refused too.
    if (limits.minDurationMs >= limits.maxDurationMs) {
        writeTo(stderr, QStringLiteral("orvendel-subtitler: the shortest duration (%1 s) is not shorter than the "
                                       "longest (%2 s); give --min-duration or --max-duration\n")
                            .arg(limitnumber(limits.minDurationMs / 1000.0), limitnumber(limits.maxDurationMs / 1000.0)));
        return ExitStatus::usage;
    }

    SubtitleImport read;
    try {
        read = importSubtitleFile(request.file);
    } catch (const std::exception &error) {
        writeTo(stderr, QStringLiteral("orvendel-subtitler: %1\n").arg(QString::fromUtf8(error.what())));
        return ExitStatus::failed;
    }
    for (const QString &line : importReport(read, QFileInfo(request.file).fileName()))
        writeTo(stderr, line + QLatin1Char('\n'));

    QVector<TimedRow> rows;
    rows.reserve(read.rows.size());
    for (const SubtitleRow &row : read.rows)
        rows.append(timedrow(row));
    const ReadingCheck check = checkrows(rows, limits);
    QString out;
    for (const QString &line : check.lines)
        out += line + QLatin1Char('\n');
    if (check.breaking == 0)
        out += QStringLiteral("no row breaks a reading limit (%1 rows)\n").arg(check.rows);
    else
        out += QStringLiteral("%1 of %2 rows break a reading limit\n").arg(check.breaking).arg(check.rows);
    writeTo(stdout, out);
    return check.breaking == 0 ? ExitStatus::done : ExitStatus::limitsBroken;
}
