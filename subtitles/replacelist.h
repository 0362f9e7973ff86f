#pragma once

#include "subtitlerow.h"
#include "textreplace.h"

#include <QByteArray>
#include <QString>
#include <vector>

// A replace list: the corrections of words the recognition gets wrong, kept
// in a text file and applied to every row. One rule a line, "错词=>正词"
// (blanks around either side are not part of it); "re:" before the left
// side makes it a regular expression, whose right side may name its groups
// as \1 to \99; a line starting with "#" is a comment, a blank line nothing.
// Rules apply in the order of the file, each to the text the ones before it
// left.
class ReplaceList {
public:
    ReplaceList() = default;

    // Reads a list in any encoding SubtitleEncoding::decode reads. Throws
    // SubtitlesError "<name>, line <n>: <reason>" at the first rule that
    // cannot be used (no "=>", nothing left of it, an invalid regular
    // expression, a reference to a group it lacks), and whatever decoding
    // throws.
    static ReplaceList parse(const QByteArray &bytes, const QString &name);
    // The same for a file; a file that cannot be read is named.
    static ReplaceList readfile(const QString &path);

    int size() const { return int(m_rules.size()); }
    const QString &name() const { return m_name; }

    // Every rule in order over the text; returns how many replacements.
    // Throws SubtitlesError "<name>, line <n>: ..." when a rule would make
    // the text longer than TextReplacer::maxTextLength; the text is then as
    // the rules before that one left it.
    int apply(QString &text) const;
    // The same over every row's text.
    int apply(SubtitleRows &rows) const;

private:
    QString m_name;
    std::vector<TextReplacer> m_rules;
    std::vector<int> m_lines; // each rule's line in the file
};
