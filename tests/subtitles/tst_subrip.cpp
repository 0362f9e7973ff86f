// SubRip files as real ones come, read into table rows and written from them.

#include "fixtures.h"
#include "subrip.h"
#include "subtitlerows.h"
#include "subtitleserror.h"

#include <QtTest>

// The tables of the writing tests travel through test columns, which need the type registered, at
// global scope.
Q_DECLARE_METATYPE(SubtitleRows)

namespace {

using subtitlerows::describe;
using subtitlerows::errorText;
using subtitlerows::row;

// Ends with a line end and a blank line. Variants below cut one or both off, or replace every line
// end.
const QByteArray twoBlocks = "1\n00:00:01,000 --> 00:00:02,500\n大家好\n\n2\n00:00:03,000 --> 00:00:04,000\n欢迎\n\n";
// The rows as describe() prints them: start, end and text joined by bars, with the times in
// hundredths, so 02,500 of the file shows as 02.50.
const QStringList twoRows = {QStringLiteral("00:00:01.00|00:00:02.50|大家好"), QStringLiteral("00:00:03.00|00:00:04.00|欢迎")};

// The placeholder takes the time text just as it stands in the cell. Tests put the row number in
// front of it.
const QString badTime = QStringLiteral("invalid time text \"%1\": expected hours:minutes:seconds in digits, with an optional .fraction");

} // namespace

