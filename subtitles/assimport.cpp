#include "assimport.h"

#include "assdocument.h"
#include "documenttext.h"
#include "plaintext.h"
#include "subtitleencoding.h"
#include "subtitleserror.h"

#include <QSet>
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

// An event's text as the table shows it, and whether some of it was drawn:
// in drawing mode (\p1 and up) the "text" is vector commands.
struct EventText {
    QString plain;
    bool drawing = false;
};

// The last \p<digits> tag of an override block sets the drawing mode;
// \pos and \pbo are other tags.
void readdrawingmode(QStringView block, bool &drawing)
{
    for (qsizetype at = block.indexOf(QLatin1String("\\p")); at >= 0; at = block.indexOf(QLatin1String("\\p"), at + 2)) {
        qsizetype end = at + 2;
        qint64 scale = 0;
        while (end < block.size() && block.at(end) >= QLatin1Char('0') && block.at(end) <= QLatin1Char('9')) {
            scale = qMin<qint64>(scale * 10 + (block.at(end).unicode() - '0'), 1000);
            ++end;
        }
        if (end > at + 2)
            drawing = scale > 0;
    }
}

// Each character is looked at a bounded number of times: once a "{" has no
// "}" after it, none further has either.
EventText eventtext(QStringView text)
{
    EventText result;
    QString &plain = result.plain;
    plain.reserve(text.size());
    const qsizetype size = text.size();
    bool closingLeft = true;
    bool drawing = false;
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        // Braces escaped as text, and a backslash kept from starting an
        // escape by a word joiner after it (as this program and other
        // editors write them).
        if (c == QLatin1Char('\\') && i + 1 < size && !drawing) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('{') || next == QLatin1Char('}')) {
                plain.append(next);
                i += 2;
                continue;
            }
            if (next == QChar(0x2060)) {
                plain.append(c);
                i += 2;
                continue;
            }
        }
        if (c == QLatin1Char('{') && closingLeft) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close >= 0) {
                readdrawingmode(text.mid(i + 1, close - i - 1), drawing);
                i = close + 1;
                continue;
            }
            closingLeft = false;
        }
        if (drawing) {
            result.drawing = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < size) {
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
    plain = withoutControls(plain);
    return result;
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

SubtitleImport read(const QByteArray &bytes, const QString &name)
{
    const DecodedDocument decoded = SubtitleEncoding::decode(bytes, name);
    SubtitleImport result = decodedImport(decoded);
    const QString &text = decoded.text;
    // The events read so far, by start, end and text.
    QSet<QString> seen;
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
        const SubtitleRow row{showtime(field(format.start), "start", name, lines.number()),
                              showtime(field(format.end), "end", name, lines.number()), QString()};
        const EventText shown = eventtext(event.mid(commas.isEmpty() ? 0 : commas.last() + 1));
        // Nothing to read on the screen: a drawing (and blanks at most), or
        // nothing at all once the tags are gone.
        if (shown.drawing && shown.plain.trimmed().isEmpty()) {
            ++result.drawingEvents;
            continue;
        }
        if (shown.plain.isEmpty()) {
            ++result.emptyEvents;
            continue;
        }
        QString key = row.start_time + QLatin1Char('\n') + row.end_time + QLatin1Char('\n') + shown.plain;
        if (seen.contains(key)) {
            ++result.duplicateEvents;
            continue;
        }
        seen.insert(key);
        result.rows.append(SubtitleRow{row.start_time, row.end_time, shown.plain});
    }
    return result;
}

SubtitleRows parse(const QByteArray &bytes, const QString &name)
{
    return read(bytes, name).rows;
}

SubtitleRows readfile(const QString &path)
{
    return parse(DocumentText::readfile(path), path);
}

} // namespace AssImport
