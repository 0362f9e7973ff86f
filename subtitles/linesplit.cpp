#include "linesplit.h"

#include "subtitleserror.h"

#include <algorithm>
#include <limits>

namespace {

// UTF-16 offsets at which each code point begins, followed by the length of
// the text, so that code point i spans [offsets[i], offsets[i + 1]).
QVector<int> codepointOffsets(const QString &text)
{
    QVector<int> offsets;
    offsets.reserve(text.size() + 1);
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        offsets.append(i);
        if (text.at(i).isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    offsets.append(size);
    return offsets;
}

} // namespace

int charcount(const QString &text)
{
    return static_cast<int>(codepointOffsets(text).size()) - 1;
}

TextPieces finalcuttext(const QString &text)
{
    const QVector<int> offsets = codepointOffsets(text);
    const int length = static_cast<int>(offsets.size()) - 1;
    TextPieces result;
    result.count = (length + pieceLength - 1) / pieceLength;
    for (int i = 0; i < result.count; ++i) {
        const int first = offsets.at(i * pieceLength);
        const int last = offsets.at(std::min(length, (i + 1) * pieceLength));
        result.pieces.append(text.mid(first, last - first));
    }
    return result;
}

QList<TimedPiece> finalcuttime(int k, int start, int end)
{
    if (k < 1)
        throw SubtitlesError(QStringLiteral("cannot share the span [%1, %2] among %3 pieces").arg(start).arg(end).arg(k));

    // 64 bits: a span from a negative start can exceed the int range.
    const qint64 span = qint64(end) - qint64(start);
    if (span > std::numeric_limits<int>::max())
        throw SubtitlesError(QStringLiteral("the span [%1, %2] is too long").arg(start).arg(end));
    QVector<int> lengths(k, 0);
    if (span > 0) {
        const qint64 base = span / k;
        const qint64 remainder = span - base * k;
        for (int p = 0; p < k; ++p)
            lengths[p] = static_cast<int>(base + (p < remainder ? 1 : 0));
    }

    // Each piece starts where the one before it ends: one running sum, so
    // the cost grows with the number of pieces, not with its square.
    QList<TimedPiece> pieces;
    pieces.reserve(k);
    int offset = 0;
    for (int p = 0; p < k; ++p) {
        const int begin = start + offset;
        offset += lengths.at(p);
        pieces.append(TimedPiece{begin, start + offset, QString()});
    }
    return pieces;
}

QList<TimedPiece> finalcutmain(const QString &text, int start, int end)
{
    if (text.isEmpty())
        throw SubtitlesError(QStringLiteral("cannot split an empty text over [%1, %2]").arg(start).arg(end));
    const TextPieces cut = finalcuttext(text);
    QList<TimedPiece> pieces = finalcuttime(cut.count, start, end);
    for (int i = 0; i < cut.count; ++i)
        pieces[i].text = cut.pieces.at(i);
    return pieces;
}

int listplus(const QVector<int> &values, int a, int b)
{
    const int size = static_cast<int>(values.size());
    a = std::clamp(a, 0, size);
    b = std::clamp(b, 0, size);
    int sum = 0;
    for (int i = a; i < b; ++i)
        sum += values.at(i);
    return sum;
}
