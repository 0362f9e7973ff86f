// convert from the built program: subtitle files in other encodings and
// shapes become clean UTF-8 SubRip, ASS or WebVTT files, with what the reading did
// said on the standard error stream; an existing output is kept unless
// --overwrite, and the input is never written over.

#include "clisandbox.h"
#include "jobharness.h"

#include "fixtures.h"
#include "fulldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// The same helper as in the check tests; the unnamed namespace keeps each copy private to its own
// test program.
QStringList args(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list << QString::fromUtf8(word);
    return list;
}

// A GBK file as Chinese editors leave it: CR LF, one blank line too many,
// one too few, tags and a timing with a floating-point fraction.
const QString chineseSubRip = QStringLiteral("1\r\n00:00:01,000 --> 00:00:03,000\r\n<i>大家好</i>，欢迎来到我们的频道。\r\n\r\n"
                                             "Hello everyone.\r\n"
                                             "2\r\n00:00:03,000 --> 00:00:05,500.0000000000009\r\n{\\an8}今天我们来聊一聊字幕。\r\n\r\n"
                                             "3\r\n00:00:05,500 --> 00:00:07,000\r\n很多中文字幕文件使用的是国标编码。\r\n");
// What has to come out of chineseSubRip. The line after the stray blank line has no timing under
// it, so it joins row 1 as text; the "2" with no blank line before it still starts a new row,
// because a timing follows. The tags <i> and {\an8} are gone, the fraction .5000000000009 is read
// as ,500, and every row ends in LF and a blank line.
const QByteArray chineseRead = "1\n00:00:01,000 --> 00:00:03,000\n大家好，欢迎来到我们的频道。\nHello everyone.\n\n"
                               "2\n00:00:03,000 --> 00:00:05,500\n今天我们来聊一聊字幕。\n\n"
                               "3\n00:00:05,500 --> 00:00:07,000\n很多中文字幕文件使用的是国标编码。\n\n";

// An ASS document with a sign drawn in two layers, and a row that ends
// before it starts.
const QString typesetAss = QStringLiteral("[Script Info]\r\nScriptType: v4.00+\r\n\r\n[Events]\r\n"
                                          "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
                                          "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\pos(10,10)}歡迎光臨\r\n"
                                          "Dialogue: 1,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\bord0}歡迎光臨\r\n"
                                          "Dialogue: 0,0:00:01.00,0:00:03.00,Sign,,0,0,0,,{\\p1}m 0 0 l 100 0 100 100 0 100\r\n"
                                          "Dialogue: 0,0:00:06.00,0:00:04.50,Default,,0,0,0,,時間倒了\\N第二行\r\n");

// The start of each ASS file expected here; the table rows add their dialogue lines to it. It has
// to match the style the program writes when the test has stored no settings.
QString styledDocument()
{
    return jobtest::documentHeader(QStringLiteral("Arial"), QStringLiteral("15"), QStringLiteral("&H0"), QStringLiteral("&Hffffff"), 0,
                                   QStringLiteral("2"));
}

} // namespace

// Each test writes an input into the media folder of a fresh clitest::Sandbox, runs convert and
// compares the output bytes, the lines on the error stream and the exit status, which is 0 for a
// written output and 1 for a failure. Most of them also make sure that the input is unchanged and
// that nothing stays behind in the working or temporary folder, so a change to the wording, the
// file layout or the cleaning up shows here.
class TestCliConvert : public QObject {
    Q_OBJECT

private slots:
    // Qt Test fills the table from the slot ending in _data, then runs the test of the same name
    // once for each row; the two slots without a table run once.
    void converts_data();
    void converts();
    void outputsInTheWay_data();
    void outputsInTheWay();
    void fullDiskKeepsTheEarlierOutput();
    void unreadableInputs_data();
    void unreadableInputs();
    void textOptions_data();
    void textOptions();
    void leftOutRowsAreSaid();
};

