// The command line's own words: usage errors, --help and --version, and a
// settings file that cannot be read, from the built program run as a child
// without a display. None of them touches the current directory or leaves
// anything in the temporary folder.

#include "clisandbox.h"

#include <QtTest>

namespace {

// The syntax lines the usage text must show.
const QStringList syntax = {
    QStringLiteral("orvendel-subtitler generate [--format srt|ass|both] [--output-dir DIR] [--overwrite]"),
    QStringLiteral("[--audio-track N] [--normalize-loudness]"),
    QStringLiteral("[--skip-existing] [--report FILE]"),
    QStringLiteral("[--timing seconds|precise] VIDEO..."),
    QStringLiteral("orvendel-subtitler burn --subtitles FILE [--output FILE.mp4] [--overwrite]"),
    QStringLiteral("[--font NAME] [--size 1-50] [--spacing 0-10]"),
    QStringLiteral("[--colour black|red|blue|gold] [--position bottom|top] [--mode karaoke|plain]"),
    QStringLiteral("orvendel-subtitler convert INPUT OUTPUT [--overwrite]"),
    QStringLiteral("[--replace-list FILE] [--script NAME]"),
    QStringLiteral("[--replace-list FILE] [--script NAME] [--shift SECONDS]"),
    QStringLiteral("orvendel-subtitler mux VIDEO --subtitles FILE --output OUT [--overwrite]"),
    QStringLiteral("orvendel-subtitler --help | --version"),
};

// Looks for the entries as substrings, so indentation, order and any text between them are free to
// change; one missing entry gives false.
bool showsUsage(const QByteArray &text)
{
    const QString shown = QString::fromUtf8(text);
    for (const QString &line : syntax)
        if (!shown.contains(line))
            return false;
    return true;
}

// Puts the options into a burn command that is otherwise complete, so what is refused is the
// option under test. For example {"--size", "0"} gives: burn --subtitles talk.srt --size 0
// talk.mp4.
QStringList burnWith(const QStringList &options)
{
    return QStringList{QStringLiteral("burn"), QStringLiteral("--subtitles"), QStringLiteral("talk.srt")} + options
        + QStringList{QStringLiteral("talk.mp4")};
}

} // namespace

// The tests tell three exit codes apart: 2 for a command line that does not read, with the usage
// on stderr; 0 for help and version, on stdout; and 1 for a run that was understood but cannot go
// on, with a single line on stderr.
class TestCliUsage : public QObject {
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion_data();
    void helpAndVersion();
    void windowWithoutADisplay();
    void unreadableSettingsFailTheRun_data();
    void unreadableSettingsFailTheRun();
};

