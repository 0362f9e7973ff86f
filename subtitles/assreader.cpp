#include "assdocument.h"

#include "documenttext.h"
#include "subtitleserror.h"
#include "workspace.h"

namespace AssDocument {

namespace {

bool isdigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The text with every {\K<digits>} tag taken out in one pass from the left,
// as the generated document puts them in. The text between tags is copied
// in runs, and each character is looked at a bounded number of times,
// however the braces fall.
QString withoutKaraokeTags(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype brace = text.indexOf(QLatin1Char('{'));
    if (brace < 0)
        return text.toString();
    QString clean;
    clean.reserve(size);
    qsizetype copied = 0;
    while (brace >= 0) {
        qsizetype end = brace + 3;
        if (end <= size && text.at(brace + 1) == QLatin1Char('\\') && text.at(brace + 2) == QLatin1Char('K')) {
            while (end < size && isdigit(text.at(end)))
                ++end;
            if (end > brace + 3 && end < size && text.at(end) == QLatin1Char('}')) {
                clean.append(text.mid(copied, brace - copied));
                copied = end + 1;
                brace = text.indexOf(QLatin1Char('{'), copied);
                continue;
            }
        }
        brace = text.indexOf(QLatin1Char('{'), brace + 1);
    }
    clean.append(text.mid(copied));
    return clean;
}

} // namespace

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
        for (qsizetype i = 0; i < line.size() && found < 9; ++i) {
            if (line.at(i) == QLatin1Char(','))
                commas[found++] = i;
        }
        if (found < 9)
            throw SubtitlesError(QStringLiteral("%1 line %2 has %3 commas where a dialogue line has at least nine: %4")
                                     .arg(name, QString::number(lines.number()), QString::number(found),
                                          DocumentText::abbreviated(line)));
        rows.append(SubtitleRow{line.mid(commas[0] + 1, commas[1] - commas[0] - 1).toString(),
                                line.mid(commas[1] + 1, commas[2] - commas[1] - 1).toString(),
                                withoutKaraokeTags(line.mid(commas[8] + 1))});
    }
    return rows;
}

} // namespace AssDocument
