/*
 * Turns a typed amount of seconds into milliseconds and moves subtitle rows by it, all or none.
 * shiftedrows() parses the rows to millisecond times, asks shiftrefusal() for the first one that
 * cannot move, and throws with that row's number before it builds anything. Once that check has
 * passed, shiftedrow() adds the amount to both times of each row.
 */
#include "timeshift.h"

#include "assdocument.h"
#include "subtitleserror.h"

#include <QRegularExpression>

qint64 shiftmillis(const QString &seconds)
{
    static const QRegularExpression form(QStringLiteral("^([+-]?)([0-9]{0,9})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch match = form.match(seconds.trimmed());
    // The pattern also matches an empty text or a lone sign, so a digit is demanded on at least
    // one side of the point.
    if (!match.hasMatch() || (match.capturedLength(2) == 0 && match.capturedLength(3) == 0))
        throw SubtitlesError(QStringLiteral("\"%1\" is not an amount of seconds to the hundredth, such as -1.5 or 2.25")
                                 .arg(seconds));
    // Padding makes a single decimal mean tenths: in "-1.5" the 5 becomes 50, 1 * 100 + 50 is 150
    // hundredths, and the result is -1500 ms.
    const QString fraction = match.captured(3).leftJustified(2, QLatin1Char('0'));
    const qint64 centis = match.captured(2).toLongLong() * 100 + fraction.toLongLong();
    return (match.captured(1) == QLatin1String("-") ? -centis : centis) * 10;
}

QString shifttext(qint64 millis)
{
    // The sign is kept apart from the digits, since -50 ms has 0 whole seconds and would lose its
    // minus.
    const qint64 centis = (millis < 0 ? -millis : millis) / 10;
    return QStringLiteral("%1%2.%3 s")
        .arg(millis < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(centis / 100)
        .arg(centis % 100, 2, 10, QLatin1Char('0'));
}

std::optional<ShiftRefusal> shiftrefusal(const QVector<TimedRow> &rows, qint64 millis)
{
    for (int i = 0; i < rows.size(); ++i) {
        const TimedRow &row = rows.at(i);
        if (!row.readable())
            return ShiftRefusal{i, true};
        // Landing on exactly 0 is allowed: 1500 ms moved by -1500 passes, 1490 does not.
        if (row.startMs + millis < 0 || row.endMs + millis < 0)
            return ShiftRefusal{i, false};
    }
    return std::nullopt;
}

TimedRow shiftedrow(TimedRow row, qint64 millis)
{
    if (!row.readable())
        return row;
    row.startMs += millis;
    row.endMs += millis;
    return row;
}

SubtitleRows shiftedrows(const SubtitleRows &rows, qint64 millis)
{
    QVector<TimedRow> timed;
    timed.reserve(rows.size());
    for (const SubtitleRow &row : rows)
        timed.append(timedrow(row));
    if (const std::optional<ShiftRefusal> refusal = shiftrefusal(timed, millis)) {
        const SubtitleRow &row = rows.at(refusal->index);
        if (refusal->unreadable)
            throw SubtitlesError(QStringLiteral("row %1 (%2 --> %3): its times cannot be read, so no row was moved")
                                     .arg(refusal->index + 1)
                                     .arg(row.start_time, row.end_time));
        const TimedRow &at = timed.at(refusal->index);
        // The earlier of the two times is the one reported: 1000 ms moved by -1500 gives -500,
        // shown as a minus and the text for 500.
        const qint64 first = std::min(at.startMs, at.endMs) + millis;
        throw SubtitlesError(QStringLiteral("a shift of %1 would move row %2 (%3 --> %4) to -%5, before the start of the video, "
                                            "so no row was moved")
                                 .arg(shifttext(millis))
                                 .arg(refusal->index + 1)
                                 .arg(row.start_time, row.end_time, AssDocument::centitext(-first)));
    }
    SubtitleRows moved;
    moved.reserve(rows.size());
    for (const TimedRow &row : timed)
        moved.append(subtitlerow(shiftedrow(row, millis)));
    return moved;
}
