// burn from the built program: the style options shape the burned document
// as the window's controls do (seen through a stand-in ffmpeg that keeps a
// copy of the document it is given), a real burn gives a playable video
// with the subtitle drawn, an existing output is kept unless --overwrite,
// and an interrupt stops ffmpeg and leaves nothing behind. Progress on a
// terminal is one line redrawn in place.

#include "clisandbox.h"
#include "jobharness.h"
#include "realworld.h"

#include "fixtures.h"
#include "subtitlefile.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// Rows as an editor leaves them: a half second, text with commas and braces.
const QByteArray subrip = "1\n00:00:00,000 --> 00:00:03,000\n字幕测试\n\n"
                          "2\n00:00:03,000 --> 00:00:04,500\n好, {不}\n\n";

// The event lines that `subrip` must turn into. The first row lasts 3 whole seconds; the second
// runs from 3.00 to 4.50, which is 150 hundredths. Its braces are expected with backslashes, since
// bare ones would open an override block in an ASS document and hide the text.
QString expectedLines(bool karaoke)
{
    return jobtest::dialogueLine(QStringLiteral("00:00:00.00"), QStringLiteral("00:00:03.00"), 3,
                                 QStringLiteral("字幕测试"), karaoke)
        + jobtest::dialogueLineCentis(QStringLiteral("00:00:03.00"), QStringLiteral("00:00:04.50"), 150,
                                      QStringLiteral("好, \\{不\\}"), karaoke);
}

// Columns on a terminal, as the tests count them: CJK and full-width forms
// take two.
int columnsOf(const QString &text)
{
    int columns = 0;
    // Counting code points rather than QChars keeps a character outside the basic plane from
    // counting twice. "编码 00:02" comes to 10: two wide characters at 2 each, a space and five
    // narrow ones.
    for (const uint c : text.toUcs4())
        columns += (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xFF00 && c <= 0xFF60) ? 2 : 1;
    return columns;
}

// ffmpeg's report at 2.5 s of the 5 s clip, at twice real time; it ends
// when the test creates `go`.
QByteArray reportingFfmpeg(const QString &go)
{
    // The report leaves 2.5 s still to encode, which at double speed takes 1.25 s; the tests
    // expect that as "剩余约 00:01". The loop holds the process open after the report, so a test can
    // be sure of seeing it before the run ends. `$out` is the path the program wants written.
    return "printf 'out_time_us=2500000\\nspeed=2x\\nprogress=continue\\n'\n"
           "printf burned > \"$out\"\n"
           "while [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.01; done\n"
           "printf 'progress=end\\n'";
}

QStringList args(std::initializer_list<const char *> words)
{
    QStringList list;
    // Decoded as UTF-8, so that an argument may hold characters outside Latin-1.
    for (const char *word : words)
        list << QString::fromUtf8(word);
    return list;
}

bool copyInto(const QString &from, const QString &to)
{
    // QFile::copy refuses to replace a file. The result of remove() is not checked because a
    // missing target is the usual case; a target that cannot be removed makes the copy fail
    // instead.
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

class TestCliBurn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void optionsStyleTheDocument_data();
    void optionsStyleTheDocument();
    void realBurnShowsTheSubtitle();
    void subtitleFilesAsFound_data();
    void subtitleFilesAsFound();
    void existingFilesAreKept_data();
    void existingFilesAreKept();
    void interruptStopsFfmpegAndCleansUp_data();
    void interruptStopsFfmpegAndCleansUp();
    void terminalRedrawsOneLine();
    void realWorldFiles_data();
    void realWorldFiles();
    void reportLinesWithoutATerminal();

private:
    // A sandbox with clip.mp4 and talk.srt in its media folder.
    bool fill(const clitest::Sandbox &box) const;
    // A folder holding a stand-in `ffmpeg` running `body`, searched first.
    QString standIn(const QByteArray &body);

    QTemporaryDir m_fixtures;
    QString m_clip;
    // Held through shared pointers because QTemporaryDir cannot be copied. The folders last as
    // long as the test object, so a script is still on disk whenever a child process looks for it.
    QList<std::shared_ptr<QTemporaryDir>> m_standIns;
};

void TestCliBurn::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    m_clip = m_fixtures.filePath(QStringLiteral("clip.mp4"));
    // Five seconds is a length other tests rely on: the reports expect "/ 00:05", and a frame is
    // taken at 4.0 s, after the subtitle has gone.
    QVERIFY(testsupport::makeTestVideo(m_clip, 5, true));
}

bool TestCliBurn::fill(const clitest::Sandbox &box) const
{
    // Stops at the first failure, so a sandbox that could not be made is not written to.
    return box.isValid() && copyInto(m_clip, box.path(QStringLiteral("media/clip.mp4")))
        && testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")), subrip);
}

