/*
 * Finds and replaces text by one rule, either literally or by regular expression. The constructor
 * does the work that depends on the rule alone: it prepares the literal matcher, or compiles the
 * expression and breaks the replacement into pieces, and throws when the rule cannot be used. The
 * const methods then only read that state, so one object serves many texts.
 */
#include "textreplace.h"

#include "documenttext.h"
#include "subtitleserror.h"

namespace {

// ASCII digits only: the group number is worked out by subtracting '0', which would go wrong for
// other Unicode digits.
bool isdigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QRegularExpression::PatternOptions options(const TextRule &rule)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!rule.matchCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    return options;
}

} // namespace

TextReplacer::TextReplacer(const TextRule &rule)
    : m_rule(rule)
{
    // An empty literal would match without moving forward, and the loop in apply() would stay at
    // one place.
    if (rule.find.isEmpty())
        throw SubtitlesError(QStringLiteral("there is nothing to find"));
    if (!rule.regex) {
        // A literal rule leaves m_pieces empty: its replacement goes in verbatim, backslashes
        // included.
        m_matcher = QStringMatcher(rule.find, rule.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
        return;
    }
    m_expression = QRegularExpression(rule.find, options(rule));
    if (!m_expression.isValid())
        throw SubtitlesError(QStringLiteral("the regular expression \"%1\" is invalid: %2 (at character %3)")
                                 .arg(rule.find, m_expression.errorString())
                                 .arg(m_expression.patternErrorOffset() + 1));
    m_expression.optimize();
    const int groups = m_expression.captureCount();
    // The replacement once into pieces, so that each match only copies.
    QString text;
    const QString &with = rule.replacement;
    for (qsizetype i = 0; i < with.size(); ++i) {
        const QChar c = with.at(i);
        // A backslash at the very end has nothing to escape and stands for itself.
        if (c != QLatin1Char('\\') || i + 1 == with.size()) {
            text += c;
            continue;
        }
        const QChar next = with.at(i + 1);
        if (next == QLatin1Char('\\')) {
            text += next;
            ++i;
            continue;
        }
        // Before any other character the backslash is kept, and the next round copies that
        // character.
        if (!isdigit(next)) {
            text += c;
            continue;
        }
        int group = next.unicode() - '0';
        qsizetype used = 2;
        // Two digits when the expression has that many groups.
        if (i + 2 < with.size() && isdigit(with.at(i + 2))) {
            // With 12 groups "\12" is group 12; with 3 groups it is group 1 followed by the text
            // "2".
            const int two = group * 10 + (with.at(i + 2).unicode() - '0');
            if (two <= groups) {
                group = two;
                used = 3;
            }
        }
        if (group > groups)
            throw SubtitlesError(QStringLiteral("\\%1 names no group of \"%2\", which has %3")
                                     .arg(group)
                                     .arg(rule.find)
                                     .arg(groups == 1 ? QStringLiteral("1 group") : QStringLiteral("%1 groups").arg(groups)));
        // Flushes the text gathered so far, so that the pieces keep the order of the replacement.
        if (!text.isEmpty())
            m_pieces.emplace_back(std::exchange(text, QString()));
        m_pieces.emplace_back(group);
        // The loop adds the last step itself.
        i += used - 1;
    }
    if (!text.isEmpty())
        m_pieces.emplace_back(text);
}

bool TextReplacer::find(const QString &text, qsizetype from, qsizetype &start, qsizetype &length) const
{
    if (!m_rule.regex) {
        start = m_matcher.indexIn(QStringView(text), from);
        length = m_rule.find.size();
        return start >= 0;
    }
    // Iterates instead of matching once, so that an empty match does not end the search: "a*" on
    // "baa" is empty at 0, then finds "aa" at 1.
    QRegularExpressionMatchIterator matches = m_expression.globalMatch(text, from);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedLength() > 0) {
            start = match.capturedStart();
            length = match.capturedLength();
            return true;
        }
    }
    return false;
}

bool TextReplacer::matches(const QString &text) const
{
    qsizetype start = 0;
    qsizetype length = 0;
    return find(text, 0, start, length);
}

// Group 0 gives the whole match; a group that took no part in the match adds nothing.
QString TextReplacer::expanded(const QRegularExpressionMatch &match) const
{
    QString out;
    for (const Piece &piece : m_pieces) {
        if (const QString *text = std::get_if<QString>(&piece))
            out += *text;
        else
            out += match.capturedView(std::get<int>(piece));
    }
    return out;
}

namespace {

// Checked as the text grows, so that no rule can take all the memory first.
void checkgrowth(const QString &out, const QString &text, const QString &find)
{
    // The output only grows, so a partial result over the limit is already final. A text that was
    // over the limit beforehand may still be replaced, as long as it gets no longer.
    if (out.size() > TextReplacer::maxTextLength && out.size() > text.size())
        throw SubtitlesError(QStringLiteral("replacing \"%1\" would make a text longer than %2 characters")
                                 .arg(DocumentText::abbreviated(find))
                                 .arg(TextReplacer::maxTextLength));
}

} // namespace

// Builds the result in a separate string and assigns it at the end, so a throw leaves the text as
// it was and the views into it stay valid during the loop.
int TextReplacer::apply(QString &text) const
{
    int count = 0;
    QString out;
    qsizetype done = 0;
    if (!m_rule.regex) {
        const qsizetype length = m_rule.find.size();
        const QStringView view(text);
        // Searches the original text from the end of the last match, so replacements are not
        // searched again: "a" to "aa" turns "aaa" into six letters, count 3.
        for (qsizetype at = m_matcher.indexIn(view, 0); at >= 0; at = m_matcher.indexIn(view, at + length)) {
            out += QStringView(text).mid(done, at - done);
            out += m_rule.replacement;
            checkgrowth(out, text, m_rule.find);
            done = at + length;
            ++count;
        }
    } else {
        QRegularExpressionMatchIterator matches = m_expression.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // Leaves `done` where it is, so the text around an empty match is copied with the next
            // stretch.
            if (match.capturedLength() == 0)
                continue;
            out += QStringView(text).mid(done, match.capturedStart() - done);
            out += expanded(match);
            checkgrowth(out, text, m_rule.find);
            done = match.capturedEnd();
            ++count;
        }
    }
    if (count > 0) {
        out += QStringView(text).mid(done);
        checkgrowth(out, text, m_rule.find);
        text = std::move(out);
    }
    return count;
}
