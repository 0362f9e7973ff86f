/*
 * Converts between typed text and the text field of an event line. escaped and unescaped must stay
 * a matching pair: an escape added to one has to be undone by the other, or texts change when a
 * document is read back. Both go through the text once from left to right, looking one character
 * ahead. oneline is separate and touches line breaks alone.
 */
#include "asstext.h"

#include "plaintext.h"

namespace AssText {

namespace {

constexpr char16_t wordJoiner = 0x2060;

bool isdigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The characters that make an escape after a backslash: libass's own, and
// the joiner, which would otherwise be taken for ours when read back.
bool needsjoiner(QChar c)
{
    return c == QLatin1Char('N') || c == QLatin1Char('n') || c == QLatin1Char('h') || c == QChar(wordJoiner);
}

// The length of a {\K<digits>} tag at `at`, or 0.
qsizetype karaoketag(QStringView text, qsizetype at)
{
    // At least one character must follow the K. For "{\K25}" at 0, end runs from 3 to 5, where the
    // closing brace stands, and the result is 6.
    if (at + 3 >= text.size() || text.at(at) != QLatin1Char('{') || text.at(at + 1) != QLatin1Char('\\')
        || text.at(at + 2) != QLatin1Char('K'))
        return 0;
    qsizetype end = at + 3;
    while (end < text.size() && isdigit(text.at(end)))
        ++end;
    if (end == at + 3 || end == text.size() || text.at(end) != QLatin1Char('}'))
        return 0;
    return end + 1 - at;
}

} // namespace

QString oneline(QString field)
{
    // The pair goes first; replacing the single characters before it would turn one CRLF into two
    // breaks.
    field.replace(QLatin1String("\r\n"), QLatin1String("\\N"));
    field.replace(QLatin1Char('\r'), QLatin1String("\\N"));
    field.replace(QLatin1Char('\n'), QLatin1String("\\N"));
    return field;
}

QString escaped(const QString &text)
{
    const QString clean = withoutControls(text);
    QString out;
    out.reserve(clean.size() + 8);
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean.at(i);
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\\')) {
            // A typed "\new" becomes a backslash, a joiner and "new". A joiner the user typed
            // after a backslash gets a second one in front, so reading back removes ours and keeps
            // theirs.
            out += c;
            // A brace after it gets its own escape, which starts with a
            // backslash and so needs no joiner.
            if (i + 1 < clean.size() && needsjoiner(clean.at(i + 1)))
                out += QChar(wordJoiner);
        } else if (c == QLatin1Char('\r')) {
            // Skips the LF of a CRLF, so that the pair gives one break.
            if (i + 1 < clean.size() && clean.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\\N");
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\N");
        } else {
            out += c;
        }
    }
    return out;
}

QString unescaped(QStringView text, bool dropKaraokeTags)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{') && dropKaraokeTags) {
            if (const qsizetype tag = karaoketag(text, i)) {
                // The loop's own increment adds the last step past the closing brace.
                i += tag - 1;
                continue;
            }
        }
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            // A typed backslash and brace are stored as two backslashes and the brace. The first
            // backslash matches no case and is kept, the second is taken with the brace, which
            // restores both characters.
            if (next == QLatin1Char('{') || next == QLatin1Char('}')) {
                out += next;
                ++i;
                continue;
            }
            if (next == QChar(wordJoiner)) {
                out += c;
                ++i;
                continue;
            }
            // "\n" and "\h" are not converted and stay as two characters, since escaped writes
            // breaks as "\N".
            if (next == QLatin1Char('N')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace AssText