// One row for each pairing of input and output shapes. The encodings are made at run time with
// encodeText from readable text, so this source file stays UTF-8. "said" lists only the notes on
// reading; converts adds the line about writing itself.
void TestCliConvert::converts_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("said"); // the lines before "wrote"

    // GB18030 contains GBK, so a GBK file is read, and reported, as GB18030.
    QTest::newRow("GBK SubRip to SubRip")
        << QStringLiteral("talk.srt") << testsupport::encodeText(chineseSubRip, QStringLiteral("GBK")) << QStringLiteral("talk.utf8.srt")
        << chineseRead << QStringList{QStringLiteral("talk.srt: read as GB18030")};
    // The suffix in capitals must still choose ASS. Row 1 breaks its line with \N, as ASS text
    // does. The length passed to each helper has to agree with its times: 2 whole seconds for row
    // 1, then 250 hundredths for 3.00 to 5.50 and 150 for 5.50 to 7.00.
    QTest::newRow("GB18030 SubRip to ASS")
        << QStringLiteral("talk.srt") << testsupport::encodeText(chineseSubRip, QStringLiteral("GB18030")) << QStringLiteral("talk.ASS")
        << (styledDocument() + jobtest::dialogueLine(QStringLiteral("00:00:01.00"), QStringLiteral("00:00:03.00"), 2,
                                                     QStringLiteral("大家好，欢迎来到我们的频道。\\NHello everyone."), true)
            + jobtest::dialogueLineCentis(QStringLiteral("00:00:03.00"), QStringLiteral("00:00:05.50"), 250,
                                          QStringLiteral("今天我们来聊一聊字幕。"), true)
            + jobtest::dialogueLineCentis(QStringLiteral("00:00:05.50"), QStringLiteral("00:00:07.00"), 150,
                                    QStringLiteral("很多中文字幕文件使用的是国标编码。"), true))
               .toUtf8()
        << QStringList{QStringLiteral("talk.srt: read as GB18030")};
    // The bytes FF FE in front are the little-endian byte-order mark. Of the four events the
    // second repeats the first once its override tags are gone, with the same times, and the third
    // is a drawing under \p1, so two are left out. The notes count rows after that: the reversed
    // one, fourth in the file, is row 2.
    QTest::newRow("UTF-16 ASS to SubRip")
        << QStringLiteral("sign.ass") << QByteArray("\xFF\xFE") + testsupport::encodeText(typesetAss, QStringLiteral("UTF-16LE"))
        << QStringLiteral("sign.srt")
        << QByteArray("1\n00:00:01,000 --> 00:00:03,000\n歡迎光臨\n\n2\n00:00:06,000 --> 00:00:04,500\n時間倒了\n第二行\n\n")
        << QStringList{QStringLiteral("sign.ass: read as UTF-16LE"), QStringLiteral("sign.ass: 2 events left out (1 drawing, 1 duplicate)"),
                       QStringLiteral("sign.ass: row 2 ends before it starts")};
    // The same document with no byte-order mark, under the other suffix read as ASS. The reversed
    // row is reported but still written with its times as they were, so its length is 4.50 - 6.00
    // = -1.50 s, given as -150 hundredths.
    QTest::newRow("Big5 ASS to ASS, the reversed row kept")
        << QStringLiteral("sign.ssa") << testsupport::encodeText(typesetAss, QStringLiteral("BIG5")) << QStringLiteral("clean.ass")
        << (styledDocument() + jobtest::dialogueLine(QStringLiteral("00:00:01.00"), QStringLiteral("00:00:03.00"), 2,
                                                     QStringLiteral("歡迎光臨"), true)
            + jobtest::dialogueLineCentis(QStringLiteral("00:00:06.00"), QStringLiteral("00:00:04.50"), -150,
                                    QStringLiteral("時間倒了\\N第二行"), true))
               .toUtf8()
        << QStringList{QStringLiteral("sign.ssa: read as Big5-HKSCS"), QStringLiteral("sign.ssa: 2 events left out (1 drawing, 1 duplicate)"),
                       QStringLiteral("sign.ssa: row 2 ends before it starts")};
    // WebVTT differs from SubRip in the header line, the dot before the milliseconds and the lack
    // of row numbers. Here the last cue ends with a single line break, while the SubRip output has
    // a blank line after the last row too.
    QTest::newRow("GBK SubRip to WebVTT")
        << QStringLiteral("talk.srt") << testsupport::encodeText(chineseSubRip, QStringLiteral("GBK")) << QStringLiteral("talk.vtt")
        << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:03.000\n大家好，欢迎来到我们的频道。\nHello everyone.\n\n"
                      "00:00:03.000 --> 00:00:05.500\n今天我们来聊一聊字幕。\n\n"
                      "00:00:05.500 --> 00:00:07.000\n很多中文字幕文件使用的是国标编码。\n")
        << QStringList{QStringLiteral("talk.srt: read as GB18030")};
    // The header lines, style block, note, cue name and cue settings are not text and must not
    // reach the output; tags are dropped and &amp; becomes &. The second cue writes its times with
    // commas, which WebVTT does not allow, so it is skipped and reported by its timing line, the
    // 13th of the file. The rows after it are still read, and numbered without a gap.
    QTest::newRow("WebVTT with notes, styles, tags and entities to SubRip")
        << QStringLiteral("web.vtt")
        << QByteArray("WEBVTT\r\nKind: captions\r\n\r\nSTYLE\r\n::cue { color: yellow }\r\n\r\nNOTE 片头\r\n\r\n"
                      "intro\r\n00:01.000 --> 00:03.000 align:start line:0\r\n<v 主持人>大家好</v> &amp; <i>欢迎</i>\r\n\r\n"
                      "00:00:03,000 --> 00:00:05,000\r\nlost\r\n\r\n"
                      "00:05.500 --> 00:07.000\r\n<c.yellow>再见</c>\r\n")
        << QStringLiteral("web.srt")
        << QByteArray("1\n00:00:01,000 --> 00:00:03,000\n大家好 & 欢迎\n\n2\n00:00:05,500 --> 00:00:07,000\n再见\n\n")
        << QStringList{QStringLiteral("web.vtt: 1 entry could not be read and was skipped (line 13)")};
    // UTF-8 input with nothing repaired or skipped gives no notes, so the only line is the one
    // about the written file.
    QTest::newRow("UTF-8 SubRip, nothing to say")
        << QStringLiteral("plain.srt") << QByteArray("1\n00:00:00,000 --> 00:00:02,000\n字幕\n") << QStringLiteral("plain.ass")
        << (styledDocument() + jobtest::dialogueLine(QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), 2,
                                                     QStringLiteral("字幕"), true))
               .toUtf8()
        << QStringList{};
}