QString TestCliBurn::standIn(const QByteArray &body)
{
    auto folder = std::make_shared<QTemporaryDir>();
    // An empty result means failure, and callers must check it before the run:
    // Sandbox::environment() leaves PATH unchanged for an empty folder, so the installed ffmpeg
    // would run instead of the script.
    if (!folder->isValid() || !jobtest::writeFakeFfmpeg(folder->filePath(QStringLiteral("ffmpeg")), body))
        return {};
    // Without this the last pointer would go at the return, and the folder would be deleted with
    // the script in it.
    m_standIns << folder;
    return folder->path();
}

void TestCliBurn::optionsStyleTheDocument_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QString>("alignment");
    QTest::addColumn<bool>("karaoke");

    // The values must be streamed in the order of the addColumn() calls above, with the same
    // types; QFETCH finds them by name, but the row is filled by position.
    const auto row = [](const char *name, const QStringList &options, const char *font, const char *size,
                        const char *primary, int spacing, const char *alignment, bool karaoke) {
        QTest::newRow(name) << options << QString::fromUtf8(font) << QString::fromUtf8(size)
                            << QString::fromUtf8(primary) << spacing << QString::fromUtf8(alignment) << karaoke;
    };
    // No options at all, so this row pins down the program's own defaults. The rows below change
    // one or a few of them and expect the rest to stay.
    row("defaults", {}, "Arial", "15", "&H0", 0, "2", true);
    row("red", args({"--colour", "red"}), "Arial", "15", "&H0000FF", 0, "2", true);
    row("blue", args({"--colour", "blue"}), "Arial", "15", "&HFF0000", 0, "2", true);
    // ASS colours are written blue, green, red. Gold is red FF, green D7, blue 00, and so becomes
    // &H00D7FF; the red and blue rows would swap their values if the order were turned round.
    row("gold", args({"--colour=gold"}), "Arial", "15", "&H00D7FF", 0, "2", true);
    // Alignment follows the numeric keypad: 2 is bottom centre and 8 is top centre.
    row("black on top", args({"--colour", "black", "--position", "top"}), "Arial", "15", "&H0", 0, "8", true);
    row("bottom, plain", args({"--position", "bottom", "--mode", "plain"}), "Arial", "15", "&H0", 0, "2", false);
    row("karaoke", args({"--mode", "karaoke"}), "Arial", "15", "&H0", 0, "2", true);
    row("font, largest size, widest spacing", args({"--font", "WenQuanYi Zen Hei", "--size", "50", "--spacing", "10"}),
        "WenQuanYi Zen Hei", "50", "&H0", 10, "2", true);
    // The words "after the video" in this name are read by the test, which then puts the options
    // behind the video. Renaming the row would lose that order without any failure.
    row("smallest size, options after the video", args({"--size", "1", "--spacing", "0"}), "Arial", "1", "&H0", 0,
        "2", true);
}

void TestCliBurn::optionsStyleTheDocument()
{
    QFETCH(QStringList, options);
    QFETCH(QString, font);
    QFETCH(QString, size);
    QFETCH(QString, primary);
    QFETCH(int, spacing);
    QFETCH(QString, alignment);
    QFETCH(bool, karaoke);
    clitest::Sandbox box;
    QVERIFY(fill(box));
    // The stand-in runs in the working base and reads f-final.ass by its
    // bare name, as ffmpeg does.
    const QString kept = box.path(QStringLiteral("styled.ass"));
    const QString fake = standIn("cp f-final.ass '" + kept.toUtf8() + "' && printf burned > \"$out\"");
    QVERIFY(!fake.isEmpty());

    // The paths are relative to the child's current directory, cwd, from which the media folder is
    // one level up.
    QStringList arguments = {QStringLiteral("burn"), QStringLiteral("--subtitles"), QStringLiteral("../media/talk.srt")};
    if (QByteArray(QTest::currentDataTag()).contains("after the video"))
        arguments << QStringLiteral("../media/clip.mp4") << options;
    else
        arguments << options << QStringLiteral("../media/clip.mp4");
    const clitest::RunResult result = box.run(arguments, fake);
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));

    // The whole document is compared, not a part of it, so an extra style or a stray event line
    // fails the test as surely as a wrong value does.
    QCOMPARE(QString::fromUtf8(testsupport::readAll(kept)),
             jobtest::documentHeader(font, size, primary, QStringLiteral("&Hffffff"), spacing, alignment)
                 + expectedLines(karaoke));
    // The result beside the video, put in place whole; nothing else there.
    const QString output = box.path(QStringLiteral("media/clip.subtitled.mp4"));
    QCOMPARE(testsupport::readAll(output), QByteArray("burned"));
    QCOMPARE(jobtest::folderEntries(box.media()),
             (QStringList{QStringLiteral("clip.mp4"), QStringLiteral("clip.subtitled.mp4"), QStringLiteral("talk.srt")}));
    QVERIFY2(result.err.contains("clip.mp4: burning the subtitles in ("), qPrintable(result.describe()));
    QVERIFY2(result.err.contains("clip.mp4: wrote " + output.toUtf8() + "\n"), qPrintable(result.describe()));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// The real ffmpeg: a whole video as long as the source, with the subtitle