// The reading tests hand bytes to SubRip and compare the resulting rows in their printed form,
// together with what was skipped or the words of the error. The writing tests compare bytes and
// then, in part, read them back, so the writer is held to what the reader accepts. Tests that
// touch the disk each work in a folder of their own.
class TestSubRip : public QObject {
    Q_OBJECT

private slots:
    // Qt runs a slot ending in _data before the test of the same name and then calls that test
    // once for each data row. Renaming one without the other breaks the pair.
    void readShapes_data();
    void readShapes();
    void readMarkup_data();
    void readMarkup();
    void readSkips_data();
    void readSkips();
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
    void documentLeavesOutUnreadableRows();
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
    // The mark has to be dropped before the first line is looked at, or the 1 behind it would not
    // read as a number.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + twoBlocks << twoRows;
    QTest::newRow("CR LF") << crlf << twoRows;
    QTest::newRow("lone CR") << cr << twoRows;
    // Cuts off the blank line that closes the last block. The next case also removes the line end
    // of the text itself.
    QTest::newRow("no final blank line") << twoBlocks.chopped(1) << twoRows;
    QTest::newRow("no final line end") << twoBlocks.chopped(2) << twoRows;
    // The numbers 7, 3, 3 have no influence: rows keep the order in which the entries stand in the
    // file.
    QTest::newRow("numbers skip, repeat and run backwards")
        << QByteArray("7\n00:00:01,000 --> 00:00:02,000\na\n\n3\n00:00:02,000 --> 00:00:03,000\nb\n\n3\n00:00:03,000 --> "
                      "00:00:04,000\nc\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:02.00|00:00:03.00|b"),
                       QStringLiteral("00:00:03.00|00:00:04.00|c")};
    // A timing line alone is enough to start an entry.
    QTest::newRow("no number") << QByteArray("00:00:01,000 --> 00:00:02,000\na\n\n00:00:03,000 --> 00:00:04,000\nb\n")
                               << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"),
                                              QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // Blanks at the start and end of a text line belong to the text and are kept.
    QTest::newRow("multi-line text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n第一行\n第二行\n  third  \n\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|第一行\n第二行\n  third  ")};
    QTest::newRow("dot before the milliseconds") << QByteArray("1\n00:00:01.000 --> 00:00:02.500\na\n")
                                                 << QStringList{QStringLiteral("00:00:01.00|00:00:02.50|a")};
    // A short fraction is a decimal fraction, as the table reads it.
    QTest::newRow("one and two digits of the fraction") << QByteArray("1\n00:00:01,5 --> 00:00:02,56\na\n")
                                                        << QStringList{QStringLiteral("00:00:01.50|00:00:02.56|a")};
    QTest::newRow("one digit of hours, minutes and seconds") << QByteArray("1\n0:1:2,300 --> 0:1:3,000\na\n")
                                                             << QStringList{QStringLiteral("00:01:02.30|00:01:03.00|a")};
    QTest::newRow("hours past 99") << QByteArray("1\n100:00:00,000 --> 100:00:01,000\na\n")
                                   << QStringList{QStringLiteral("100:00:00.00|100:00:01.00|a")};
    // Rounding can carry: 59.995 seconds become 60.00, which is shown as one minute. The start,
    // 1.994, rounds down to 1.99.
    QTest::newRow("milliseconds rounded to centiseconds") << QByteArray("1\n00:00:01,994 --> 00:00:59,995\na\n")
                                                          << QStringList{QStringLiteral("00:00:01.99|00:01:00.00|a")};
    // Reading neither swaps nor refuses such times; the row shows them as they stand in the file.
    QTest::newRow("end before start") << QByteArray("1\n00:00:05,000 --> 00:00:02,000\na\n")
                                      << QStringList{QStringLiteral("00:00:05.00|00:00:02.00|a")};
    QTest::newRow("blanks after the number and the timing")
        << QByteArray("1 \t\n00:00:01,000 --> 00:00:02,000 \t\na\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a")};
    QTest::newRow("blanks around the arrow, or none")
        << QByteArray("1\n00:00:01,000-->00:00:02,000\na\n\n2\n00:00:03,000\t-->   00:00:04,000\nb\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // Lines holding just a blank or a tab separate entries as empty lines do.
    QTest::newRow("blank lines before, between and after the blocks")
        << QByteArray("\n\n1\n00:00:01,000 --> 00:00:02,000\na\n\n\n \n\t\n2\n00:00:03,000 --> 00:00:04,000\nb\n\n\n\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // What follows the end time after a blank is ignored. Characters joined directly to the time
    // make the timing unreadable, as a case of the skipped entries shows.
    QTest::newRow("coordinates after the timing")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000  X1:100 X2:600 Y1:20 Y2:80\na\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a")};
    // Straight after the timing, a line of blanks is text, while an empty line is not. The writer
    // relies on this to keep a text that is a single blank.
    QTest::newRow("blanks-only first text line") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n \n\n")
                                                 << QStringList{QStringLiteral("00:00:01.00|00:00:02.00| ")};
    QTest::newRow("blanks-only first line, more after") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n \t\nmore\n")
                                                        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00| \t\nmore")};
    // An entry without text still gives a row, with an empty text, and does not count as skipped.
    // The last timing here even ends the document without a line end.
    QTest::newRow("no text line")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n\n3\n00:00:05,000 --> 00:00:06,000")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|"), QStringLiteral("00:00:03.00|00:00:04.00|b"),
                       QStringLiteral("00:00:05.00|00:00:06.00|")};
    // The arrow broken by a blank does not make a timing line, and the closing 12 stays text
    // because no timing follows it.
    QTest::newRow("texts as they stand")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n斜体, {上}  \n100%1 -- > a,b\n12\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|斜体, {上}  \n100%1 -- > a,b\n12")};
    // One blank line too few: the next entry is never merged into the text.
    QTest::newRow("number and timing right after a text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\n2\n00:00:03,000 --> 00:00:04,000\nb\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // A timing line ends the text before it even when it has neither a blank line nor a number in
    // front.
    QTest::newRow("timing right after a text")
        << QByteArray("00:00:01,000 --> 00:00:02,000\na\n00:00:03,000 --> 00:00:04,000\nb\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // The 2 is followed by a timing, so it numbers the next entry and is not the text of the
    // first. Both rows come out empty.
    QTest::newRow("number and timing right after the timing")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n2\n00:00:03,000 --> 00:00:04,000\n\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|"), QStringLiteral("00:00:03.00|00:00:04.00|")};
    // One blank line too many: a line break of the text.
    QTest::newRow("blank line inside a text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nfirst\n\nsecond\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|first\nsecond"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // However many empty or blanks-only lines stand between two text lines, one line break is left
    // of them.
    QTest::newRow("blank lines and blanks-only lines inside a text")
        << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nfirst\r\n \r\n\t\r\n\r\nsecond\r\n  \r\nthird\r\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|first\nsecond\nthird")};
    // The text still belongs to the timing above the blank line. It would be an empty row if a
    // number and a timing came next, as in the case without a text line.
    QTest::newRow("blank line between the timing and the text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\ntext\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|text"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // A number waits across blank lines for its timing, so these entries are neither skipped nor
    // read as text.
    QTest::newRow("blank lines between the number and the timing")
        << QByteArray("1\n\n00:00:01,000 --> 00:00:02,000\na\n\n2\n \n\n00:00:03,000 --> 00:00:04,000\nb\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), QStringLiteral("00:00:03.00|00:00:04.00|b")};
    // Only a number with a timing after it opens an entry: 2 and 3 stay text of the first row, 4
    // numbers the second, and 5 is that one's text.
    QTest::newRow("number lines inside a text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n2\n3\n\n4\n00:00:03,000 --> 00:00:04,000\n5\n")
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|2\n3"), QStringLiteral("00:00:03.00|00:00:04.00|5")};
    // The surplus digits neither break the timing nor shift the value: 08,1234 gives 8.12, not
    // some longer time. Rounding to hundredths still applies, so 07,925 becomes 7.93 and 09,99999
    // becomes 10.00.
    QTest::newRow("fraction with more digits, read by its leading ones")
        << QByteArray("1\n00:00:04,560.0000000000009 --> 00:00:07,925\na\n\n2\n00:00:08,1234 --> 00:00:09,99999\nb\n")
        << QStringList{QStringLiteral("00:00:04.56|00:00:07.93|a"), QStringLiteral("00:00:08.12|00:00:10.00|b")};
    QTest::newRow("control characters removed, tabs kept") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\x01\x7f\tb\x1b\n")
                                                           << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a\tb")};
    // Each of these characters takes two units of a QString, which must stay together.
    QTest::newRow("characters outside the BMP") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n😀𠀀\n")
                                                << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|😀𠀀")};
    // A document with nothing in it is an empty table and no error. An error needs something that
    // was found and could not be read.
    QTest::newRow("empty document") << QByteArray() << QStringList{};
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    QTest::newRow("blank lines only") << QByteArray("\n \r\n\t\r") << QStringList{};
}

void TestSubRip::readShapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);

    const SubtitleImport read = SubRip::read(bytes, QStringLiteral("shapes.srt"));
    QCOMPARE(describe(read.rows), rows);
    // None of the shapes may reach its rows by dropping an entry, so the count is checked along
    // with them.
    QCOMPARE(read.skippedEntries, 0);
    // The shapes are all valid UTF-8, for which no encoding is named.
    QCOMPARE(read.encoding, QString());

    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(testsupport::writeAll(QStringLiteral("shapes.srt"), bytes));
    // The same bytes read from disk must give the same rows as those handed over in memory.
    QCOMPARE(describe(SubRip::readfile(QStringLiteral("shapes.srt"))), rows);
}

void TestSubRip::readMarkup_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("shown");

    QTest::newRow("italic") << QStringLiteral("<i>斜体</i>") << QStringLiteral("斜体");
    QTest::newRow("bold, underline, strike-through")
        << QStringLiteral("<b>粗</b><u>下</u><s>删</s>") << QStringLiteral("粗下删");
    // Case is ignored for each tag on its own, so an upper-case opening goes together with a
    // lower-case closing.
    QTest::newRow("names without case") << QStringLiteral("<I>a</I><B>b</b>") << QStringLiteral("ab");
    QTest::newRow("font with attributes")
        << QStringLiteral("<font color=\"#ffff00\" face='SimHei'>黄</font>") << QStringLiteral("黄");
    // A blank or tab is accepted after the tag's name, before the closing bracket.
    QTest::newRow("blank inside the tag") << QStringLiteral("<i >a</i\t>") << QStringLiteral("a");
    QTest::newRow("override block") << QStringLiteral("{\\an8}上面") << QStringLiteral("上面");
    QTest::newRow("override blocks around words") << QStringLiteral("a{\\b1}b{\\b0}c") << QStringLiteral("abc");
    // Removal has to repeat until nothing more is found. Taking out the inner italic tag joins the
    // rest into a new one, and taking out the inner override block leaves another block around the
    // a; both must go too.
    QTest::newRow("tag formed by removing another") << QStringLiteral("<<i>i>x{\\{\\b1}a}") << QStringLiteral("x");
    // Control characters have to go before the tags are matched, otherwise the tag would appear
    // only after the search and stay in the text.
    QTest::newRow("control character inside a tag") << QStringLiteral("<i\x07>a</\x01i>") << QStringLiteral("a");
    // The first and third lines hold nothing but markup and vanish with their line breaks, leaving
    // no empty lines in the row.
    QTest::newRow("a line of tags only goes")
        << QStringLiteral("{\\an8}\n<i>上</i>\n<b></b>\n下") << QStringLiteral("上\n下");
    // Brackets alone are not enough: a name with blanks before it, a heart, and tags other than
    // the known formatting ones are kept as text.
    QTest::newRow("other angle brackets stay") << QStringLiteral("a < b > c <3 <br> <p>") << QStringLiteral("a < b > c <3 <br> <p>");
    // A block must open with a brace directly followed by a backslash and must be closed. Here one
    // has no backslash, one has it too late and one never ends.
    QTest::newRow("other braces stay") << QStringLiteral("{note} {x\\y} {\\an8") << QStringLiteral("{note} {x\\y} {\\an8");
    // Only the complete opening tag is removed; the closing one lacks its bracket and stays.
    QTest::newRow("unclosed tag stays") << QStringLiteral("<i>a</i") << QStringLiteral("a</i");
}

// Formatting the table cannot hold never reaches a row as text.
void TestSubRip::readMarkup()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);

    // A plain second entry follows, so markup that swallowed the end of its block would show as a
    // missing or changed row.
    const QByteArray bytes = "1\n00:00:01,000 --> 00:00:02,000\n" + written.toUtf8() + "\n\n2\n00:00:03,000 --> 00:00:04,000\nz\n";
    // The parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    QCOMPARE(describe(SubRip::parse(bytes, QStringLiteral("markup.srt"))),
             (QStringList{QStringLiteral("00:00:01.00|00:00:02.00|") + shown, QStringLiteral("00:00:03.00|00:00:04.00|z")}));
}