// The input of every textOptions row. 软件 stands in rows 1 and 3 and the mistyped 京动 in row 3,
// which gives the counts of replacements expected below; row 1 starts at 1.000 s, which decides
// how far the rows can move earlier.
const QByteArray threeRows = "1\n00:00:01,000 --> 00:00:02,000\n这个软件很好用\n\n2\n00:00:02,500 --> 00:00:04,000\n"
                             "鼠标和内存\n\n3\n00:00:04,000 --> 00:00:05,000\n京动的软件\n\n";

// "written" is a null QByteArray when the run must leave no output. In "line", %1 stands for the
// output's path, %2 for that of the replace list and %3 for that of a list that does not exist.
void TestCliConvert::textOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("list"); // media/fixes.txt
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("written"); // none: no output
    QTest::addColumn<QString>("line");       // the input's last line, after "talk.srt: "

    // The line starting with # is no rule. The plain rule hits once and the re: rule twice, on 软件
    // in rows 1 and 3, where \1 puts back the matched 软, so 3 replacements are counted.
    QTest::newRow("a replace list") << args({"--replace-list", "../media/fixes.txt"})
                                    << QByteArray("# 常见错词\n京动=>京东\nre:(软|硬)件=>\\1体\n") << 0
                                    << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n这个软体很好用\n\n2\n00:00:02,500 --> 00:00:04,000\n"
                                                  "鼠标和内存\n\n3\n00:00:04,000 --> 00:00:05,000\n京东的软体\n\n")
                                    << QStringLiteral("wrote %1; 3 replacements from fixes.txt");
    // A list without a hit is no failure: the rows are written as they were and the count of 0 is
    // still said.
    QTest::newRow("a list that changes nothing") << args({"--replace-list=../media/fixes.txt"}) << QByteArray("错词=>正词\n") << 0
                                                 << threeRows << QStringLiteral("wrote %1; 0 replacements from fixes.txt");
    // The first rule is good, but the second has no "=>", so the whole list is refused with its
    // path and line number and nothing is written.
    QTest::newRow("a bad rule") << args({"--replace-list", "../media/fixes.txt"}) << QByteArray("京动=>京东\n京东\n") << 1
                                << QByteArray()
                                << QStringLiteral("failed: %2, line 2: no \"=>\" in \"京东\": write a rule as 错词=>正词");
    // s2twp changes words as well as characters: 软件 becomes 軟體, 鼠标 becomes 滑鼠 and 内存 becomes 記憶體.
    // The count is of rows changed, not of words.
    QTest::newRow("Taiwan's words") << args({"--script", "s2twp"}) << QByteArray() << 0
                                    << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n這個軟體很好用\n\n2\n00:00:02,500 --> 00:00:04,000\n"
                                                  "滑鼠和記憶體\n\n3\n00:00:04,000 --> 00:00:05,000\n京動的軟體\n\n")
                                    << QStringLiteral("wrote %1; 3 rows converted by s2twp");
    // The script is named first but the list works first. The rule looks for the simplified 软件,
    // which would no longer be there after the conversion; its result 软体 is then turned into 軟體.
    // Plain s2t keeps the mainland words, so 内存 becomes 內存 and not 記憶體.
    QTest::newRow("the list first, then the script")
        << args({"--script=s2t", "--replace-list", "../media/fixes.txt"}) << QByteArray("京动=>京东\n软件=>软体\n") << 0
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n這個軟體很好用\n\n2\n00:00:02,500 --> 00:00:04,000\n"
                      "鼠標和內存\n\n3\n00:00:04,000 --> 00:00:05,000\n京東的軟體\n\n")
        << QStringLiteral("wrote %1; 3 replacements from fixes.txt; 3 rows converted by s2t");
    // Row 1 starts at exactly 1.000 s, so a shift of -1 takes it to zero, the earliest start
    // allowed. The minus sign in a separate word must be read as part of the value and not as
    // another option.
    QTest::newRow("shifted earlier, the first row to zero")
        << args({"--shift", "-1"}) << QByteArray() << 0
        << QByteArray("1\n00:00:00,000 --> 00:00:01,000\n这个软件很好用\n\n2\n00:00:01,500 --> 00:00:03,000\n"
                      "鼠标和内存\n\n3\n00:00:03,000 --> 00:00:04,000\n京动的软件\n\n")
        << QStringLiteral("wrote %1; every row moved by -1.00 s");
    QTest::newRow("shifted later, to the hundredth") << args({"--shift=+0.25"}) << QByteArray() << 0
                                                     << QByteArray("1\n00:00:01,250 --> 00:00:02,250\n这个软件很好用\n\n2\n00:00:02,750 --> "
                                                                   "00:00:04,250\n鼠标和内存\n\n3\n00:00:04,250 --> 00:00:05,250\n"
                                                                   "京动的软件\n\n")
                                                     << QStringLiteral("wrote %1; every row moved by +0.25 s");
    // Half a second too far: 1.00 - 1.50 = -0.50. Rows 2 and 3 could have moved, but the shift
    // applies to all the rows or none, as moving some would spoil the timing between them.
    QTest::newRow("a shift before zero moves nothing")
        << args({"--shift", "-1.5"}) << QByteArray() << 1 << QByteArray()
        << QStringLiteral("failed: a shift of -1.50 s would move row 1 (00:00:01.00 --> 00:00:02.00) to -00:00:00.50, before the "
                          "start of the video, so no row was moved");
    // The options stand in the reverse of the order in which the report names them, so that order
    // does not depend on the command line: replacements, script, shift. The list runs before the
    // conversion here as well, and its one hit is counted as "1 replacement" in the singular.
    QTest::newRow("every option at once")
        << args({"--shift", "2", "--script", "s2twp", "--replace-list", "../media/fixes.txt"}) << QByteArray("京动=>京东\n") << 0
        << QByteArray("1\n00:00:03,000 --> 00:00:04,000\n這個軟體很好用\n\n2\n00:00:04,500 --> 00:00:06,000\n"
                      "滑鼠和記憶體\n\n3\n00:00:06,000 --> 00:00:07,000\n京東的軟體\n\n")
        << QStringLiteral("wrote %1; 1 replacement from fixes.txt; 3 rows converted by s2twp; every row moved by +2.00 s");
    // The empty list column means that no fixes.txt is written, and the option names another file
    // that is never made. The failure must give the system's reason.
    QTest::newRow("no such list") << args({"--replace-list", "../media/none.txt"}) << QByteArray() << 1 << QByteArray()
                                  << QStringLiteral("failed: cannot read %3: No such file or directory");
}

