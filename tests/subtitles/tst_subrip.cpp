// SubRip files as real ones come, read into table rows and written from them.

#include "fixtures.h"
#include "subrip.h"
#include "subtitleserror.h"

#include <QtTest>

Q_DECLARE_METATYPE(SubtitleRows)

namespace {

QStringList describe(const SubtitleRows &rows)
{
    QStringList lines;
    for (const SubtitleRow &row : rows)
        lines << row.start_time + QLatin1Char('|') + row.end_time + QLatin1Char('|') + row.text;
    return lines;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

const QByteArray twoBlocks = "1\n00:00:01,000 --> 00:00:02,500\n大家好\n\n2\n00:00:03,000 --> 00:00:04,000\n欢迎\n\n";
const QStringList twoRows = {QStringLiteral("00:00:01.00|00:00:02.50|大家好"), QStringLiteral("00:00:03.00|00:00:04.00|欢迎")};

SubtitleRow row(const char *start, const char *end, const QString &text)
{
    return {QString::fromUtf8(start), QString::fromUtf8(end), text};
}

const QString badTime = QStringLiteral("invalid time text \"%1\": expected hours:minutes:seconds in digits, with an optional .fraction");

} // namespace

class TestSubRip : public QObject {
    Q_OBJECT

private slots:
    void readShapes_data();
    void readShapes();
    void readBroken_data();
    void readBroken();
    void readfileNamesThePath();
    void largeInputs();

    void roundTrip_data();
    void roundTrip();
    void documentBytes();
    void documentTexts_data();
    void documentTexts();
    void documentInvalidTime_data();
    void documentInvalidTime();
    void writefileReplacesWhole();
};

void TestSubRip::readShapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");

    QByteArray crlf = twoBlocks;
    crlf.replace("\n", "\r\n");
    QByteArray cr = twoBlocks;
    cr.replace('\n', '\r');

    QTest::newRow("plain") << twoBlocks << twoRows;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + twoBlocks << twoRows;
    QTest::newRow("CR LF") << crlf << twoRows;
    QTest::newRow("lone CR") << cr << twoRows;
    QTest::newRow("no final blank line") << twoBlocks.chopped(1) << twoRows;
    QTest::newRow("no final line end") << twoBlocks.chopped(2) << twoRows;
    QTest::newRow("numbers skip, repeat and run backwards")
        << QByteArray("7\n00:00:01,000 --> 00:00:02,000\na\n\n3\n00:00:02,000 --> 00:00:03,000\nb\n\n3\n00:00:03,000 --> "
                      "00:00:04,000\nc\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:02.00|00:00:03.00|b"),
                       QStringLiteral("00:00:03.00|00:00:04.00|c")};
    QTest::newRow("no number") << QByteArray("00:00:01,000 --> 00:00:02,000\na\n\n00:00:03,000 --> 00:00:04,000\nb\n")
                               << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"),
                                              QStringLiteral("00:00:03.00|00:00:04.00|b")};
    QTest::newRow("multi-line text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n第一行\n第二行\n  third  \n\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|第一行\n第二行\n  third  ")};
    QTest::newRow("dot before the milliseconds") << QByteArray("1\n00:00:01.000 --> 00:00:02.500\na\n")
                                                 << QStringList{QStringLiteral("00:00:01.00|00:00:02.50|a")};
    // Short milliseconds count milliseconds, as ffmpeg reads them.
    QTest::newRow("one and two digits of milliseconds") << QByteArray("1\n00:00:01,5 --> 00:00:02,50\na\n")
                                                        << QStringList{QStringLiteral("00:00:01.01|00:00:02.05|a")};
    QTest::newRow("one digit of hours, minutes and seconds") << QByteArray("1\n0:1:2,300 --> 0:1:3,000\na\n")
                                                             << QStringList{QStringLiteral("00:01:02.30|00:01:03.00|a")};
    QTest::newRow("hours past 99") << QByteArray("1\n100:00:00,000 --> 100:00:01,000\na\n")
                                   << QStringList{QStringLiteral("100:00:00.00|100:00:01.00|a")};
    QTest::newRow("milliseconds rounded to centiseconds") << QByteArray("1\n00:00:01,994 --> 00:00:59,995\na\n")
                                                          << QStringList{QStringLiteral("00:00:01.99|00:01:00.00|a")};
    QTest::newRow("end before start") << QByteArray("1\n00:00:05,000 --> 00:00:02,000\na\n")
                                      << QStringList{QStringLiteral("00:00:05.00|00:00:02.00|a")};
    QTest::newRow("blanks after the number and the timing")
        << QByteArray("1 \t\n00:00:01,000 --> 00:00:02,000 \t\na\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a")};
    QTest::newRow("blanks around the arrow, or none")
        << QByteArray("1\n00:00:01,000-->00:00:02,000\na\n\n2\n00:00:03,000\t-->   00:00:04,000\nb\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    QTest::newRow("blank lines before, between and after the blocks")
        << QByteArray("\n\n1\n00:00:01,000 --> 00:00:02,000\na\n\n\n \n\t\n2\n00:00:03,000 --> 00:00:04,000\nb\n\n\n\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    QTest::newRow("coordinates after the timing")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000  X1:100 X2:600 Y1:20 Y2:80\na\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a")};
    QTest::newRow("blanks-only first text line") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n \n\n")
                                                 << QStringList{QStringLiteral("00:00:01.00|00:00:02.00| ")};
    QTest::newRow("blanks-only first line, more after") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n \t\nmore\n")
                                                        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00| \t\nmore")};
    QTest::newRow("no text line")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n\n3\n00:00:05,000 --> 00:00:06,000")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|"), QStringLiteral("00:00:03.00|00:00:04.00|b"),
                       QStringLiteral("00:00:05.00|00:00:06.00|")};
    QTest::newRow("texts that look like numbers and timings")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n2\n00:00:03,000 --> 00:00:04,000\n\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|2\n00:00:03,000 --> 00:00:04,000")};
    QTest::newRow("texts as they stand")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n<i>斜体</i>, {\\an8}上  \n100%1 -- > a,b\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|<i>斜体</i>, {\\an8}上  \n100%1 -- > a,b")};
    QTest::newRow("control characters removed, tabs kept") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\x01\x7f\tb\x1b\n")
                                                           << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a\tb")};
    QTest::newRow("characters outside the BMP") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n😀𠀀\n")
                                                << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|😀𠀀")};
    QTest::newRow("empty document") << QByteArray() << QStringList{};
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    QTest::newRow("blank lines only") << QByteArray("\n \r\n\t\r") << QStringList{};
}

