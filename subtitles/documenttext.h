#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// What every subtitle reader does before it looks at a line: bounded reading,
// strict UTF-8 decoding (of the program's own documents; files chosen for
// import go through SubtitleEncoding) and line splitting. Readers take a
// name for their messages (the path, or what a caller calls the bytes), so
// that a reader can be driven with bytes that never were a file.
namespace DocumentText {

// Subtitle documents are far smaller; anything larger is refused before it
// is read, so that a wrong choice of file cannot take all the memory.
constexpr qint64 maxBytes = 64 * 1024 * 1024;

// The bytes of the file. Throws SubtitlesError naming the path when it
// cannot be read or holds more than maxBytes.
QByteArray readfile(const QString &path);

// Writes a document whole or not at all (storage/WholeFile). Throws
// SubtitlesError naming the path on failure.
void writefile(const QString &path, const QByteArray &bytes);

// The text of a document: a UTF-8 byte-order mark skipped, every byte
// checked. Throws SubtitlesError naming `name` when the bytes are more than
// maxBytes, start with a UTF-16 byte-order mark, are not valid UTF-8 (byte
// offset, value and line) or hold a NUL byte (line and offset). Legacy
// encodings are never guessed.
QString decode(const QByteArray &bytes, const QString &name);

// What one pass over bytes read as UTF-8 finds.
struct Utf8Scan {
    qsizetype firstInvalid = -1; // the first byte that starts no well-formed sequence
    qsizetype firstNul = -1;
    qsizetype invalidBytes = 0;  // bytes that start no well-formed sequence
    qsizetype multibyte = 0;     // well-formed sequences of two to four bytes

    bool valid() const { return firstInvalid < 0 && firstNul < 0; }
};

// Scans the bytes from `from` on. Overlong forms, surrogates and values past
// U+10FFFF are not well-formed.
Utf8Scan scanutf8(const QByteArray &bytes, qsizetype from = 0);

// The line, counted from 1 with the same line ends as LineWalker, that holds
// the byte at `offset` (of a text in an ASCII-compatible encoding).
qsizetype lineofbyte(const QByteArray &bytes, qsizetype offset);

// At most `limit` characters of a line, for quoting it in a message.
QString abbreviated(QStringView line, int limit = 100);

// Walks the lines of a text without copying them: LF, CR LF and a lone CR
// each end a line, and a line end at the very end opens no further line.
// The views point into the text, which must outlive the walker.
class LineWalker {
public:
    explicit LineWalker(QStringView text)
        : m_text(text)
    {
    }

    // Moves to the next line; false once the text is used up.
    bool next();
    QStringView line() const { return m_line; }
    int number() const { return m_number; } // from 1

private:
    QStringView m_text;
    qsizetype m_pos = 0;
    QStringView m_line;
    int m_number = 0;
};

} // namespace DocumentText
