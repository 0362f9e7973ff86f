// WebVTT files read into table rows as browsers read them, and written from
// the rows as valid files, checked against the format's own rules.

#include "fixtures.h"
#include "subtitlefile.h"
#include "subtitlerows.h"
#include "subtitleserror.h"
#include "webvtt.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

using subtitlerows::describe;
using subtitlerows::errorText;
using subtitlerows::row;

// A timestamp as a WebVTT file must write it: "mm:ss.ttt" or
// "hh...:mm:ss.ttt" with at least two digits of hours; minutes and seconds
// up to 59. Milliseconds, or -1.
qint64 validTimestamp(const QString &text)
{
    // The hours group is optional. When it is absent its capture is an empty string, which
    // toLongLong() turns into 0, so "01:02.003" gives 62003.
    static const QRegularExpression form(QStringLiteral("^(?:(\\d{2,}):)?([0-5]\\d):([0-5]\\d)\\.(\\d{3})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return -1;
    // Worked through, "01:02:03.040" is (1 × 60 + 2) × 60 + 3 = 3723 s, so 3723040 ms. A valid
    // timestamp is at least 0, which leaves -1 free to mean failure.
    return ((match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong()) * 60 + match.captured(3).toLongLong()) * 1000
        + match.captured(4).toLongLong();
}

// Cue text as the format allows it: no line terminator, "<" only opening a
// tag (the writer writes none), "&" only opening a character reference.
bool validCueText(const QString &line)
{
    static const QRegularExpression reference(QStringLiteral("^&(?:amp|lt|gt|nbsp|lrm|rlm|#\\d+|#[xX][0-9a-fA-F]+);"));
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('<'))
            return false;
        // The pattern is anchored, so it has to match right at this "&". In "&amp;amp;" the first
        // "&" opens a reference and the rest is plain text, so the line passes.
        if (line.at(i) == QLatin1Char('&') && !reference.match(line.mid(i)).hasMatch())
            return false;
    }
    // An arrow in the text would make a reader take the line for the timing line of another cue.
    return !line.contains(QLatin1String("-->"));
}

struct ValidCue {
    qint64 start = 0;
    qint64 end = 0;
    QStringList lines;
};

