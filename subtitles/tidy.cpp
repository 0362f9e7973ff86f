/*
 * Reworks timed rows to fit the reading limits and records what changed. Each input row becomes
 * one or more Work items in m_works, and four passes then edit that list in a fixed order, each
 * relying on the one before. After the first pass no item is added or erased: a merged one is only
 * marked removed, so indices stay good. Every item remembers the range of input rows it came from,
 * which lets the last step group the output into hunks against the input.
 */
#include "tidy.h"

#include "codepoints.h"
#include "linecut.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 hundredth = 10;
// Stands for a missing neighbour, as a gap or as room without end; a quarter of the range leaves
// space for sums without overflow.
constexpr qint64 never = std::numeric_limits<qint64>::max() / 4;
// Rows named in the report; more are counted.
constexpr int namedRows = 10;

// A row on its way through the rules, with the rows it came from.
struct Work {
    TimedRow row;
    int first = 0; // the rows it came from, [first, last]
    int last = 0;
    bool fresh = false;   // made by a cut or a merge: its times are new
    bool removed = false; // merged into another
    bool unreadable = false;
    bool blank = false;
};

// Rounds up: 1231 becomes 1240, 1240 stays. Meant for times that are not negative, since the
// division truncates toward zero.
qint64 uptohundredth(qint64 ms)
{
    return (ms + hundredth - 1) / hundredth * hundredth;
}

// Rounds to the nearest, halves up: 1234 becomes 1230 and 1235 becomes 1240.
qint64 onhundredth(qint64 ms)
{
    return (ms + hundredth / 2) / hundredth * hundredth;
}

// Good for one run, since cut() appends to m_works. Keeps a reference to the input rows, which
// must outlive it.
class Tidier {
public:
    Tidier(const QVector<TimedRow> &rows, const ReadingLimits &limits, Punctuation punctuation)
        : m_rows(rows)
        , m_limits(limits)
        , m_rules{limits.maxLineCharacters, punctuation}
    {
    }

    // Overlaps are ended before rows are held on, because holding on measures the room up to the
    // next start. Gaps come last, when merges and longer rows have settled where each row ends.
    TidyResult run()
    {
        cut();
        endoverlaps();
        holdon();
        opengaps();
        return result();
    }

private:
    // Rows that take part in the passes; the others keep their place in the list but are stepped
    // over.
    bool shown(int i) const { return !m_works.at(i).removed && !m_works.at(i).unreadable && !m_works.at(i).blank; }

    // The next row that shows text, -1 at the end or at a row whose times
    // cannot be read: nothing is carried across it.
    int next(int i) const
    {
        for (int j = i + 1; j < m_works.size(); ++j) {
            if (m_works.at(j).unreadable)
                return -1;
            if (shown(j))
                return j;
        }
        return -1;
    }
    // The mirror of next(), with the same stop at a row whose times cannot be read.
    int previous(int i) const
    {
        for (int j = i - 1; j >= 0; --j) {
            if (m_works.at(j).unreadable)
                return -1;
            if (shown(j))
                return j;
        }
        return -1;
    }
    int first() const { return following(-1); }
    // The next row that shows text after i, across rows that cannot be read.
    int following(int i) const
    {
        for (int j = i + 1; j < m_works.size(); ++j)
            if (shown(j))
                return j;
        return -1;
    }

    // Whether a row keeps the limits that a merge could break.
    bool keeps(const TimedRow &row) const
    {
        // A duration of zero or less is refused before it is divided by. The speed is rounded to
        // one decimal before the comparison: 20 characters in 1500 ms count as 13.3 per second.
        const qint64 duration = row.endMs - row.startMs;
        if (longestline(row.text) > m_limits.maxLineCharacters || duration > m_limits.maxDurationMs || duration <= 0)
            return false;
        const double perSecond = std::round(readcount(row.text) * 10000.0 / double(duration)) / 10.0;
        return perSecond <= m_limits.maxCharactersPerSecond;
    }

