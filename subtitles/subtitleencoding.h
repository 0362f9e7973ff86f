#pragma once

#include <QByteArray>
#include <QString>

// The text of a subtitle file chosen for import, in whatever encoding its
// editor saved it: Chinese files in the wild are as often GB18030, Big5 or
// UTF-16 as UTF-8.
struct DecodedDocument {
    QString text;
    // Empty for UTF-8 (with or without a byte-order mark); otherwise the
    // encoding the text was read as, such as "GB18030" or "UTF-16LE".
    QString encoding;
    // Characters of a guessed encoding that did not decode and stand as
    // U+FFFD in the text.
    int undecodable = 0;
};

namespace SubtitleEncoding {

// Valid UTF-8 always wins. A byte-order mark names UTF-8, UTF-16 LE/BE or
// UTF-32 LE/BE; anything else is told by libuchardet and decoded with Qt's
// codecs, GBK and GB2312 as GB18030, Big5 as Big5-HKSCS, EUC-KR as its
// superset windows-949, ISO-8859-1 as windows-1252 (their supersets). Throws
// SubtitlesError naming `name` and the likely cause when the bytes are more
// than DocumentText::maxBytes, hold NUL bytes without a UTF-16/32 mark (a
// binary file), are invalid in the encoding their mark names, are broken
// UTF-8 (byte and line), or are in no encoding the detector can tell.
DecodedDocument decode(const QByteArray &bytes, const QString &name);

} // namespace SubtitleEncoding