// The file checked against the syntax of a WebVTT file (W3C WebVTT, 4.1):
// the WEBVTT line, a blank line, then cues separated by blank lines, each
// an optional identifier, a timing line whose end lies after its start,
// start times in order, cue text lines neither empty nor holding "-->".
// The cues, or the first broken rule in `error`.
QList<ValidCue> validate(const QByteArray &bytes, QString *error)
{
    QList<ValidCue> cues;
    // Stores the message and returns an empty list, so each broken rule can leave validate() in
    // one statement. Line numbers count from 1.
    const auto fail = [&](int line, const QString &what) {
        *error = QStringLiteral("line %1: %2").arg(line).arg(what);
        return QList<ValidCue>{};
    };
    // Stricter than the format, which allows a byte-order mark: this is a rule for what the writer
    // puts out.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return fail(1, QStringLiteral("the writer adds no byte-order mark"));
    const QString text = QString::fromUtf8(bytes);
    // Bytes that are not UTF-8 become replacement characters when decoded, and these do not encode
    // back to the same bytes.
    if (text.toUtf8() != bytes)
        return fail(1, QStringLiteral("not UTF-8"));
    if (text.contains(QLatin1Char('\r')) || text.contains(QChar(0)))
        return fail(1, QStringLiteral("a CR or NUL"));
    // Has to come before the split below, which chops the last character on the strength of this
    // check. An empty file fails here too.
    if (!text.endsWith(QLatin1Char('\n')))
        return fail(1, QStringLiteral("the last line has no line end"));
    // Without the chop the final line end would add an empty string to the list, as if the file
    // had one more line.
    const QStringList lines = text.chopped(1).split(QLatin1Char('\n'));
    static const QRegularExpression header(QStringLiteral("^WEBVTT(?:[ \\t][^\\n]*)?$"));
    if (!header.match(lines.first()).hasMatch())
        return fail(1, QStringLiteral("no WEBVTT line"));
    int i = 1;
    while (i < lines.size() && !lines.at(i).isEmpty()) // header lines
        ++i;
    // Below any real time, so a first cue that starts at 0 passes the order check.
    qint64 lastStart = -1;
    while (i < lines.size()) {
        // Each pass starts at the blank line that ended the header or the cue before, then goes
        // over the whole run of blank lines.
        if (!lines.at(i).isEmpty())
            return fail(i + 1, QStringLiteral("a block not after a blank line"));
        while (i < lines.size() && lines.at(i).isEmpty())
            ++i;
        if (i == lines.size())
            break;
        // A line without an arrow at the head of a block is taken as the identifier; the next line
        // then has to be the timing line.
        if (!lines.at(i).contains(QLatin1String("-->")))
            ++i; // the identifier
        // Here i is one past the last index, which is the 1-based number of the identifier's own
        // line.
        if (i == lines.size())
            return fail(i, QStringLiteral("an identifier without a cue"));
        // Start, arrow and end make three parts; parts after these would be cue settings and are
        // not looked at. A blank at the head of the line gives an empty first part and so fails.
        const QStringList timing = lines.at(i).split(QRegularExpression(QStringLiteral("[ \\t]+")));
        if (timing.size() < 3 || timing.at(1) != QLatin1String("-->"))
            return fail(i + 1, QStringLiteral("not a timing line: ") + lines.at(i));
        ValidCue cue;
        cue.start = validTimestamp(timing.at(0));
        cue.end = validTimestamp(timing.at(2));
        if (cue.start < 0 || cue.end < 0)
            return fail(i + 1, QStringLiteral("a timestamp of another form: ") + lines.at(i));
        // Equal times fail as well: a cue needs some length.
        if (cue.end <= cue.start)
            return fail(i + 1, QStringLiteral("the cue does not end after it starts"));
        // Only an earlier start is an error; cues that start together are in order.
        if (cue.start < lastStart)
            return fail(i + 1, QStringLiteral("the cue starts before the one before it"));
        lastStart = cue.start;
        // The first ++i steps from the timing line to the text. A cue without text ends at once
        // and is kept with no lines, which the cases with empty and blank texts rely on.
        for (++i; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
            if (!validCueText(lines.at(i)))
                return fail(i + 1, QStringLiteral("cue text the format does not allow: ") + lines.at(i));
            cue.lines << lines.at(i);
        }
        cues << cue;
    }
    // On success the error string is left untouched, so the caller has to pass in an empty one.
    return cues;
}

// The file gives milliseconds and the rows hundredths: 2.500 here is 02.50 in the expected rows
// below.
const QByteArray twoCues = "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\n大家好\n\n00:00:03.000 --> 00:00:04.000\n欢迎\n";
const QStringList twoRows = {QStringLiteral("00:00:01.00|00:00:02.50|大家好"), QStringLiteral("00:00:03.00|00:00:04.00|欢迎")};

} // namespace

class TestWebVtt : public QObject {
    Q_OBJECT

private slots:
    void readShapes_data();
    void readShapes();
    void readCueText_data();
    void readCueText();
    void readSkips_data();
    void readSkips();
    void readBroken_data();
    void readBroken();
    void readEncodings();

    void writtenFileIsValid_data();
    void writtenFileIsValid();
    void writtenBytes();
    void writtenLeavesOut();
    void roundTrip();
    void byTheSuffix();
};

