#include "subrip.h"

#include "assdocument.h"
#include "cuedocument.h"
#include "documenttext.h"
#include "plaintext.h"
#include "subtitleencoding.h"
#include "subtitleserror.h"

namespace SubRip {

namespace {

bool isdigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isblank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isblankline(QStringView line)
{
    for (const QChar c : line)
        if (!isblank(c))
            return false;
    return true;
}

bool isnumberline(QStringView line)
{
    const QStringView number = line.trimmed();
    if (number.isEmpty())
        return false;
    for (const QChar c : number)
        if (!isdigit(c))
            return false;
    return true;
}

// Between `least` and `most` digits from `pos` on, read as an integer.
bool digits(QStringView text, qsizetype &pos, int least, int most, qint64 &value)
{
    value = 0;
    int count = 0;
    while (pos < text.size() && isdigit(text.at(pos))) {
        if (++count > most)
            return false;
        value = value * 10 + (text.at(pos++).unicode() - '0');
    }
    return count >= least;
}

// h:mm:ss,mmm with one to twelve digits of hours, one or two of minutes and
// seconds, "," or "." and one to three digits of the fraction. Editors that
// write the fraction as a floating-point number leave more digits and dots
// behind it ("04,560.0000000000009"): it is read by its leading digits.
bool readtime(QStringView text, qsizetype &pos, qint64 &millis)
{
    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
    qint64 fraction = 0;
    if (!digits(text, pos, 1, 12, hours) || pos == text.size() || text.at(pos++) != QLatin1Char(':'))
        return false;
    if (!digits(text, pos, 1, 2, minutes) || pos == text.size() || text.at(pos++) != QLatin1Char(':'))
        return false;
    if (!digits(text, pos, 1, 2, seconds) || pos == text.size())
        return false;
    const QChar mark = text.at(pos++);
    if (mark != QLatin1Char(',') && mark != QLatin1Char('.'))
        return false;
    const qsizetype begin = pos;
    while (pos < text.size() && pos - begin < 3 && isdigit(text.at(pos)))
        fraction = fraction * 10 + (text.at(pos++).unicode() - '0');
    if (pos == begin)
        return false;
    // A decimal fraction of a second, as the table and the ASS files read
    // it: ",5" is half a second.
    for (qsizetype read = pos - begin; read < 3; ++read)
        fraction *= 10;
    while (pos < text.size() && (isdigit(text.at(pos)) || text.at(pos) == QLatin1Char('.')))
        ++pos;
    millis = ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
    return true;
}

// "start --> end", blanks around the arrow and around the line allowed, and
// anything after a blank behind the end (the X1: Y1: coordinates) ignored.
bool readtiming(QStringView line, qint64 &start, qint64 &end)
{
    const QStringView text = line.trimmed();
    qsizetype pos = 0;
    if (!readtime(text, pos, start))
        return false;
    while (pos < text.size() && isblank(text.at(pos)))
        ++pos;
    if (!text.mid(pos).startsWith(QLatin1String("-->")))
        return false;
    pos += 3;
    while (pos < text.size() && isblank(text.at(pos)))
        ++pos;
    if (!readtime(text, pos, end))
        return false;
    return pos == text.size() || isblank(text.at(pos));
}

// A line meant as a timing that does not read as one: digits and a colon,
// then an arrow ("00:00:01 -> 00:00:02", "-0:00:01,000 --> ..."). Taken for
// text, it would end up on the screen.
bool looksliketiming(QStringView line)
{
    const QStringView text = line.trimmed();
    const qsizetype digit = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (digit >= text.size() || !isdigit(text.at(digit)))
        return false;
    const qsizetype arrow = text.indexOf(QLatin1String("->"));
    return arrow > 0 && text.left(arrow).contains(QLatin1Char(':'));
}

enum class Kind { Blank, Number, Timing, BrokenTiming, Text, End };

// A line as the reader sees it: without its formatting and control
// characters, so that what is written back reads the same.
struct Line {
    Kind kind = Kind::End;
    QString text;
    qint64 start = 0;
    qint64 end = 0;
};

Line classify(QStringView raw)
{
    Line line;
    line.text = withoutMarkup(withoutControls(raw.toString()));
    if (isblankline(line.text))
        line.kind = Kind::Blank;
    else if (readtiming(line.text, line.start, line.end))
        line.kind = Kind::Timing;
    else if (isnumberline(line.text))
        line.kind = Kind::Number;
    else if (looksliketiming(line.text))
        line.kind = Kind::BrokenTiming;
    else
        line.kind = Kind::Text;
    return line;
}

bool istiming(Kind kind)
{
    return kind == Kind::Timing || kind == Kind::BrokenTiming;
}

// The kind of the next line, and of the next one that is not blank.
struct Ahead {
    Kind next = Kind::End;
    Kind nextText = Kind::End;
};

Ahead lookahead(DocumentText::LineWalker lines)
{
    Ahead ahead;
    if (!lines.next())
        return ahead;
    ahead.next = classify(lines.line()).kind;
    ahead.nextText = ahead.next;
    while (ahead.nextText == Kind::Blank)
        ahead.nextText = lines.next() ? classify(lines.line()).kind : Kind::End;
    return ahead;
}

// The entries of a document, read line by line: an entry starts at a timing
// line, or at a number line followed by one; its text is every line up to
// the next entry, blank lines between its lines standing for line breaks.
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
            const Line line = classify(lines.line());
            switch (line.kind) {
            case Kind::Timing:
                finish();
                m_open = true;
                m_start = line.start;
                m_end = line.end;
                m_firstLine = true;
                m_separated = false;
                break;
            case Kind::BrokenTiming:
                skip(lines.number(), QStringLiteral("expected a timing line \"hh:mm:ss,mmm --> hh:mm:ss,mmm\", found ")
                                         + CueDocument::quoted(lines.line()));
                break;
            case Kind::Number:
                number(line, lines);
                break;
            case Kind::Blank:
                // The first line after the timing is text even when blanks
                // only; any other blank line separates.
                if (m_firstLine && !line.text.isEmpty())
                    addtext(line.text);
                else
                    m_separated = true;
                m_firstLine = false;
                break;
            case Kind::Text:
                if (m_open)
                    addtext(line.text);
                else
                    skip(lines.number(), QStringLiteral("expected a subtitle number or a timing line, found ") + CueDocument::quoted(lines.line()));
                break;
            case Kind::End:
                break;
            }
        }
        finish();
    }

    const CueDocument::Skips &skips() const { return m_skips; }

