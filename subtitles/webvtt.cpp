/*
 * Reads WebVTT bytes into subtitle rows and writes rows back as a WebVTT document. read() decodes
 * the bytes, insists on the header line, then hands the text to Reader, a state machine that
 * gathers one block at a time and adds a row when a cue ends. Cue text loses its tags before its
 * character references are decoded, so escaped angle brackets survive as text. document() goes the
 * other way: it checks the times of the rows, sorts them by start and escapes their lines.
 */
#include "webvtt.h"

#include "assdocument.h"
#include "cuedocument.h"
#include "documenttext.h"
#include "plaintext.h"
#include "subtitleencoding.h"
#include "subtitleserror.h"

#include <algorithm>

namespace WebVtt {

namespace {

// Only ASCII digits count, unlike QChar::isDigit(), because digits() subtracts '0' from the code
// to get the value.
bool isdigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A no-break space is not a blank here, so a line holding one does not end a cue.
bool isblank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\f');
}

bool isblankline(QStringView line)
{
    return std::all_of(line.begin(), line.end(), isblank);
}

void skipblanks(QStringView text, qsizetype &pos)
{
    while (pos < text.size() && isblank(text.at(pos)))
        ++pos;
}

// The digits from `pos` on; at most twelve, so that no value overflows.
bool digits(QStringView text, qsizetype &pos, qsizetype &count, qint64 &value)
{
    count = 0;
    value = 0;
    while (pos < text.size() && isdigit(text.at(pos))) {
        // Twelve digits of hours come to about 3.6e18 ms, which still fits a signed 64-bit
        // integer; a thirteenth digit makes the field fail.
        if (++count > 12)
            return false;
        value = value * 10 + (text.at(pos++).unicode() - '0');
    }
    return count > 0;
}

// A WebVTT timestamp as the W3C parser collects it: "mm:ss.ttt" or
// "h...:mm:ss.ttt", exactly two digits of minutes and seconds (at most 59)
// and three of the fraction; a first field of other than two digits, or
// past 59, is the hours.
bool timestamp(QStringView text, qsizetype &pos, qint64 &millis)
{
    qsizetype count = 0;
    qint64 first = 0;
    qint64 second = 0;
    qint64 third = 0;
    qint64 fraction = 0;
    if (!digits(text, pos, count, first))
        return false;
    // In "01:02.500" the first field may still be minutes; in "1:02:03.004" the single digit
    // settles that it is hours, and a second colon becomes compulsory.
    const bool hours = count != 2 || first > 59;
    if (pos == text.size() || text.at(pos++) != QLatin1Char(':'))
        return false;
    if (!digits(text, pos, count, second) || count != 2)
        return false;
    if (hours || (pos < text.size() && text.at(pos) == QLatin1Char(':'))) {
        if (pos == text.size() || text.at(pos++) != QLatin1Char(':'))
            return false;
        if (!digits(text, pos, count, third) || count != 2)
            return false;
    } else {
        // No hours were given, so the fields move down one place: "01:02.500" leaves 0, 1 and 2,
        // which gives 62 * 1000 + 500 = 62500 ms.
        third = second;
        second = first;
        first = 0;
    }
    if (pos == text.size() || text.at(pos++) != QLatin1Char('.'))
        return false;
    if (!digits(text, pos, count, fraction) || count != 3)
        return false;
    // Checked after the fields have settled, so the limit falls on minutes and seconds in both
    // forms.
    if (second > 59 || third > 59)
        return false;
    millis = ((first * 60 + second) * 60 + third) * 1000 + fraction;
    return true;
}

// "start --> end", then the cue settings, which are read and dropped.
bool timing(QStringView line, qint64 &start, qint64 &end)
{
    qsizetype pos = 0;
    skipblanks(line, pos);
    if (!timestamp(line, pos, start))
        return false;
    skipblanks(line, pos);
    if (!line.mid(pos).startsWith(QLatin1String("-->")))
        return false;
    pos += 3;
    skipblanks(line, pos);
    return timestamp(line, pos, end);
}

// A block of the given keyword: the word alone on its line, or followed by
// a blank and more.
bool startsblock(QStringView line, QLatin1String word)
{
    // The blank check keeps a longer word such as "NOTES" from passing for the keyword; the match
    // is case-sensitive.
    return line.startsWith(word) && (line.size() == word.size() || isblank(line.at(word.size())));
}

bool isarrowline(QStringView line)
{
    return line.contains(QLatin1String("-->"));
}

// The text without its tags: everything from "<" to the next ">" (a "<"
// that no ">" follows is text), and the ruby annotations inside <rt>.
QString withouttags(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // True from an opening rt tag until rt or ruby closes, while characters are dropped; the ruby
    // end counts too, so that a missing rt end does not swallow the text after it.
    bool annotation = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('<')) {
            if (!annotation)
                out.append(c);
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
        if (close < 0) {
            if (!annotation)
                out.append(c);
            continue;
        }
        QStringView tag = text.mid(i + 1, close - i - 1);
        const bool closing = tag.startsWith(QLatin1Char('/'));
        if (closing)
            tag = tag.mid(1);
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && !tag.at(nameEnd).isSpace() && tag.at(nameEnd) != QLatin1Char('.'))
            ++nameEnd;
        const QStringView name = tag.left(nameEnd);
        if (!closing && name == QLatin1String("rt"))
            annotation = true;
        else if (closing && (name == QLatin1String("rt") || name == QLatin1String("ruby")))
            annotation = false;
        i = close;
    }
    return out;
}

