#include "linecut.h"

#include "codepoints.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

using F = ClassedText;

// Whether the code point is shown in a piece whatever the cut: neither a
// blank nor a mark the punctuation setting may take out.
bool alwaysshown(const ClassedText &text, int i, Punctuation punctuation)
{
    if (text.is(i, F::Space))
        return false;
    switch (punctuation) {
    case Punctuation::Keep:
        return true;
    case Punctuation::Remove:
        return !text.is(i, F::Stop);
    case Punctuation::Spaces:
        return !text.is(i, F::EndMark);
    }
    return true;
}

bool better(CutPlace a, CutPlace b)
{
    return int(a) < int(b);
}

// The ranges with each piece of one or two characters joined to a
// neighbour where the two fit, and a piece that shows nothing joined to one
// whatever its length.
QList<CutRange> joinshort(const ClassedText &text, QList<CutRange> ranges, const LineRules &rules)
{
    const auto length = [&](int first, int last) { return shownlength(text, first, last, rules.punctuation); };
    for (int i = 0; i < ranges.size() && ranges.size() > 1;) {
        const int own = length(ranges.at(i).first, ranges.at(i).last);
        if (own > shortPieceCharacters) {
            ++i;
            continue;
        }
        const bool empty = own == 0;
        if (i > 0 && (empty || length(ranges.at(i - 1).first, ranges.at(i).last) <= rules.maxLineCharacters)) {
            ranges[i - 1].last = ranges.at(i).last;
            ranges.removeAt(i);
            continue; // the joined piece is looked at again from its start
        }
        if (i + 1 < ranges.size()
            && (empty || length(ranges.at(i).first, ranges.at(i + 1).last) <= rules.maxLineCharacters)) {
            ranges[i].last = ranges.at(i + 1).last;
            ranges.removeAt(i + 1);
            continue;
        }
        ++i;
    }
    return ranges;
}

// Code point positions where the speech pauses, from the pauses' middles
// shared over the read characters as the times are.
QVector<int> pausepositions(const ClassedText &text, qint64 startMs, qint64 endMs, const QList<SpeechPause> &pauses)
{
    QVector<int> positions;
    const qint64 span = endMs - startMs;
    const int n = text.size();
    int reads = 0;
    for (int i = 0; i < n; ++i)
        reads += text.is(i, F::Space | F::Punct) ? 0 : 1;
    if (span <= 0 || reads < 2)
        return positions;
    for (const SpeechPause &pause : pauses) {
        const qint64 middle = (pause.startMs + pause.endMs) / 2;
        if (middle <= startMs || middle >= endMs)
            continue;
        const int before = int((qint64(reads) * (middle - startMs) * 2 + span) / (2 * span));
        if (before <= 0 || before >= reads)
            continue;
        // Just after the read character `before`, and after the marks and
        // closing quotes that belong to it.
        int at = 0;
        for (int seen = 0; at < n; ++at) {
            if (!text.is(at, F::Space | F::Punct) && ++seen == before) {
                ++at;
                break;
            }
        }
        while (at < n && text.is(at, F::Space | F::Punct) && !text.is(at, F::Opening))
            ++at;
        // Inside a word: the nearest place outside it.
        if (cutplace(text, at) == CutPlace::Never) {
            int found = -1;
            for (int d = 1; d <= 3 && found < 0; ++d) {
                if (at - d > 0 && cutplace(text, at - d) != CutPlace::Never)
                    found = at - d;
                else if (at + d < n && cutplace(text, at + d) != CutPlace::Never)
                    found = at + d;
            }
            at = found;
        }
        if (at > 0 && at < n)
            positions.append(at);
    }
    return positions;
}

// Read characters before each code point position, for the times.
QVector<int> readsbefore(const ClassedText &text)
{
    QVector<int> counts(text.size() + 1, 0);
    for (int i = 0; i < text.size(); ++i)
        counts[i + 1] = counts.at(i) + (text.is(i, F::Space | F::Punct) ? 0 : 1);
    return counts;
}

// A text's lines as one, with the code point positions where they were
// joined: the best places to cut.
struct OneLine {
    QString text;
    QVector<int> joins;
};

OneLine oneline(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return OneLine{text, {}};
    // As jointexts joins them one after the other: blank lines go, and the
    // blanks where two lines meet; in one pass, however many lines.
    QStringList kept;
    int begin = 0;
    const int size = int(text.size());
    while (begin <= size) {
        int end = begin;
        while (end < size && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(begin, end - begin);
        if (!line.trimmed().isEmpty())
            kept << line;
        begin = end + 1;
    }
    OneLine out;
    int points = 0;
    for (int k = 0; k < kept.size(); ++k) {
        QString piece = kept.at(k);
        int blanks = 0;
        while (piece.at(blanks).isSpace())
            ++blanks;
        piece = piece.mid(blanks);
        if (k + 1 < kept.size()) {
            while (piece.back().isSpace())
                piece.chop(1);
        }
        const CodePoints cut(piece);
        if (k > 0) {
            const CodePoints before(out.text.right(2));
            const bool cjk = TextClass::iscjk(before.at(before.size() - 1)) || TextClass::iscjk(cut.at(0));
            if (!cjk) {
                out.text += QLatin1Char(' ');
                ++points;
            }
            out.joins.append(points);
        }
        out.text += piece;
        points += cut.size();
    }
    return out;
}

} // namespace