void TestSubRip::readSkips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("firstLine");

    // A readable entry put behind the damage, to show that reading finds its way back. Its leading
    // line ends close whatever stands before it.
    const QByteArray last = "\n\n9\n00:00:09,000 --> 00:00:10,000\nlast\n";
    const QString lastRow = QStringLiteral("00:00:09.00|00:00:10.00|last");
    const auto broken = [&](const char *name, const char *timing) {
        QTest::newRow(name) << QByteArray("1\n") + timing + "\nlost text\n\nmore lost text" + last << QStringList{lastRow} << 1 << 2;
    };
    broken("arrow of one dash", "00:00:01,000 -> 00:00:02,000");
    // Stricter than the table, whose times may go without a fraction: the writing tests accept
    // 1:2:3 as a cell.
    broken("no milliseconds", "00:00:01 --> 00:00:02");
    broken("three digits of minutes", "00:000:01,000 --> 00:00:02,000");
    broken("colon before the milliseconds", "00:00:01:000 --> 00:00:02:000");
    // Compare the coordinates accepted after a timing, which are set off by blanks.
    broken("letters behind the end", "00:00:01,000 --> 00:00:02,000x");
    broken("negative time", "-00:00:01,000 --> 00:00:02,000");
    broken("no end", "00:00:01,000 -->");

    QTest::newRow("number followed by text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\n\n2\nb") + last
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), lastRow} << 1 << 5;
    // A number with nothing behind it is also a skipped entry, although there is no text to lose.
    QTest::newRow("number at the end") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n\n")
                                       << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a")} << 1 << 5;
    // The two stray lines are separated by a blank line but count as one skip, reported at the
    // first of them.
    QTest::newRow("text before the first entry")
        << QByteArray("WEBVTT\n\nKind: captions") + last << QStringList{lastRow} << 1 << 1;
    QTest::newRow("broken timing inside a text ends it")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\n2\n00:00:03,000 -> 00:00:04,000\nb") + last
        << QStringList{QStringLiteral("00:00:01.00|00:00:02.00|a"), lastRow} << 1 << 5;
    // The stray x and the entries 1 and 3 make three skips, with the readable entry 2 between
    // them. The line reported is that of the first skip alone.
    QTest::newRow("three broken entries")
        << QByteArray("x\n\n1\n00:00:01 --> 00:00:02\na\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n\n3\n0:0:5 -> 0:0:6\nc") + last
        << QStringList{QStringLiteral("00:00:03.00|00:00:04.00|b"), lastRow} << 3 << 1;
}

