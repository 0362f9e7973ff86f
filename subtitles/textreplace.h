#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringMatcher>
#include <variant>
#include <vector>

// One find-and-replace rule over subtitle texts: plain text, or a regular
// expression (Perl syntax, Unicode classes) whose replacement may name its
// groups as \1 to \99 (\0 the whole match, \\ a backslash).
struct TextRule {
    QString find;
    QString replacement;
    bool regex = false;
    bool matchCase = true;
};

// A rule made ready to run over many texts.
class TextReplacer {
public:
    // Throws SubtitlesError saying why a rule cannot be used: nothing to
    // find, a regular expression that does not compile (with the character
    // at fault), or a replacement that names a group the expression lacks.
    explicit TextReplacer(const TextRule &rule);

    // Whether the text holds a match (one of some length: an expression
    // that only matches the empty text finds nothing).
    bool matches(const QString &text) const;

    // Replaces every match in the text, left to right, none overlapping;
    // returns how many. Matches of no length are passed over. Throws
    // SubtitlesError, the text unchanged, when the replacements would make
    // it longer than maxTextLength (rules that feed each other, "a=>aa"
    // again and again, grow without end).
    int apply(QString &text) const;

    // Far more than any subtitle holds.
    static constexpr qsizetype maxTextLength = 100000;

    // Where the first match at or after `from` lies, or false.
    bool find(const QString &text, qsizetype from, qsizetype &start, qsizetype &length) const;

private:
    // A piece of the replacement: text, or the number of a group.
    using Piece = std::variant<QString, int>;

    QString expanded(const QRegularExpressionMatch &match) const;

    TextRule m_rule;
    QStringMatcher m_matcher;
    QRegularExpression m_expression;
    std::vector<Piece> m_pieces;
};