// A character a numeric reference may stand for in a row's text.
char32_t referenced(qint64 code)
{
    // A line feed counts as a control, so a reference to character 10 cannot add a line to the
    // row; of the codes below 0x20 only the tab passes.
    const bool control = code < 0x20 && code != '\t';
    if (code <= 0 || code > 0x10FFFF || control || code == 0x7F || (code >= 0xD800 && code <= 0xDFFF))
        return 0xFFFD;
    return char32_t(code);
}

// "&#65;" or "&#x41;" at `pos`: the character and the reference's length.
bool numericreference(QStringView text, qsizetype pos, char32_t &character, qsizetype &length)
{
    qsizetype at = pos + 2; // past "&#"
    const bool hex = at < text.size() && (text.at(at) == QLatin1Char('x') || text.at(at) == QLatin1Char('X'));
    if (hex)
        ++at;
    const qsizetype begin = at;
    qint64 code = 0;
    // Eight hexadecimal digits reach at most 4294967295, well inside 64 bits. With a ninth digit
    // the loop stops short of the semicolon and the whole reference stays text.
    while (at < text.size() && at - begin < 8) {
        const char16_t c = text.at(at).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        code = code * (hex ? 16 : 10) + digit;
        ++at;
    }
    if (at == begin || at >= text.size() || text.at(at) != QLatin1Char(';'))
        return false;
    character = referenced(code);
    // For "&#x41;" the digits give 4 * 16 + 1 = 65 and the length is 6, the semicolon included.
    length = at + 1 - pos;
    return true;
}