// An entry that cannot be read is skipped with its text, counted, and the
// rest read.
void TestSubRip::readSkips()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(int, skipped);
    QFETCH(int, firstLine);

    const SubtitleImport read = SubRip::read(bytes, QStringLiteral("skips.srt"));
    QCOMPARE(describe(read.rows), rows);
    QCOMPARE(read.skippedEntries, skipped);
    // Lines are counted from 1.
    QCOMPARE(read.firstSkippedLine, firstLine);
}

void TestSubRip::readBroken_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    // The line number goes in first and the finished reason second, so the reason's own
    // placeholder must already be filled when it is inserted.
    const QString nothing = QStringLiteral("broken.srt: no subtitle entry could be read (line %1: %2)");
    const QString timing = QStringLiteral("expected a timing line \"hh:mm:ss,mmm --> hh:mm:ss,mmm\", found \"%1\"");
    const QString block = QStringLiteral("expected a subtitle number or a timing line, found \"%1\"");

    QTest::newRow("text only") << QByteArray("大家好\n") << nothing.arg(1).arg(block.arg(QStringLiteral("大家好")));
    // Quotes the first 100 characters and an ellipsis, so a line of 300 does not fill the message.
    QTest::newRow("long line quoted in part")
        << QByteArray(300, 'x') << nothing.arg(1).arg(block.arg(QString(100, QLatin1Char('x')) + QStringLiteral("…")));
    QTest::newRow("timings that do not read")
        << QByteArray("1\n00:00:01 --> 00:00:02\na\n\n2\n00:00:02 --> 00:00:03\nb\n")
        << nothing.arg(2).arg(timing.arg(QStringLiteral("00:00:01 --> 00:00:02")));
    QTest::newRow("number only") << QByteArray("\n1\n")
                                 << nothing.arg(2).arg(QStringLiteral("the subtitle number is not followed by a timing line"));

    const QString nul = QStringLiteral("broken.srt line %1 holds a NUL byte (byte %2): it is no text file, or UTF-16 or UTF-32 text "
                                       "without a byte-order mark; a subtitle document is text");
    QTest::newRow("NUL in a text") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\0b\n", 36) << nul.arg(3).arg(33);
    // Bytes are counted from the start of the file, including the three of the mark.
    QTest::newRow("NUL after a byte-order mark") << QByteArray("\xEF\xBB\xBF\0", 4) << nul.arg(1).arg(3);
    QByteArray undetectable = "1\n00:00:01,000 --> 00:00:02,000\n";
    // Adds each byte from 0x80 to 0xFF once. The first of them, 0x80 at offset 32, cannot begin a
    // character in UTF-8, hence the byte and line in the message.
    for (int c = 0x80; c <= 0xFF; ++c)
        undetectable.append(char(c));
    QTest::newRow("no encoding to tell")
        << undetectable
        << QStringLiteral("broken.srt is not UTF-8 (byte 32 on line 3 is not) and its encoding cannot be told: it may be no text "
                          "file; save it as UTF-8");
}

