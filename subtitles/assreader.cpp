#include "assdocument.h"

#include "subtitleserror.h"
#include "workspace.h"

#include <QFile>
#include <QRegularExpression>

namespace AssDocument {

namespace {

// Offset of the first byte that does not start a well-formed UTF-8 sequence
// (overlong forms, surrogates and values past U+10FFFF included), or -1.
qsizetype firstInvalidUtf8(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        int extra = 0;
        unsigned char low = 0x80;  // bounds of the second byte, which rule out
        unsigned char high = 0xBF; // overlong forms, surrogates and > U+10FFFF
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        if (i + extra >= size)
            return i;
        if (data[i + 1] < low || data[i + 1] > high)
            return i;
        for (int k = 2; k <= extra; ++k) {
            if (data[i + k] < 0x80 || data[i + k] > 0xBF)
                return i;
        }
        i += extra + 1;
    }
    return -1;
}

// LF, CR LF and a lone CR each end a line; nothing else does.
QStringList splitlines(const QString &text)
{
    QStringList lines;
    qsizetype begin = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(begin, i - begin));
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        begin = i + 1;
    }
    if (begin < size)
        lines.append(text.mid(begin));
    return lines;
}

} // namespace

SubtitleRows readass()
{
    return readassfile(Workspace::finalAssPath());
}

SubtitleRows readassfile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SubtitlesError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SubtitlesError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    file.close();

    const qsizetype invalid = firstInvalidUtf8(bytes);
    if (invalid >= 0) {
        qsizetype line = 1;
        for (qsizetype i = 0; i < invalid; ++i) {
            if (bytes.at(i) == '\n' || (bytes.at(i) == '\r' && bytes.at(i + 1) != '\n'))
                ++line;
        }
        throw SubtitlesError(QStringLiteral("%1 is not valid UTF-8: byte %2 (0x%3) on line %4")
                                 .arg(path, QString::number(invalid),
                                      QStringLiteral("%1").arg(static_cast<unsigned char>(bytes.at(invalid)), 2, 16,
                                                               QLatin1Char('0')),
                                      QString::number(line)));
    }

    static const QRegularExpression karaokeTag(QStringLiteral("\\{\\\\K[0-9]+\\}"));
    SubtitleRows rows;
    const QStringList lines = splitlines(QString::fromUtf8(bytes));
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        if (!line.contains(QLatin1String("Dialogue")))
            continue;
        qsizetype commas[9];
        qsizetype found = 0;
        for (qsizetype i = 0; i < line.size() && found < 9; ++i) {
            if (line.at(i) == QLatin1Char(','))
                commas[found++] = i;
        }
        if (found < 9)
            throw SubtitlesError(QStringLiteral("%1 line %2 has %3 commas where a dialogue line has at least nine: %4")
                                     .arg(path, QString::number(n + 1), QString::number(found), line));
        QString text = line.mid(commas[8] + 1);
        text.remove(karaokeTag);
        rows.append(SubtitleRow{line.mid(commas[0] + 1, commas[1] - commas[0] - 1),
                                line.mid(commas[1] + 1, commas[2] - commas[1] - 1),
                                text});
    }
    return rows;
}

} // namespace AssDocument
