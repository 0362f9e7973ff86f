#include "settingsfile.h"

#include "wholefile.h"

#include <QFileInfo>
#include <QList>

namespace Settings {

namespace {

const QByteArray byteOrderMark = "\xEF\xBB\xBF";

// One line of the file as it stands: its bytes and the line end after them
// ("\n", "\r\n", "\r", or nothing for a last line without one), so that the
// lines put together again give the file byte for byte.
struct Line {
    QByteArray bytes;
    QByteArray end;
};

// The same lines parse() reads: LF, CR LF and a lone CR each end one.
QList<Line> splitLines(const QByteArray &text, qsizetype begin)
{
    QList<Line> lines;
    while (begin < text.size()) {
        qsizetype end = begin;
        while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        Line line{text.mid(begin, end - begin), {}};
        if (end < text.size()) {
            const bool crlf = text.at(end) == '\r' && end + 1 < text.size() && text.at(end + 1) == '\n';
            line.end = crlf ? QByteArrayLiteral("\r\n") : text.mid(end, 1);
            end += line.end.size();
        }
        lines.append(line);
        begin = end;
    }
    return lines;
}

// What one line is, as parse() reads it.
struct Reading {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    bool ours = false; // a key line the program reads: before any section, or under [General]
    QString key;
    qsizetype valueBegin = 0; // where its value starts and ends in the decoded line
    qsizetype valueEnd = 0;
};

bool blank(QChar c)
{
    return c.isSpace();
}

// Reads the lines in order, telling for each whether it is a section header
// or a key line (and where its value lies); `ours` follows the sections.
class LineReader {
public:
    Reading read(const QString &line)
    {
        Reading reading;
        const QString content = line.trimmed();
        if (content.isEmpty() || content.startsWith(QLatin1Char(';')) || content.startsWith(QLatin1Char('#')))
            return reading;
        if (content.startsWith(QLatin1Char('[')) && content.endsWith(QLatin1Char(']'))) {
            m_ours = content.mid(1, content.size() - 2).trimmed() == QLatin1String("General");
            reading.kind = Reading::Kind::Section;
            reading.ours = m_ours;
            return reading;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed().isEmpty())
            return reading;
        reading.kind = Reading::Kind::Key;
        reading.ours = m_ours;
        reading.key = line.left(equals).trimmed();
        qsizetype begin = equals + 1;
        while (begin < line.size() && blank(line.at(begin)))
            ++begin;
        qsizetype end = line.size();
        while (end > begin && blank(line.at(end - 1)))
            --end;
        reading.valueBegin = begin;
        reading.valueEnd = end;
        return reading;
    }

private:
    bool m_ours = true; // keys before any section are the program's
};

qsizetype textStart(const QByteArray &text)
{
    return text.startsWith(byteOrderMark) ? byteOrderMark.size() : 0;
}

} // namespace

SettingValues fileValues(const QByteArray &text)
{
    SettingValues values;
    const QStringList known = knownKeys();
    LineReader reader;
    for (const Line &line : splitLines(text, textStart(text))) {
        const QString decoded = QString::fromUtf8(line.bytes);
        const Reading reading = reader.read(decoded);
        if (reading.kind == Reading::Kind::Key && reading.ours && known.contains(reading.key))
            values.insert(reading.key, decoded.mid(reading.valueBegin, reading.valueEnd - reading.valueBegin));
    }
    return values;
}

SettingValues defaultValues()
{
    return fileValues(defaultFile());
}

SettingValues lookValues(const SubtitleLook &look)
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

QString valueFault(const QString &key, const QString &value)
{
    if (!knownKeys().contains(key))
        return QStringLiteral("%1 is not a key the program reads").arg(key);
    for (const QChar c : value) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return QStringLiteral("%1 cannot hold a line break").arg(key);
        if (c == QChar(0))
            return QStringLiteral("%1 cannot hold a NUL character").arg(key);
    }
    if (value != value.trimmed())
        return QStringLiteral("%1 cannot begin or end with a blank").arg(key);
    // Exactly what start-up does with the line, without the file and line
    // it would name.
    const QString where = QStringLiteral("settings");
    try {
        parse("[General]\n" + key.toUtf8() + '=' + value.toUtf8() + '\n', where);
    } catch (const SettingsError &error) {
        QString message = QString::fromUtf8(error.what());
        const QString prefix = where + QStringLiteral(", line 2: ");
        if (message.startsWith(prefix))
            message.remove(0, prefix.size());
        return message;
    }
    return {};
}

QByteArray updatedText(const QByteArray &text, const SettingValues &changed)
{
    const qsizetype start = textStart(text);
    QList<Line> lines = splitLines(text, start);
    // New lines end as the file's first line does.
    QByteArray lineEnd = "\n";
    for (const Line &line : lines) {
        if (!line.end.isEmpty()) {
            lineEnd = line.end;
            break;
        }
    }

    QStringList missing;
    for (const QString &key : knownKeys())
        if (changed.contains(key))
            missing << key;
    qsizetype lastOurs = -1; // the last key line, or [General] header, the program reads
    LineReader reader;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Line &line = lines[i];
        const QString decoded = QString::fromUtf8(line.bytes);
        const Reading reading = reader.read(decoded);
        if (!reading.ours || reading.kind == Reading::Kind::Other)
            continue;
        lastOurs = i;
        if (reading.kind != Reading::Kind::Key || !changed.contains(reading.key))
            continue;
        const QString value = changed.value(reading.key);
        line.bytes = (decoded.left(reading.valueBegin) + value + decoded.mid(reading.valueEnd)).toUtf8();
        missing.removeAll(reading.key);
    }

    if (!missing.isEmpty()) {
        QList<Line> added;
        bool sectionOfItsOwn = false;
        if (lastOurs < 0) {
            // Only other sections: keys at the end would land in the last.
            for (const Line &line : std::as_const(lines)) {
                if (reader.read(QString::fromUtf8(line.bytes)).kind == Reading::Kind::Section)
                    sectionOfItsOwn = true;
            }
            lastOurs = lines.size() - 1;
            if (sectionOfItsOwn)
                added.append(Line{"[General]", lineEnd});
        }
        for (const QString &key : std::as_const(missing))
            added.append(Line{key.toUtf8() + '=' + changed.value(key).toUtf8(), lineEnd});
        if (lastOurs >= 0 && lines.at(lastOurs).end.isEmpty())
            lines[lastOurs].end = lineEnd; // the last line had none
        for (qsizetype i = 0; i < added.size(); ++i)
            lines.insert(lastOurs + 1 + i, added.at(i));
    }

    QByteArray out = text.left(start);
    for (const Line &line : std::as_const(lines))
        out += line.bytes + line.end;
    return out;
}

void save(const QString &path, const SettingValues &changed)
{
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        if (const QString fault = valueFault(it.key(), it.value()); !fault.isEmpty())
            throw SettingsError(fault.toStdString());
    }
    if (!QFileInfo::exists(path))
        createDefaultFile(path);
    const QByteArray updated = updatedText(readFile(path), changed);
    // What is written is what start-up reads, or nothing is written.
    parse(updated, path);
    try {
        WholeFile::write(path, updated, 0600);
    } catch (const FileWriteError &error) {
        throw SettingsError(QStringLiteral("the settings were not saved: %1").arg(QString::fromUtf8(error.what())).toStdString());
    }
}

} // namespace Settings
