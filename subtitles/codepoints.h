#pragma once

#include <QString>
#include <QVector>

// A text seen as Unicode code points, as every length limit and cut position
// counts them: a character outside the Basic Multilingual Plane is one, and
// a lone surrogate is one too and stays as it is (nothing is ever replaced).
class CodePoints {
public:
    explicit CodePoints(const QString &text);

    int size() const { return int(m_offsets.size()) - 1; }
    char32_t at(int i) const;
    // Code points [first, last) as text.
    QString mid(int first, int last) const;
    // The code point that begins at UTF-16 offset `offset` or after it.
    int indexofoffset(int offset) const;
    const QString &text() const { return m_text; }

private:
    QString m_text;
    QVector<int> m_offsets; // where each code point begins, then the length
};

// How the rules see a character.
namespace TextClass {

bool isspace(char32_t c);
// Han, kana, hangul and bopomofo, the CJK symbols and punctuation, and the
// full-width forms other than letters and digits: written without spaces.
bool iscjk(char32_t c);
// A letter or digit of a script written with spaces between words (Latin,
// Cyrillic, Greek, …), full-width letters and digits included, and the marks
// that combine with them: never cut inside.
bool isword(char32_t c);
// Sentence punctuation: 。！？；… and their ASCII forms.
bool issentenceend(char32_t c);
// Pause marks: ，、： and their ASCII forms.
bool ispausemark(char32_t c);
// Closing quotes and brackets: they belong to the text before them.
bool isclosing(char32_t c);
// Opening quotes and brackets: they belong to the text after them.
bool isopening(char32_t c);
// Any punctuation mark.
bool ispunct(char32_t c);
// Counted for the characters per second: neither a space nor punctuation.
bool isread(char32_t c);

} // namespace TextClass

// The code points of the text that count for the characters per second.
int readcount(const QString &text);
// The longest line's length in code points, lines ended by LF, CR or CR LF.
int longestline(const QString &text);

// A text with each code point's class, looked up once: the cutter asks
// about every character many times.
struct ClassedText {
    enum Flag : quint16 {
        Space = 1 << 0,
        Cjk = 1 << 1,
        Word = 1 << 2,
        SentenceEnd = 1 << 3,
        PauseMark = 1 << 4,
        Closing = 1 << 5,
        Opening = 1 << 6,
        Punct = 1 << 7,
        Stop = 1 << 8,    // ，or 。
        EndMark = 1 << 9, // ，。、；：
        LineBreak = 1 << 10,
    };

    explicit ClassedText(const QString &text);

    int size() const { return points.size(); }
    bool is(int i, quint16 flag) const { return (flags.at(i) & flag) != 0; }

    CodePoints points;
    QVector<quint16> flags;
};