    // Work j merged into work i, its neighbour.
    void merge(int i, int j, const TimedRow &row)
    {
        // Item i takes over the source range of both, so that result() can still tell which input
        // rows the merged row replaces.
        Work &into = m_works[i];
        into.row = row;
        into.first = std::min(into.first, m_works.at(j).first);
        into.last = std::max(into.last, m_works.at(j).last);
        into.fresh = true;
        m_works[j].removed = true;
        ++m_merged;
    }

    void cut()
    {
        m_works.reserve(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i) {
            const TimedRow &row = m_rows.at(i);
            Work work{row, i, i};
            // Still added to the list, where it acts as a barrier for next() and previous().
            if (!row.readable()) {
                work.unreadable = true;
                m_unreadable.append(i);
                m_works.append(work);
                continue;
            }
            if (blankrow(row)) {
                work.blank = true;
                m_works.append(work);
                continue;
            }
            // Cutting shares out the row's time, so a row without a positive duration is left
            // whole.
            if (longestline(row.text) > m_limits.maxLineCharacters && row.endMs > row.startMs) {
                QList<TimedCut> pieces = cutsegment(row.text, row.startMs, row.endMs, m_rules);
                // A single piece means no cut was made; the row then goes on like one that fits.
                if (pieces.size() > 1) {
                    ++m_split;
                    // The times between the pieces fall on hundredths, as the table shows them.
                    for (int k = 1; k < pieces.size(); ++k) {
                        // Neighbouring pieces share one boundary. The lower bound is the previous
                        // piece's start, already rounded in the round before, so rounding cannot
                        // make a piece end before it starts or pass the end of the row.
                        const qint64 at = std::clamp(onhundredth(pieces.at(k).startMs), pieces.at(k - 1).startMs, row.endMs);
                        pieces[k - 1].endMs = at;
                        pieces[k].startMs = at;
                    }
                    for (const TimedCut &piece : pieces) {
                        // Each piece copies the source range of the row, so all of them fall into
                        // one group in result().
                        Work part = work;
                        part.row.startMs = piece.startMs;
                        part.row.endMs = piece.endMs;
                        part.row.text = piece.text;
                        part.fresh = true;
                        m_works.append(part);
                    }
                    continue;
                }
            }
            // Pieces of a cut row got the punctuation setting through m_rules; here it is applied
            // to rows that stay whole.
            work.row.text = shownpunctuation(row.text, m_rules.punctuation);
            m_works.append(work);
        }
    }

    // Walks pairs of neighbours. Where next() stops at an unreadable row, following() takes up the
    // walk beyond it.
    void endoverlaps()
    {
        for (int i = first(); i >= 0;) {
            const int j = next(i);
            if (j < 0) {
                i = following(i);
                continue;
            }
            TimedRow &a = m_works[i].row;
            const TimedRow &b = m_works.at(j).row;
            // Rows that merely touch do not overlap.
            if (a.endMs <= b.startMs) {
                i = j;
                continue;
            }
            // Rows at 1000–3000 and 2500–4000 become 1000–2500 and 2500–4000. As the next start is
            // later, the shortened row keeps a positive duration.
            if (b.startMs > a.startMs) {
                a.endMs = b.startMs;
                i = j;
                continue;
            }
            // Begun together: one row, when it can be read as one.
            TimedRow together = mergerows(a, b);
            // This branch is also reached when the next row starts earlier, so the span is taken
            // from both rows.
            together.startMs = std::min(a.startMs, b.startMs);
            together.endMs = std::max(a.endMs, b.endMs);
            if (keeps(together)) {
                merge(i, j, together);
                continue; // the merged row against the one after it
            }
            // The merged row would break the limits: both stay as they are, still overlapping.
            i = j;
        }
    }