private:
    void number(const Line &line, const DocumentText::LineWalker &lines)
    {
        const Ahead ahead = lookahead(lines);
        if (istiming(ahead.next)) {
            finish(); // the next entry's number
        } else if (m_separated || !m_open) {
            if (istiming(ahead.nextText)) // blank lines between the number and its timing
                finish();
            else
                skip(lines.number(), QStringLiteral("the subtitle number is not followed by a timing line"));
        } else {
            addtext(line.text);
        }
    }

    void addtext(const QString &line)
    {
        if (!m_broken) {
            if (m_hasText)
                m_body += QLatin1Char('\n');
            m_body += line;
            m_hasText = true;
        }
        m_firstLine = false;
        m_separated = false;
    }

    // An entry that cannot be read starts at `line`; its text goes with it.
    void skip(int line, const QString &what)
    {
        finish();
        m_skips.skip(line, what);
        m_open = true;
        m_broken = true;
        m_separated = false;
    }

    void finish()
    {
        if (m_open && !m_broken)
            m_out.rows.append(SubtitleRow{AssDocument::centitext(m_start), AssDocument::centitext(m_end), m_body});
        m_open = m_broken = m_firstLine = m_hasText = false;
        m_body.clear();
    }

    SubtitleImport &m_out;
    CueDocument::Skips m_skips;
    bool m_open = false;      // an entry is being read
    bool m_broken = false;    // ... and it will be skipped
    bool m_firstLine = false; // the line after its timing comes next
    bool m_separated = true;  // a blank line (or the start) came last
    bool m_hasText = false;
    qint64 m_start = 0;
    qint64 m_end = 0;
    QString m_body;
};

QString srttime(qint64 millis)
{
    return CueDocument::clocktime(millis, QLatin1Char(','));
}

// The lines a block holds for a text. The reader takes the first line after
// the timing whatever it holds but ends the block at the next blank one, so
// only a non-empty first line and the non-blank lines after it can be kept.
QList<QStringView> blocklines(QStringView text)
{
    QList<QStringView> kept;
    DocumentText::LineWalker lines(text);
    while (lines.next()) {
        const QStringView line = lines.line();
        const bool first = lines.number() == 1;
        if (first ? !line.isEmpty() : !isblankline(line))
            kept.append(line);
    }
    return kept;
}

} // namespace

SubtitleImport read(const QByteArray &bytes, const QString &name)
{
    const DecodedDocument decoded = SubtitleEncoding::decode(bytes, name);
    SubtitleImport result = decodedImport(decoded);
    Reader reader(result);
    reader.read(decoded.text);
    reader.skips().refuseunread(name, QStringLiteral("subtitle entry"));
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

QByteArray document(const SubtitleRows &rows, QStringList *leftOut)
{
    QString out;
    int number = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const SubtitleRow &row = rows.at(i);
        AssDocument::RowTimes times;
        try {
            times = AssDocument::rowtimes(row, i);
        } catch (const SubtitlesError &error) {
            if (!leftOut)
                throw;
            leftOut->append(QString::fromUtf8(error.what()));
            continue;
        }
        out += QString::number(++number) + QLatin1Char('\n') + srttime(times.start) + QStringLiteral(" --> ")
            + srttime(times.end) + QLatin1Char('\n');
        const QString text = withoutControls(row.text);
        for (const QStringView line : blocklines(text)) {
            out += line;
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

void writefile(const QString &path, const SubtitleRows &rows, QStringList *leftOut)
{
    DocumentText::writefile(path, document(rows, leftOut));
}

} // namespace SubRip
