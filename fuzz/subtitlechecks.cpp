/*
 * Turns a broken promise of an imported subtitle row or count into an abort through check and
 * fail, with the row's text as the detail where a row is at fault.
 */
#include "subtitlechecks.h"

#include "assdocument.h"
#include "fuzzsupport.h"
#include "plaintext.h"
#include "subtitleserror.h"

namespace fuzzsupport {

QString shown(const SubtitleRow &row)
{
    return row.start_time + QStringLiteral(" --> ") + row.end_time + QLatin1Char('|') + row.text;
}

bool hasBlankLine(const QString &text)
{
    // Splitting keeps empty parts, so an empty text, or one ending in a line break, counts as
    // having a blank line.
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.trimmed().isEmpty())
            return true;
    return false;
}

RowMillis checkRow(const SubtitleRow &row)
{
    RowMillis millis;
    try {
        millis.start = AssDocument::timemillis(row.start_time);
        millis.end = AssDocument::timemillis(row.end_time);
    } catch (const SubtitlesError &error) {
        // fail never returns, so both times are set once the code gets past here.
        fail("a row time is not a table time", QString::fromUtf8(error.what()));
    }
    check(!hasControls(row.text) && !row.text.contains(QLatin1Char('\r')), "a row text holds control characters",
          shown(row));
    return millis;
}

void checkSkips(const SubtitleImport &read)
{
    check((read.skippedEntries > 0) == (read.firstSkippedLine > 0) && read.skippedEntries >= 0,
          "the skipped entries and the line of the first disagree");
}

void checkReadsBackWhole(const SubtitleImport &again)
{
    check(again.encoding.isEmpty() && again.undecodable == 0 && again.skippedEntries == 0,
          "the rows as written do not read back whole as UTF-8");
}

} // namespace fuzzsupport