    // How long the row must stay to be read: the shortest duration, longer
    // for many characters, never past the longest.
    qint64 needed(const TimedRow &row) const
    {
        // Rounded up, so that the speed limit holds: 20 characters at 15 per second need 1334 ms,
        // taken to 1340. A speed limit of zero or less asks for no reading time.
        const qint64 reading = m_limits.maxCharactersPerSecond > 0
            ? uptohundredth(qint64(std::ceil(readcount(row.text) * 1000.0 / m_limits.maxCharactersPerSecond)))
            : 0;
        return std::max(m_limits.minDurationMs, std::min(reading, m_limits.maxDurationMs));
    }

    // Lengthens in place where the room allows, else tries a merge, else takes what room there is.
    void holdon()
    {
        for (int i = first(); i >= 0;) {
            TimedRow &row = m_works[i].row;
            const qint64 duration = row.endMs - row.startMs;
            const qint64 need = needed(row);
            if (duration >= need) {
                i = following(i);
                continue;
            }
            const int after = next(i);
            // The latest end that leaves the least gap. Before an unreadable row, as after the
            // last one, there is no bound.
            const qint64 room = after >= 0 ? m_works.at(after).row.startMs - m_limits.minGapMs : never;
            if (row.startMs + need <= room) {
                row.endMs = row.startMs + need;
                i = following(i);
                continue;
            }
            // A row that is long enough but too fast to read is not merged, only held on.
            if (duration < m_limits.minDurationMs && mergeshort(i, after)) {
                // When the row went into its earlier neighbour, previous() now finds that
                // neighbour. Each merge removes one item, so going back cannot loop forever.
                const int before = previous(i);
                // The merged row is looked at again where it now stands.
                i = !m_works.at(i).removed ? i : before;
                continue;
            }
            // Only ever moves the end later; with no room the row stays as it is.
            if (room > row.endMs)
                row.endMs = room;
            i = following(i);
        }
    }

    // Merges the short row i with its nearer neighbour when the merged row
    // keeps the limits, else with the other one when that one does.
    bool mergeshort(int i, int after)
    {
        const int before = previous(i);
        const TimedRow &row = m_works.at(i).row;
        // Equal gaps favour the earlier neighbour, as the order is swapped only when the later one
        // is strictly nearer.
        const qint64 gapBefore = before >= 0 ? row.startMs - m_works.at(before).row.endMs : never;
        const qint64 gapAfter = after >= 0 ? m_works.at(after).row.startMs - row.endMs : never;
        int order[2] = {before, after};
        if (gapAfter < gapBefore)
            std::swap(order[0], order[1]);
        for (const int other : order) {
            if (other < 0)
                continue;
            const bool earlier = other == before;
            const TimedRow merged = earlier ? mergerows(m_works.at(other).row, row) : mergerows(row, m_works.at(other).row);
            if (!keeps(merged))
                continue;
            // The item with the lower index survives either way, which keeps the list in the order
            // of the rows.
            if (earlier)
                merge(other, i, merged);
            else
                merge(i, other, merged);
            return true;
        }
        return false;
    }

    // Only moves ends earlier, so it cannot bring back an overlap.
    void opengaps()
    {
        for (int i = first(); i >= 0; i = following(i)) {
            const int j = next(i);
            if (j < 0)
                continue;
            TimedRow &row = m_works[i].row;
            const qint64 gap = m_works.at(j).row.startMs - row.endMs;
            // A negative gap is an overlap that endoverlaps() had to leave; it is not touched
            // here.
            if (gap < 0 || gap >= m_limits.minGapMs)
                continue;
            // For a row at 1000–2000, the next at 2040 and a least gap of 80, a shortest duration
            // of 800 gives an end of 1960; a shortest duration of 1000 keeps it at 2000. A row
            // already below the shortest duration is not cut further.
            const qint64 kept = std::min(row.endMs - row.startMs, m_limits.minDurationMs);
            const qint64 end = std::max(m_works.at(j).row.startMs - m_limits.minGapMs, row.startMs + kept);
            if (end < row.endMs)
                row.endMs = end;
        }
    }