void TestWebVtt::readShapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");

    // The same file with other line ends. Both copies have to read as the same rows as the
    // original, so a CR LF must not count as two line ends, which would put a blank line after
    // each timing line.
    QByteArray crlf = twoCues;
    crlf.replace("\n", "\r\n");
    QByteArray cr = twoCues;
    cr.replace('\n', '\r');

    QTest::newRow("plain") << twoCues << twoRows;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + twoCues << twoRows;
    QTest::newRow("CR LF") << crlf << twoRows;
    QTest::newRow("lone CR") << cr << twoRows;
    QTest::newRow("no final line end") << twoCues.chopped(1) << twoRows;
    // The lines after the first belong to the header up to the blank line, so "Kind:" and
    // "Language:" are neither cues nor skipped entries.
    QTest::newRow("header text and metadata lines")
        << QByteArray("WEBVTT - 字幕\nKind: captions\nLanguage: zh\n\n00:01.000 --> 00:02.500\n大家好\n\n00:03.000 --> 00:04.000\n欢迎\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.50|大家好"), QStringLiteral("00:00:03.00|00:00:04.00|欢迎")};
    QTest::newRow("tab after WEBVTT") << QByteArray("WEBVTT\tx\n\n00:01.000 --> 00:02.000\na\n")
                                      << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a")};
    // The second identifier holds "--" but no full arrow, so it is still an identifier.
    QTest::newRow("cue identifiers")
        << QByteArray("WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.500\n大家好\n\nintro-2 -- 欢迎\n00:00:03.000 --> 00:00:04.000\n欢迎\n")
        << twoRows;
    // 01:02.003 is 62.003 s and rounds to 62.00. The reader takes a single digit of hours, which
    // validTimestamp() refuses in written files.
    QTest::newRow("minutes and seconds only, hours of one or three digits")
        << QByteArray("WEBVTT\n\n01:02.003 --> 1:01:02.010\na\n\n100:00:00.000 --> 100:00:01.000\nb\n")
        << QStringList{QStringLiteral("00:01:02.00|01:01:02.01|a"), QStringLiteral("100:00:00.00|100:00:01.00|b")};
    QTest::newRow("cue settings dropped")
        << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.500 position:10%,line-left align:left size:35% line:0\n大家好\n")
        << QStringList{twoRows.first()};
    QTest::newRow("blanks around the arrow, or none")
        << QByteArray("WEBVTT\n\n00:00:01.000-->00:00:02.500\na\n\n  00:00:03.000\t-->   00:00:04.000  \nb\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.50|a"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // None of these blocks count as skipped either, since readShapes() expects zero skipped
    // entries for each case.
    QTest::newRow("NOTE, STYLE and REGION blocks passed over")
        << QByteArray("WEBVTT\n\nREGION\nid:fred\nwidth:40%\n\nSTYLE\n::cue { color: red }\n\nNOTE 这是注释\n\n"
                      "00:00:01.000 --> 00:00:02.500\n大家好\n\nNOTE\nmore\nlines\n\n00:00:03.000 --> 00:00:04.000\n欢迎\n")
        << twoRows;
    // The line break and the blanks at the head and end of a line belong to the text and are kept.
    QTest::newRow("multi-line text") << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\n第一行\n  第二行  \n")
                                     << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|第一行\n  第二行  ")};
    QTest::newRow("a cue right after the header line")
        << QByteArray("WEBVTT\n00:01.000 --> 00:02.000\na\n") << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a")};
    // No blank line parts the two cues; the arrow alone ends the first text.
    QTest::newRow("a timing line inside a text starts the next cue")
        << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\na\n00:03.000 --> 00:04.000\nb\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    QTest::newRow("a blanks-only line ends the cue")
        << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\na\n \t\n00:03.000 --> 00:04.000\nb\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // The cue stays as a row with an empty text and its times. The last cue also shows that the
    // final line end may be absent.
    QTest::newRow("cue without text") << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\n\n00:03.000 --> 00:04.000\nb")
                                      << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|"),
                                                     QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // 1.994 goes down to 1.99 and 59.995 up to 60.00, which has to carry into the minutes:
    // 00:01:00.00, not 00:00:60.00.
    QTest::newRow("milliseconds rounded to centiseconds") << QByteArray("WEBVTT\n\n00:01.994 --> 00:59.995\na\n")
                                                          << QStringList{QStringLiteral("00:00:01.99|00:01:00.00|a")};
    // Reading keeps a reversed row, while the writer leaves it out, as writtenLeavesOut() checks.
    QTest::newRow("end before start kept") << QByteArray("WEBVTT\n\n00:05.000 --> 00:02.000\na\n")
                                           << QStringList{QStringLiteral("00:00:05.00|00:00:02.00|a")};
    // A file with no cues is a valid, empty import. It becomes an error only when there are cues
    // and none of them reads; see readBroken_data().
    QTest::newRow("header only") << QByteArray("WEBVTT\n") << QStringList{};
    QTest::newRow("header alone, no line end") << QByteArray("WEBVTT") << QStringList{};
}

