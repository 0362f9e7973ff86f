/*
 * Gathers what an import did to a file and words it for the command line. An import starts from
 * the decoding facts, and readers add rows and counts to it. importNotes then turns each fact that
 * applies into a typed note in a fixed order, and importReport picks the sentence for each note by
 * its type. Finding reversed rows is kept apart, working on rows alone.
 */
#include "subtitleimport.h"

#include "assdocument.h"
#include "subtitleencoding.h"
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
    constexpr int shown = 5;
    QStringList numbers;
    for (int i = 0; i < indexes.size() && i < shown; ++i)
        numbers << QString::number(indexes.at(i) + 1);
    QString text = numbers.join(QStringLiteral(", "));
    // Exactly five rows are listed in full; with seven, five numbers are followed by the ellipsis.
    if (indexes.size() > shown)
        text += QStringLiteral(", …");
    return text;
}

} // namespace

SubtitleImport decodedImport(const DecodedDocument &decoded)
{
    // Only the decoding facts are carried over; the decoded text is not, so a reader has to parse
    // it from `decoded` itself.
    SubtitleImport import;
    import.encoding = decoded.encoding;
    import.undecodable = decoded.undecodable;
    return import;
}

bool endsBeforeStart(const SubtitleRow &row)
{
    try {
        // The comparison is strict: a row that ends at the moment it starts is not reversed.
        return AssDocument::timemillis(row.end_time) < AssDocument::timemillis(row.start_time);
    } catch (const SubtitlesError &) {
        // A time that does not read leaves nothing to compare, so one bad row cannot abort the
        // scan in reversedRows.
        return false;
    }
}

QList<int> reversedRows(const SubtitleRows &rows)
{
    QList<int> reversed;
    for (int i = 0; i < rows.size(); ++i)
        if (endsBeforeStart(rows.at(i)))
            reversed << i;
    return reversed;
}

QList<ImportNote> importNotes(const SubtitleImport &import)
{
    QList<ImportNote> notes;
    if (!import.encoding.isEmpty())
        notes << ImportFact::ReadAs{import.encoding};
    if (import.undecodable > 0)
        notes << ImportFact::Undecodable{import.undecodable};
    // The line number travels only with a count above zero, as it is 0 when nothing was skipped.
    if (import.skippedEntries > 0)
        notes << ImportFact::Skipped{import.skippedEntries, import.firstSkippedLine};
    // Three counts share one note; those that are zero are carried along and dropped in the
    // wording.
    if (import.leftOutEvents() > 0)
        notes << ImportFact::LeftOut{import.drawingEvents, import.emptyEvents, import.duplicateEvents};
    if (!import.reversedRows.isEmpty())
        notes << ImportFact::Reversed{import.reversedRows};
    return notes;
}

QStringList importReport(const SubtitleImport &import, const QString &name)
{
    // Deduction builds one visitor out of these lambdas, and std::visit calls the one whose
    // parameter matches the fact held.
    const Wording english{
        [](const ImportFact::ReadAs &fact) { return QStringLiteral("read as ") + fact.encoding; },
        [](const ImportFact::Undecodable &fact) {
            return counted(fact.characters, "character", "characters")
                + (fact.characters == 1 ? QStringLiteral(" could not be decoded and shows as \uFFFD")
                                        : QStringLiteral(" could not be decoded and show as \uFFFD"));
        },
        [](const ImportFact::Skipped &fact) {
            if (fact.entries == 1)
                return QStringLiteral("1 entry could not be read and was skipped (line %1)").arg(fact.firstLine);
            return QStringLiteral("%1 entries could not be read and were skipped (first at line %2)")
                .arg(fact.entries)
                .arg(fact.firstLine);
        },
        [](const ImportFact::LeftOut &fact) {
            // importNotes makes this note only for a total above zero, so the brackets have
            // something to hold. One drawing and two empty events give "3 events left out (1
            // drawing, 2 empty)".
            QStringList kinds;
            if (fact.drawings > 0)
                kinds << counted(fact.drawings, "drawing", "drawings");
            if (fact.empty > 0)
                kinds << QStringLiteral("%1 empty").arg(fact.empty);
            if (fact.duplicates > 0)
                kinds << counted(fact.duplicates, "duplicate", "duplicates");
            return counted(fact.total(), "event", "events") + QStringLiteral(" left out (%1)").arg(kinds.join(QStringLiteral(", ")));
        },
        [](const ImportFact::Reversed &fact) {
            // Indexes count from 0 but the user sees rows from 1, so index 0 is told as row 1;
            // rowNumbers makes the same shift for several rows.
            if (fact.rows.size() == 1)
                return QStringLiteral("row %1 ends before it starts").arg(fact.rows.first() + 1);
            return QStringLiteral("%1 rows end before they start (rows %2)").arg(fact.rows.size()).arg(rowNumbers(fact.rows));
        },
    };
    QStringList lines;
    // The name is joined on rather than put through arg(), so percent signs in it stay as they
    // are.
    for (const ImportNote &note : importNotes(import))
        lines << name + QStringLiteral(": ") + std::visit(english, note);
    return lines;
}