// The options that change the texts or times work on the rows between
// reading and writing; one that cannot be used stops before anything is
// written.
void TestCliConvert::textOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, list);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, written);
    QFETCH(QString, line);
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")), threeRows));
    // An empty list means the option is not under test in that row, so there is no fixes.txt at
    // all.
    if (!list.isEmpty())
        QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/fixes.txt")), list));
    const QString output = box.path(QStringLiteral("media/out.srt"));

    const clitest::RunResult result =
        box.run(QStringList{QStringLiteral("convert"), QStringLiteral("../media/talk.srt"), QStringLiteral("../media/out.srt")}
                + options);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.describe()));
    const QStringList lines = clitest::linesOf(result.err);
    // The last entry is the empty one after the final line break, so the line wanted is the one
    // before it; value() gives an empty string if there are too few lines. The marks are filled in
    // with replace() and not arg(), because arg() fills the lowest number present: a line holding
    // only %3 would get the output's path.
    QCOMPARE(lines.value(lines.size() - 2),
             QStringLiteral("talk.srt: ")
                 + QString(line).replace(QLatin1String("%1"), output)
                       .replace(QLatin1String("%2"), box.path(QStringLiteral("media/fixes.txt")))
                       .replace(QLatin1String("%3"), box.path(QStringLiteral("media/none.txt"))));
    // A null array, not just an empty one, means no output: the run must then have left no file
    // behind, not even an empty one.
    if (written.isNull())
        QVERIFY(!QFileInfo::exists(output));
    else
        QCOMPARE(testsupport::readAll(output), written);
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.srt"))), threeRows);
}

