// check and convert --tidy from the built program: the reading limits of
// the settings file (or the options) checked on every row, one line per row
// that breaks one and a count, with an exit status scripts can gate on;
// 整理字幕 applied before a conversion, its report on the standard error.

#include "clisandbox.h"
#include "jobharness.h"

#include "fixtures.h"

#include <QtTest>

namespace {

// Turns plain literals into the QStringList that a run takes as its arguments. The words are
// decoded as UTF-8, so a non-ASCII argument would come through whole too.
QStringList args(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list << QString::fromUtf8(word);
    return list;
}

// Rows as an editor leaves them: a row too long for a line and touching
// the next, a flash, one read too fast, and a short one with no room after
// it that a neighbour can take.
const QByteArray untidy = "1\n00:00:01,000 --> 00:00:07,000\n今天下午，我们一起去公园散步，然后再去超市买点水果。\n\n"
                          "2\n00:00:07,000 --> 00:00:07,300\n好\n\n"
                          "3\n00:00:09,000 --> 00:00:10,000\n一二三四五六七八九十一二\n\n"
                          "4\n00:00:12,000 --> 00:00:14,000\n谢谢大家\n\n"
                          "5\n00:00:14,000 --> 00:00:14,300\n好的\n\n"
                          "6\n00:00:14,350 --> 00:00:16,000\n再见\n\n";

// What check says of the untidy rows under the default limits. The long row counts 26 characters
// because its three punctuation marks count, and row 3 reads at 12 characters in 1.000 s, which is
// 12.0 a second. Two faults in one row share a line, joined by "; ". Row 6 breaks nothing, having
// no next row to keep a gap from, hence 5 of 6. The empty string at the end matches the empty last
// entry that linesOf gives for output ending in a line break.
const QStringList untidyLines = {
    QStringLiteral("row 1 (00:00:01.00): 26 characters in a line, at most 16; 0.00 seconds before the next row, at least 0.08"),
    QStringLiteral("row 2 (00:00:07.00): shown 0.30 seconds, at least 0.8"),
    QStringLiteral("row 3 (00:00:09.00): 12.0 characters per second, at most 9"),
    QStringLiteral("row 4 (00:00:12.00): 0.00 seconds before the next row, at least 0.08"),
    QStringLiteral("row 5 (00:00:14.00): shown 0.30 seconds, at least 0.8; 0.05 seconds before the next row, at least 0.08"),
    QStringLiteral("5 of 6 rows break a reading limit"),
    QString(),
};

// The same rows tidied: the long one cut at its comma and timed by its
// characters, the flash held on, the fast one held on to nine a second,
// the short one merged with the nearer row (the one before it), and the
// gaps opened.
const QByteArray tidied = "1\n00:00:01,000 --> 00:00:04,310\n今天下午 我们一起去公园散步\n\n"
                          "2\n00:00:04,390 --> 00:00:06,920\n然后再去超市买点水果\n\n"
                          "3\n00:00:07,000 --> 00:00:07,800\n好\n\n"
                          "4\n00:00:09,000 --> 00:00:10,340\n一二三四五六七八九十一二\n\n"
                          "5\n00:00:12,000 --> 00:00:14,270\n谢谢大家好的\n\n"
                          "6\n00:00:14,350 --> 00:00:16,000\n再见\n\n";

} // namespace

// Each test builds its own clitest::Sandbox, puts a subtitle file in its media folder, runs the
// program there and looks at the exit status, both output streams and the files left behind. The
// statuses told apart are 0 when no row breaks a limit, 1 when the file cannot be read, 2 for
// wrong arguments and 3 when at least one row breaks a limit.
class TestCliCheck : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data before the test of the same name, which then runs once
    // for each row of the table. A column must keep the name and type that the test's QFETCH asks
    // for, or the fetch fails at run time.
    void checkSaysEachRowAndCounts_data();
    void checkSaysEachRowAndCounts();
    void checkOfAnUnreadableFile_data();
    void checkOfAnUnreadableFile();
    void checkUsage_data();
    void checkUsage();
    void convertTidies_data();
    void convertTidies();
};