QString jointexts(const QString &first, const QString &second)
{
    int end = int(first.size());
    while (end > 0 && first.at(end - 1).isSpace())
        --end;
    int begin = 0;
    while (begin < second.size() && second.at(begin).isSpace())
        ++begin;
    const QString left = first.left(end);
    const QString right = second.mid(begin);
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    const CodePoints a(left);
    const CodePoints b(right);
    if (TextClass::iscjk(a.at(a.size() - 1)) || TextClass::iscjk(b.at(0)))
        return left + right;
    return left + QLatin1Char(' ') + right;
}

QString onelinetext(const QString &text)
{
    return oneline(text).text;
}

CutPlace cutplace(const ClassedText &text, int at)
{
    const int n = text.size();
    if (at <= 0 || at >= n)
        return CutPlace::Never;
    // Cut after blanks, never among them.
    if (text.is(at, F::Space))
        return CutPlace::Never;
    // Inside a run of Latin letters, digits and the marks between them
    // (3.14, don't, e-mail, https://…).
    if (!text.is(at - 1, F::Space | F::Cjk) && !text.is(at, F::Space | F::Cjk))
        return CutPlace::Never;
    // Back over blanks and closing quotes to what ends the piece.
    int k = at - 1;
    bool lineBreak = false;
    while (k >= 0 && text.is(k, F::Space | F::Closing)) {
        lineBreak = lineBreak || text.is(k, F::LineBreak);
        --k;
    }
    if (k < 0)
        return CutPlace::Poor; // nothing but closing marks before: an odd place, still a place
    // Marks and closing quotes belong to the text before them, an opening
    // quote to the text after it.
    if ((text.is(at, F::Punct) && !text.is(at, F::Opening)) || text.is(at - 1, F::Opening))
        return CutPlace::Poor;
    if (lineBreak || text.is(k, F::SentenceEnd))
        return CutPlace::Sentence;
    if (text.is(k, F::PauseMark))
        return CutPlace::PauseMark;
    return CutPlace::Between;
}

QList<CutRange> cutranges(const ClassedText &text, const LineRules &rules, const QVector<int> &pauseAt,
                          const QVector<int> &breakAt)
{
    const int n = text.size();
    const int max = std::max(1, rules.maxLineCharacters);
    const auto length = [&](int first, int last) { return shownlength(text, first, last, rules.punctuation); };
    QVector<bool> pausing(n + 1, false);
    for (const int at : pauseAt)
        if (at > 0 && at < n)
            pausing[at] = true;
    QVector<bool> breaking(n + 1, false);
    for (const int at : breakAt)
        if (at > 0 && at < n)
            breaking[at] = true;
    // A cut after the last character that is shown for sure leaves nothing.
    int lastShown = -1;
    for (int i = n - 1; i >= 0 && lastShown < 0; --i)
        if (alwaysshown(text, i, rules.punctuation))
            lastShown = i;

    QList<CutRange> ranges;
    int pos = 0;
    while (pos < n && text.is(pos, F::Space))
        ++pos;
    // Far more code points than a line shows are blanks and marks that
    // show nothing: no piece looks further, so no text costs more than a
    // few lines' worth of work per piece.
    const int reach = 8 * max + 64;
    while (pos < n) {
        const int rest = n - pos <= reach ? length(pos, n) : -1; // -1: many lines' worth
        if (rest >= 0 && rest <= max) {
            ranges.append(CutRange{pos, n});
            break;
        }
        int even = max;
        if (rest > 0) {
            const int pieces = (rest + max - 1) / max;
            even = (rest + pieces - 1) / pieces;
        }
        int best = -1;
        CutPlace bestPlace = CutPlace::Never;
        int bestMiss = 0;
        int sure = 0; // characters shown whatever the cut: a bound on the length
        for (int b = pos + 1; b <= lastShown && b - pos <= reach; ++b) {
            sure += alwaysshown(text, b - 1, rules.punctuation) ? 1 : 0;
            if (sure > max)
                break;
            CutPlace place = cutplace(text, b);
            if (place == CutPlace::Never)
                continue;
            if (pausing.at(b) && better(CutPlace::SpeechPause, place))
                place = CutPlace::SpeechPause;
            if (breaking.at(b))
                place = CutPlace::Sentence;
            const int own = length(pos, b);
            if (own == 0 || own > max)
                continue;
            const int miss = std::abs(own - even);
            bool take = best < 0 || better(place, bestPlace);
            if (!take && place == bestPlace)
                take = better(place, CutPlace::Between) || miss <= bestMiss;
            if (take) {
                best = b;
                bestPlace = place;
                bestMiss = miss;
            }
        }
        if (best < 0) {
            // A word longer than a line: it stays whole, cut at its end.
            for (int b = pos + 1; b <= lastShown && best < 0; ++b)
                if (cutplace(text, b) != CutPlace::Never)
                    best = b;
            if (best < 0) {
                ranges.append(CutRange{pos, n});
                break;
            }
        }
        ranges.append(CutRange{pos, best});
        pos = best;
        while (pos < n && text.is(pos, F::Space))
            ++pos;
    }
    return joinshort(text, ranges, rules);
}