void TestSubRip::readShapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);

    QCOMPARE(describe(SubRip::parse(bytes, QStringLiteral("shapes.srt"))), rows);

    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(testsupport::writeAll(QStringLiteral("shapes.srt"), bytes));
    QCOMPARE(describe(SubRip::readfile(QStringLiteral("shapes.srt"))), rows);
}

void TestSubRip::readBroken_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QString timing = QStringLiteral("broken.srt line %1: expected a timing line \"hh:mm:ss,mmm --> hh:mm:ss,mmm\", found \"%2\"");
    const QString block = QStringLiteral("broken.srt line %1: expected a subtitle number or a timing line, found \"%2\"");

    QTest::newRow("arrow of one dash") << QByteArray("1\n00:00:01,000 -> 00:00:02,000\na\n")
                                       << timing.arg(2).arg(QStringLiteral("00:00:01,000 -> 00:00:02,000"));
    QTest::newRow("four digits of milliseconds") << QByteArray("1\n00:00:01,0000 --> 00:00:02,000\na\n")
                                                 << timing.arg(2).arg(QStringLiteral("00:00:01,0000 --> 00:00:02,000"));
    QTest::newRow("no milliseconds") << QByteArray("1\n00:00:01 --> 00:00:02\na\n")
                                     << timing.arg(2).arg(QStringLiteral("00:00:01 --> 00:00:02"));
    QTest::newRow("three digits of minutes") << QByteArray("1\n00:000:01,000 --> 00:00:02,000\na\n")
                                             << timing.arg(2).arg(QStringLiteral("00:000:01,000 --> 00:00:02,000"));
    QTest::newRow("colon before the milliseconds") << QByteArray("1\n00:00:01:000 --> 00:00:02:000\na\n")
                                                   << timing.arg(2).arg(QStringLiteral("00:00:01:000 --> 00:00:02:000"));
    QTest::newRow("letters behind the end") << QByteArray("1\n00:00:01,000 --> 00:00:02,000x\na\n")
                                            << timing.arg(2).arg(QStringLiteral("00:00:01,000 --> 00:00:02,000x"));
    QTest::newRow("negative time") << QByteArray("1\n-00:00:01,000 --> 00:00:02,000\na\n")
                                   << timing.arg(2).arg(QStringLiteral("-00:00:01,000 --> 00:00:02,000"));
    QTest::newRow("number followed by a blank line") << QByteArray("1\n\n00:00:01,000 --> 00:00:02,000\na\n")
                                                     << timing.arg(2).arg(QString());
    QTest::newRow("number followed by text") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\n\n2\nb\n")
                                             << timing.arg(6).arg(QStringLiteral("b"));
    QTest::newRow("number at the end")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n")
        << QStringLiteral("broken.srt line 5: the subtitle number is not followed by a timing line");
    QTest::newRow("text where a block should start") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\n\nb\n")
                                                     << block.arg(5).arg(QStringLiteral("b"));
    QTest::newRow("blank line inside a text") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nfirst\n\nsecond\n")
                                              << block.arg(5).arg(QStringLiteral("second"));
    QTest::newRow("text only") << QByteArray("大家好\n") << block.arg(1).arg(QStringLiteral("大家好"));
    QTest::newRow("long line quoted in part")
        << QByteArray(300, 'x') << block.arg(1).arg(QString(100, QLatin1Char('x')) + QStringLiteral("…"));

    QTest::newRow("Latin-1 text") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\ncaf\xe9\n")
                                  << QStringLiteral("broken.srt is not valid UTF-8: byte 35 (0xe9) on line 3");
    QTest::newRow("GBK text") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\n\xb4\xf3\xbc\xd2\xba\xc3\r\n")
                              << QStringLiteral("broken.srt is not valid UTF-8: byte 34 (0xb4) on line 3");
    QTest::newRow("UTF-8 cut short at the end") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\xe5\xa4")
                                                << QStringLiteral("broken.srt is not valid UTF-8: byte 32 (0xe5) on line 3");
    const QString utf16 =
        QStringLiteral("broken.srt is UTF-16 text (it starts with a UTF-16 byte-order mark); only UTF-8 is read, save it as UTF-8");
    QTest::newRow("UTF-16 little-endian") << QByteArray("\xFF\xFE\x31\x00\x0A\x00", 6) << utf16;
    QTest::newRow("UTF-16 big-endian") << QByteArray("\xFE\xFF\x00\x31\x00\x0A", 6) << utf16;
    QTest::newRow("NUL in a text") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\0b\n", 36)
                                   << QStringLiteral("broken.srt line 3 holds a NUL byte (byte 33); a subtitle document is text");
    QTest::newRow("NUL after a byte-order mark") << QByteArray("\xEF\xBB\xBF\0", 4)
                                                 << QStringLiteral("broken.srt line 1 holds a NUL byte (byte 3); a subtitle document is text");
}