// drawn in gold at the top while its row lasts. An .ass file from an editor
// is read as 导入字幕 reads it.
void TestCliBurn::realBurnShowsTheSubtitle()
{
    clitest::Sandbox box;
    QVERIFY(fill(box));
    // The single row lasts from 0 to 3 s. The frames compared below are taken at 1.5 s, while it
    // shows, and at 4.0 s, when it must be gone.
    const QByteArray document = "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
                                "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                                "Dialogue: 0,0:00:00.00,0:00:03.00,Default,,0,0,0,,WWW MMM\n";
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/lines.ass")), document));
    QVERIFY(QDir().mkpath(box.path(QStringLiteral("out"))));
    const QString output = box.path(QStringLiteral("out/burned.mp4"));

    const clitest::RunResult result =
        box.run(args({"burn", "--subtitles", "../media/lines.ass", "--output", "../out/burned.mp4", "--colour", "gold",
                      "--position", "top", "--mode", "plain", "--size", "50", "../media/clip.mp4"}));
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // Reads the same file in this process with the program's own reader, to show that the document
    // counts as exactly one row.
    QCOMPARE(readSubtitleFile(box.path(QStringLiteral("media/lines.ass"))).size(), 1);

    QCOMPARE(jobtest::folderEntries(box.path(QStringLiteral("out"))), QStringList{QStringLiteral("burned.mp4")});
    QCOMPARE(jobtest::decodeProblems(output), QString());
    const double sourceLength = jobtest::videoStreamDuration(m_clip);
    const double outputLength = jobtest::videoStreamDuration(output);
    // The lower bound on the source matters: if neither length could be read and both came back as
    // 0, they would agree within 0.1 s and the check would say nothing.
    QVERIFY2(sourceLength > 4.5 && std::abs(outputLength - sourceLength) < 0.1,
             qPrintable(QStringLiteral("%1 s against %2 s").arg(outputLength).arg(sourceLength)));

    // Each burned frame is set against the source frame of the same moment, so the picture's own
    // movement cancels out, leaving the drawn text and the small losses of encoding.
    const QImage source = jobtest::frameAt(m_clip, 1.5, box.path(QStringLiteral("a.png")));
    const QImage burned = jobtest::frameAt(output, 1.5, box.path(QStringLiteral("b.png")));
    const QImage sourceAfter = jobtest::frameAt(m_clip, 4.0, box.path(QStringLiteral("c.png")));
    const QImage burnedAfter = jobtest::frameAt(output, 4.0, box.path(QStringLiteral("d.png")));
    QVERIFY(!source.isNull() && !burned.isNull() && !sourceAfter.isNull() && !burnedAfter.isNull());
    // Pure gold is 255, 215, 0. The limits leave wide room around it because colour conversion and
    // compression shift and blur the edges of the letters.
    const auto gold = [](QRgb pixel) { return qRed(pixel) > 170 && qGreen(pixel) > 130 && qBlue(pixel) < 100; };
    const jobtest::FrameDifference drawn = jobtest::compareFrames(source, burned, gold);
    const jobtest::FrameDifference after = jobtest::compareFrames(sourceAfter, burnedAfter);
    const QString figures = QStringLiteral("drawn: %1 changed (%2 top, %3 bottom), %4 gold; after: %5 changed")
                                .arg(drawn.changed)
                                .arg(drawn.changedTop)
                                .arg(drawn.changedBottom)
                                .arg(drawn.matching)
                                .arg(after.changed);
    QVERIFY2(drawn.changed >= 500 && drawn.matching >= 300, qPrintable(figures));
    // Shows the position: with 600 changed pixels in the top half, at most 59 may have changed in
    // the bottom half.
    QVERIFY2(drawn.changedTop > 10 * drawn.changedBottom, qPrintable(figures));
    // Encoding alone changes some pixels, so the later frame need not be identical. If 500 pixels
    // changed while the row showed, fewer than 50 may differ after it.
    QVERIFY2(after.changed * 10 < drawn.changed, qPrintable(figures));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

void TestCliBurn::subtitleFilesAsFound_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("subtitles");
    QTest::addColumn<QStringList>("said");   // the lines about the file, in order
    QTest::addColumn<QString>("failure");    // empty: burned
    QTest::addColumn<QString>("events");     // the burned document's event lines

    const QString gbk = QStringLiteral("1\r\n00:00:00,000 --> 00:00:03,000\r\n大家好，欢迎来到我们的频道。\r\n\r\n"
                                       "<i>今天我们来聊一聊字幕。</i>\r\n2\r\n00:00:03,000 --> 00:00:04,500\r\n很多中文字幕文件使用的是国标编码。\r\n");
    QTest::newRow("GBK, blank lines and tags")
        << QStringLiteral("talk.srt") << testsupport::encodeText(gbk, QStringLiteral("GBK")) << QStringList{QStringLiteral("talk.srt: read as GB18030")} << QString()
        << jobtest::dialogueLine(QStringLiteral("00:00:00.00"), QStringLiteral("00:00:03.00"), 3,
                                 QStringLiteral("大家好，欢迎来到我们的频道。\\N今天我们来聊一聊字幕。"), true)
               + jobtest::dialogueLineCentis(QStringLiteral("00:00:03.00"), QStringLiteral("00:00:04.50"), 150,
                                             QStringLiteral("很多中文字幕文件使用的是国标编码。"), true);
    // Burned, it would never be shown: its text would silently be missing.
    QTest::newRow("WebVTT with its header, a note, tags and entities")
        << QStringLiteral("talk.vtt")
        << QByteArray("WEBVTT\nKind: captions\n\nNOTE 片头\n\n1\n00:00.000 --> 00:03.000 line:0\n<v 主持人>大家好</v> &amp; 欢迎\n\n"
                      "00:03.000 --> 00:04.500\n<c.yellow>再见</c>\n")
        << QStringList{} << QString()
        << jobtest::dialogueLine(QStringLiteral("00:00:00.00"), QStringLiteral("00:00:03.00"), 3, QStringLiteral("大家好 & 欢迎"), true)
               + jobtest::dialogueLineCentis(QStringLiteral("00:00:03.00"), QStringLiteral("00:00:04.50"), 150, QStringLiteral("再见"),
                                             true);
    QTest::newRow("a row that ends before it starts")
        << QStringLiteral("talk.srt") << QByteArray("1\n00:00:00,000 --> 00:00:02,000\n好\n\n2\n00:00:04,000 --> 00:00:02,000\n倒\n\nx\n")
        << QStringList{QStringLiteral("talk.srt: row 2 ends before it starts")}
        << QStringLiteral("row 2 of the table: the end time \"00:00:02.00\" lies before the start time \"00:00:04.00\"") << QString();
}

