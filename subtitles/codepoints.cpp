/*
 * Lets text be handled by code point instead of by UTF-16 unit, and sorts code points into classes
 * such as spaces, CJK, words and kinds of punctuation. CodePoints records where each code point
 * starts, and its lookups work from that table. ClassedText builds on it, running the TextClass
 * tests once per code point and keeping the answers as bits at the same index. The two counting
 * functions measure a text by its readable characters and by its longest line.
 */
#include "codepoints.h"

#include <QChar>
#include <algorithm>

CodePoints::CodePoints(const QString &text)
    : m_text(text)
{
    // One offset per code point plus the text's length at the end: "a😀b" gives 0, 1, 3, 4. The
    // closing entry lets at() and mid() find where the last code point stops. An unpaired
    // surrogate gets an entry of its own.
    m_offsets.reserve(text.size() + 1);
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        m_offsets.append(i);
        if (text.at(i).isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    m_offsets.append(size);
}

char32_t CodePoints::at(int i) const
{
    const int offset = m_offsets.at(i);
    const QChar first = m_text.at(offset);
    if (m_offsets.at(i + 1) - offset == 2)
        return QChar::surrogateToUcs4(first, m_text.at(offset + 1));
    return first.unicode();
}

QString CodePoints::mid(int first, int last) const
{
    // `last` is exclusive and is raised to `first` if smaller, so a reversed range gives an empty
    // string.
    first = std::clamp(first, 0, size());
    last = std::clamp(last, first, size());
    return m_text.mid(m_offsets.at(first), m_offsets.at(last) - m_offsets.at(first));
}

int CodePoints::indexofoffset(int offset) const
{
    // An offset inside a surrogate pair yields the code point after it: with offsets 0, 1, 3, 4,
    // offset 2 gives index 2.
    return int(std::lower_bound(m_offsets.cbegin(), m_offsets.cend(), offset) - m_offsets.cbegin());
}

namespace TextClass {

bool isspace(char32_t c)
{
    return QChar::isSpace(uint(c));
}

namespace {

bool fullwidthletterordigit(char32_t c)
{
    return (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}

} // namespace

bool iscjk(char32_t c)
{
    // The script finds the letters; CJK punctuation such as "、" (U+3001) belongs to the Common
    // script and is caught by the block ranges further down.
    switch (QChar::script(uint(c))) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        break;
    }
    // In this block "，" counts as CJK but "Ａ" does not, so that fullwidth Latin letters and digits
    // form words.
    if (c >= 0xFF00 && c <= 0xFFEF)
        return !fullwidthletterordigit(c);
    return (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x3100 && c <= 0x31FF)
        || (c >= 0xFE30 && c <= 0xFE4F);
}

bool isword(char32_t c)
{
    if (fullwidthletterordigit(c))
        return true;
    // Qt counts Han characters and kana as letters too, so they must be ruled out before the test
    // below.
    if (iscjk(c))
        return false;
    return QChar::isLetterOrNumber(uint(c)) || QChar::isMark(uint(c));
}

bool issentenceend(char32_t c)
{
    // Only the character itself is judged, so the dot in "3.14" is a sentence end here as well.
    switch (c) {
    case U'。': case U'！': case U'？': case U'；': case U'…': case U'⋯': case U'．': case U'｡':
    case U'.': case U'!': case U'?': case U';':
        return true;
    default:
        return false;
    }
}

bool ispausemark(char32_t c)
{
    switch (c) {
    case U'，': case U'、': case U'：': case U'､': case U'﹐': case U'﹑':
    case U',': case U':':
        return true;
    default:
        return false;
    }
}

bool isclosing(char32_t c)
{
    // The ASCII quotes have the category Punctuation_Other, so they are neither closing nor
    // opening.
    const QChar::Category category = QChar::category(uint(c));
    return category == QChar::Punctuation_Close || category == QChar::Punctuation_FinalQuote;
}

bool isopening(char32_t c)
{
    const QChar::Category category = QChar::category(uint(c));
    return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote;
}

bool ispunct(char32_t c)
{
    return QChar::isPunct(uint(c));
}

bool isread(char32_t c)
{
    // Symbols such as "+" are not punctuation to Unicode, so they count as read; "你好, ok!" has
    // four read characters.
    return !isspace(c) && !ispunct(c);
}

} // namespace TextClass

int readcount(const QString &text)
{
    const CodePoints points(text);
    int count = 0;
    for (int i = 0; i < points.size(); ++i)
        count += TextClass::isread(points.at(i)) ? 1 : 0;
    return count;
}

int longestline(const QString &text)
{
    int longest = 0;
    int current = 0;
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            longest = std::max(longest, current);
            current = 0;
            // CRLF is one break. The line after the last break is compared in the final return,
            // since no break ends it.
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            continue;
        }
        // A surrogate pair is one code point.
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
        ++current;
    }
    return std::max(longest, current);
}

ClassedText::ClassedText(const QString &text)
    : points(text)
{
    const int n = points.size();
    flags.resize(n);
    for (int i = 0; i < n; ++i) {
        const char32_t c = points.at(i);
        quint16 f = 0;
        if (TextClass::isspace(c))
            f |= Space;
        if (c == U'\n' || c == U'\r')
            f |= LineBreak;
        if (TextClass::iscjk(c))
            f |= Cjk;
        if (TextClass::isword(c))
            f |= Word;
        if (TextClass::issentenceend(c))
            f |= SentenceEnd;
        if (TextClass::ispausemark(c))
            f |= PauseMark;
        if (TextClass::isclosing(c))
            f |= Closing;
        if (TextClass::isopening(c))
            f |= Opening;
        if (TextClass::ispunct(c))
            f |= Punct;
        // The bits add up: "。" is also SentenceEnd and "，" also PauseMark, while "；" gets EndMark
        // without Stop.
        if (c == U'，' || c == U'。')
            f |= Stop | EndMark;
        if (c == U'、' || c == U'；' || c == U'：')
            f |= EndMark;
        flags[i] = f;
    }
}