void TestWebVtt::readShapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);

    const SubtitleImport read = WebVtt::read(bytes, QStringLiteral("shapes.vtt"));
    QCOMPARE(describe(read.rows), rows);
    QCOMPARE(read.skippedEntries, 0);
    // An empty encoding means there is nothing to report: the bytes were UTF-8, with or without
    // the mark.
    QCOMPARE(read.encoding, QString());
}

void TestWebVtt::readCueText_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("shown");

    QTest::newRow("class, italic, bold, underline") << QStringLiteral("<c.yellow.bg_blue>黄</c><i>斜</i><b>粗</b><u>下</u>")
                                                   << QStringLiteral("黄斜粗下");
    QTest::newRow("voice with a name") << QStringLiteral("<v Roger Bingham>We are in New York City</v>")
                                       << QStringLiteral("We are in New York City");
    QTest::newRow("voice and class without closing") << QStringLiteral("<v.loud Esme>大家好") << QStringLiteral("大家好");
    QTest::newRow("language") << QStringLiteral("<lang en-GB>colour</lang>") << QStringLiteral("colour");
    QTest::newRow("karaoke timestamps") << QStringLiteral("大<00:00:01.500>家<00:01.800>好") << QStringLiteral("大家好");
    // Here the text inside the tag goes as well: "kan" and "ji" are readings set beside the
    // characters, not part of the line.
    QTest::newRow("ruby annotation dropped") << QStringLiteral("<ruby>漢<rt>kan</rt>字<rt>ji</rt></ruby>です")
                                             << QStringLiteral("漢字です");
    // The line break lies inside the tag and goes with it, so "a" and "b" end up on one line.
    QTest::newRow("tag across lines") << QStringLiteral("a<v\nName>b") << QStringLiteral("ab");
    // Tags have to be taken out before references are decoded. The other way round, &lt;i&gt;
    // would turn into a tag and be lost.
    QTest::newRow("entities") << QStringLiteral("&amp; &lt;i&gt; a&nbsp;b") << QStringLiteral("& <i> a\u00A0b");
    QTest::newRow("entities without the semicolon") << QStringLiteral("R&amp D &lt3") << QStringLiteral("R& D <3");
    // Decimal 20013 and hexadecimal 6587 are 中 and 文, and 41 is "A"; the x may be in either case.
    QTest::newRow("direction marks and numeric references")
        << QStringLiteral("&lrm;a&rlm;&#20013;&#x6587;&#X41;") << QStringLiteral("\u200Ea\u200F中文A");
    // The reference is replaced by U+FFFD, unlike a raw control character, which is removed as the
    // last case shows.
    QTest::newRow("a reference to a control character") << QStringLiteral("a&#1;b&#0;c") << QStringLiteral("a\uFFFDb\uFFFDc");
    // An unknown name or a number without digits is no reference, so the characters stay as
    // written.
    QTest::newRow("other ampersands stay") << QStringLiteral("AT&T &copy; &#; &#xZ; & ;")
                                           << QStringLiteral("AT&T &copy; &#; &#xZ; & ;");
    QTest::newRow("a < with no > after it stays") << QStringLiteral("1 < 2") << QStringLiteral("1 < 2");
    QTest::newRow("control characters removed, tabs kept") << QStringLiteral("a\x01\x7f\tb") << QStringLiteral("a\tb");
}