// The subtitle file is read as 导入字幕 reads it, and the run says how before
// it burns; a row the video would never show stops it before ffmpeg runs.
void TestCliBurn::subtitleFilesAsFound()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, subtitles);
    QFETCH(QStringList, said);
    QFETCH(QString, failure);
    QFETCH(QString, events);
    clitest::Sandbox box;
    QVERIFY(fill(box));
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/") + name), subtitles));
    const QString kept = box.path(QStringLiteral("styled.ass"));
    const QString fake = standIn("cp f-final.ass '" + kept.toUtf8() + "' && printf burned > \"$out\"");
    QVERIFY(!fake.isEmpty());

    const clitest::RunResult result = box.run(
        {QStringLiteral("burn"), QStringLiteral("--subtitles"), QStringLiteral("../media/") + name, QStringLiteral("../media/clip.mp4")},
        fake);
    QVERIFY2(result.exitCode == (failure.isEmpty() ? 0 : 1), qPrintable(result.describe()));
    const QStringList lines = clitest::linesOf(result.err);
    QVERIFY2(lines.mid(0, said.size()) == said, qPrintable(result.describe()));
    if (failure.isEmpty()) {
        QCOMPARE(QString::fromUtf8(testsupport::readAll(kept)),
                 jobtest::documentHeader(QStringLiteral("Arial"), QStringLiteral("15"), QStringLiteral("&H0"), QStringLiteral("&Hffffff"), 0,
                                         QStringLiteral("2"))
                     + events);
    } else {
        QVERIFY2(lines.contains(QStringLiteral("../media/clip.mp4: failed: ") + failure), qPrintable(result.describe()));
        QVERIFY(!QFileInfo::exists(kept));
        QCOMPARE(jobtest::folderEntries(box.media()), (QStringList{QStringLiteral("clip.mp4"), name}));
    }
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

void TestCliBurn::existingFilesAreKept_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("existing"); // a file made before the run, relative to the sandbox
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("named");    // what the failure names, relative to the sandbox

    // An empty `existing` means that nothing is made before the run, and an empty `named` goes
    // with the row that succeeds and has no failure to name.
    const auto row = [](const char *name, const QStringList &options, const char *existing, int exitCode,
                        const char *named) {
        QTest::newRow(name) << options << QString::fromUtf8(existing) << exitCode << QString::fromUtf8(named);
    };
    row("default output kept", {}, "media/clip.subtitled.mp4", 1, "media/clip.subtitled.mp4");
    row("named output kept", args({"--output", "../media/mine.mp4"}), "media/mine.mp4", 1, "media/mine.mp4");
    // A plain existence check follows a link and reports a dangling one as missing. This row
    // requires the link itself to count as an existing file.
    row("dangling link kept", args({"--output", "../media/link.mp4"}), "media/link.mp4", 1, "media/link.mp4");
    row("overwrite replaces", args({"--overwrite"}), "media/clip.subtitled.mp4", 0, "");
    // What the run reads is never its output, whatever --overwrite says.
    row("the video as its own output", args({"--output", "../media/clip.mp4", "--overwrite"}), "", 1,
        "media/clip.mp4");
    row("the subtitles as the output", args({"--output", "../media/talk.srt", "--overwrite"}), "", 1,
        "media/talk.srt");
    // Brings its own --subtitles, which keeps the test from adding the usual one.
    row("missing subtitles file", args({"--subtitles", "../media/none.srt"}), "", 1, "media/none.srt");
    row("missing output folder", args({"--output", "../none/clip.mp4"}), "", 1, "none");
}