// The second column is text that the first line of the message must contain: for some rows the
// option, for others the refused value, the missing argument or the accepted choices.
void TestCliUsage::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // what the message must name

    const auto row = [](const char *name, const QStringList &arguments, const char *named) {
        QTest::newRow(name) << arguments << QString::fromUtf8(named);
    };
    // The usage gives 1-50, so 0 and 51 are the nearest whole numbers outside it.
    row("size 0", burnWith({"--size", "0"}), "--size");
    row("size 51", burnWith({"--size", "51"}), "--size");
    // 5 itself is within the range; it is the sign that must be refused.
    row("size with a sign", burnWith({"--size", "+5"}), "--size");
    // Written with an equals sign, so this form of passing a value is covered along with the one
    // that uses two arguments.
    row("size not a number", burnWith({"--size=big"}), "--size");
    row("spacing 11", burnWith({"--spacing", "11"}), "--spacing");
    // The value starts with a dash, yet the message must name --spacing: -1 has to be read as its
    // value and not as an option of its own.
    row("spacing below 0", burnWith({"--spacing", "-1"}), "--spacing");
    row("colour green", burnWith({"--colour", "green"}), "green");
    row("position middle", burnWith({"--position", "middle"}), "middle");
    row("mode fast", burnWith({"--mode", "fast"}), "fast");
    // A comma separates the fields of an ASS style line, so a font name containing one would push
    // the fields after it out of place.
    row("font with a comma", burnWith({"--font", "Arial,Bold"}), "--font");
    row("empty output", burnWith({"--output="}), "--output");
    row("format xyz", {"generate", "--format", "xyz", "talk.mp4"}, "xyz");
    row("generate without a video", {"generate", "--format", "both"}, "VIDEO");
    row("burn without a video", {"burn", "--subtitles", "talk.srt"}, "VIDEO");
    row("burn without subtitles", {"burn", "talk.mp4"}, "--subtitles");
    row("burn with two videos", {"burn", "--subtitles", "talk.srt", "a.mp4", "b.mp4"}, "VIDEO");
    row("unknown option", {"generate", "--bogus", "talk.mp4"}, "bogus");
    // red is a colour that burn accepts, so the refusal is about the command and not about the
    // value. The rows that give one command's option to another work in the same way.
    row("option of the other command", {"generate", "--colour", "red", "talk.mp4"}, "--colour");
    row("generate's option given to burn", burnWith({"--audio-track", "2"}), "--audio-track");
    row("audio track 0", {"generate", "--audio-track", "0", "talk.mp4"}, "--audio-track");
    row("audio track not a number", {"generate", "--audio-track=second", "talk.mp4"}, "--audio-track");
    // --format stands last, so there is no argument left for it to take as its value.
    row("missing value", {"generate", "talk.mp4", "--format"}, "--format");
    row("timing exact", {"generate", "--timing", "exact", "talk.mp4"}, "exact");
    // The choice is matched by case: precise is accepted in lower case alone, and the message
    // repeats the word as it was typed.
    row("timing in capitals", {"generate", "--timing=PRECISE", "talk.mp4"}, "PRECISE");
    row("generate's timing given to burn", burnWith({"--timing", "precise"}), "--timing");
    // The CRF scale of x264 ends at 51 for 8-bit video, so 52 is the first whole number past it.
    row("crf 52", burnWith({"--crf", "52"}), "--crf");
    row("crf with a fraction", burnWith({"--crf", "18.5"}), "--crf");
    // 18 is a plain CRF value; the two options are refused because they are given together, each
    // being a way to set the rate.
    row("crf and the source's rate", burnWith({"--crf", "18", "--match-source"}), "--match-source");
    // placebo is a real x264 preset, but not one that burn takes.
    row("preset placebo", burnWith({"--preset", "placebo"}), "placebo");
    row("burn's crf given to generate", {"generate", "--crf", "18", "talk.mp4"}, "--crf");
    row("outline 5", burnWith({"--outline", "5"}), "--outline");
    row("shadow below 0", burnWith({"--shadow", "-1"}), "--shadow");
    row("box opacity 101", burnWith({"--box-opacity", "101"}), "--box-opacity");
    row("margin 201", burnWith({"--margin", "201"}), "--margin");
    row("an outline colour that does not read", burnWith({"--outline-colour", "pink"}), "pink");
    // The message must name the option here, while the row before expects the value itself.
    row("a box colour of five digits", burnWith({"--box-colour", "#12345"}), "--box-colour");
    row("burn's box given to generate", {"generate", "--box", "talk.mp4"}, "--box");
    row("mux without an output", {"mux", "talk.mp4", "--subtitles", "talk.srt"}, "--output");
    row("mux without subtitles", {"mux", "talk.mp4", "--output", "a.mkv"}, "--subtitles");
    // The subtitles, the video and the output are all given, so what remains to refuse is the kind
    // of the output file.
    row("mux into an AVI", {"mux", "talk.mp4", "--subtitles", "talk.srt", "--output", "a.avi"}, "a.avi");
    row("mux without a video", {"mux", "--subtitles", "talk.srt", "--output", "a.mkv"}, "VIDEO");
    row("mux with two videos", {"mux", "a.mp4", "b.mp4", "--subtitles", "talk.srt", "--output", "a.mkv"}, "VIDEO");
    row("burn's crf given to mux", {"mux", "a.mp4", "--subtitles", "s.srt", "--output", "a.mkv", "--crf", "18"}, "--crf");
    // 0 is refused like any other number out of range, so it cannot be used to mean no limit.
    row("max line characters 0", {"generate", "--max-line-characters", "0", "talk.mp4"}, "--max-line-characters");
    row("max line characters 7", {"generate", "--max-line-characters=7", "talk.mp4"}, "--max-line-characters");
    row("max line characters 41", {"generate", "--max-line-characters", "41", "talk.mp4"}, "--max-line-characters");
    row("max line characters not a number", {"generate", "--max-line-characters", "many", "talk.mp4"},
        "--max-line-characters");
    row("empty report", {"generate", "--report=", "talk.mp4"}, "--report");
    row("report without its value", {"generate", "talk.mp4", "--report"}, "--report");
    row("generate's skip-existing given to burn", burnWith({"--skip-existing"}), "--skip-existing");
    row("generate's report given to convert", {"convert", "--report", "r.json", "a.srt", "b.ass"}, "--report");
    row("convert with one file", {"convert", "talk.srt"}, "OUTPUT");
    // The message must give the number of files found, which shows that all three were counted
    // before the command was refused.
    row("convert with three files", {"convert", "a.srt", "b.srt", "c.srt"}, "3 files");
    row("convert to another kind of file", {"convert", "talk.srt", "talk.sub"}, "talk.sub");
    // .ass does not occur in the arguments, so the message has to offer it by itself and cannot
    // pass by repeating what was typed.
    row("convert to SSA", {"convert", "talk.srt", "talk.ssa"}, ".ass");
    row("a replace list given to burn", burnWith({"--replace-list", "fixes.txt"}), "--replace-list");
    row("an empty replace list", {"convert", "a.srt", "b.srt", "--replace-list="}, "--replace-list");
    // The message must list the accepted names in this order and with these separators, so a new
    // script name changes this row too.
    row("an unknown script", {"convert", "a.srt", "b.srt", "--script", "traditional"}, "s2t|t2s|s2tw|tw2s|s2hk|hk2s|s2twp|tw2sp");
    row("a script in capitals", {"generate", "--script=S2T", "talk.mp4"}, "S2T");
    row("a script given to burn", burnWith({"--script", "s2t"}), "--script");
    row("a shift to the millisecond", {"convert", "a.srt", "b.srt", "--shift", "1.234"}, "1.234");
    // The decimal sign is a point whatever the locale; the equals sign keeps the negative value
    // attached to its option.
    row("a shift with a comma", {"convert", "a.srt", "b.srt", "--shift=-1,5"}, "-1,5");
    row("a shift given to generate", {"generate", "--shift", "1", "talk.mp4"}, "--shift");
    row("option of another command to convert", {"convert", "--format", "srt", "a.srt", "b.ass"}, "--format");
    row("unknown command", {"frobnicate", "talk.mp4"}, "frobnicate");
    row("mistyped command", {"genrate", "talk.mp4"}, "genrate");
    // generate has an --overwrite option, but the command must be the first argument.
    row("an option before the command", {"--overwrite", "generate", "talk.mp4"}, "--overwrite");
    row("an unknown option alone", {"--bogus"}, "--bogus");
    // --help has the short form -h, while --version has none: both -V and -v are unknown options.
    row("-V", {"-V"}, "-V");
    row("-v", {"-v"}, "-v");
}

