#include "subrip.h"

#include "assdocument.h"
#include "documenttext.h"
#include "plaintext.h"
#include "subtitleserror.h"

#include <QSaveFile>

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
// seconds, "," or "." and one to three digits of milliseconds.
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
    if (!digits(text, pos, 1, 3, fraction))
        return false;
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

[[noreturn]] void malformed(const QString &name, int line, const QString &what)
{
    throw SubtitlesError(QStringLiteral("%1 line %2: %3").arg(name, QString::number(line), what));
}

QString quoted(QStringView line)
{
    return QLatin1Char('"') + DocumentText::abbreviated(line) + QLatin1Char('"');
}

QString srttime(qint64 millis)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(millis / 3600000, 2, 10, QLatin1Char('0'))
        .arg(millis / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(millis / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(millis % 1000, 3, 10, QLatin1Char('0'));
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

SubtitleRows parse(const QByteArray &bytes, const QString &name)
{
    const QString text = DocumentText::decode(bytes, name);
    enum class Expect { Block, Timing, FirstText, MoreText };

    SubtitleRows rows;
    Expect expect = Expect::Block;
    int numberLine = 0;
    qint64 start = 0;
    qint64 end = 0;
    QString body;
    const auto finish = [&] {
        rows.append(SubtitleRow{AssDocument::centitext(start), AssDocument::centitext(end), withoutControls(body)});
        body.clear();
        expect = Expect::Block;
    };

    DocumentText::LineWalker lines(text);
    while (lines.next()) {
        const QStringView line = lines.line();
        switch (expect) {
        case Expect::Block:
            if (line.trimmed().isEmpty())
                break;
            if (isnumberline(line)) {
                numberLine = lines.number();
                expect = Expect::Timing;
            } else if (readtiming(line, start, end)) {
                expect = Expect::FirstText; // a block without its number
            } else {
                malformed(name, lines.number(), QStringLiteral("expected a subtitle number or a timing line, found ") + quoted(line));
            }
            break;
        case Expect::Timing:
            if (!readtiming(line, start, end))
                malformed(name, lines.number(),
                          QStringLiteral("expected a timing line \"hh:mm:ss,mmm --> hh:mm:ss,mmm\", found ") + quoted(line));
            expect = Expect::FirstText;
            break;
        case Expect::FirstText:
            if (line.isEmpty()) {
                finish(); // a block without text
            } else {
                body = line.toString();
                expect = Expect::MoreText;
            }
            break;
        case Expect::MoreText:
            if (isblankline(line)) {
                finish();
            } else {
                body += QLatin1Char('\n');
                body += line;
            }
            break;
        }
    }
    if (expect == Expect::Timing)
        malformed(name, numberLine, QStringLiteral("the subtitle number is not followed by a timing line"));
    if (expect == Expect::FirstText || expect == Expect::MoreText)
        finish();
    return rows;
}

SubtitleRows readfile(const QString &path)
{
    return parse(DocumentText::readfile(path), path);
}

QByteArray document(const SubtitleRows &rows)
{
    QString out;
    for (int i = 0; i < rows.size(); ++i) {
        const SubtitleRow &row = rows.at(i);
        qint64 start = 0;
        qint64 end = 0;
        try {
            start = AssDocument::timemillis(row.start_time);
            end = AssDocument::timemillis(row.end_time);
        } catch (const SubtitlesError &error) {
            throw SubtitlesError(QStringLiteral("row %1: %2").arg(QString::number(i + 1), QString::fromUtf8(error.what())));
        }
        out += QString::number(i + 1) + QLatin1Char('\n') + srttime(start) + QStringLiteral(" --> ") + srttime(end)
            + QLatin1Char('\n');
        const QString text = withoutControls(row.text);
        for (const QStringView line : blocklines(text)) {
            out += line;
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

void writefile(const QString &path, const SubtitleRows &rows)
{
    const QByteArray bytes = document(rows);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SubtitlesError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw SubtitlesError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace SubRip
