/*
 * Turns a document's bytes into text that can be walked line by line, and writes bytes back
 * through WholeFile. Bytes from readfile, or from elsewhere, go to decode, which refuses them at
 * the first fault that scanutf8 reports and uses lineofbyte to say where it is. LineWalker then
 * splits the decoded text, with the same line ends as lineofbyte, so line numbers in messages
 * agree. Reading, writing and decoding failures are thrown as SubtitlesError.
 */
#include "documenttext.h"

#include "subtitleserror.h"
#include "wholefile.h"

#include <QFile>

namespace DocumentText {

namespace {

QString tooLarge(const QString &name, qint64 size)
{
    return QStringLiteral("%1 holds %2 bytes; subtitle documents of more than %3 bytes (64 MB) are not read")
        .arg(name, QString::number(size), QString::number(maxBytes));
}

} // namespace

Utf8Scan scanutf8(const QByteArray &bytes, qsizetype from)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    Utf8Scan scan;
    // Keeps the position of the first bad byte only, but counts each one.
    const auto invalid = [&scan](qsizetype at) {
        if (scan.firstInvalid < 0)
            scan.firstInvalid = at;
        ++scan.invalidBytes;
    };
    qsizetype i = from;
    while (i < size) {
        const unsigned char lead = data[i];
        int extra = 0;
        unsigned char low = 0x80;  // bounds of the second byte, which rule out
        unsigned char high = 0xBF; // overlong forms, surrogates and > U+10FFFF
        if (lead < 0x80) {
            if (lead == 0 && scan.firstNul < 0)
                scan.firstNul = i;
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            // After E0 the second byte starts at A0: E0 80 80 would be an overlong NUL. After ED
            // it ends at 9F, as ED A0 80 would be the surrogate U+D800.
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
            invalid(i++);
            continue;
        }
        // The size test comes first, so a sequence cut off by the end of the bytes is not formed
        // and nothing past the end is looked at.
        bool formed = i + extra < size && data[i + 1] >= low && data[i + 1] <= high;
        for (int k = 2; formed && k <= extra; ++k)
            formed = data[i + k] >= 0x80 && data[i + k] <= 0xBF;
        if (!formed) {
            // Only the lead byte is passed over, and the scan resumes at the next one. E2 82 41
            // thus counts two invalid bytes, E2 and 82, and still takes 41 as the letter A.
            invalid(i++);
            continue;
        }
        ++scan.multibyte;
        i += extra + 1;
    }
    return scan;
}

qsizetype lineofbyte(const QByteArray &bytes, qsizetype offset)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        const char c = bytes.at(i);
        if (c == '\n' || (c == '\r' && (i + 1 == bytes.size() || bytes.at(i + 1) != '\n')))
            ++line;
    }
    return line;
}

QByteArray readfile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SubtitlesError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // The size is known up front for a plain file; a pipe is read in
    // pieces and stopped as soon as it passes the limit.
    if (!file.isSequential() && file.size() > maxBytes)
        throw SubtitlesError(tooLarge(path, file.size()));
    QByteArray bytes;
    if (!file.isSequential())
        bytes.reserve(int(file.size()));
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0)
            throw SubtitlesError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        if (got == 0)
            break;
        // Checked before appending, so `bytes` never passes the limit, even when a plain file
        // grows after its size was asked.
        if (bytes.size() + got > maxBytes)
            throw SubtitlesError(tooLarge(path, bytes.size() + got));
        bytes.append(buffer, int(got));
    }
    return bytes;
}

void writefile(const QString &path, const QByteArray &bytes)
{
    try {
        WholeFile::write(path, bytes);
    } catch (const FileWriteError &error) {
        throw SubtitlesError(QString::fromUtf8(error.what()));
    }
}

QString decode(const QByteArray &bytes, const QString &name)
{
    // Checked here too, as the bytes need not come from readfile.
    if (bytes.size() > maxBytes)
        throw SubtitlesError(tooLarge(name, bytes.size()));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        throw SubtitlesError(
            QStringLiteral("%1 is UTF-16 text (it starts with a UTF-16 byte-order mark); only UTF-8 is read, save it as UTF-8")
                .arg(name));
    // The scan starts after the mark, yet its offsets still count from the start of `bytes`, so
    // they serve lineofbyte and the messages unchanged.
    const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const Utf8Scan scan = scanutf8(bytes, bom);
    // The first fault in the bytes is the one named.
    qsizetype bad = scan.firstInvalid;
    if (scan.firstNul >= 0 && (bad < 0 || scan.firstNul < bad))
        bad = scan.firstNul;
    if (bad >= 0) {
        const QString line = QString::number(lineofbyte(bytes, bad));
        // The byte itself tells the two faults apart: scanutf8 takes a NUL as well-formed, so it
        // is never the invalid one.
        if (bytes.at(bad) == '\0')
            throw SubtitlesError(QStringLiteral("%1 line %2 holds a NUL byte (byte %3); a subtitle document is text")
                                     .arg(name, line, QString::number(bad)));
        throw SubtitlesError(QStringLiteral("%1 is not valid UTF-8: byte %2 (0x%3) on line %4")
                                 .arg(name, QString::number(bad),
                                      QStringLiteral("%1").arg(static_cast<unsigned char>(bytes.at(bad)), 2, 16, QLatin1Char('0')),
                                      line));
    }
    // The explicit length: the QByteArray overload stops at a NUL byte.
    return QString::fromUtf8(bytes.constData() + bom, int(bytes.size() - bom));
}

QString abbreviated(QStringView line, int limit)
{
    if (line.size() <= limit)
        return line.toString();
    return line.left(limit).toString() + QStringLiteral("…");
}

bool LineWalker::next()
{
    const qsizetype size = m_text.size();
    if (m_pos >= size)
        return false;
    const char16_t *text = m_text.utf16();
    qsizetype end = m_pos;
    while (end < size && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    m_line = m_text.mid(m_pos, end - m_pos);
    // Done after the line is taken, so that the LF of a CR LF neither joins the line nor opens an
    // empty one.
    if (end + 1 < size && text[end] == u'\r' && text[end + 1] == u'\n')
        ++end;
    // Without a final line end this lands one past the size, which is why the test at the top is
    // >= and not ==.
    m_pos = end + 1;
    ++m_number;
    return true;
}

} // namespace DocumentText