QStringList cuttext(const QString &text, const LineRules &rules)
{
    const QString shown = shownpunctuation(text, rules.punctuation);
    if (longestline(shown) <= rules.maxLineCharacters)
        return {shown};
    const OneLine joined = oneline(text);
    const ClassedText line(joined.text);
    QStringList pieces;
    for (const CutRange &range : cutranges(line, rules, {}, joined.joins))
        pieces << shownpiece(line, range.first, range.last, rules.punctuation);
    return pieces;
}

QList<TimedCut> cutsegment(const QString &text, qint64 startMs, qint64 endMs, const LineRules &rules,
                           const QList<SpeechPause> &pauses)
{
    const QString shown = shownpunctuation(text, rules.punctuation);
    if (longestline(shown) <= rules.maxLineCharacters)
        return {TimedCut{startMs, std::max(startMs, endMs), shown}};
    const OneLine joined = oneline(text);
    const ClassedText line(joined.text);
    const QList<CutRange> ranges =
        cutranges(line, rules, pausepositions(line, startMs, endMs, pauses), joined.joins);
    if (ranges.size() <= 1)
        return {TimedCut{startMs, std::max(startMs, endMs), shownpiece(line, 0, line.size(), rules.punctuation)}};

    // Each boundary's share of the span by the characters read before it
    // (by code points when the text reads none), then moved to the end of a
    // pause near it.
    const qint64 span = std::max<qint64>(0, endMs - startMs);
    QVector<int> before = readsbefore(line);
    if (before.last() == 0)
        for (int i = 0; i < before.size(); ++i)
            before[i] = i;
    const qint64 total = std::max(1, before.last());
    QList<TimedCut> cuts;
    qint64 from = startMs;
    for (int i = 0; i < ranges.size(); ++i) {
        qint64 to = std::max(startMs, endMs);
        if (i + 1 < ranges.size()) {
            const qint64 share = (span * before.at(ranges.at(i + 1).first) * 2 + total) / (2 * total);
            const qint64 even = startMs + share;
            to = even;
            qint64 nearest = std::numeric_limits<qint64>::max();
            for (const SpeechPause &pause : pauses) {
                const qint64 distance = even < pause.startMs ? pause.startMs - even
                                      : even > pause.endMs   ? even - pause.endMs
                                                             : 0;
                if (distance <= pauseReachMs && distance < nearest && pause.endMs > from && pause.endMs < endMs) {
                    nearest = distance;
                    to = pause.endMs;
                }
            }
            to = std::clamp(to, from, std::max(startMs, endMs));
        }
        cuts.append(TimedCut{from, to, shownpiece(line, ranges.at(i).first, ranges.at(i).last, rules.punctuation)});
        from = to;
    }
    return cuts;
}

int cutnear(const QString &text, int near)
{
    const ClassedText classed(text);
    const int n = classed.size();
    int firstShown = -1;
    int lastShown = -1;
    for (int i = 0; i < n; ++i) {
        if (!classed.is(i, F::Space)) {
            if (firstShown < 0)
                firstShown = i;
            lastShown = i;
        }
    }
    if (firstShown < 0)
        return -1;
    const int reach = std::max(3, n / 5);
    int best = -1;
    CutPlace bestPlace = CutPlace::Never;
    int bestDistance = 0;
    int nearest = -1; // the nearest place of any kind, should none lie within reach
    for (int b = firstShown + 1; b <= lastShown; ++b) {
        const CutPlace place = cutplace(classed, b);
        if (place == CutPlace::Never)
            continue;
        const int distance = std::abs(b - near);
        if (nearest < 0 || distance < std::abs(nearest - near))
            nearest = b;
        if (distance > reach)
            continue;
        if (best < 0 || better(place, bestPlace) || (place == bestPlace && distance < bestDistance)) {
            best = b;
            bestPlace = place;
            bestDistance = distance;
        }
    }
    return best >= 0 ? best : nearest;
}