void TestSubRip::readBroken()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    try {
        const SubtitleRows rows = SubRip::parse(bytes, QStringLiteral("broken.srt"));
        QFAIL(qPrintable(QStringLiteral("read %1 rows").arg(rows.size())));
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error), message);
    }
}

void TestSubRip::readfileNamesThePath()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.srt"));
    try {
        SubRip::readfile(missing);
        QFAIL("a missing file was read");
    } catch (const SubtitlesError &error) {
        QVERIFY2(errorText(error).startsWith(QStringLiteral("cannot read ") + missing + QStringLiteral(": ")), error.what());
    }

    const QString broken = dir.filePath(QStringLiteral("字幕 1.srt"));
    QVERIFY(testsupport::writeAll(broken, "1\n00:00:01,000 --> 00:00:02,000\na\n\nb\n"));
    try {
        SubRip::readfile(broken);
        QFAIL("a malformed file was read");
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error), broken + QStringLiteral(" line 5: expected a subtitle number or a timing line, found \"b\""));
    }
}

void TestSubRip::largeInputs()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const qint64 hundredMegabytes = qint64(100) * 1024 * 1024;
    const QString tooLarge = QStringLiteral("%1 holds %2 bytes; subtitle documents of more than 67108864 bytes (64 MB) are not read");

    // Sparse, so it costs nothing to write; refused from its size.
    {
        QFile file(QStringLiteral("large.srt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(hundredMegabytes));
    }
    try {
        SubRip::readfile(QStringLiteral("large.srt"));
        QFAIL("a 100 MB file was read");
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error), tooLarge.arg(QStringLiteral("large.srt")).arg(hundredMegabytes));
    }

    // A text line of 16 MB, and eight million blank lines, are read whole.
    const int length = 16 * 1024 * 1024;
    QByteArray bytes = "1\n00:00:01,000 --> 00:00:02,000\n";
    bytes.append(QByteArray(length, 'a'));
    SubtitleRows rows = SubRip::parse(bytes, QStringLiteral("long.srt"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).text.size(), length);

    rows = SubRip::parse(QByteArray(8 * 1024 * 1024, '\n') + "00:00:01,000 --> 00:00:02,000\nend", QStringLiteral("blank.srt"));
    QCOMPARE(describe(rows), QStringList{QStringLiteral("00:00:01.00|00:00:02.00|end")});
}