// Rows WebVTT cannot hold are written nowhere without a word.
void TestCliConvert::leftOutRowsAreSaid()
{
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")),
                                  "1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:05,000 --> 00:00:03,000\nb\n"));
    const clitest::RunResult result = box.run(args({"convert", "../media/talk.srt", "../media/talk.vtt"}));
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.vtt"))), QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\na\n"));
    // The reversed row is named twice, first as a note on reading and then as a warning from the
    // writing, before the line that tells where the file went. A row left out on these grounds
    // does not make the run fail: its status is 0.
    QCOMPARE(clitest::linesOf(result.err),
             (QStringList{QStringLiteral("talk.srt: row 2 ends before it starts"),
                          QStringLiteral("talk.srt: warning: left out row 2 of the table: it ends at 00:00:03.00, not after its start "
                                         "00:00:05.00; a WebVTT cue must end after it starts"),
                          QStringLiteral("talk.srt: wrote ") + box.path(QStringLiteral("media/talk.vtt")), QString()}));
}

void TestCliConvert::converts()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, output);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, said);
    // The inputs of several rows come from encodeText; this stops the test if one came out empty,
    // before an empty input could be mistaken for a fault of convert.
    QVERIFY(!bytes.isEmpty());
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    const QString in = box.path(QStringLiteral("media/") + input);
    QVERIFY(testsupport::writeAll(in, bytes));

    const clitest::RunResult result = box.run({QStringLiteral("convert"), QStringLiteral("../media/") + input, QStringLiteral("../media/") + output});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/") + output)), written);
    // The notes on reading, then the line about writing, then the empty entry after the last line
    // break. The input is called by its bare name, the output by its full path.
    const QStringList lines = said + QStringList{input + QStringLiteral(": wrote ") + box.path(QStringLiteral("media/") + output), QString()};
    QCOMPARE(clitest::linesOf(result.err), lines);
    // convert says everything on the error stream, so the standard output stays empty.
    QVERIFY2(result.out.isEmpty(), qPrintable(result.describe()));
    QCOMPARE(testsupport::readAll(in), bytes);
    // The media folder may hold the input and the output and nothing more, such as a temporary
    // file. The names are sorted to match the order of folderEntries, as which comes first differs
    // from row to row.
    QStringList files = {input, output};
    files.sort();
    QCOMPARE(jobtest::folderEntries(box.media()), files);
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// On a full disk the earlier output stays byte for byte, the failure is
// said on the file's line, and the run exits 1.
void TestCliConvert::fullDiskKeepsTheEarlierOutput()
{
    testsupport::FullDisk disk;
    // Where no small disk can be set up the test is skipped with the reason, not failed.
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")),
                                  "1\n00:00:00,000 --> 00:00:02,000\n一句足够长的字幕文本，长到满的磁盘写不下\n"));
    // The output lies on the small disk, outside the sandbox, so it is given by its full path,
    // while the input stays in the media folder.
    const QString output = disk.filePath(QStringLiteral("talk.ass"));
    const QByteArray earlier = "an earlier conversion\n";
    // The earlier output must be written before the disk is filled, as there is no room for it
    // afterwards. Its presence is also why the run needs --overwrite: without it convert would
    // refuse the output before trying to write.
    QVERIFY(testsupport::writeAll(output, earlier));
    QVERIFY(disk.fill());

    const clitest::RunResult result =
        box.run({QStringLiteral("convert"), QStringLiteral("--overwrite"), QStringLiteral("../media/talk.srt"), output});
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    QVERIFY2(clitest::linesOf(result.err)
                 .contains(QStringLiteral("talk.srt: failed: cannot write %1: No space left on device").arg(output)),
             qPrintable(result.describe()));
    QCOMPARE(testsupport::readAll(output), earlier);
    // Only the file that fills the disk and the earlier output may be there, so a half-written
    // temporary file left beside the output would fail the test. QDir::Hidden is needed to list
    // .filler, whose name starts with a dot.
    QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral(".filler"), QStringLiteral("talk.ass")}));
}