void TestSubRip::readBroken()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    try {
        // Skipping is tolerated as long as something was read. When no entry at all is readable,
        // parse throws instead of returning an empty table.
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
        // Only the beginning is compared, up to the colon after the path; the reason behind it is
        // left open.
        QVERIFY2(errorText(error).startsWith(QStringLiteral("cannot read ") + missing + QStringLiteral(": ")), error.what());
    }

    // The name holds a blank and characters outside ASCII, which must appear unchanged in the
    // message.
    const QString broken = dir.filePath(QStringLiteral("字幕 1.srt"));
    QVERIFY(testsupport::writeAll(broken, "b\n"));
    try {
        SubRip::readfile(broken);
        QFAIL("a malformed file was read");
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error),
                 broken + QStringLiteral(": no subtitle entry could be read (line 1: expected a subtitle number or a timing line, "
                                         "found \"b\")"));
    }
}

void TestSubRip::largeInputs()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    // 104857600 bytes, above the limit of 67108864 that the message states.
    const qint64 hundredMegabytes = qint64(100) * 1024 * 1024;
    const QString tooLarge = QStringLiteral("%1 holds %2 bytes; subtitle documents of more than 67108864 bytes (64 MB) are not read");

    // Sparse, so it costs nothing to write; refused from its size.
    {
        // The inner block closes the file before it is read below.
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
    // At 16 MB this document stays well under the size limit, so just the length of the single
    // line is being tried.
    QByteArray bytes = "1\n00:00:01,000 --> 00:00:02,000\n";
    bytes.append(QByteArray(length, 'a'));
    SubtitleRows rows = SubRip::parse(bytes, QStringLiteral("long.srt"));
    QCOMPARE(rows.size(), 1);
    // Each a is one byte in the file and one unit in the text, so the two lengths must agree
    // exactly.
    QCOMPARE(rows.at(0).text.size(), length);

    // None of the 8388608 blank lines may leave a row or a skipped entry that hides the one at the
    // end, which has no number of its own.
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
    // The fraction .05 must keep its zero on the way through the file, and hours must be able to
    // grow from two digits to three.
    QTest::newRow("centiseconds, long hours, end before start")
        << SubtitleRows{row("00:00:01.05", "00:00:02.99", QStringLiteral("a")), row("99:59:59.99", "100:00:00.01", QStringLiteral("b")),
                        row("00:00:09.00", "00:00:03.00", QStringLiteral("c"))};
    QTest::newRow("texts")
        << SubtitleRows{row("00:00:00.00", "00:00:01.00", QStringLiteral("a,b,,c")),
                        row("00:00:01.00", "00:00:02.00", QStringLiteral(" ")),
                        row("00:00:02.00", "00:00:03.00", QString()),
                        row("00:00:03.00", "00:00:04.00", QStringLiteral("第一行\n第二行\n  第三行  ")),
                        row("00:00:04.00", "00:00:05.00", QStringLiteral("  blanks around  ")),
                        row("00:00:05.00", "00:00:06.00", QStringLiteral("a < b > c {note} \\N 100%1 %2%")),
                        row("00:00:06.00", "00:00:07.00", QStringLiteral("42")),
                        row("00:00:07.00", "00:00:08.00", QStringLiteral("2\n3")),
                        row("00:00:08.00", "00:00:09.00", QStringLiteral("😀𠀀\ttab"))};
}