void TestCliBurn::existingFilesAreKept()
{
    QFETCH(QStringList, options);
    QFETCH(QString, existing);
    QFETCH(int, exitCode);
    QFETCH(QString, named);
    clitest::Sandbox box;
    QVERIFY(fill(box));
    const QString ran = box.path(QStringLiteral("ran"));
    const QString fake = standIn("touch '" + ran.toUtf8() + "' && printf burned > \"$out\"");
    QVERIFY(!fake.isEmpty());
    const QByteArray earlier = "an earlier result\n";
    // The link's target is never created. writeAll() is not used for this row because opening a
    // dangling link for writing would create the target.
    if (existing.endsWith(QStringLiteral("link.mp4")))
        QVERIFY(QFile::link(box.path(QStringLiteral("nowhere")), box.path(existing)));
    else if (!existing.isEmpty())
        QVERIFY(testsupport::writeAll(box.path(existing), earlier));
    // Both inputs are remembered byte for byte before the run, since some rows name them as the
    // output together with --overwrite and they must come through unchanged.
    const QByteArray video = testsupport::readAll(box.path(QStringLiteral("media/clip.mp4")));
    const QByteArray subtitles = testsupport::readAll(box.path(QStringLiteral("media/talk.srt")));

    QStringList arguments = {QStringLiteral("burn")};
    if (!options.contains(QStringLiteral("--subtitles")))
        arguments << QStringLiteral("--subtitles") << QStringLiteral("../media/talk.srt");
    arguments << options << QStringLiteral("../media/clip.mp4");
    const clitest::RunResult result = box.run(arguments, fake);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.describe()));

    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/clip.mp4"))), video);
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.srt"))), subtitles);
    // Picks out the rows where the output is one of the inputs. "media/clip.subtitled.mp4" does
    // not match, as it differs from "media/clip.mp4" right after "clip.".
    if (named.startsWith(QStringLiteral("media/clip.mp4")) || named.startsWith(QStringLiteral("media/talk.srt")))
        QVERIFY2(result.err.contains("failed: --output " + box.path(named).toUtf8() + " is the "), qPrintable(result.describe()));
    if (exitCode == 0) {
        QCOMPARE(testsupport::readAll(box.path(existing)), QByteArray("burned"));
    } else {
        // Refused before any work, with a line naming the video and the file.
        if (!existing.isEmpty() && !existing.endsWith(QStringLiteral("link.mp4")))
            QCOMPARE(testsupport::readAll(box.path(existing)), earlier);
        // The link must still be a link, neither replaced by a video nor removed.
        if (existing.endsWith(QStringLiteral("link.mp4")))
            QVERIFY(QFileInfo(box.path(existing)).isSymLink());
        const QStringList failures = clitest::linesOf(result.err).filter(QStringLiteral("clip.mp4: failed: "));
        // Exactly one failure line is allowed, and it has to show the full path of the file at
        // fault, even where the option gave a relative one.
        QVERIFY2(failures.size() == 1 && failures.first().contains(box.path(named)), qPrintable(result.describe()));
        // Asked only of the rows that made a file beforehand; the others make no claim about
        // whether ffmpeg was started.
        if (!existing.isEmpty())
            QVERIFY(!QFileInfo::exists(ran));
    }
    for (const QString &name : jobtest::folderEntries(box.media()))
        QVERIFY2(!name.endsWith(QStringLiteral(".part")), qPrintable(name));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

