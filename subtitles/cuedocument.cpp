/*
 * Shared helpers for cue documents: they format times, quote lines for messages and count skipped
 * entries. A reader calls refuseunread once its rows are in, since that check looks at the rows
 * and skips gathered so far.
 */
#include "cuedocument.h"

#include "documenttext.h"
#include "subtitleserror.h"

namespace CueDocument {

QString clocktime(qint64 millis, QChar mark)
{
    // Hours are not wrapped: 360000000 ms gives "100:00:00" and the milliseconds.
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(millis / 3600000, 2, 10, QLatin1Char('0'))
        .arg(millis / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(millis / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(mark)
        .arg(millis % 1000, 3, 10, QLatin1Char('0'));
}

QString quoted(QStringView line)
{
    return QLatin1Char('"') + DocumentText::abbreviated(line) + QLatin1Char('"');
}

void Skips::skip(int line, const QString &what)
{
    if (m_out.skippedEntries++ == 0) {
        m_out.firstSkippedLine = line;
        // Filled in one pass, so a "%1" inside `what` stays as it is.
        m_firstProblem = QStringLiteral("line %1: %2").arg(QString::number(line), what);
    }
}

void Skips::refuseunread(const QString &name, const QString &entries) const
{
    if (m_out.rows.isEmpty() && m_out.skippedEntries > 0)
        throw SubtitlesError(QStringLiteral("%1: no %2 could be read (%3)").arg(name, entries, m_firstProblem));
}

} // namespace CueDocument
