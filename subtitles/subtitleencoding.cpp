#include "subtitleencoding.h"

#include "documenttext.h"
#include "subtitleserror.h"

#include <QTextCodec>
#include <memory>
#include <type_traits>
#include <uchardet.h>

namespace SubtitleEncoding {

namespace {

// What a byte-order mark says.
struct Mark {
    const char *bytes;
    int size;
    const char *codec; // also the name shown
    int unit;          // bytes per code unit
};

// UTF-32 LE before UTF-16 LE: its mark starts with the other's.
const Mark marks[] = {
    {"\xFF\xFE\x00\x00", 4, "UTF-32LE", 4},
    {"\x00\x00\xFE\xFF", 4, "UTF-32BE", 4},
    {"\xFF\xFE", 2, "UTF-16LE", 2},
    {"\xFE\xFF", 2, "UTF-16BE", 2},
};

// A detector's answer, upper case, and what it is read as: the superset
// where one exists, since files labelled with the smaller set routinely use
// the larger one.
struct Superset {
    const char *detected;
    const char *codec;
    const char *shown;
};

const Superset supersets[] = {
    {"GB18030", "GB18030", "GB18030"},       {"GBK", "GB18030", "GB18030"},
    {"GB2312", "GB18030", "GB18030"},        {"EUC-CN", "GB18030", "GB18030"},
    {"BIG5", "Big5-HKSCS", "Big5-HKSCS"},    {"BIG5-HKSCS", "Big5-HKSCS", "Big5-HKSCS"},
    {"SHIFT_JIS", "Shift_JIS", "Shift_JIS"}, {"EUC-KR", "EUC-KR", "EUC-KR"},
    {"UHC", "EUC-KR", "EUC-KR"},             {"CP949", "EUC-KR", "EUC-KR"},
    {"WINDOWS-1252", "windows-1252", "windows-1252"}, {"ISO-8859-1", "windows-1252", "windows-1252"},
};

QString tooLarge(const QString &name, qint64 size)
{
    return QStringLiteral("%1 holds %2 bytes; subtitle documents of more than %3 bytes (64 MB) are not read")
        .arg(name, QString::number(size), QString::number(DocumentText::maxBytes));
}

// The line, counted from 1 as DocumentText::LineWalker counts, of the
// character at `index`.
qsizetype lineofchar(QStringView text, qsizetype index)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < index; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 == text.size() || text.at(i + 1) != QLatin1Char('\n'))))
            ++line;
    }
    return line;
}

QString detect(const QByteArray &bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.constData(), size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(detector.get());
    return QString::fromLatin1(uchardet_get_charset(detector.get())).toUpper();
}

// UTF-16 and UTF-32 after their mark: whole code units, surrogates in pairs
// and code points up to U+10FFFF, no NUL. Qt's codecs let all of these pass.
DecodedDocument unicodeText(const QByteArray &bytes, const Mark &mark, const QString &name)
{
    const QString encoding = QString::fromLatin1(mark.codec);
    const qsizetype size = bytes.size() - mark.size;
    if (size % mark.unit != 0)
        throw SubtitlesError(QStringLiteral("%1 is %2 text (it starts with its byte-order mark) cut short: %3 bytes after the "
                                            "mark are no whole number of characters")
                                 .arg(name, encoding, QString::number(size)));
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData()) + mark.size;
    const bool little = encoding.endsWith(QLatin1String("LE"));
    if (mark.unit == 4) {
        for (qsizetype i = 0; i < size; i += 4) {
            const quint32 value = little ? quint32(data[i]) | quint32(data[i + 1]) << 8 | quint32(data[i + 2]) << 16
                                               | quint32(data[i + 3]) << 24
                                         : quint32(data[i + 3]) | quint32(data[i + 2]) << 8 | quint32(data[i + 1]) << 16
                                               | quint32(data[i]) << 24;
            if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                throw SubtitlesError(QStringLiteral("%1 is not valid %2 (it starts with its byte-order mark): byte %3 starts no "
                                                    "character")
                                         .arg(name, encoding, QString::number(i + mark.size)));
        }
    }
    const QString text = QTextCodec::codecForName(mark.codec)->toUnicode(bytes.constData() + mark.size, int(size));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            throw SubtitlesError(QStringLiteral("%1 is not valid %2 (it starts with its byte-order mark): line %3 holds half a "
                                                "character")
                                     .arg(name, encoding, QString::number(lineofchar(text, i))));
        if (c.unicode() == 0)
            throw SubtitlesError(QStringLiteral("%1 line %2 holds a NUL character; a subtitle document is text")
                                     .arg(name, QString::number(lineofchar(text, i))));
    }
    return {text, encoding, 0};
}