void TestCliBurn::interruptStopsFfmpegAndCleansUp_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// ffmpeg has begun writing and would go on for minutes; the signal ends it
// at once, and the run leaves no process, no partial video and no working
// folder.
void TestCliBurn::interruptStopsFfmpegAndCleansUp()
{
    QFETCH(int, signal);
    clitest::Sandbox box;
    QVERIFY(fill(box));
    // The first command makes the partial file that the test waits for. `exec` then turns the
    // shell itself into the sleep, so there is one process to stop and no shell left waiting for a
    // child.
    const QString fake = standIn("printf x > \"$out\"\nexec sleep 600");
    QVERIFY(!fake.isEmpty());
    const QByteArray marker = fake.toUtf8();
    // A failed check returns from the test at once; the guard still runs then, so the ten-minute
    // sleep does not outlive the test.
    const auto cleanup = qScopeGuard([&marker] { clitest::killLeftovers(marker); });

    QProcess child;
    box.prepare(child, args({"burn", "--subtitles", "../media/talk.srt", "../media/clip.mp4"}), fake);
    child.start();
    QVERIFY(child.waitForStarted());
    const QString partial = box.path(QStringLiteral("media/clip.subtitled.mp4.part"));
    // The partial file shows that ffmpeg has begun to write. The second condition ends the wait
    // early when the program has already stopped, and the next line turns that case into a clear
    // message.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(partial) || child.state() == QProcess::NotRunning, 300000);
    QVERIFY2(child.state() == QProcess::Running, "the program ended before the test could interrupt it");
    QVERIFY(child.processId() > 0);
    // The stand-in is found by the scan, beside the program itself.
    const qint64 self = child.processId();
    QList<qint64> running = clitest::processesMentioning(marker);
    running.removeAll(self);
    QVERIFY2(!running.isEmpty(), "the stand-in ffmpeg is not seen running");

    // The signal goes to the program alone and not to its process group, so stopping ffmpeg is
    // left to the program.
    QCOMPARE(::kill(pid_t(self), signal), 0);
    const clitest::RunResult result = clitest::finishRun(child, 300000);
    // 130 is expected for both signals, so SIGTERM does not give the 143 a shell would report for
    // it. A program killed by the signal itself would show as crashed, with exit code -1.
    QVERIFY2(result.finished && result.exitCode == 130, qPrintable(result.describe()));
    QCOMPARE(clitest::processesMentioning(marker), QList<qint64>());
    QCOMPARE(jobtest::folderEntries(box.media()), (QStringList{QStringLiteral("clip.mp4"), QStringLiteral("talk.srt")}));
    QCOMPARE(box.leftInTmp(), QStringList());
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QVERIFY2(result.err.contains("clip.mp4: interrupted\n"), qPrintable(result.describe()));
}

// On a terminal the video's line is redrawn in place, and ends as a line of
// its own saying what was written.
void TestCliBurn::terminalRedrawsOneLine()
{
    clitest::Sandbox box;
    QVERIFY(fill(box));
    const QString go = box.path(QStringLiteral("go"));
    const QString fake = standIn(reportingFfmpeg(go));
    QVERIFY(!fake.isEmpty());
    int master = -1;
    int slave = -1;
    char name[256] = {};
    // Fifty columns: the whole line does not fit, ffmpeg's report must.
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 50;
    // The child gets the slave end as its error stream, opened by name, and sees a terminal of
    // this size; what it writes there is read from the master end.
    QCOMPARE(::openpty(&master, &slave, name, nullptr, &size), 0);
    // The slave end stays open here until the test is over. On Linux, reading the master gives an
    // error while nobody holds the slave, which would otherwise be so before the child starts and
    // after it ends.
    const auto closePty = qScopeGuard([&] {
        ::close(master);
        ::close(slave);
    });
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    QByteArray shown;
    // Takes whatever has arrived and returns. The master is non-blocking, so once the buffer is
    // empty read() gives -1 and the loop ends; on a blocking one it would hang there.
    const auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, int(n));
    };

    QProcess child;
    box.prepare(child, args({"burn", "--subtitles", "../media/talk.srt", "../media/clip.mp4"}), fake);
    // Only the error stream is a terminal; standard output is still a pipe. finishRun() therefore
    // finds no error text, which is why the failure message below adds `shown`.
    child.setStandardErrorFile(QString::fromLocal8Bit(name));
    child.start();
    QVERIFY(child.waitForStarted());
    QDeadlineTimer patience(600000);
    // Each turn waits up to 200 ms for the end, then empties the terminal and looks for the
    // report. The search runs over all the text so far, so a character split between two reads is
    // still found. Writing `go` again on a later turn does no harm, since only its existence
    // counts.
    while (!child.waitForFinished(200) && !patience.hasExpired()) {
        drain(); // keeps the terminal's buffer from filling
        if (shown.contains("编码 00:02"))
            testsupport::writeAll(go, {});
    }
    const clitest::RunResult result = clitest::finishRun(child, 1000);
    // Fetches what was written between the last turn of the loop and the end of the process, the
    // closing line among it.
    drain();
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe() + QString::fromUtf8(shown)));

    // The terminal turns each "\n" into "\r\n".
    const QString text = QString::fromUtf8(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Each redraw begins by returning to the first column and erasing to the end of the line, so a
    // shorter text leaves no remains of a longer one.
    QVERIFY2(text.contains(QStringLiteral("\r\033[K../media/clip.mp4  20%  ")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("../media/clip.mp4: burning the subtitles in (")), qPrintable(text));
    // Every redraw fits the 49 columns left of the cursor; the report shows
    // whole, with the time left, and the bar follows the encoded time.
    // (The closing line is a line of its own, which may wrap.)
    const QStringList redraws = text.split(QStringLiteral("\r\033[K"));
    for (const QString &redraw : redraws)
        QVERIFY2(redraw.contains(QLatin1Char('\n')) || columnsOf(redraw) <= 49, qPrintable(redraw));
    // This line fills the limit exactly: 10 columns of shortened name, 2 spaces, 3 of percentage,
    // 2 spaces and 32 of report make 49. With the full name of 17 columns it would take 56, so the
    // name gives way and the report stays whole. The 2.5 s already encoded show as 00:02.
    QVERIFY2(redraws.contains(QStringLiteral("../m…p.mp4  59%  编码 00:02 / 00:05，剩余约 00:01")), qPrintable(text));
    const QString last = QStringLiteral("\r\033[K../media/clip.mp4: wrote %1\n")
                             .arg(box.path(QStringLiteral("media/clip.subtitled.mp4")));
    // Nothing may follow the closing line, so the progress display must not be drawn again after
    // it.
    QVERIFY2(text.endsWith(last), qPrintable(text));
}