void TestWebVtt::readCueText()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);

    // The second cue shows that odd text in the first, such as a tag that is not closed, does not
    // swallow what follows.
    const QByteArray bytes = "WEBVTT\n\n00:01.000 --> 00:02.000\n" + written.toUtf8() + "\n\n00:03.000 --> 00:04.000\nz\n";
    QCOMPARE(describe(WebVtt::read(bytes, QStringLiteral("text.vtt")).rows),
             (QStringList{QStringLiteral("00:00:01.00|00:00:02.00|") + shown, QStringLiteral("00:00:03.00|00:00:04.00|z")}));
}

void TestWebVtt::readSkips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("firstLine");

    const auto broken = [](const char *name, const char *timing) {
        QTest::newRow(name) << QByteArray("WEBVTT\n\nid\n") + timing + "\nlost text\n\n00:09.000 --> 00:10.000\nlast\n" << 1 << 4;
    };
    broken("SubRip's comma", "00:00:01,000 --> 00:00:02,000");
    broken("two digits of the fraction", "00:00:01.00 --> 00:00:02.000");
    broken("one digit of seconds", "00:00:1.000 --> 00:00:02.000");
    broken("sixty seconds", "00:00:60.000 --> 00:01:00.000");
    broken("sixty minutes", "00:60:00.000 --> 01:00:00.000");
    broken("arrow of one dash", "00:01.000 -> 00:02.000");
    broken("no end", "00:01.000 -->");
    broken("negative", "-00:01.000 --> 00:02.000");
    QTest::newRow("text outside any cue") << QByteArray("WEBVTT\n\nsome words\nmore words\n\n00:09.000 --> 00:10.000\nlast\n")
                                          << 1 << 4;
    // Nothing follows the 7, so it is not counted and the first skipped line stays 0.
    QTest::newRow("an identifier alone") << QByteArray("WEBVTT\n\n00:09.000 --> 00:10.000\nlast\n\n7\n") << 0 << 0;
}

// A block that cannot be read is skipped with its text and counted; an
// identifier that nothing follows is nothing.
void TestWebVtt::readSkips()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, skipped);
    QFETCH(int, firstLine);

    const SubtitleImport read = WebVtt::read(bytes, QStringLiteral("skips.vtt"));
    QCOMPARE(describe(read.rows), QStringList{QStringLiteral("00:00:09.00|00:00:10.00|last")});
    QCOMPARE(read.skippedEntries, skipped);
    QCOMPARE(read.firstSkippedLine, firstLine);
    if (skipped > 0)
        QCOMPARE(importReport(read, QStringLiteral("skips.vtt")),
                 QStringList{QStringLiteral("skips.vtt: 1 entry could not be read and was skipped (line %1)").arg(firstLine)});
}

void TestWebVtt::readBroken_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    QTest::newRow("SubRip under the wrong suffix")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\n")
        << QStringLiteral("broken.vtt: not a WebVTT file: its first line is \"1\", not \"WEBVTT\"");
    // WEBVTT has to be followed by a blank, a tab or the line end; a tab is accepted in
    // readShapes_data().
    QTest::newRow("a word joined to WEBVTT") << QByteArray("WEBVTTX\n")
                                             << QStringLiteral("broken.vtt: not a WebVTT file: its first line is \"WEBVTTX\", "
                                                               "not \"WEBVTT\"");
    QTest::newRow("empty file") << QByteArray()
                                << QStringLiteral("broken.vtt: not a WebVTT file: its first line is \"\", not \"WEBVTT\"");
    // There is one cue and it cannot be read. Instead of an empty import the reader throws, with
    // the line and reason of the first failure.
    QTest::newRow("no cue reads")
        << QByteArray("WEBVTT\n\n00:01,000 --> 00:02,000\na\n")
        << QStringLiteral("broken.vtt: no cue could be read (line 3: expected a cue timing line \"hh:mm:ss.mmm --> hh:mm:ss.mmm\", "
                          "found \"00:01,000 --> 00:02,000\")");
}