void TestSubRip::roundTrip_data()
{
    QTest::addColumn<SubtitleRows>("rows");

    QTest::newRow("no rows") << SubtitleRows{};
    QTest::newRow("the example table")
        << SubtitleRows{row("00:00:00.00", "00:00:02.00", QStringLiteral("大家好")),
                        row("00:00:02.00", "00:00:04.00", QStringLiteral("欢迎来到我的频道今天")),
                        row("00:00:04.00", "00:00:05.00", QStringLiteral("来聊聊字幕"))};
    QTest::newRow("centiseconds, long hours, end before start")
        << SubtitleRows{row("00:00:01.05", "00:00:02.99", QStringLiteral("a")), row("99:59:59.99", "100:00:00.01", QStringLiteral("b")),
                        row("00:00:09.00", "00:00:03.00", QStringLiteral("c"))};
    QTest::newRow("texts")
        << SubtitleRows{row("00:00:00.00", "00:00:01.00", QStringLiteral("a,b,,c")),
                        row("00:00:01.00", "00:00:02.00", QStringLiteral(" ")),
                        row("00:00:02.00", "00:00:03.00", QString()),
                        row("00:00:03.00", "00:00:04.00", QStringLiteral("第一行\n第二行\n  第三行  ")),
                        row("00:00:04.00", "00:00:05.00", QStringLiteral("  blanks around  ")),
                        row("00:00:05.00", "00:00:06.00", QStringLiteral("<i>tags</i> {\\an8}\\N 100%1 %2%")),
                        row("00:00:06.00", "00:00:07.00", QStringLiteral("42")),
                        row("00:00:07.00", "00:00:08.00", QStringLiteral("00:00:01,000 --> 00:00:02,000\n7")),
                        row("00:00:08.00", "00:00:09.00", QStringLiteral("😀𠀀\ttab"))};
}

void TestSubRip::roundTrip()
{
    QFETCH(SubtitleRows, rows);

    QCOMPARE(describe(SubRip::parse(SubRip::document(rows), QStringLiteral("round.srt"))), describe(rows));

    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    SubRip::writefile(QStringLiteral("round.srt"), rows);
    QCOMPARE(describe(SubRip::readfile(QStringLiteral("round.srt"))), describe(rows));
}

void TestSubRip::documentBytes()
{
    const SubtitleRows rows = {row("00:00:00.00", "00:00:02.5", QStringLiteral("大家好")),
                               row(" 00:75:00.5 ", "1:2:3", QStringLiteral("上\r\n下\r左\n右")),
                               row("00:00:05.123", "00:00:05.1239", QString())};
    QCOMPARE(SubRip::document(rows),
             QByteArray("1\n00:00:00,000 --> 00:00:02,500\n大家好\n\n"
                        "2\n01:15:00,500 --> 01:02:03,000\n上\n下\n左\n右\n\n"
                        "3\n00:00:05,123 --> 00:00:05,123\n\n"));
    QCOMPARE(SubRip::document({}), QByteArray());
}

void TestSubRip::documentTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("read");

    QTest::newRow("one line") << QStringLiteral("好") << QByteArray("好\n") << QStringLiteral("好");
    QTest::newRow("every line end") << QStringLiteral("a\r\nb\rc\nd") << QByteArray("a\nb\nc\nd\n") << QStringLiteral("a\nb\nc\nd");
    QTest::newRow("blank only") << QStringLiteral(" ") << QByteArray(" \n") << QStringLiteral(" ");
    QTest::newRow("empty") << QString() << QByteArray() << QString();
    // A blank line would end the block and leave the rest as a stray line.
    QTest::newRow("empty line inside") << QStringLiteral("a\n\nb") << QByteArray("a\nb\n") << QStringLiteral("a\nb");
    QTest::newRow("blank line inside") << QStringLiteral("a\n \t\nb") << QByteArray("a\nb\n") << QStringLiteral("a\nb");
    QTest::newRow("leading line break") << QStringLiteral("\na") << QByteArray("a\n") << QStringLiteral("a");
    QTest::newRow("trailing line break") << QStringLiteral("a\r\n") << QByteArray("a\n") << QStringLiteral("a");
    QTest::newRow("line breaks only") << QStringLiteral("\n\r\n") << QByteArray() << QString();
    QTest::newRow("blank first line kept") << QStringLiteral(" \n\nb") << QByteArray(" \nb\n") << QStringLiteral(" \nb");
    QTest::newRow("control characters") << QStringLiteral("a\x01\x7f" "b\x1b\tc") << QByteArray("ab\tc\n") << QStringLiteral("ab\tc");
    QTest::newRow("control character between breaks") << QStringLiteral("a\n\x01\nb") << QByteArray("a\nb\n")
                                                       << QStringLiteral("a\nb");
}