void TestCliUsage::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    clitest::Sandbox box;
    QVERIFY(box.isValid());

    // The test puts none of the named files in place, so the refusal has to come from the command
    // line alone, before a file is looked for.
    const clitest::RunResult result = box.run(arguments);
    QVERIFY2(result.exitCode == 2, qPrintable(result.describe()));
    QVERIFY2(result.out.isEmpty(), qPrintable(result.describe()));
    // value(0) gives an empty string when nothing was written, so a silent run fails the check
    // below with its description instead of stopping at an index out of range.
    const QString firstLine = clitest::linesOf(result.err).value(0);
    QVERIFY2(firstLine.startsWith(QStringLiteral("orvendel-subtitler: ")) && firstLine.contains(named),
             qPrintable(result.describe()));
    QVERIFY2(showsUsage(result.err), qPrintable(result.describe()));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

void TestCliUsage::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("version");

    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << false;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << false;
    QTest::newRow("generate --help") << QStringList{QStringLiteral("generate"), QStringLiteral("--help")} << false;
    QTest::newRow("convert --help") << QStringList{QStringLiteral("convert"), QStringLiteral("--help")} << false;
    // 99 is out of range, and both the subtitles and the video are missing; -h must still give the
    // help and exit with 0.
    QTest::newRow("help wins over a wrong value")
        << QStringList{QStringLiteral("burn"), QStringLiteral("--size"), QStringLiteral("99"), QStringLiteral("-h")}
        << false;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << true;
}