void TestWebVtt::readBroken()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    try {
        // A read that succeeds runs into QFAIL, which names the number of rows found.
        const SubtitleImport read = WebVtt::read(bytes, QStringLiteral("broken.vtt"));
        QFAIL(qPrintable(QStringLiteral("read %1 rows").arg(read.rows.size())));
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error), message);
    }
}

// The same detection as every import: GB18030 and UTF-16 files read, and
// say so.
void TestWebVtt::readEncodings()
{
    const QString text = QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\n大家好，欢迎来到我的频道。今天我们来聊一聊字幕的制作方法。\n");
    const QString shown = QStringLiteral("00:00:01.00|00:00:02.00|大家好，欢迎来到我的频道。今天我们来聊一聊字幕的制作方法。");
    // The GB18030 file has no mark at its head, so the encoding has to be found from the bytes
    // themselves.
    const QByteArray gbk = testsupport::encodeText(text, QStringLiteral("GB18030"));
    QVERIFY(!gbk.isEmpty());
    SubtitleImport read = WebVtt::read(gbk, QStringLiteral("gbk.vtt"));
    QCOMPARE(describe(read.rows), QStringList{shown});
    QCOMPARE(read.encoding, QStringLiteral("GB18030"));

    // FF FE is the byte-order mark of little-endian UTF-16, put in front of the encoded text.
    const QByteArray utf16 = QByteArray("\xFF\xFE") + testsupport::encodeText(text, QStringLiteral("UTF-16LE"));
    read = WebVtt::read(utf16, QStringLiteral("utf16.vtt"));
    QCOMPARE(describe(read.rows), QStringList{shown});
    QCOMPARE(read.encoding, QStringLiteral("UTF-16LE"));
}