// The paths in the arguments are relative to the working folder, while "named" is joined to the
// media folder, because the failure has to give the full, plain path.
void TestCliConvert::outputsInTheWay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("existing"); // made before the run, in the media folder; "link" points at talk.srt
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("named"); // what the failure names, in the media folder

    QTest::newRow("existing output kept") << args({"../media/talk.srt", "../media/out.srt"}) << QStringLiteral("out.srt") << 1
                                          << QStringLiteral("out.srt");
    QTest::newRow("--overwrite replaces it") << args({"--overwrite", "../media/talk.srt", "../media/out.srt"}) << QStringLiteral("out.srt")
                                             << 0 << QString();
    // --overwrite gives leave to replace an earlier output, but not the input itself, which is
    // refused in this row and the two after it.
    QTest::newRow("the input as output") << args({"../media/talk.srt", "../media/talk.srt", "--overwrite"}) << QString() << 1
                                         << QStringLiteral("talk.srt");
    // No folder x is made, so this is the input's path only once the "." and ".." are worked out
    // in the text of the path. The message names the plain path, without the detour.
    QTest::newRow("the input by another path") << args({"../media/talk.srt", "../media/./x/../talk.srt", "--overwrite"}) << QString()
                                               << 1 << QStringLiteral("talk.srt");
    // The two paths differ even when tidied, so the link has to be followed to find that both are
    // one file. The message names the link, which is what the user gave as the output.
    QTest::newRow("a link to the input") << args({"../media/talk.srt", "../media/link.srt", "--overwrite"}) << QStringLiteral("link")
                                         << 1 << QStringLiteral("link.srt");
}