void TestSubRip::roundTrip()
{
    QFETCH(SubtitleRows, rows);

    // Both sides go through describe, so rows are compared as shown.
    QCOMPARE(describe(SubRip::parse(SubRip::document(rows), QStringLiteral("round.srt"))), describe(rows));

    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    SubRip::writefile(QStringLiteral("round.srt"), rows);
    QCOMPARE(describe(SubRip::readfile(QStringLiteral("round.srt"))), describe(rows));
}

void TestSubRip::documentBytes()
{
    // The cells are typed loosely on purpose. Surrounding blanks are dropped, 75 minutes become
    // 01:15:00, missing digits are filled up, and an end before the start is written as it is.
    // Further digits are cut, not rounded: 5.1239 gives 05,123. The line ends of the second text
    // all become single line feeds.
    const SubtitleRows rows = {row("00:00:00.00", "00:00:02.5", QStringLiteral("大家好")),
                               row(" 00:75:00.5 ", "1:2:3", QStringLiteral("上\r\n下\r左\n右")),
                               row("00:00:05.123", "00:00:05.1239", QString())};
    QCOMPARE(SubRip::document(rows),
             QByteArray("1\n00:00:00,000 --> 00:00:02,500\n大家好\n\n"
                        "2\n01:15:00,500 --> 01:02:03,000\n上\n下\n左\n右\n\n"
                        "3\n00:00:05,123 --> 00:00:05,123\n\n"));
    // An empty table gives an empty file, without even a line end.
    QCOMPARE(SubRip::document({}), QByteArray());
}

