/*
 * Measures subtitle rows against the reading limits and puts the breaches into words. One row's
 * measurements are taken first and then compared with the limits to give a set of bits; the
 * wording is chosen from those bits and the same measurements, so marks and phrases cannot
 * disagree. Rows are taken in table order, and the gap looks ahead past blank rows. The
 * whole-table check goes through the English phrases and adds a line for each row with unreadable
 * times.
 */
#include "readinglimits.h"

#include "assdocument.h"
#include "codepoints.h"
#include "subtitlemodel.h"

#include <cmath>
#include <cstdlib>

namespace {

// What a row measures against the limits.
struct Figures {
    int line = 0;
    double perSecond = 0; // rounded to a tenth, as said
    bool reads = false;   // has a duration to read in
    // Zero or negative when the row does not end after it starts.
    qint64 duration = 0;
    // While false, gap stays 0 and must not be compared: it would look like a row that follows at
    // once.
    bool hasNext = false;
    qint64 gap = 0; // before the next row that shows text; negative when they overlap
};

// Expects an index that checkable has accepted, since the row is read without a bounds test.
Figures figures(const QVector<TimedRow> &rows, int index)
{
    const TimedRow &row = rows.at(index);
    Figures f;
    f.line = longestline(row.text);
    f.duration = row.endMs - row.startMs;
    if (f.duration > 0) {
        f.reads = true;
        // Scaling by 10000 gives tenths of a character per second: 12 characters in 970 ms make
        // 123.7, rounded to 124, so 12.4. The limit is tested against this rounded figure, so 9.04
        // counts as 9.0 and keeps a limit of 9.
        f.perSecond = std::round(readcount(row.text) * 10000.0 / double(f.duration)) / 10.0;
    }
    const int next = nextshown(rows, index);
    if (next >= 0) {
        f.hasNext = true;
        f.gap = rows.at(next).startMs - row.endMs;
    }
    return f;
}

// A figure equal to its limit passes. A row without a positive duration has no reading speed and
// is judged on its duration instead; an overlap counts as too close because its gap is negative.
quint8 breaches(const Figures &f, const ReadingLimits &limits)
{
    quint8 bits = 0;
    if (f.line > limits.maxLineCharacters)
        bits |= LineTooLong;
    if (f.reads && f.perSecond > limits.maxCharactersPerSecond)
        bits |= TooFast;
    if (f.duration < limits.minDurationMs)
        bits |= TooShort;
    if (f.duration > limits.maxDurationMs)
        bits |= TooLong;
    if (f.hasNext && f.gap < limits.minGapMs)
        bits |= TooClose;
    return bits;
}

bool checkable(const QVector<TimedRow> &rows, int index)
{
    // The range test must come first, as the later tests read the row.
    return index >= 0 && index < rows.size() && rows.at(index).readable() && !blankrow(rows.at(index));
}

} // namespace

bool blankrow(const TimedRow &row)
{
    return row.text.trimmed().isEmpty();
}

int nextshown(const QVector<TimedRow> &rows, int index)
{
    for (int j = index + 1; j < rows.size(); ++j) {
        // Tested before blankness, so even a blank row with unreadable times ends the search and
        // no gap is measured.
        if (!rows.at(j).readable())
            return -1;
        if (!blankrow(rows.at(j)))
            return j;
    }
    return -1;
}

quint8 breachesat(const QVector<TimedRow> &rows, int index, const ReadingLimits &limits)
{
    if (!checkable(rows, index))
        return 0;
    return breaches(figures(rows, index), limits);
}

QString markednote(int rows)
{
    return rows > 0 ? QStringLiteral("%1 行超出阅读限制").arg(rows) : QString();
}

QString limitnumber(double value)
{
    // The 'g' format drops trailing zeros, so 9.0 is written 9 and 0.80 is written 0.8.
    return QString::number(value, 'g', 6);
}

QString secondsfigure(qint64 ms)
{
    // The third decimal keeps a near miss visible: 796 ms shows as 0.796, where two decimals would
    // give 0.80 beside a minimum of 0.8.
    const int decimals = ms % 10 == 0 ? 2 : 3;
    return QString::number(double(ms) / 1000.0, 'f', decimals);
}