void TestCliConvert::outputsInTheWay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, existing);
    QFETCH(int, exitCode);
    QFETCH(QString, named);
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    const QByteArray input = "1\n00:00:00,000 --> 00:00:02,000\n<b>字幕</b>\n";
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")), input));
    const QByteArray earlier = "an earlier file\n";
    // The link's target is relative, so it is looked up from the media folder that holds the link
    // and reaches talk.srt there.
    if (existing == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("talk.srt"), box.path(QStringLiteral("media/link.srt"))));
    else if (!existing.isEmpty())
        QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/") + existing), earlier));

    const clitest::RunResult result = box.run(QStringList{QStringLiteral("convert")} + arguments);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.describe()));
    // Checked for every row, whatever the exit status: the input keeps its bytes even where it was
    // named as the output under --overwrite.
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.srt"))), input);
    if (exitCode == 0) {
        // Reached by the --overwrite row alone. The text without its <b> tag and the blank line
        // after it show that the new conversion took the place of the earlier file.
        QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/out.srt"))), QByteArray("1\n00:00:00,000 --> 00:00:02,000\n字幕\n\n"));
    } else {
        const QStringList lines = clitest::linesOf(result.err);
        QVERIFY2(lines.size() == 2 && lines.first().startsWith(QStringLiteral("talk.srt: failed: "))
                     && lines.first().contains(box.path(QStringLiteral("media/") + named)),
                 qPrintable(result.describe()));
        // A refusal must leave the earlier output as it was, not emptied or cut short. The rows
        // with the input as output have no earlier file to compare.
        if (existing == QLatin1String("out.srt"))
            QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/out.srt"))), earlier);
    }
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// The failure texts are compared whole, with %1 replaced by the input's full path, so each row
// fixes both the wording and the place of the path.
void TestCliConvert::unreadableInputs_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("bytes"); // none: no file
    QTest::addColumn<QString>("failure");  // what follows "failed: "; %1 stands for the input's path

    QTest::newRow("missing") << QStringLiteral("talk.srt") << QByteArray() << QStringLiteral("cannot read %1: No such file or directory");
    // Refused for its suffix; the message lists the kinds of file that are read, so a new kind has
    // to be added here as well.
    QTest::newRow("another kind of file")
        << QStringLiteral("talk.sub") << QByteArray("{1}{25}a\n")
        << QStringLiteral("cannot import %1: only SubRip (.srt), ASS/SSA (.ass, .ssa) and WebVTT (.vtt) subtitle files are read");
    // The size 10 is given because the literal holds NUL bytes, and without it the array would end
    // at the first one. The literal is split after \x7F since the E that follows would be read as
    // another hexadecimal digit. Counting from 0, the bytes 7F 45 4C 46 02 01 01 are numbers 0 to
    // 6, so the first NUL is byte 7.
    QTest::newRow("a binary file") << QStringLiteral("talk.srt") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10)
                                   << QStringLiteral("%1 line 1 holds a NUL byte (byte 7): it is no text file, or UTF-16 or UTF-32 text "
                                                     "without a byte-order mark; a subtitle document is text");
    // The timing lacks its milliseconds. In a file with other good entries such an entry is
    // skipped with a note, as the WebVTT row of converts shows; here it is the only one, so the
    // whole file fails, with the line and what was expected there.
    QTest::newRow("no entry that reads")
        << QStringLiteral("talk.srt") << QByteArray("1\n00:00:01 --> 00:00:02\nx\n")
        << QStringLiteral("%1: no subtitle entry could be read (line 2: expected a timing line \"hh:mm:ss,mmm --> hh:mm:ss,mmm\", "
                          "found \"00:00:01 --> 00:00:02\")");
}

void TestCliConvert::unreadableInputs()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    const QString in = box.path(QStringLiteral("media/") + input);
    // With no bytes the file is not created, which makes the row for an input that is not there.
    if (!bytes.isEmpty())
        QVERIFY(testsupport::writeAll(in, bytes));

    // The output is given without a folder and would land in the working folder, so the comparison
    // of cwdListing below also shows that a failed read creates no output.
    const clitest::RunResult result = box.run({QStringLiteral("convert"), QStringLiteral("../media/") + input, QStringLiteral("out.srt")});
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    // Exactly one line: a failure is said once, after the input's bare name, with no notes on
    // reading and no "wrote" line.
    QCOMPARE(clitest::linesOf(result.err), (QStringList{input + QStringLiteral(": failed: ") + failure.arg(in), QString()}));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// Needs no display, as only a QCoreApplication is made; the moc output is included after it since
// the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestCliConvert)
#include "tst_cliconvert.moc"
