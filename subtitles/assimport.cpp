#include "assimport.h"

#include "assdocument.h"
#include "documenttext.h"
#include "plaintext.h"
#include "subtitleserror.h"

#include <QStringList>

namespace AssImport {

namespace {

// Where an event's fields are; Text is always the last one.
struct EventFormat {
    int fields = 10;
    int start = 1;
    int end = 2;
    bool fromFormatLine = false;
};

[[noreturn]] void malformed(const QString &name, int line, const QString &what)
{
    throw SubtitlesError(QStringLiteral("%1 line %2: %3").arg(name, QString::number(line), what));
}

QStringView withoutLeadingBlanks(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t')))
        ++i;
    return line.mid(i);
}

EventFormat readformat(QStringView fields, const QString &name, int line)
{
    const QStringList names = fields.toString().split(QLatin1Char(','));
    EventFormat format;
    format.fields = names.size();
    format.start = -1;
    format.end = -1;
    format.fromFormatLine = true;
    int text = -1;
    for (int i = 0; i < names.size(); ++i) {
        const QString field = names.at(i).trimmed();
        if (format.start < 0 && field.compare(QLatin1String("Start"), Qt::CaseInsensitive) == 0)
            format.start = i;
        else if (format.end < 0 && field.compare(QLatin1String("End"), Qt::CaseInsensitive) == 0)
            format.end = i;
        else if (text < 0 && field.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
            text = i;
    }
    if (format.start < 0 || format.end < 0 || text < 0)
        malformed(name, line, QStringLiteral("the events' Format line lacks a Start, End or Text field"));
    if (text != names.size() - 1)
        malformed(name, line, QStringLiteral("the events' Format line has fields after Text, which must come last"));
    return format;
}

// The text as the table shows it. Each character is looked at a bounded
// number of times: once a "{" has no "}" after it, none further has either.
QString plaintext(QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    const qsizetype size = text.size();
    bool closingLeft = true;
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{') && closingLeft) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close >= 0) {
                i = close + 1;
                continue;
            }
            closingLeft = false;
        } else if (c == QLatin1Char('\\') && i + 1 < size) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('N') || next == QLatin1Char('n')) {
                plain.append(QLatin1Char('\n'));
                i += 2;
                continue;
            }
            if (next == QLatin1Char('h')) {
                plain.append(QChar(0x00A0));
                i += 2;
                continue;
            }
        }
        plain.append(c);
        ++i;
    }
    return withoutControls(plain);
}

QString showtime(QStringView field, const char *which, const QString &name, int line)
{
    try {
        return AssDocument::centitext(AssDocument::timemillis(field.toString()));
    } catch (const SubtitlesError &) {
        malformed(name, line,
                  QStringLiteral("invalid %1 time \"%2\"").arg(QLatin1String(which), DocumentText::abbreviated(field)));
    }
}

} // namespace

SubtitleRows parse(const QByteArray &bytes, const QString &name)
{
    const QString text = DocumentText::decode(bytes, name);
    SubtitleRows rows;
    bool inEvents = false;
    EventFormat format;

    DocumentText::LineWalker lines(text);
    while (lines.next()) {
        // Leading blanks are allowed, trailing ones belong to the text.
        const QStringView line = withoutLeadingBlanks(lines.line());
        if (line.startsWith(QLatin1Char('['))) {
            inEvents = line.trimmed().compare(QLatin1String("[Events]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inEvents)
            continue;
        if (line.startsWith(QLatin1String("Format:"))) {
            format = readformat(line.mid(7), name, lines.number());
            continue;
        }
        if (!line.startsWith(QLatin1String("Dialogue:")))
            continue;

        const QStringView event = line.mid(9);
        QList<qsizetype> commas; // the first fields - 1 of them
        for (qsizetype i = 0; i < event.size() && commas.size() < format.fields - 1; ++i) {
            if (event.at(i) == QLatin1Char(','))
                commas.append(i);
        }
        if (commas.size() < format.fields - 1)
            malformed(name, lines.number(),
                      QStringLiteral("the event has %1 of the %2 fields %3 names: %4")
                          .arg(QString::number(commas.size() + 1), QString::number(format.fields),
                               format.fromFormatLine ? QStringLiteral("the Format line") : QStringLiteral("the standard order"),
                               DocumentText::abbreviated(line)));
        const auto field = [&](int index) {
            const qsizetype begin = index == 0 ? 0 : commas.at(index - 1) + 1;
            return event.mid(begin, commas.at(index) - begin);
        };
        rows.append(SubtitleRow{showtime(field(format.start), "start", name, lines.number()),
                                showtime(field(format.end), "end", name, lines.number()),
                                plaintext(event.mid(commas.isEmpty() ? 0 : commas.last() + 1))});
    }
    return rows;
}

SubtitleRows readfile(const QString &path)
{
    return parse(DocumentText::readfile(path), path);
}

} // namespace AssImport
