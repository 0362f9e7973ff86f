/*
 * Turns the text of a replace list into an ordered set of replacers and runs them over subtitle
 * text in place. Parsing stops at the first unusable rule, and errors from parsing or applying a
 * rule are rethrown with the list's name and the rule's line number. For that, the rules and their
 * line numbers are kept in two vectors that share an index.
 */
#include "replacelist.h"

#include "documenttext.h"
#include "subtitleencoding.h"
#include "subtitleserror.h"

namespace {

const QLatin1String arrow("=>");
const QLatin1String regexMark("re:");

// One line of the file as a rule; throws SubtitlesError with the reason.
TextRule rule(QStringView line)
{
    // The first arrow divides the rule, so "a=>b=>c" replaces "a" with "b=>c". The right side may
    // be empty.
    const qsizetype at = line.indexOf(arrow);
    if (at < 0)
        throw SubtitlesError(QStringLiteral("no \"=>\" in \"%1\": write a rule as 错词=>正词").arg(DocumentText::abbreviated(line)));
    TextRule rule;
    QStringView find = line.left(at).trimmed();
    if (find.startsWith(regexMark)) {
        rule.regex = true;
        // Not trimmed again: blanks after "re:" belong to the expression.
        find = find.mid(regexMark.size());
    }
    rule.find = find.toString();
    rule.replacement = line.mid(at + arrow.size()).trimmed().toString();
    if (rule.find.isEmpty())
        throw SubtitlesError(rule.regex ? QStringLiteral("the regular expression after \"re:\" is empty")
                                        : QStringLiteral("nothing stands before \"=>\""));
    return rule;
}

} // namespace

ReplaceList ReplaceList::parse(const QByteArray &bytes, const QString &name)
{
    const DecodedDocument decoded = SubtitleEncoding::decode(bytes, name);
    // A leading byte order mark is not a blank to trimmed(), so left in place it would hide a "#"
    // or become part of the first rule.
    QStringView text(decoded.text);
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    ReplaceList list;
    list.m_name = name;
    DocumentText::LineWalker lines(text);
    while (lines.next()) {
        const QStringView line = lines.line().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        try {
            // The replacer is built before its line number is stored, so one that throws adds to
            // neither vector.
            list.m_rules.emplace_back(rule(line));
            list.m_lines.push_back(lines.number());
        } catch (const SubtitlesError &error) {
            throw SubtitlesError(QStringLiteral("%1, line %2: %3").arg(name).arg(lines.number()).arg(QString::fromUtf8(error.what())));
        }
    }
    return list;
}

ReplaceList ReplaceList::readfile(const QString &path)
{
    return parse(DocumentText::readfile(path), path);
}

int ReplaceList::apply(QString &text) const
{
    int count = 0;
    for (size_t i = 0; i < m_rules.size(); ++i) {
        try {
            count += m_rules[i].apply(text);
        } catch (const SubtitlesError &error) {
            throw SubtitlesError(QStringLiteral("%1, line %2: %3").arg(m_name).arg(m_lines[i]).arg(QString::fromUtf8(error.what())));
        }
    }
    return count;
}

// Rows change one by one: if a rule throws, the rows before that one keep their replacements.
int ReplaceList::apply(SubtitleRows &rows) const
{
    int count = 0;
    for (SubtitleRow &row : rows)
        count += apply(row.text);
    return count;
}
