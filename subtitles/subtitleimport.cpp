/*
 * Finds rows whose times run backwards and turns the outcome of an import into sentences for the
 * user. The report does no checking of its own: it words the counts and indexes already stored in
 * the SubtitleImport, so reversedRows has to be filled in before the report is built.
 */
#include "subtitleimport.h"

#include "assdocument.h"
#include "subtitleserror.h"

namespace {

// "1 entry" / "2 entries".
QString counted(int count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// The rows a reader looks at, numbered from 1 as the table shows them; a
// long list is cut after the first few.
QString rowNumbers(const QList<int> &indexes)
{
    // Six indexes 0 to 5 become "1, 2, 3, 4, 5, …"; exactly five are listed without the ellipsis.
    constexpr int shown = 5;
    QStringList numbers;
    for (int i = 0; i < indexes.size() && i < shown; ++i)
        numbers << QString::number(indexes.at(i) + 1);
    QString text = numbers.join(QStringLiteral(", "));
    if (indexes.size() > shown)
        text += QStringLiteral(", …");
    return text;
}

} // namespace

bool endsBeforeStart(const SubtitleRow &row)
{
    try {
        // Equal times do not count as reversed. An unreadable time makes timemillis throw, and the
        // row then has no order to judge.
        return AssDocument::timemillis(row.end_time) < AssDocument::timemillis(row.start_time);
    } catch (const SubtitlesError &) {
        return false;
    }
}

QList<int> reversedRows(const SubtitleRows &rows)
{
    QList<int> reversed;
    // Going upwards keeps the indexes ascending, so the report names the topmost rows when it cuts
    // the list short.
    for (int i = 0; i < rows.size(); ++i)
        if (endsBeforeStart(rows.at(i)))
            reversed << i;
    return reversed;
}

QStringList importReport(const SubtitleImport &import, const QString &name)
{
    const QString prefix = name + QStringLiteral(": ");
    QStringList lines;
    if (!import.encoding.isEmpty())
        lines << prefix + QStringLiteral("read as ") + import.encoding;
    if (import.undecodable > 0)
        lines << prefix + counted(import.undecodable, "character", "characters")
                + (import.undecodable == 1 ? QStringLiteral(" could not be decoded and shows as \uFFFD")
                                           : QStringLiteral(" could not be decoded and show as \uFFFD"));
    if (import.skippedEntries == 1)
        lines << prefix + QStringLiteral("1 entry could not be read and was skipped (line %1)").arg(import.firstSkippedLine);
    else if (import.skippedEntries > 1)
        lines << prefix
                + QStringLiteral("%1 entries could not be read and were skipped (first at line %2)")
                      .arg(import.skippedEntries)
                      .arg(import.firstSkippedLine);
    // Kinds with a zero count are dropped: 3 drawings and 1 empty event read "4 events left out (3
    // drawings, 1 empty)". The brackets are never empty, since a total above zero needs at least
    // one kind above zero.
    if (import.leftOutEvents() > 0) {
        QStringList kinds;
        if (import.drawingEvents > 0)
            kinds << counted(import.drawingEvents, "drawing", "drawings");
        if (import.emptyEvents > 0)
            kinds << QStringLiteral("%1 empty").arg(import.emptyEvents);
        if (import.duplicateEvents > 0)
            kinds << counted(import.duplicateEvents, "duplicate", "duplicates");
        lines << prefix + counted(import.leftOutEvents(), "event", "events")
                + QStringLiteral(" left out (%1)").arg(kinds.join(QStringLiteral(", ")));
    }
    // The stored indexes count from 0 and the table from 1, so index 4 is reported as row 5.
    if (import.reversedRows.size() == 1)
        lines << prefix + QStringLiteral("row %1 ends before it starts").arg(import.reversedRows.first() + 1);
    else if (import.reversedRows.size() > 1)
        lines << prefix
                + QStringLiteral("%1 rows end before they start (rows %2)")
                      .arg(import.reversedRows.size())
                      .arg(rowNumbers(import.reversedRows));
    return lines;
}