    // Turns the items back into rows and compares them group by group with the input.
    TidyResult result()
    {
        TidyResult out;
        out.split = m_split;
        out.merged = m_merged;
        out.unreadable = m_unreadable;
        out.rows.reserve(m_works.size());
        // Each run of works from the same rows, as a hunk when it changed
        // them; neighbouring hunks are one.
        int w = 0;
        while (w < m_works.size()) {
            if (m_works.at(w).removed) {
                ++w;
                continue;
            }
            int sourceFirst = m_works.at(w).first;
            int sourceLast = m_works.at(w).last;
            QVector<TimedRow> made;
            bool fresh = false;
            for (; w < m_works.size(); ++w) {
                const Work &work = m_works.at(w);
                if (work.removed)
                    continue;
                // A group goes on while items reach back into its source rows. Three pieces of row
                // 4 make one group; so do rows 4 and 6 merged across a blank row 5, with the blank
                // row after the merged one.
                if (!made.isEmpty() && work.first > sourceLast)
                    break;
                sourceFirst = std::min(sourceFirst, work.first);
                sourceLast = std::max(sourceLast, work.last);
                fresh = fresh || work.fresh;
                made.append(work.row);
            }
            // Counts moved times only for rows that were neither cut nor merged, up to two for
            // each row.
            if (!fresh && made.size() == 1) {
                const TimedRow &source = m_rows.at(sourceFirst);
                out.adjusted += (source.startMs != made.first().startMs ? 1 : 0)
                              + (source.endMs != made.first().endMs ? 1 : 0);
            }
            // A row whose text alone changed gives a hunk too, though it adds nothing to
            // `adjusted`.
            const bool changed = fresh || made.size() != sourceLast - sourceFirst + 1 || !(made.first() == m_rows.at(sourceFirst));
            if (changed) {
                const QVector<TimedRow> before = m_rows.mid(sourceFirst, sourceLast - sourceFirst + 1);
                // A hunk at 3 that covers two input rows ends at 5, so a change at row 5 joins it.
                if (!out.hunks.isEmpty()
                    && out.hunks.last().at + out.hunks.last().before.size() == sourceFirst) {
                    out.hunks.last().before += before;
                    out.hunks.last().after += made;
                } else {
                    out.hunks.append(RowsHunk{sourceFirst, before, made});
                }
            }
            // Unchanged groups are added as well: `rows` is the complete new table.
            out.rows += made;
        }
        return out;
    }

    const QVector<TimedRow> &m_rows;
    ReadingLimits m_limits;
    LineRules m_rules;
    QVector<Work> m_works;
    QList<int> m_unreadable;
    int m_split = 0;
    int m_merged = 0;
};

} // namespace

TidyResult tidyrows(const QVector<TimedRow> &rows, const ReadingLimits &limits, Punctuation punctuation)
{
    return Tidier(rows, limits, punctuation).run();
}

// Names at most namedRows rows: with 12 unreadable ones the first ten numbers are listed, followed
// by the total of 12.
QString tidyreport(const TidyResult &result)
{
    QString text = QStringLiteral("整理：拆分 %1 行，合并 %2 行，调整 %3 处时间").arg(result.split).arg(result.merged).arg(result.adjusted);
    if (!result.unreadable.isEmpty()) {
        QStringList named;
        for (int i = 0; i < result.unreadable.size() && i < namedRows; ++i)
            named << QString::number(result.unreadable.at(i) + 1);
        const QString more = result.unreadable.size() > namedRows
            ? QStringLiteral("等 %1 行").arg(result.unreadable.size())
            : QStringLiteral("行");
        text += QStringLiteral("；第 %1 %2的时间无法读取，未整理").arg(named.join(QStringLiteral("、")), more);
    }
    return text;
}