void TestCliBurn::realWorldFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");     // a realworld::Kind, or -1: made by the test itself
    QTest::addColumn<QByteArray>("subtitles");
    QTest::addColumn<QStringList>("wrapper");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line"); // the video's last line; %1 the video, %2 the output
    QTest::addColumn<QString>("streams"); // of the burned video

    // The kind travels as a plain int, so the enum need not be registered with Qt's type system,
    // and -1 can stand for a file the test makes itself.
    const auto row = [](const char *tag, const char *name, int kind, const QByteArray &subtitles, int exitCode,
                        const QString &line, const QString &streams = QString(), const QStringList &wrapper = {}) {
        QTest::newRow(tag) << QString::fromUtf8(name) << kind << subtitles << wrapper << exitCode << line << streams;
    };
    // Both audio tracks must survive with their languages, and the default mark must stay on the
    // second one.
    row("two audio tracks", "bilingual.mp4", int(realworld::Kind::TwoTracks), subrip, 0,
        QStringLiteral("bilingual.mp4: wrote %2"),
        QStringLiteral("video h264 yuv420p 160x120 | audio aac chi | audio aac eng default"));
    // The 10-bit source must come out as 8-bit H.264.
    row("10-bit HEVC", "phone.mp4", int(realworld::Kind::Hevc10), subrip, 0, QStringLiteral("phone.mp4: wrote %2"),
        QStringLiteral("video h264 yuv420p 160x120 | audio aac default"));
    // A damaged source still counts as a success with exit code 0; the test asks for a warning
    // line in addition.
    row("truncated: kept, with a warning", "broken.mp4", int(realworld::Kind::Truncated), subrip, 0,
        QStringLiteral("broken.mp4: wrote %2"), QStringLiteral("video h264 yuv420p 160x120 | audio aac default"));
    // ffmpeg lists a cover picture as a video stream, so finding such a stream is not enough: the
    // program has to tell a picture from a film.
    row("cover art only", "song.mp3", int(realworld::Kind::CoverArtMp3), subrip, 1,
        QStringLiteral("song.mp3: failed: no video track: nothing to burn the subtitles into"));
    // Root could read the file whatever its permissions, so this row runs through the wrapper,
    // which is empty for other users.
    row("unreadable", "locked.mp4", -1, subrip, 1,
        QStringLiteral("locked.mp4: failed: cannot read \"%1\": permission denied"), QString(),
        clitest::withoutFileOverride());
    row("empty", "empty.mp4", -1, subrip, 1, QStringLiteral("empty.mp4: failed: \"%1\" is empty"));
    // The row's only text is a space. The video needs no making, as clip.mp4 is already there from
    // fill().
    row("subtitles without text", "clip.mp4", -1, "1\n00:00:00,000 --> 00:00:01,000\n \n\n", 1,
        QStringLiteral("clip.mp4: failed: the subtitles hold no text: nothing to burn into the video"));
}