// The character references of cue text: the four the format names (also
// without the semicolon, as HTML reads them), the direction marks and
// numeric ones; any other "&" is text.
QString decodedentities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    struct Named {
        QLatin1String name;
        char16_t character;
        bool bare; // may stand without its semicolon
    };
    static const Named names[] = {
        {QLatin1String("&amp;"), u'&', true},      {QLatin1String("&lt;"), u'<', true},
        {QLatin1String("&gt;"), u'>', true},       {QLatin1String("&nbsp;"), u'\u00A0', true},
        {QLatin1String("&lrm;"), u'\u200E', false}, {QLatin1String("&rlm;"), u'\u200F', false},
    };
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    // A single pass that does not look again at its own output: "&amp;lt;" becomes "&lt;" and not
    // an angle bracket.
    for (qsizetype i = 0; i < view.size();) {
        if (view.at(i) != QLatin1Char('&')) {
            out.append(view.at(i++));
            continue;
        }
        bool found = false;
        for (const Named &named : names) {
            // The full name is tried before the bare one, so that its semicolon is consumed and
            // does not remain in the text.
            if (view.mid(i).startsWith(named.name)) {
                out.append(QChar(named.character));
                i += named.name.size();
                found = true;
                break;
            }
            const QLatin1String bare(named.name.data(), named.name.size() - 1);
            if (named.bare && view.mid(i).startsWith(bare)) {
                out.append(QChar(named.character));
                i += bare.size();
                found = true;
                break;
            }
        }
        if (found)
            continue;
        char32_t character = 0;
        qsizetype length = 0;
        if (view.mid(i).startsWith(QLatin1String("&#")) && numericreference(view, i, character, length)) {
            out.append(QString::fromUcs4(&character, 1));
            i += length;
            continue;
        }
        out.append(view.at(i++));
    }
    return out;
}

// The blocks of a file, read line by line.
class Reader {
public:
    explicit Reader(SubtitleImport &out)
        : m_out(out)
        , m_skips(out)
    {
    }

    void read(QStringView document)
    {
        DocumentText::LineWalker lines(document);
        while (lines.next()) {
            const QStringView line = lines.line();
            if (isblankline(line)) {
                finish();
                m_state = State::Between;
                continue;
            }
            switch (m_state) {
            case State::Header:
                // A cue straight under the header, without a blank line;
                // the WEBVTT line itself is the header whatever follows it.
                if (lines.number() > 1 && isarrowline(line))
                    cue(line, lines.number());
                break;
            case State::Between:
                // The keywords are tested before the arrow, so "NOTE a --> b" is passed over as a
                // comment and not taken for a cue.
                if (startsblock(line, QLatin1String("NOTE")) || startsblock(line, QLatin1String("STYLE"))
                    || startsblock(line, QLatin1String("REGION")))
                    m_state = State::Passed;
                else if (isarrowline(line))
                    cue(line, lines.number());
                else
                    m_state = State::Identified; // a cue identifier
                break;
            case State::Identified:
                if (isarrowline(line))
                    cue(line, lines.number());
                else
                    skip(lines.number(), QStringLiteral("expected a cue timing line \"hh:mm:ss.mmm --> hh:mm:ss.mmm\" "
                                                        "after the cue identifier, found ")
                                             + CueDocument::quoted(line));
                break;
            case State::Text:
                if (isarrowline(line))
                    cue(line, lines.number()); // the next cue, without a blank line
                else
                    m_lines << withoutControls(line.toString());
                break;
            case State::Passed:
            case State::Broken:
                // The rest of the block is ignored up to the next blank line, even a line that
                // holds an arrow.
                break;
            }
        }
        // The last cue may have no blank line after it to end it.
        finish();
    }

    const CueDocument::Skips &skips() const { return m_skips; }

private:
    // What the lines read so far belong to. A blank line leads from every state to Between, and
    // Text is the only state in which a cue is open.
    enum class State { Header, Between, Identified, Text, Passed, Broken };

    void cue(QStringView line, int number)
    {
        // The cue before must be stored first: timing() overwrites m_start and m_end, which still
        // belong to it when no blank line came between.
        finish();
        if (!timing(line, m_start, m_end)) {
            skip(number, QStringLiteral("expected a cue timing line \"hh:mm:ss.mmm --> hh:mm:ss.mmm\", found ") + CueDocument::quoted(line));
            return;
        }
        m_state = State::Text;
    }

    // A block that cannot be read, with all its lines.
    void skip(int line, const QString &what)
    {
        finish();
        m_skips.skip(line, what);
        m_state = State::Broken;
    }

    void finish()
    {
        // Only an open cue makes a row, even one without any text lines. Storing it leaves the
        // Text state, so a second call adds nothing.
        if (m_state == State::Text) {
            const QString text = withoutControls(decodedentities(withouttags(m_lines.join(QLatin1Char('\n')))));
            m_out.rows.append(SubtitleRow{AssDocument::centitext(m_start), AssDocument::centitext(m_end), text});
            m_state = State::Between;
        }
        m_lines.clear();
    }

