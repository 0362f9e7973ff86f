#include "plaintext.h"

#include <vector>

namespace {

bool isRemovedControl(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\n' || u == u'\r')
        return false;
    return u < 0x20 || u == 0x7F;
}

} // namespace

bool hasControls(const QString &text)
{
    for (const QChar c : text)
        if (isRemovedControl(c))
            return true;
    return false;
}

QString withoutControls(const QString &text)
{
    if (!hasControls(text))
        return text;
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        if (!isRemovedControl(c))
            clean.append(c);
    return clean;
}

namespace {

// What lies between "<" and ">": an optional "/", one of the names, then
// nothing or a blank and the attributes.
bool isHtmlTag(QStringView inner)
{
    if (inner.startsWith(QLatin1Char('/')))
        inner = inner.mid(1);
    for (const char *name : {"i", "b", "u", "s", "font"}) {
        const QLatin1String tag(name);
        if (inner.size() >= tag.size() && inner.left(tag.size()).compare(tag, Qt::CaseInsensitive) == 0
            && (inner.size() == tag.size() || inner.at(tag.size()).isSpace()))
            return true;
    }
    return false;
}

// Drops the positions at or past `size`: they were cut off with a tag.
void dropFrom(std::vector<qsizetype> &opened, qsizetype size)
{
    while (!opened.empty() && opened.back() >= size)
        opened.pop_back();
}

} // namespace

QString withoutMarkup(QStringView line)
{
    if (!line.contains(QLatin1Char('<')) && !line.contains(QLatin1Char('{')))
        return line.toString();
    // One pass: each closing character is matched with the nearest opening
    // one still standing in the output, so a tag removed from the middle of
    // another lets the outer one be seen, and every character is looked at
    // a bounded number of times.
    QString out;
    out.reserve(line.size());
    std::vector<qsizetype> angles;
    std::vector<qsizetype> braces;
    for (const QChar c : line) {
        out.append(c);
        if (c == QLatin1Char('<')) {
            angles.push_back(out.size() - 1);
        } else if (c == QLatin1Char('{')) {
            braces.push_back(out.size() - 1);
        } else if (c == QLatin1Char('>') && !angles.empty()) {
            const qsizetype open = angles.back();
            angles.pop_back();
            if (isHtmlTag(QStringView(out).mid(open + 1, out.size() - open - 2))) {
                out.truncate(open);
                dropFrom(braces, open);
            }
        } else if (c == QLatin1Char('}') && !braces.empty()) {
            const qsizetype open = braces.back();
            braces.pop_back();
            if (open + 1 < out.size() && out.at(open + 1) == QLatin1Char('\\')) {
                out.truncate(open);
                dropFrom(angles, open);
            }
        }
    }
    return out;
}