void TestSubRip::documentTexts()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, lines);
    QFETCH(QString, read);

    const QByteArray bytes = SubRip::document({row("00:00:01.00", "00:00:02.00", text)});
    QCOMPARE(bytes, QByteArray("1\n00:00:01,000 --> 00:00:02,000\n") + lines + "\n");
    QCOMPARE(describe(SubRip::parse(bytes, QStringLiteral("texts.srt"))),
             QStringList{QStringLiteral("00:00:01.00|00:00:02.00|") + read});
}

void TestSubRip::documentInvalidTime_data()
{
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<QString>("message");

    const SubtitleRow good = row("00:00:00.00", "00:00:01.00", QStringLiteral("好"));
    QTest::newRow("first row, bad start") << SubtitleRows{row("00:05", "00:00:01.00", QStringLiteral("x")), good}
                                          << QStringLiteral("row 1: ") + badTime.arg(QStringLiteral("00:05"));
    QTest::newRow("third row, bad end")
        << SubtitleRows{good, good, row("00:00:00.00", "00:00:01.5,99:00:00.00,x", QStringLiteral("x"))}
        << QStringLiteral("row 3: ") + badTime.arg(QStringLiteral("00:00:01.5,99:00:00.00,x"));
    QTest::newRow("empty time") << SubtitleRows{good, row("", "00:00:01.00", QStringLiteral("x"))}
                                << QStringLiteral("row 2: ") + badTime.arg(QString());
    QTest::newRow("hours out of range")
        << SubtitleRows{row("1000000000000:00:00.00", "00:00:01.00", QStringLiteral("x"))}
        << QStringLiteral("row 1: invalid time text \"1000000000000:00:00.00\": the hours are out of range");
}

void TestSubRip::documentInvalidTime()
{
    QFETCH(SubtitleRows, rows);
    QFETCH(QString, message);

    try {
        SubRip::document(rows);
        QFAIL("an invalid time text was written");
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error), message);
    }
}

void TestSubRip::writefileReplacesWhole()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const QByteArray old = "1\n00:00:00,000 --> 00:00:01,000\nold\n\n";
    QVERIFY(testsupport::writeAll(QStringLiteral("out.srt"), old));
    const SubtitleRows rows = {row("00:00:00.00", "00:00:02.00", QStringLiteral("大家好")),
                               row("00:00:02.00", "00:00:04.00", QStringLiteral("欢迎"))};

    // An invalid row: nothing is written, the old file stays whole.
    SubtitleRows invalid = rows;
    invalid.append(row("00:00:04.00", "oops", QStringLiteral("x")));
    try {
        SubRip::writefile(QStringLiteral("out.srt"), invalid);
        QFAIL("a table with an invalid time was written");
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error), QStringLiteral("row 3: ") + badTime.arg(QStringLiteral("oops")));
    }
    QCOMPARE(testsupport::readAll(QStringLiteral("out.srt")), old);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.srt")});

    SubRip::writefile(QStringLiteral("out.srt"), rows);
    QCOMPARE(testsupport::readAll(QStringLiteral("out.srt")), SubRip::document(rows));
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.srt")});

    const QString nowhere = dir.filePath(QStringLiteral("missing/out.srt"));
    try {
        SubRip::writefile(nowhere, rows);
        QFAIL("written into a missing folder");
    } catch (const SubtitlesError &error) {
        QVERIFY2(errorText(error).startsWith(QStringLiteral("cannot write ") + nowhere + QStringLiteral(": ")), error.what());
    }
    QVERIFY(!QFileInfo::exists(QStringLiteral("missing")));
}

QTEST_GUILESS_MAIN(TestSubRip)
#include "tst_subrip.moc"