// The expected lines are the whole of the standard output, so any change of wording in the report
// has to be made here as well.
void TestCliCheck::checkSaysEachRowAndCounts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("settings"); // more lines of the settings file
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");

    // Touching rows, flashes and fast rows are all in this one file, so the row exercises four
    // kinds of limit at once: line length, shortest time, speed and gap.
    QTest::newRow("untidy rows") << untidy << QStringList() << QByteArray() << 3 << untidyLines;
    // Also shows that the expected result of tidying is itself within the default limits. It has 6
    // rows again, since one split adds a row and one merge takes one away.
    QTest::newRow("tidy rows") << tidied << QStringList() << QByteArray() << 0
                               << QStringList{QStringLiteral("no row breaks a reading limit (6 rows)"), QString()};
    // Each option is just wide enough: 40 admits the 26 characters, 12.5 the speed of 12.0, 0.3
    // the two rows shown exactly 0.30 s, and 0 the rows that touch, so a value equal to its limit
    // passes. The settings line asks for 5 characters a second, which row 3 would break, so status
    // 0 proves that the option wins. Both ways of giving a value, with = and as the next word, are
    // used.
    QTest::newRow("the options over the settings")
        << untidy << args({"--max-line-characters=40", "--max-characters-per-second", "12.5", "--min-duration", "0.3", "--min-gap", "0"})
        << QByteArray("max_characters_per_second=5\n") << 0
        << QStringList{QStringLiteral("no row breaks a reading limit (6 rows)"), QString()};
    // With no options the settings decide. Row 1 has 13 characters and a space, counted as 14, and
    // lasts 4.31 - 1.00 = 3.31 s; row 2 lasts 6.92 - 4.39 = 2.53 s, just over 2.5. Row 5 stays
    // within both limits with 6 characters and 2.27 s.
    QTest::newRow("the settings' limits")
        << tidied << QStringList() << QByteArray("max_line_characters=8\nmax_duration=2.5\n") << 3
        << QStringList{QStringLiteral("row 1 (00:00:01.00): 14 characters in a line, at most 8; shown 3.31 seconds, at most 2.5"),
                       QStringLiteral("row 2 (00:00:04.39): 10 characters in a line, at most 8; shown 2.53 seconds, at most 2.5"),
                       QStringLiteral("row 4 (00:00:09.00): 12 characters in a line, at most 8"),
                       QStringLiteral("3 of 6 rows break a reading limit"), QString()};
    // A file that exists but holds no bytes is not an error: it has 0 rows and passes, unlike the
    // unreadable inputs of the next test.
    QTest::newRow("an empty file") << QByteArray() << QStringList() << QByteArray() << 0
                                   << QStringList{QStringLiteral("no row breaks a reading limit (0 rows)"), QString()};
}

// Runs check once on a file written into the sandbox and compares the full report, then makes sure
// that checking left no trace.
void TestCliCheck::checkSaysEachRowAndCounts()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, settings);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    clitest::Sandbox box;
    // The settings have to be in place before the run, as they give the limits that no option
    // sets.
    QVERIFY(box.isValid() && box.writeSettings(QString(), QString(), QString(), settings));
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")), file));

    // The options follow the file name here, while checkUsage also puts them before it; both
    // orders have to be understood.
    const clitest::RunResult result =
        box.run(QStringList{QStringLiteral("check"), QStringLiteral("../media/talk.srt")} + options);
    QVERIFY2(result.exitCode == status, qPrintable(result.describe()));
    QCOMPARE(clitest::linesOf(result.out), lines);
    // The report is the result of check, so it belongs on the standard output, and the error
    // stream stays empty even when rows break a limit.
    QVERIFY2(result.err.isEmpty(), qPrintable(result.describe()));
    // check only reads: the subtitle file keeps its bytes, and nothing new may stay in the working
    // folder or the temporary one.
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.srt"))), file);
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// The three ways an input can fail before any row is judged. The column "said" holds the part of
// the message that tells the user which file was meant.
void TestCliCheck::checkOfAnUnreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: no file
    QTest::addColumn<QString>("said");

    QTest::newRow("missing") << QStringLiteral("gone.srt") << QByteArray() << QStringLiteral("gone.srt");
    QTest::newRow("another kind of file") << QStringLiteral("talk.txt") << QByteArray("hello\n") << QStringLiteral("talk.txt");
    // Has a suffix that is read but is a folder. The bytes are empty so that no file is written,
    // and the test makes the folder because the name starts with "folder".
    QTest::newRow("a folder") << QStringLiteral("folder.srt") << QByteArray() << QStringLiteral("folder.srt");
}

// A file that cannot be read must end with status 1, so that a script can tell it from status 3,
// where the file was read and rows broke a limit.
void TestCliCheck::checkOfAnUnreadableFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    if (!bytes.isEmpty())
        QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/") + name), bytes));
    // Keyed on the name alone, so a new table row whose name starts with "folder" becomes a folder
    // too and must leave its bytes empty.
    if (name.startsWith(QLatin1String("folder")))
        QVERIFY(QDir().mkpath(box.path(QStringLiteral("media/") + name)));

    const clitest::RunResult result = box.run({QStringLiteral("check"), QStringLiteral("../media/") + name});
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    QVERIFY2(result.out.isEmpty(), qPrintable(result.describe()));
    const QStringList lines = clitest::linesOf(result.err);
    // Two entries are one message line and the empty one after its line break, so the failure is
    // said once, with the program's name in front.
    QVERIFY2(lines.size() == 2 && lines.first().startsWith(QStringLiteral("orvendel-subtitler: "))
                 && lines.first().contains(said),
             qPrintable(result.describe()));
}