void TestSubRip::documentTexts_data()
{
    // The text of the cell, the lines expected in the file, and the text read back, which differs
    // from the first where the writer had to drop something.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("read");

    QTest::newRow("one line") << QStringLiteral("好") << QByteArray("好\n") << QStringLiteral("好");
    QTest::newRow("every line end") << QStringLiteral("a\r\nb\rc\nd") << QByteArray("a\nb\nc\nd\n") << QStringLiteral("a\nb\nc\nd");
    QTest::newRow("blank only") << QStringLiteral(" ") << QByteArray(" \n") << QStringLiteral(" ");
    // No line is written for the text; the blank line that closes the block follows the timing at
    // once.
    QTest::newRow("empty") << QString() << QByteArray() << QString();
    // A blank line would end the block and leave the rest as a stray line.
    QTest::newRow("empty line inside") << QStringLiteral("a\n\nb") << QByteArray("a\nb\n") << QStringLiteral("a\nb");
    QTest::newRow("blank line inside") << QStringLiteral("a\n \t\nb") << QByteArray("a\nb\n") << QStringLiteral("a\nb");
    QTest::newRow("leading line break") << QStringLiteral("\na") << QByteArray("a\n") << QStringLiteral("a");
    QTest::newRow("trailing line break") << QStringLiteral("a\r\n") << QByteArray("a\n") << QStringLiteral("a");
    // Nothing but breaks leaves nothing to write, so it comes back as an empty text.
    QTest::newRow("line breaks only") << QStringLiteral("\n\r\n") << QByteArray() << QString();
    // A line of blanks is kept when it comes first, because the reader takes the line after the
    // timing as text. The same line further down would be dropped.
    QTest::newRow("blank first line kept") << QStringLiteral(" \n\nb") << QByteArray(" \nb\n") << QStringLiteral(" \nb");
    // The literal is split because a b directly after the escape would be read as another
    // hexadecimal digit.
    QTest::newRow("control characters") << QStringLiteral("a\x01\x7f" "b\x1b\tc") << QByteArray("ab\tc\n") << QStringLiteral("ab\tc");
    // Control characters are removed before blank lines are looked for; in the other order an
    // empty line would remain inside the block.
    QTest::newRow("control character between breaks") << QStringLiteral("a\n\x01\nb") << QByteArray("a\nb\n")
                                                       << QStringLiteral("a\nb");
}

void TestSubRip::documentTexts()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, lines);
    QFETCH(QString, read);

    const QByteArray bytes = SubRip::document({row("00:00:01.00", "00:00:02.00", text)});
    // The last line end makes the blank line that closes the block.
    QCOMPARE(bytes, QByteArray("1\n00:00:01,000 --> 00:00:02,000\n") + lines + "\n");
    QCOMPARE(describe(SubRip::parse(bytes, QStringLiteral("texts.srt"))),
             QStringList{QStringLiteral("00:00:01.00|00:00:02.00|") + read});
}

