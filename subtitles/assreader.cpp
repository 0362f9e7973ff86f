/*
 * Reads an ASS document back into table rows. readass supplies the path, readassfile the bytes,
 * and parseass decodes them and walks the lines, cutting each event at its commas. The fields are
 * found by position, so a Format line has no influence here.
 */
#include "assdocument.h"

#include "asstext.h"
#include "documenttext.h"
#include "subtitleserror.h"
#include "workspace.h"

namespace AssDocument {

SubtitleRows readass()
{
    return readassfile(Workspace::finalAssPath());
}

SubtitleRows readassfile(const QString &path)
{
    return parseass(DocumentText::readfile(path), path);
}

SubtitleRows parseass(const QByteArray &bytes, const QString &name)
{
    const QString text = DocumentText::decode(bytes, name);
    SubtitleRows rows;
    DocumentText::LineWalker lines(text);
    while (lines.next()) {
        const QStringView line = lines.line();
        // Only event lines: "Dialogue" elsewhere, a font named "Dialogue
        // Sans" in the style line say, is no event.
        if (!line.startsWith(QLatin1String("Dialogue:")))
            continue;
        qsizetype commas[9];
        qsizetype found = 0;
        // Counting stops at the ninth comma, so commas in the text stay part of it: in "Dialogue:
        // 0,00:00:01.00,00:00:02.50,Default,,0,0,0,,Hi, you" the text is "Hi, you".
        for (qsizetype i = 0; i < line.size() && found < 9; ++i) {
            if (line.at(i) == QLatin1Char(','))
                commas[found++] = i;
        }
        // The exception drops the rows gathered so far; a caller gets the whole document or none
        // of it.
        if (found < 9)
            throw SubtitlesError(QStringLiteral("%1 line %2 has %3 commas where a dialogue line has at least nine: %4")
                                     .arg(name, QString::number(lines.number()), QString::number(found),
                                          DocumentText::abbreviated(line)));
        rows.append(SubtitleRow{line.mid(commas[0] + 1, commas[1] - commas[0] - 1).toString(),
                                line.mid(commas[1] + 1, commas[2] - commas[1] - 1).toString(),
                                AssText::unescaped(line.mid(commas[8] + 1), true)});
    }
    return rows;
}

} // namespace AssDocument