void TestWebVtt::writtenFileIsValid_data()
{
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<QStringList>("cues"); // start|end|lines joined with "/"

    QTest::newRow("plain") << SubtitleRows{row("00:00:01.00", "00:00:02.50", QStringLiteral("大家好")),
                                           row("00:00:03.00", "00:00:04.00", QStringLiteral("欢迎"))}
                           << QStringList{QStringLiteral("1000|2500|大家好"), QStringLiteral("3000|4000|欢迎")};
    // With ">" escaped, "-->" becomes "--&gt;" and cannot pass for a timing line. A text that
    // already holds "&amp;" gets its "&" escaped again, or it would read back as a bare "&". The
    // cue texts are compared undecoded.
    QTest::newRow("markup characters escaped, arrows never whole")
        << SubtitleRows{row("00:00:01.00", "00:00:02.00", QStringLiteral("a --> b & <i>c</i> &amp;"))}
        << QStringList{QStringLiteral("1000|2000|a --&gt; b &amp; &lt;i&gt;c&lt;/i&gt; &amp;amp;")};
    // A blank line would end the cue and turn the rest of the text into a broken block. The CR LF
    // inside the text counts as one line break.
    QTest::newRow("blank lines inside a text left out")
        << SubtitleRows{row("00:00:01.00", "00:00:02.00", QStringLiteral("第一行\n\n \t\n第二行\r\n第三行"))}
        << QStringList{QStringLiteral("1000|2000|第一行/第二行/第三行")};
    QTest::newRow("empty and blank texts") << SubtitleRows{row("00:00:01.00", "00:00:02.00", QString()),
                                                           row("00:00:02.00", "00:00:03.00", QStringLiteral(" "))}
                                           << QStringList{QStringLiteral("1000|2000|"), QStringLiteral("2000|3000|")};
    // "c" and "d" both start at 5000 and keep their order from the table, so the sort has to be a
    // stable one.
    QTest::newRow("rows out of order sorted by their start, ties kept")
        << SubtitleRows{row("00:00:05.00", "00:00:06.00", QStringLiteral("c")),
                        row("00:00:01.00", "00:00:02.00", QStringLiteral("a")),
                        row("00:00:05.00", "00:00:07.00", QStringLiteral("d")),
                        row("00:00:03.00", "00:00:04.00", QStringLiteral("b"))}
        << QStringList{QStringLiteral("1000|2000|a"), QStringLiteral("3000|4000|b"), QStringLiteral("5000|6000|c"),
                       QStringLiteral("5000|7000|d")};
    // 1:2:3.4 is 3723.4 s, so 3723400 ms; a single decimal is tenths, not milliseconds. Hours go
    // past 99 without wrapping: 100:00:00,5 is 360000500.
    QTest::newRow("times as typed in other forms")
        << SubtitleRows{row("0:0:5", "1:2:3.4", QStringLiteral("a")), row("99:59:59.99", "100:00:00,5", QStringLiteral("b"))}
        << QStringList{QStringLiteral("5000|3723400|a"), QStringLiteral("359999990|360000500|b")};
    // These words mean something only at the head of a block. After a timing line, with no blank
    // line between, they are plain text.
    QTest::newRow("a text that looks like a block") << SubtitleRows{row("00:00:01.00", "00:00:02.00", QStringLiteral("NOTE\nWEBVTT\n1"))}
                                                    << QStringList{QStringLiteral("1000|2000|NOTE/WEBVTT/1")};
    QTest::newRow("control characters dropped")
        << SubtitleRows{row("00:00:01.00", "00:00:02.00", QStringLiteral("a\x01\x1b\tb"))} << QStringList{QStringLiteral("1000|2000|a\tb")};
    QTest::newRow("no rows") << SubtitleRows{} << QStringList{};
}

// Whatever the rows, the file keeps every rule of the format, with the
// rows' times to the millisecond.
void TestWebVtt::writtenFileIsValid()
{
    QFETCH(SubtitleRows, rows);
    QFETCH(QStringList, cues);

    const QByteArray bytes = WebVtt::document(rows);
    QString error;
    const QList<ValidCue> valid = validate(bytes, &error);
    // The broken rule comes first in the message, then the whole file, so a failure can be read
    // without running the writer again.
    QVERIFY2(error.isEmpty(), qPrintable(error + QStringLiteral("\n") + QString::fromUtf8(bytes)));
    QStringList found;
    for (const ValidCue &cue : valid)
        found << QStringLiteral("%1|%2|%3").arg(cue.start).arg(cue.end).arg(cue.lines.join(QLatin1Char('/')));
    QCOMPARE(found, cues);
}

void TestWebVtt::writtenBytes()
{
    const SubtitleRows rows{row("00:00:01.00", "00:00:02.50", QStringLiteral("大家好\n欢迎")),
                            row("01:02:03.04", "101:00:00.00", QStringLiteral("b"))};
    // Hundredths are written with three digits, .04 as .040; writing .04 would break the rule for
    // the fraction.
    QCOMPARE(QString::fromUtf8(WebVtt::document(rows)),
             QStringLiteral("WEBVTT\n\n00:00:01.000 --> 00:00:02.500\n大家好\n欢迎\n\n01:02:03.040 --> 101:00:00.000\nb\n"));
    QCOMPARE(WebVtt::document({}), QByteArray("WEBVTT\n"));
}

