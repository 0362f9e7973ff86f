/*
 * Sets keys in the text of the settings file and leaves the contents of its other lines alone.
 * store() reads the file, has parse() accept it, passes it through withvalues(), has parse()
 * accept the result and only then writes; storelook() feeds it the look's pairs. withvalues()
 * works on bytes alone: it cuts the text into lines that keep their own ends, rewrites or adds key
 * lines, and joins them again.
 */
#include "settingsstore.h"

#include "settings.h"
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace Settings {

// Flags become the words true and false, numbers plain digits: a box at 80 percent gives box=true
// and box_opacity=80. No range is checked here.
Entries lookvalues(const SubtitleLook &look)
{
    const auto yes = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return {
        {QStringLiteral("outline_width"), QString::number(look.outline_width)},
        {QStringLiteral("outline_colour"), look.outline_colour},
        {QStringLiteral("shadow_depth"), QString::number(look.shadow_depth)},
        {QStringLiteral("box"), yes(look.box)},
        {QStringLiteral("box_colour"), look.box_colour},
        {QStringLiteral("box_opacity"), QString::number(look.box_opacity)},
        {QStringLiteral("vertical_margin"), QString::number(look.vertical_margin)},
    };
}

namespace {

struct Line {
    QByteArray content; // without its line end
    QByteArray end;     // "\n", "\r\n", "\r" or nothing (the last line)
};

// Content and end of every line joined in order give the text back: "a\r\nb" becomes {"a", "\r\n"}
// and {"b", ""}. A final line end adds no empty line, and empty text gives no lines.
QList<Line> splitlines(const QByteArray &text)
{
    QList<Line> lines;
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype end = begin;
        while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        Line line{text.mid(begin, end - begin), {}};
        if (end < text.size()) {
            // The size check comes before the look at the next byte, since a CR may be the last
            // one.
            const bool crlf = text.at(end) == '\r' && end + 1 < text.size() && text.at(end + 1) == '\n';
            line.end = crlf ? QByteArray("\r\n") : text.mid(end, 1);
            end += crlf ? 2 : 1;
        }
        lines.append(line);
        begin = end;
    }
    return lines;
}

// The key of a "key=value" line, empty for comments, sections and blanks.
QByteArray keyof(const QByteArray &content)
{
    const QByteArray trimmed = content.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#') || trimmed.startsWith('['))
        return {};
    const int equals = trimmed.indexOf('=');
    // An "=" in first place leaves no key, so "=5" counts as no key line.
    return equals > 0 ? trimmed.left(equals).trimmed() : QByteArray();
}

} // namespace

QByteArray withvalues(const QByteArray &text, const Entries &entries)
{
    const bool bom = text.startsWith("\xEF\xBB\xBF");
    QList<Line> lines = splitlines(bom ? text.mid(3) : text);
    QByteArray lineEnd = "\n";
    for (const Line &line : lines)
        if (!line.end.isEmpty()) {
            lineEnd = line.end;
            break;
        }

    QSet<QByteArray> written;
    int lastOurs = -1;    // the last line of the program's keys (or its [General] header)
    bool ours = true;     // before any section, and under [General]
    bool sawGeneral = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].content.trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            ours = trimmed.mid(1, trimmed.size() - 2).trimmed() == "General";
            // Only the first [General] header is a place to add after; a later one counts once a
            // key line follows it.
            if (ours && !sawGeneral) {
                sawGeneral = true;
                lastOurs = i;
            }
            continue;
        }
        if (!ours)
            continue;
        const QByteArray key = keyof(lines[i].content);
        if (key.isEmpty())
            continue;
        // Moves on for keys outside `entries` too, so added lines land below all of the program's
        // section's keys.
        lastOurs = i;
        for (const auto &[name, value] : entries) {
            if (name.toUtf8() != key)
                continue;
            // The blanks before the key stay; "key=value" as the program writes it.
            qsizetype blanks = 0;
            while (blanks < lines[i].content.size() && (lines[i].content.at(blanks) == ' ' || lines[i].content.at(blanks) == '\t'))
                ++blanks;
            const QByteArray indent = lines[i].content.left(blanks);
            // Blanks around the "=" go: "  box = false" set to true becomes "  box=true".
            lines[i].content = indent + key + '=' + value.toUtf8();
            written.insert(key);
        }
    }

    QList<Line> added;
    for (const auto &[name, value] : entries)
        if (!written.contains(name.toUtf8()))
            added.append(Line{name.toUtf8() + '=' + value.toUtf8(), lineEnd});
    if (!added.isEmpty()) {
        // After the last of the program's lines; without any, before the
        // first section (keys there are the program's), else at the end.
        int at = lastOurs + 1;
        // With only a comment and then "[Other]", `at` is 1: the new keys go between them, still
        // outside any section. An empty file gives 0.
        if (lastOurs < 0) {
            at = int(lines.size());
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].content.trimmed().startsWith('[')) {
                    at = i;
                    break;
                }
        }
        // Without this, a new key would run on from the last line's value.
        if (at > 0 && lines[at - 1].end.isEmpty())
            lines[at - 1].end = lineEnd; // a last line without its end gets one
        for (int k = 0; k < added.size(); ++k)
            lines.insert(at + k, added.at(k));
    }

    QByteArray out = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const Line &line : lines)
        out += line.content + line.end;
    return out;
}

void store(const QString &path, const Entries &entries)
{
    if (!QFileInfo::exists(path))
        createDefaultFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(
            QStringLiteral("cannot read the settings file %1: %2").arg(path, file.errorString()).toStdString());
    // One byte past the limit is asked for so that parse() refuses a file that is too long; cut at
    // the limit, it could pass and be written back short.
    const QByteArray text = file.read(maxFileBytes + 1);
    file.close();
    // A file the program cannot read is the user's to mend, not ours to overwrite.
    parse(text, path);
    const QByteArray changed = withvalues(text, entries);
    parse(changed, path);
    try {
        // The mode counts only if the file has to be made anew; one that is replaced keeps its
        // own.
        WholeFile::write(path, changed, 0600);
    } catch (const FileWriteError &error) {
        throw SettingsError(
            QStringLiteral("cannot write the settings file: %1").arg(QString::fromUtf8(error.what())).toStdString());
    }
}

void storelook(const QString &path, const SubtitleLook &look)
{
    store(path, lookvalues(look));
}

} // namespace Settings