    SubtitleImport &m_out;
    CueDocument::Skips m_skips;
    State m_state = State::Header;
    qint64 m_start = 0;
    qint64 m_end = 0;
    QStringList m_lines;
};

QString vtttime(qint64 millis)
{
    return CueDocument::clocktime(millis, QLatin1Char('.'));
}

// Each character is replaced once, so a text that already holds "&lt;" is written as "&amp;lt;"
// and decodes back to what it was.
QString escaped(QStringView line)
{
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

} // namespace

SubtitleImport read(const QByteArray &bytes, const QString &name)
{
    // The views below point into the text held here, so it must stay alive until the reader is
    // done.
    const DecodedDocument decoded = SubtitleEncoding::decode(bytes, name);
    QStringView text(decoded.text);
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    DocumentText::LineWalker first(text);
    // An empty file has no first line; the null view then fails the header test below and is
    // refused like a wrong header.
    const QStringView header = first.next() ? first.line() : QStringView();
    if (!startsblock(header, QLatin1String("WEBVTT")))
        throw SubtitlesError(QStringLiteral("%1: not a WebVTT file: its first line is %2, not \"WEBVTT\"")
                                 .arg(name, CueDocument::quoted(header)));
    SubtitleImport result = decodedImport(decoded);
    // The reader walks from the header line again, so the line numbers it reports count from the
    // top of the file.
    Reader reader(result);
    reader.read(text);
    reader.skips().refuseunread(name, QStringLiteral("cue"));
    return result;
}

SubtitleRows readfile(const QString &path)
{
    return read(DocumentText::readfile(path), path).rows;
}

QByteArray document(const SubtitleRows &rows, QStringList *leftOut)
{
    struct Cue {
        AssDocument::RowTimes times;
        // The index into rows, by which the text is still found after the sort.
        int row = 0;
    };
    std::vector<Cue> cues;
    cues.reserve(size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        // The throw inside this block lands in the catch below, as do the errors of rowtimes(), so
        // both kinds of bad row go the same way: listed when leftOut is given, otherwise passed on
        // to the caller.
        try {
            const AssDocument::RowTimes times = AssDocument::rowtimes(rows.at(i), i);
            if (times.end <= times.start)
                throw SubtitlesError(QStringLiteral("row %1 of the table: it ends at %2, not after its start %3; a WebVTT "
                                                    "cue must end after it starts")
                                         .arg(i + 1)
                                         .arg(rows.at(i).end_time, rows.at(i).start_time));
            cues.push_back(Cue{times, i});
        } catch (const SubtitlesError &error) {
            if (!leftOut)
                throw;
            leftOut->append(QString::fromUtf8(error.what()));
        }
    }
    // Cues stand in the order of their start times.
    std::stable_sort(cues.begin(), cues.end(), [](const Cue &a, const Cue &b) { return a.times.start < b.times.start; });
    QString out = QStringLiteral("WEBVTT\n");
    for (const Cue &cue : cues) {
        // The line end in front makes the blank line that separates this cue from the header or
        // from the cue before.
        out += QLatin1Char('\n') + vtttime(cue.times.start) + QStringLiteral(" --> ") + vtttime(cue.times.end)
            + QLatin1Char('\n');
        DocumentText::LineWalker lines(rows.at(cue.row).text);
        while (lines.next()) {
            // Controls go before the blank test, since a line made of nothing else is empty once
            // they are gone.
            const QString line = withoutControls(lines.line().toString());
            // A blank line would end the cue.
            if (isblankline(line))
                continue;
            out += escaped(line);
            out += QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

void writefile(const QString &path, const SubtitleRows &rows, QStringList *leftOut)
{
    // The document is built in full before the file function is called, so a row that throws
    // leaves the file as it was.
    DocumentText::writefile(path, document(rows, leftOut));
}

} // namespace WebVtt
