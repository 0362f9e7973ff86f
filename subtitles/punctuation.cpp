#include "punctuation.h"

#include "codepoints.h"

namespace {

using F = ClassedText;

// Code points [a, b) of one line as a row shows them, handed to `sink` one
// by one (an index of the source, or a space made from marks).
template <typename Sink>
void treatline(const ClassedText &text, int a, int b, Punctuation punctuation, Sink &sink)
{
    if (punctuation != Punctuation::Spaces) {
        for (int i = a; i < b; ++i)
            if (punctuation == Punctuation::Keep || !text.is(i, F::Stop))
                sink.copy(i);
        return;
    }
    // The line's end: blanks, closing quotes and brackets, and the marks
    // among them, which go.
    int tail = b;
    while (tail > a && text.is(tail - 1, F::Space | F::EndMark | F::Closing))
        --tail;
    // Its start: the marks there go.
    int i = a;
    while (i < tail && text.is(i, F::Stop))
        ++i;
    bool spaceLast = true; // nothing yet: no space is made at the start
    while (i < tail) {
        if (!text.is(i, F::Stop)) {
            sink.copy(i);
            spaceLast = text.is(i, F::Space);
            ++i;
            continue;
        }
        // A run inside the line ends before a character of the line's own.
        int after = i;
        while (after < tail && text.is(after, F::Stop))
            ++after;
        if (!spaceLast && !text.is(after, F::Space | F::Closing)) {
            sink.space();
            spaceLast = true;
        }
        i = after;
    }
    for (int k = tail; k < b; ++k)
        if (!text.is(k, F::EndMark))
            sink.copy(k);
}

// Builds the text.
struct TextSink {
    const ClassedText &text;
    QString out;
    void copy(int i) { out += text.points.mid(i, i + 1); }
    void space() { out += QLatin1Char(' '); }
};

// Counts the code points of the text with its blanks at both ends trimmed.
struct LengthSink {
    const ClassedText &text;
    int length = 0;
    int pendingSpaces = 0;
    void copy(int i)
    {
        if (text.is(i, F::Space))
            space();
        else
            put();
    }
    void space()
    {
        if (length > 0)
            ++pendingSpaces;
    }
    void put()
    {
        length += pendingSpaces + 1;
        pendingSpaces = 0;
    }
};

} // namespace

std::optional<Punctuation> punctuationfrom(const QString &word)
{
    if (word.compare(QLatin1String("spaces"), Qt::CaseInsensitive) == 0)
        return Punctuation::Spaces;
    if (word.compare(QLatin1String("keep"), Qt::CaseInsensitive) == 0)
        return Punctuation::Keep;
    if (word.compare(QLatin1String("remove"), Qt::CaseInsensitive) == 0)
        return Punctuation::Remove;
    return std::nullopt;
}

QString punctuationword(Punctuation punctuation)
{
    switch (punctuation) {
    case Punctuation::Spaces:
        return QStringLiteral("spaces");
    case Punctuation::Keep:
        return QStringLiteral("keep");
    case Punctuation::Remove:
        return QStringLiteral("remove");
    }
    return QStringLiteral("spaces");
}

QString shownpunctuation(const QString &text, Punctuation punctuation)
{
    if (punctuation == Punctuation::Keep)
        return text;
    if (punctuation == Punctuation::Remove) {
        QString out = text;
        out.remove(QChar(0xFF0C));
        out.remove(QChar(0x3002));
        return out;
    }
    if (!text.contains(QChar(0xFF0C)) && !text.contains(QChar(0x3002)) && !text.contains(QChar(0x3001))
        && !text.contains(QChar(0xFF1B)) && !text.contains(QChar(0xFF1A)))
        return text;
    // Line by line, the line ends kept as they stand.
    const ClassedText classed(text);
    TextSink sink{classed, {}};
    int begin = 0;
    const int n = classed.size();
    while (begin <= n) {
        int end = begin;
        while (end < n && !classed.is(end, F::LineBreak))
            ++end;
        treatline(classed, begin, end, punctuation, sink);
        if (end >= n)
            break;
        int next = end + 1;
        if (classed.points.at(end) == U'\r' && next < n && classed.points.at(next) == U'\n')
            ++next;
        for (int k = end; k < next; ++k)
            sink.copy(k);
        begin = next;
    }
    return sink.out;
}

int shownlength(const ClassedText &text, int first, int last, Punctuation punctuation)
{
    LengthSink sink{text};
    treatline(text, first, last, punctuation, sink);
    return sink.length;
}

QString shownpiece(const ClassedText &text, int first, int last, Punctuation punctuation)
{
    TextSink sink{text, {}};
    treatline(text, first, last, punctuation, sink);
    return sink.out.trimmed();
}