// Each row is a mistake in the arguments, with the word the message has to name. None of the files
// is created, and a file that is not there would give status 1, so status 2 shows that the
// arguments are judged before any file is opened.
void TestCliCheck::checkUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    QTest::newRow("no file") << args({"check"}) << QStringLiteral("FILE");
    QTest::newRow("two files") << args({"check", "a.srt", "b.srt"}) << QStringLiteral("FILE");
    QTest::newRow("line length 0") << args({"check", "--max-line-characters", "0", "a.srt"})
                                   << QStringLiteral("--max-line-characters");
    // One above the largest length: 40 is accepted in checkSaysEachRowAndCounts, 41 is refused,
    // and the row before this refuses 0.
    QTest::newRow("line length 41") << args({"check", "a.srt", "--max-line-characters=41"})
                                    << QStringLiteral("--max-line-characters");
    QTest::newRow("a speed of no characters") << args({"check", "--max-characters-per-second", "0", "a.srt"})
                                              << QStringLiteral("--max-characters-per-second");
    QTest::newRow("a gap with a unit") << args({"check", "--min-gap", "80ms", "a.srt"}) << QStringLiteral("--min-gap");
    QTest::newRow("a negative duration") << args({"check", "--min-duration=-1", "a.srt"}) << QStringLiteral("--min-duration");
    // Each value is acceptable alone; only the pair contradicts itself, as no row could last at
    // least 3 s and at most 2 s. The message names the upper limit.
    QTest::newRow("the shortest longer than the longest")
        << args({"check", "--min-duration", "3", "--max-duration", "2", "a.srt"}) << QStringLiteral("--max-duration");
    QTest::newRow("an option of convert") << args({"check", "--tidy", "a.srt"}) << QStringLiteral("--tidy");
    // The reading limits are options of check alone, just as --tidy above belongs to convert
    // alone; an option given to the other command is refused, not ignored.
    QTest::newRow("check's option given to convert") << args({"convert", "--min-gap", "0.1", "a.srt", "b.srt"})
                                                     << QStringLiteral("--min-gap");
}

// Wrong arguments give status 2, nothing on the standard output, a first error line that names the
// mistake, and the usage after it.
void TestCliCheck::checkUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    clitest::Sandbox box;
    QVERIFY(box.isValid());

    const clitest::RunResult result = box.run(arguments);
    QVERIFY2(result.exitCode == 2, qPrintable(result.describe()));
    QVERIFY2(result.out.isEmpty(), qPrintable(result.describe()));
    // value(0) gives an empty string when there is no line at all, so the check below fails with
    // the run's description instead of stopping on an index out of range.
    const QString first = clitest::linesOf(result.err).value(0);
    QVERIFY2(first.startsWith(QStringLiteral("orvendel-subtitler: ")) && first.contains(named), qPrintable(result.describe()));
    // Holds for the convert row of the table too, so the usage printed after that mistake must
    // also contain check's line.
    QVERIFY2(result.err.contains("orvendel-subtitler check FILE"), qPrintable(result.describe()));
}

void TestCliCheck::convertTidies_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("written"); // empty: only checked below
    QTest::addColumn<QString>("report");

    // The 6 s of the long row are shared by its 13 and 10 characters without marks: 6 × 13/23 =
    // 3.39, so the second part starts at 4.39 and the first ends 0.08 s earlier, at 4.31. The fast
    // row needs 12/9 = 1.333 s, rounded up to 1.34. The report says one row split, one merged and
    // two timings adjusted.
    QTest::newRow("to SubRip") << QStringLiteral("tidy.srt") << QByteArray() << tidied
                               << QStringLiteral("整理：拆分 1 行，合并 1 行，调整 2 处时间");
    // No exact bytes are given, so the test looks only for the two parts with their punctuation.
    // With its marks the first part has 15 characters, still within the 16 that check allows.
    QTest::newRow("to ASS, the marks kept") << QStringLiteral("tidy.ass") << QByteArray("punctuation=keep\n") << QByteArray()
                                            << QStringLiteral("整理：拆分 1 行，合并 1 行，调整 2 处时间");
}

// The tidied rows are written as convert writes any rows, and pass check.
void TestCliCheck::convertTidies()
{
    QFETCH(QString, output);
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, written);
    QFETCH(QString, report);
    clitest::Sandbox box;
    QVERIFY(box.isValid() && box.writeSettings(QString(), QString(), QString(), settings));
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")), untidy));

    const clitest::RunResult result =
        box.run({QStringLiteral("convert"), QStringLiteral("--tidy"), QStringLiteral("../media/talk.srt"), QStringLiteral("../media/") + output});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // The tidying report comes first and without a file name, then the line that gives the
    // output's full path; nothing else may be said.
    QCOMPARE(clitest::linesOf(result.err),
             (QStringList{report, QStringLiteral("talk.srt: wrote ") + box.path(QStringLiteral("media/") + output), QString()}));
    const QByteArray bytes = testsupport::readAll(box.path(QStringLiteral("media/") + output));
    if (!written.isEmpty())
        QCOMPARE(bytes, written);
    else
        QVERIFY2(bytes.contains("今天下午，我们一起去公园散步，") && bytes.contains("然后再去超市买点水果。"), bytes.constData());

    // Feeds the output back to check under the same settings. The tidied times are whole
    // hundredths of a second, so ASS can hold them exactly and no gap or duration shrinks below
    // its limit on the way.
    const clitest::RunResult checked = box.run({QStringLiteral("check"), QStringLiteral("../media/") + output});
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.describe()));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_clicheck.moc"