void TestCliUsage::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, version);
    clitest::Sandbox box;
    QVERIFY(box.isValid());

    const clitest::RunResult result = box.run(arguments);
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QVERIFY2(result.err.isEmpty(), qPrintable(result.describe()));
    // The version is compared as the whole output, so an extra line fails. SUBTITLER_VERSION has
    // to be a string literal, because it is joined to its neighbours at compile time.
    if (version)
        QCOMPARE(result.out, QByteArray("orvendel-subtitler " SUBTITLER_VERSION "\n"));
    else
        QVERIFY2(showsUsage(result.out), qPrintable(result.describe()));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// Without a display the window is not tried: one line says why, exit 1,
// nothing made.
void TestCliUsage::windowWithoutADisplay()
{
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    // No arguments at all and a bare video path both ask for the window. The two runs share one
    // box, so the listing is also checked after the first.
    for (const QStringList &arguments : {QStringList{}, QStringList{QStringLiteral("../media/talk.mp4")}}) {
        const clitest::RunResult result = box.run(arguments);
        QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
        QVERIFY2(result.out.isEmpty(), qPrintable(result.describe()));
        const QStringList lines = clitest::linesOf(result.err);
        // One line with its newline is expected as two entries, the last of them empty.
        QVERIFY2(lines.size() == 2 && lines.last().isEmpty() && lines.first().startsWith(QStringLiteral("orvendel-subtitler: no display found")),
                 qPrintable(result.describe()));
        QCOMPARE(box.cwdListing(), box.cwdAtStart());
    }
}

void TestCliUsage::unreadableSettingsFailTheRun_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("named");

    // The length is passed because the constructor would otherwise stop at the NUL byte and the
    // file would hold plain text. There is no key to name in this row, so it checks just the file
    // name.
    QTest::newRow("a NUL byte") << QByteArray("[General]\nasr_host=a\0b\n", 21) << QString();
    // The keys themselves are never quoted.
    QTest::newRow("a short secret key")
        << QByteArray("[General]\nasr_host=127.0.0.1:9\n"
                      "asr_credentials=0123456789abcdef0123456789abcdef:fedcba9876543210fedcba987654321\n")
        << QStringLiteral("asr_credentials");
    QTest::newRow("subtitle_timing neither seconds nor precise")
        << QByteArray("[General]\nsubtitle_timing=exact\n") << QStringLiteral("line 2: subtitle_timing");
    QTest::newRow("max_line_characters out of range")
        << QByteArray("[General]\nmax_line_characters=7\n") << QStringLiteral("line 2: max_line_characters");
    QTest::newRow("min_gap out of range") << QByteArray("min_gap=-1\n") << QStringLiteral("line 1: min_gap");
}

// The settings are read and checked before any work; the message names the
// file and, for a malformed value, its key.
void TestCliUsage::unreadableSettingsFailTheRun()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, named);
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    // The file is written byte by byte as the row gives it, replacing anything the sandbox put
    // there, so the line numbers in the messages hold.
    QFile file(box.settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(settings) == settings.size());
    // Closing flushes the buffer; the child could otherwise read an empty or partial file.
    file.close();

    const clitest::RunResult result = box.run({QStringLiteral("generate"), QStringLiteral("../media/talk.mp4")});
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    const QStringList lines = clitest::linesOf(result.err);
    QVERIFY2(lines.size() == 2 && lines.last().isEmpty(), qPrintable(result.describe()));
    QVERIFY2(lines.first().contains(box.settingsFile()) && lines.first().contains(named), qPrintable(result.describe()));
    // The patterns are runs of characters from the parts before and after the colon in
    // asr_credentials, so a message that quotes the value fails.
    QVERIFY2(!result.err.contains("0123456789abcdef") && !result.err.contains("fedcba987654321"),
             qPrintable(result.describe()));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cliusage.moc"