// The format holds no cue that does not end after it starts: such rows, and
// rows whose times do not read, are left out and said.
void TestWebVtt::writtenLeavesOut()
{
    // Only the first and last rows can be written: row 2 is reversed, row 3 has no length and row
    // 4 has a start that does not read.
    const SubtitleRows rows{row("00:00:01.00", "00:00:02.00", QStringLiteral("a")),
                            row("00:00:05.00", "00:00:03.00", QStringLiteral("reversed")),
                            row("00:00:06.00", "00:00:06.00", QStringLiteral("no length")),
                            row("1:xx", "00:00:08.00", QStringLiteral("unread")),
                            row("00:00:09.00", "00:00:10.00", QStringLiteral("z"))};
    QStringList leftOut;
    // With a list passed in, the good rows are written and each row left out adds one message,
    // numbered from 1 as in the table.
    const QByteArray bytes = WebVtt::document(rows, &leftOut);
    QCOMPARE(QString::fromUtf8(bytes),
             QStringLiteral("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\na\n\n00:00:09.000 --> 00:00:10.000\nz\n"));
    QCOMPARE(leftOut.size(), 3);
    QCOMPARE(leftOut.at(0), QStringLiteral("row 2 of the table: it ends at 00:00:03.00, not after its start 00:00:05.00; a WebVTT "
                                           "cue must end after it starts"));
    QVERIFY2(leftOut.at(1).startsWith(QStringLiteral("row 3 of the table: it ends at 00:00:06.00")), qPrintable(leftOut.at(1)));
    QVERIFY2(leftOut.at(2).startsWith(QStringLiteral("row 4 of the table: ")), qPrintable(leftOut.at(2)));
    try {
        // Without the list there is nowhere to report the rows, so the same call throws instead,
        // with the message for the first of them.
        WebVtt::document(rows);
        QFAIL("rows the format cannot hold were written");
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error), leftOut.first());
    }
}

// What is written reads back as the same rows.
void TestWebVtt::roundTrip()
{
    // The rows are in order of their starts and end after they start; otherwise the writer would
    // sort them or leave them out and the comparison would fail. The fourth text holds a real
    // no-break space and the typed characters "&nbsp;", which have to come back as two different
    // things.
    const SubtitleRows rows{row("00:00:01.00", "00:00:02.50", QStringLiteral("大家好")),
                            row("00:00:03.00", "00:00:04.00", QStringLiteral("a & b <i>c</i> --> d")),
                            row("00:00:04.00", "00:00:05.99", QStringLiteral("第一行\n  第二行 ")),
                            row("00:00:06.00", "00:00:07.00", QStringLiteral("\u00A0&nbsp;")),
                            row("10:00:00.00", "10:00:01.00", QString())};
    const SubtitleImport back = WebVtt::read(WebVtt::document(rows), QStringLiteral("again.vtt"));
    QCOMPARE(back.skippedEntries, 0);
    QCOMPARE(describe(back.rows), describe(rows));
}

// Import and export pick WebVTT by the .vtt suffix, whatever its case.
void TestWebVtt::byTheSuffix()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("字幕.VTT"));
    const SubtitleRows rows{row("00:00:01.00", "00:00:02.50", QStringLiteral("大家好")),
                            row("00:00:03.00", "00:00:04.00", QStringLiteral("欢迎"))};
    // An empty list means that no row was left out.
    QCOMPARE(writeSubtitleFile(path, rows, SubtitleStyle{}), QStringList{});
    QVERIFY(testsupport::readAll(path).startsWith("WEBVTT\n\n00:00:01.000 --> 00:00:02.500\n"));
    QCOMPARE(describe(readSubtitleFile(path)), twoRows);

    const QString reversed = dir.filePath(QStringLiteral("reversed.vtt"));
    // Written by hand, since the writer would leave a reversed cue out. The import keeps the row
    // and names it by its index, counted from 0.
    QVERIFY(testsupport::writeAll(reversed, "WEBVTT\n\n00:05.000 --> 00:02.000\na\n"));
    QCOMPARE(importSubtitleFile(reversed).reversedRows, QList<int>{0});
}

QTEST_GUILESS_MAIN(TestWebVtt)
#include "tst_webvtt.moc"