// The real ffmpeg on files as users bring them: what comes out, and the
// words of each refusal and warning. No message shows a working path.
void TestCliBurn::realWorldFiles()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QByteArray, subtitles);
    QFETCH(QStringList, wrapper);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    QFETCH(QString, streams);
    clitest::Sandbox box;
    QVERIFY(fill(box));
    const QString video = box.path(QStringLiteral("media/") + name);
    // Kinds from 0 up are generated at a length of 4 s, a number that returns in the warning for
    // the broken file below.
    if (kind >= 0)
        QVERIFY(realworld::make(realworld::Kind(kind), video, 4));
    else if (name == QLatin1String("locked.mp4"))
        QVERIFY(copyInto(m_clip, video) && QFile::setPermissions(video, QFileDevice::Permissions()));
    else if (name == QLatin1String("empty.mp4"))
        QVERIFY(testsupport::writeAll(video, QByteArray()));
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/lines.srt")), subtitles));
    // The default name drops the source's suffix, so song.mp3 would give song.subtitled.mp4.
    const QString output = box.path(QStringLiteral("media/") + Workspace::stem(name) + QStringLiteral(".subtitled.mp4"));

    const clitest::RunResult result =
        box.run({QStringLiteral("burn"), QStringLiteral("--subtitles"), QStringLiteral("../media/lines.srt"),
                 QStringLiteral("../media/") + name},
                QString(), wrapper);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.describe()));
    const QStringList lines = clitest::linesOf(result.err);
    // Uses replace() because arg() fills the lowest marker present: in a line holding only %2, a
    // first arg(video) would land in the output's place.
    QVERIFY2(lines.contains(QStringLiteral("../media/")
                            + QString(line).replace(QStringLiteral("%1"), video).replace(QStringLiteral("%2"), output)),
             qPrintable(result.describe()));
    if (exitCode == 0) {
        QCOMPARE(realworld::describe(realworld::streamsOf(output)), streams);
    } else {
        // A refused video must leave nothing under the output name, not even an empty file.
        QVERIFY(!QFileInfo::exists(output));
    }
    if (name == QLatin1String("broken.mp4")) {
        // Stream number, offset and burned length depend on the ffmpeg in use and are left open.
        // The wording and the source's 4.0 s are fixed, and the anchors allow nothing else on the
        // line.
        static const QRegularExpression warning(
            QStringLiteral("^\\.\\./media/broken\\.mp4: warning: 视频文件可能已损坏，结果已保留：ffmpeg: stream [0-9]+, offset "
                           "0x[0-9a-f]+: partial file; the burned video lasts [0-9.]+ s of the source's 4\\.0 s$"));
        QVERIFY2(lines.filter(warning).size() == 1, qPrintable(result.describe()));
    } else {
        QVERIFY2(!result.err.contains("warning:"), qPrintable(result.describe()));
    }
    // The user's names only: no working folder, no partial file, no banner.
    QVERIFY2(!result.err.contains(box.tmp().toUtf8()), qPrintable(result.describe()));
    QVERIFY2(!result.err.contains(".part"), qPrintable(result.describe()));
    // "libpostproc" belongs to ffmpeg's opening banner and "Qavg" to the closing statistics of its
    // AAC encoder, so between them they catch raw output at either end.
    QVERIFY2(!result.err.contains("libpostproc") && !result.err.contains("Qavg"), qPrintable(result.describe()));
    for (const QString &entry : jobtest::folderEntries(box.media()))
        QVERIFY2(!entry.endsWith(QStringLiteral(".part")), qPrintable(entry));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// Without a terminal, ffmpeg's report is a line of its own: encoded time,
// whole time and time left, as the window's bar shows them.
void TestCliBurn::reportLinesWithoutATerminal()
{
    clitest::Sandbox box;
    QVERIFY(fill(box));
    const QString go = box.path(QStringLiteral("go"));
    const QString fake = standIn(reportingFfmpeg(go));
    QVERIFY(!fake.isEmpty());

    QProcess child;
    box.prepare(child, args({"burn", "--subtitles", "../media/talk.srt", "../media/clip.mp4"}), fake);
    child.start();
    QVERIFY(child.waitForStarted());
    // A check that fails before `go` is written would leave the child waiting for its ffmpeg; the
    // guard ends it then and does nothing after a normal end.
    const auto stopChild = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning && child.processId() > 0) {
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        }
    });
    QByteArray said;
    // Reading empties the process's buffer, so each poll has to add to `said`; testing only the
    // newest piece could miss a report that arrives in two parts.
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardError()).contains("剩余约") || child.state() == QProcess::NotRunning,
                             300000);
    QVERIFY(testsupport::writeAll(go, {}));
    clitest::RunResult result = clitest::finishRun(child, 300000);
    // finishRun() returns only what was still unread, so the text taken while waiting goes in
    // front to restore the full output in its order.
    result.err.prepend(said);
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    const QStringList lines = clitest::linesOf(result.err);
    // The percentage is expected to stay at 20 here, while the terminal shows 59 for the same
    // report; the encoding's own progress appears in the times that follow.
    QVERIFY2(lines.contains(QStringLiteral("../media/clip.mp4: burning the subtitles in (20%) 编码 00:02 / 00:05，剩余约 00:01")),
             qPrintable(result.describe()));
    QVERIFY2(lines.contains(QStringLiteral("../media/clip.mp4: wrote %1").arg(box.path(QStringLiteral("media/clip.subtitled.mp4")))),
             qPrintable(result.describe()));
}

// Starts a QCoreApplication only, so the test needs no display, yet has the event loop that the
// QTRY waits rely on.
QTEST_GUILESS_MAIN(TestCliBurn)
#include "tst_cliburn.moc"
