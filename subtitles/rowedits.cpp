#include "rowedits.h"

#include "codepoints.h"
#include "linecut.h"

#include <algorithm>

namespace {

// Past this many hunks, one new table is quicker for the views than each
// change told on its own.
constexpr int hunksInPlace = 64;

constexpr qint64 hundredth = 10;

// Rows [at, at + from.size()) become `to`, told as what changed.
void replaceat(SubtitleModel &model, int at, const QVector<TimedRow> &from, const QVector<TimedRow> &to)
{
    const int common = int(std::min(from.size(), to.size()));
    for (int i = 0; i < common; ++i)
        model.setrow(at + i, to.at(i));
    if (to.size() > from.size())
        model.insert(at + common, to.mid(common));
    else if (from.size() > to.size())
        model.remove(at + common, int(from.size() - to.size()));
}

// The table with each hunk's `from` rows, found at its place in the table
// as it stands, made its `to` rows.
QVector<TimedRow> replaced(const QVector<TimedRow> &rows, const QVector<RowsHunk> &hunks, bool forward)
{
    QVector<TimedRow> out;
    out.reserve(rows.size());
    int taken = 0;
    int shift = 0; // rows the hunks before this one added (going back)
    for (const RowsHunk &hunk : hunks) {
        const QVector<TimedRow> &from = forward ? hunk.before : hunk.after;
        const QVector<TimedRow> &to = forward ? hunk.after : hunk.before;
        const int at = forward ? hunk.at : hunk.at + shift;
        for (; taken < at && taken < rows.size(); ++taken)
            out.append(rows.at(taken));
        out += to;
        taken += int(from.size());
        shift += int(hunk.after.size() - hunk.before.size());
    }
    for (; taken < rows.size(); ++taken)
        out.append(rows.at(taken));
    return out;
}

qint64 onhundredth(qint64 ms)
{
    return (ms + hundredth / 2) / hundredth * hundredth;
}

} // namespace

void applyhunks(SubtitleModel &model, const QVector<RowsHunk> &hunks)
{
    if (hunks.size() > hunksInPlace) {
        model.reset(replaced(model.rows(), hunks, true));
        return;
    }
    // The last first, so that the places of those before it still hold.
    for (auto hunk = hunks.crbegin(); hunk != hunks.crend(); ++hunk)
        replaceat(model, hunk->at, hunk->before, hunk->after);
}

void revokehunks(SubtitleModel &model, const QVector<RowsHunk> &hunks)
{
    if (hunks.size() > hunksInPlace) {
        model.reset(replaced(model.rows(), hunks, false));
        return;
    }
    // The first first: the rows before each are then as they were.
    for (const RowsHunk &hunk : hunks)
        replaceat(model, hunk.at, hunk.after, hunk.before);
}

std::optional<std::pair<TimedRow, TimedRow>> splitrow(const TimedRow &row, const SplitAt &at)
{
    if (!row.readable() || row.endMs - row.startMs < 2 * hundredth)
        return std::nullopt;
    const qint64 start = row.startMs;
    const qint64 span = row.endMs - row.startMs;
    const ClassedText text(row.text);
    const int n = text.size();
    // Characters read before each code point position; by code points when
    // the text reads none.
    QVector<int> reads(n + 1, 0);
    for (int i = 0; i < n; ++i)
        reads[i + 1] = reads.at(i) + (text.is(i, ClassedText::Space | ClassedText::Punct) ? 0 : 1);
    if (reads.last() == 0)
        for (int i = 0; i <= n; ++i)
            reads[i] = i;
    const int total = std::max(1, reads.last());

    const bool playhead = at.playheadMs && *at.playheadMs > row.startMs && *at.playheadMs < row.endMs;
    int cut = -1; // a code point position
    if (at.cursor) {
        cut = text.points.indexofoffset(std::clamp(*at.cursor, 0, int(row.text.size())));
    } else {
        // The position whose share of the text is the time's share of the row.
        const double share = playhead ? double(*at.playheadMs - start) / double(span) : 0.5;
        const int wanted = int(share * total + 0.5);
        int near = int(std::lower_bound(reads.cbegin(), reads.cend(), wanted) - reads.cbegin());
        near = std::clamp(near, 0, n);
        cut = cutnear(row.text, near);
        if (cut < 0)
            cut = n; // no place inside: the text stays with the first row
    }

    // No place inside the text: the middle of the row.
    const bool inside = cut > 0 && cut < n;
    qint64 time = playhead ? *at.playheadMs : inside ? start + span * reads.at(cut) / total : start + span / 2;
    time = std::clamp(onhundredth(time), start + hundredth, row.endMs - hundredth);

    TimedRow first = row;
    TimedRow second = row;
    first.endMs = time;
    second.startMs = time;
    QString left = text.points.mid(0, cut);
    QString right = text.points.mid(cut, n);
    while (!left.isEmpty() && left.back().isSpace())
        left.chop(1);
    int blanks = 0;
    while (blanks < right.size() && right.at(blanks).isSpace())
        ++blanks;
    first.text = left;
    second.text = right.mid(blanks);
    return std::make_pair(first, second);
}

TimedRow mergerows(const TimedRow &first, const TimedRow &second)
{
    TimedRow merged = first;
    merged.endMs = second.endMs;
    merged.endUnread = second.endUnread;
    merged.endTyped = second.endTyped;
    merged.text = jointexts(first.text, second.text);
    return merged;
}