void TestSubRip::documentInvalidTime_data()
{
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<QString>("message");

    // Readable rows around the bad one show that the number in the message counts rows of the
    // table from 1.
    const SubtitleRow good = row("00:00:00.00", "00:00:01.00", QStringLiteral("好"));
    QTest::newRow("first row, bad start") << SubtitleRows{row("00:05", "00:00:01.00", QStringLiteral("x")), good}
                                          << QStringLiteral("row 1 of the table: ") + badTime.arg(QStringLiteral("00:05"));
    // The whole cell is quoted, commas included, rather than the part up to the first comma.
    QTest::newRow("third row, bad end")
        << SubtitleRows{good, good, row("00:00:00.00", "00:00:01.5,99:00:00.00,x", QStringLiteral("x"))}
        << QStringLiteral("row 3 of the table: ") + badTime.arg(QStringLiteral("00:00:01.5,99:00:00.00,x"));
    QTest::newRow("empty time") << SubtitleRows{good, row("", "00:00:01.00", QStringLiteral("x"))}
                                << QStringLiteral("row 2 of the table: ") + badTime.arg(QString());
    // The form is right and the number is too large, which gets words of its own instead of the
    // list of expected parts.
    QTest::newRow("hours out of range")
        << SubtitleRows{row("1000000000000:00:00.00", "00:00:01.00", QStringLiteral("x"))}
        << QStringLiteral("row 1 of the table: invalid time text \"1000000000000:00:00.00\": the hours are out of range");
}

void TestSubRip::documentInvalidTime()
{
    QFETCH(SubtitleRows, rows);
    QFETCH(QString, message);

    try {
        // Called without a list for the rows left out, so the first unreadable time throws and no
        // bytes are returned.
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
    // The bad row comes last, so a writer that put rows into the file as it went would already
    // have destroyed the old content before noticing it.
    invalid.append(row("00:00:04.00", "oops", QStringLiteral("x")));
    try {
        SubRip::writefile(QStringLiteral("out.srt"), invalid);
        QFAIL("a table with an invalid time was written");
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error), QStringLiteral("row 3 of the table: ") + badTime.arg(QStringLiteral("oops")));
    }
    QCOMPARE(testsupport::readAll(QStringLiteral("out.srt")), old);
    // Hidden files are listed too, so a temporary file left behind by the refused export would be
    // noticed.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.srt")});

    SubRip::writefile(QStringLiteral("out.srt"), rows);
    // The old text must be gone entirely and the file hold the same bytes that document returns.
    QCOMPARE(testsupport::readAll(QStringLiteral("out.srt")), SubRip::document(rows));
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.srt")});

    // The folder is not there; writefile has to report that, naming the full path, and must not
    // create the folder.
    const QString nowhere = dir.filePath(QStringLiteral("missing/out.srt"));
    try {
        SubRip::writefile(nowhere, rows);
        QFAIL("written into a missing folder");
    } catch (const SubtitlesError &error) {
        QVERIFY2(errorText(error).startsWith(QStringLiteral("cannot write ") + nowhere + QStringLiteral(": ")), error.what());
    }
    QVERIFY(!QFileInfo::exists(QStringLiteral("missing")));
}

// An export writes the rows it can read, numbered without a gap, and says
// which it left out.
void TestSubRip::documentLeavesOutUnreadableRows()
{
    // The second row has a letter for its seconds. The third shows that a cell may use a comma
    // before the fraction and leave the fraction out.
    const SubtitleRows rows = {row("00:00:00.00", "00:00:01.00", QStringLiteral("一")),
                               row("0:0:x", "00:00:02.00", QStringLiteral("二")),
                               row("0:00:02", "00:00:03,5", QStringLiteral("三"))};
    // Handing over this list changes how a bad row is treated: it is left out and described here
    // instead of stopping the export.
    QStringList leftOut;
    QCOMPARE(SubRip::document(rows, &leftOut),
             QByteArray("1\n00:00:00,000 --> 00:00:01,000\n一\n\n2\n00:00:02,000 --> 00:00:03,500\n三\n\n"));
    // The message gives the position in the table, row 2, while number 2 in the file belongs to
    // the table's third row.
    QCOMPARE(leftOut, QStringList{QStringLiteral("row 2 of the table: ") + badTime.arg(QStringLiteral("0:0:x"))});
}

// Runs the tests on a core application, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestSubRip)
#include "tst_subrip.moc"