namespace {

// How the phrases of one language say each limit; each takes the row's
// figure and the limit, in that order.
struct BreachWording {
    QString line;
    QString fast;
    QString tooShort;
    QString tooLong;
    QString overlap;
    QString apart;
};

// Phrases come out in the fixed order of the tests below, whatever the language; a row that cannot
// be checked gives an empty list.
QStringList breachphrases(const QVector<TimedRow> &rows, int index, const ReadingLimits &limits,
                          const BreachWording &wording)
{
    if (!checkable(rows, index))
        return {};
    const Figures f = figures(rows, index);
    const quint8 bits = breaches(f, limits);
    QStringList out;
    if (bits & LineTooLong)
        out << wording.line.arg(f.line).arg(limits.maxLineCharacters);
    if (bits & TooFast)
        out << wording.fast.arg(QString::number(f.perSecond, 'f', 1), limitnumber(limits.maxCharactersPerSecond));
    if (bits & TooShort)
        out << wording.tooShort.arg(secondsfigure(f.duration), limitnumber(limits.minDurationMs / 1000.0));
    if (bits & TooLong)
        out << wording.tooLong.arg(secondsfigure(f.duration), limitnumber(limits.maxDurationMs / 1000.0));
    if (bits & TooClose) {
        // The wording carries the sign, so the figure is given without it: a row ending at 5000 ms
        // before one starting at 4900 ms overlaps by 0.10 seconds.
        const QString &phrase = f.gap < 0 ? wording.overlap : wording.apart;
        out << phrase.arg(secondsfigure(std::abs(f.gap)), limitnumber(limits.minGapMs / 1000.0));
    }
    return out;
}

} // namespace

QStringList breachtexts(const QVector<TimedRow> &rows, int index, const ReadingLimits &limits)
{
    // The strings are matched to the fields of BreachWording by position alone, so their order
    // must follow the struct.
    static const BreachWording chinese{
        QStringLiteral("一行 %1 字（上限 %2）"),
        QStringLiteral("每秒 %1 字（上限 %2）"),
        QStringLiteral("显示 %1 秒（至少 %2 秒）"),
        QStringLiteral("显示 %1 秒（至多 %2 秒）"),
        QStringLiteral("与下一行重叠 %1 秒（间隔至少 %2 秒）"),
        QStringLiteral("与下一行间隔 %1 秒（至少 %2 秒）"),
    };
    return breachphrases(rows, index, limits, chinese);
}

QStringList breachwords(const QVector<TimedRow> &rows, int index, const ReadingLimits &limits)
{
    static const BreachWording english{
        QStringLiteral("%1 characters in a line, at most %2"),
        QStringLiteral("%1 characters per second, at most %2"),
        QStringLiteral("shown %1 seconds, at least %2"),
        QStringLiteral("shown %1 seconds, at most %2"),
        QStringLiteral("overlaps the next row by %1 seconds, at least %2 apart"),
        QStringLiteral("%1 seconds before the next row, at least %2"),
    };
    return breachphrases(rows, index, limits, english);
}

ReadingCheck checkrows(const QVector<TimedRow> &rows, const ReadingLimits &limits)
{
    ReadingCheck check;
    check.rows = int(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const TimedRow &row = rows.at(i);
        if (!row.readable()) {
            // When both times are unread, only the start is reported, which keeps it to one line
            // per row.
            const QString typed = row.startUnread ? row.startTyped : row.endTyped;
            // The last two values go in with a single call, so a "%3" inside the typed text is not
            // taken for a placeholder.
            check.lines << QStringLiteral("row %1: the %2 time \"%3\" cannot be read")
                               .arg(i + 1)
                               .arg(row.startUnread ? QStringLiteral("start") : QStringLiteral("end"), typed);
            ++check.breaking;
            continue;
        }
        const QStringList words = breachwords(rows, i, limits);
        if (words.isEmpty())
            continue;
        // A negative start is printed as zero.
        check.lines << QStringLiteral("row %1 (%2): %3")
                           .arg(i + 1)
                           .arg(AssDocument::centitext(std::max<qint64>(0, row.startMs)), words.join(QStringLiteral("; ")));
        ++check.breaking;
    }
    return check;
}