// Decodes the whole of `bytes` from `from` on. A character cut short at the
// very end would be dropped without a word; a final line end makes the
// decoder show it.
QString wholeText(QTextCodec *codec, const QByteArray &bytes, qsizetype from, QTextCodec::ConverterState *state)
{
    const bool closed = bytes.endsWith('\n') || bytes.endsWith('\r');
    const QByteArray body = QByteArray::fromRawData(bytes.constData() + from, int(bytes.size() - from));
    QString text = closed ? codec->toUnicode(body.constData(), body.size(), state)
                          : codec->toUnicode((body + '\n').constData(), body.size() + 1, state);
    if (!closed)
        text.chop(1);
    return text;
}

// UTF-8 read through its faults, each shown as U+FFFD.
DecodedDocument brokenUtf8(const QByteArray &bytes, qsizetype from)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = wholeText(QTextCodec::codecForName("UTF-8"), bytes, from, &state);
    return {text, QString(), state.invalidChars};
}

DecodedDocument legacyText(const QByteArray &bytes, const QString &detected, const QString &name)
{
    QByteArray codecName = detected.toLatin1();
    QString shown;
    for (const Superset &superset : supersets) {
        if (detected == QLatin1String(superset.detected)) {
            codecName = superset.codec;
            shown = QString::fromLatin1(superset.shown);
            break;
        }
    }
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    if (!codec)
        throw SubtitlesError(QStringLiteral("%1 is not UTF-8 and looks like %2 text, which cannot be read here; save it as UTF-8")
                                 .arg(name, detected));
    if (shown.isEmpty())
        shown = QString::fromLatin1(codec->name());
    const QString text = wholeText(codec, bytes, 0, nullptr);
    int undecodable = 0;
    for (const QChar c : text)
        if (c == QChar::ReplacementCharacter)
            ++undecodable;
    return {text, shown, undecodable};
}

} // namespace

DecodedDocument decode(const QByteArray &bytes, const QString &name)
{
    if (bytes.size() > DocumentText::maxBytes)
        throw SubtitlesError(tooLarge(name, bytes.size()));
    for (const Mark &mark : marks)
        if (bytes.startsWith(QByteArray::fromRawData(mark.bytes, mark.size)))
            return unicodeText(bytes, mark, name);

    const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const DocumentText::Utf8Scan scan = DocumentText::scanutf8(bytes, bom);
    if (scan.firstNul >= 0)
        throw SubtitlesError(QStringLiteral("%1 line %2 holds a NUL byte (byte %3): it is no text file, or UTF-16 or UTF-32 "
                                            "text without a byte-order mark; a subtitle document is text")
                                 .arg(name, QString::number(DocumentText::lineofbyte(bytes, scan.firstNul)),
                                      QString::number(scan.firstNul)));
    if (scan.valid()) // the explicit length: the QByteArray overload stops at a NUL byte
        return {QString::fromUtf8(bytes.constData() + bom, int(bytes.size() - bom)), QString(), 0};
    if (bom > 0)
        return brokenUtf8(bytes, bom);

    const QString detected = detect(bytes);
    // UTF-8 with a few broken bytes is still UTF-8, whatever the detector
    // makes of it: no legacy text forms that many well-formed sequences.
    if (detected == QLatin1String("UTF-8") || scan.multibyte >= 4 * scan.invalidBytes)
        return brokenUtf8(bytes, 0);
    if (detected.isEmpty() || detected == QLatin1String("ASCII"))
        throw SubtitlesError(
            QStringLiteral("%1 is not UTF-8 (byte %2 on line %3 is not) and its encoding cannot be told: it may be no text file; "
                           "save it as UTF-8")
                .arg(name, QString::number(scan.firstInvalid), QString::number(DocumentText::lineofbyte(bytes, scan.firstInvalid))));
    return legacyText(bytes, detected, name);
}

} // namespace SubtitleEncoding
