// burn's encoder and look options from the built program: the settings
// video_quality and encoder_speed and the options --crf, --preset and
// --match-source reach ffmpeg (seen through a stand-in that keeps its
// arguments), nothing of them when nobody chose; the settings' look and
// --outline, --shadow, --box, --margin and their colours shape the
// document of burn and of mux.

#include "clisandbox.h"
#include "jobharness.h"

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A single cue is enough, because the cases look at the encoder's arguments and the style line,
// not at the cue. Its text is outside ASCII, so the tests run on UTF-8 input.
const QByteArray subrip = "1\n00:00:00,000 --> 00:00:03,000\n字幕测试\n\n";

QStringList args(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list << QString::fromUtf8(word);
    return list;
}

// The encoder's arguments among ffmpeg's: what stands between -c:v libx264
// and the first audio codec.
QStringList encoderArguments(const QStringList &arguments)
{
    // Without libx264, from is -1 and the loop merely runs from index 0; the return then discards
    // that result. With "libx264 -preset slow -crf 18 -c:a copy" the loop stops at -c:a and the
    // four words between are returned. The prefix test also matches per-stream forms such as
    // -c:a:0, and -f ends the search when no audio codec is named.
    const qsizetype from = arguments.indexOf(QStringLiteral("libx264"));
    qsizetype to = from + 1;
    while (to < arguments.size() && !arguments.at(to).startsWith(QStringLiteral("-c:a")) && arguments.at(to) != QLatin1String("-f"))
        ++to;
    // The marker text keeps a missing encoder apart from an encoder without arguments: an empty
    // list would join to an empty string and satisfy the rows that expect nothing.
    return from < 0 ? QStringList{QStringLiteral("no libx264")} : arguments.mid(from + 1, to - from - 1);
}

} // namespace

// The clip is made once and shared; each case copies it into a sandbox of its own, so settings and
// output from one row cannot reach the next.
class TestCliBurnOptions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test finds a case's table by name: the slot ending in _data fills the rows, and the slot
    // without the suffix runs once for each. Renaming one means renaming both.
    void encoderChoices_data();
    void encoderChoices();
    void lookOptionsStyleTheDocument_data();
    void lookOptionsStyleTheDocument();
    void muxKeepsTheLook();

private:
    // The directory is deleted with the test object, so the clip in it outlasts all the cases.
    QTemporaryDir m_fixtures;
    QString m_clip;
};

// Qt Test calls this before the first case. If a check fails here, the remaining cases are not
// run, so they may rely on m_clip.
void TestCliBurnOptions::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    m_clip = m_fixtures.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(testsupport::makeTestVideo(m_clip, 3, true));
}

void TestCliBurnOptions::encoderChoices_data()
{
    QTest::addColumn<QByteArray>("settings"); // more lines of [General]
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");    // the encoder's arguments, joined by blanks

    QTest::newRow("nothing chosen") << QByteArray() << QStringList() << QString();
    // Values equal to the defaults count as no choice: although both are written in the settings,
    // neither may reach ffmpeg.
    QTest::newRow("the default file's values") << QByteArray("video_quality=23\nencoder_speed=medium\n")
                                               << QStringList() << QString();
    QTest::newRow("the settings'") << QByteArray("video_quality=30\nencoder_speed=veryfast\n") << QStringList()
                                   << QStringLiteral("-preset veryfast -crf 30");
    // The options name --crf first but -preset is expected first, so the order belongs to the
    // program and not to the command line.
    QTest::newRow("options over the settings") << QByteArray("video_quality=30\nencoder_speed=veryfast\n")
                                               << args({"--crf", "18", "--preset", "slow"})
                                               << QStringLiteral("-preset slow -crf 18");
    // Zero must pass as a real quality, not as "unset". No speed is chosen, so no -preset appears.
    QTest::newRow("--crf over video_quality=source") << QByteArray("video_quality=source\n") << args({"--crf=0"})
                                                     << QStringLiteral("-crf 0");
    // "rate" is no literal argument but a marker that sends encoderChoices() to its bitrate check.
    QTest::newRow("the source's rate") << QByteArray() << args({"--match-source"}) << QStringLiteral("rate");
    QTest::newRow("the source's rate from the settings") << QByteArray("video_quality=source\n") << QStringList()
                                                         << QStringLiteral("rate");
}

void TestCliBurnOptions::encoderChoices()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(box.writeSettings(QString(), QString(), QString(), settings));
    QVERIFY(QFile::copy(m_clip, box.path(QStringLiteral("media/clip.mp4"))));
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")), subrip));
    QTemporaryDir standIn;
    const QString said = box.path(QStringLiteral("arguments"));
    // The body writes one argument per line. Each call truncates the file, so the last call's
    // arguments are the ones compared. The path stands in single quotes and must not contain one
    // itself.
    QVERIFY(jobtest::writeFakeFfmpeg(standIn.filePath(QStringLiteral("ffmpeg")),
                                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + said.toUtf8()
                                         + "'\nprintf burned > \"$out\""));

    const clitest::RunResult result =
        box.run(QStringList{QStringLiteral("burn"), QStringLiteral("--subtitles"), QStringLiteral("../media/talk.srt")}
                    + options + QStringList{QStringLiteral("../media/clip.mp4")},
                standIn.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // Skipping empty parts drops the piece after the final newline.
    const QStringList given = QString::fromUtf8(testsupport::readAll(said)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString encoder = encoderArguments(given).join(QLatin1Char(' '));
    if (expected == QLatin1String("rate")) {
        // The clip's own video rate, capped, with two seconds of buffer.
        const QStringList words = encoderArguments(given);
        // The size is tested first so that the at() calls stay in range. A rate of 50000 would
        // need "-b:v 50000 -maxrate 50000 -bufsize 100000". toLongLong() gives 0 for text such as
        // "50k", so the lower bound also rejects anything but a plain number.
        QVERIFY2(words.size() == 6 && words.at(0) == QLatin1String("-b:v") && words.at(2) == QLatin1String("-maxrate")
                     && words.at(4) == QLatin1String("-bufsize") && words.at(1) == words.at(3)
                     && words.at(5).toLongLong() == 2 * words.at(1).toLongLong() && words.at(1).toLongLong() > 10000,
                 qPrintable(encoder));
    } else {
        QCOMPARE(encoder, expected);
    }
}

void TestCliBurnOptions::lookOptionsStyleTheDocument_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("tail"); // the style line from its OutlineColour on

    QTest::newRow("the default look") << QByteArray() << QStringList()
                                      << QStringLiteral("&Hffffff,&Hffffff,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0");
    // A shadow turns the second colour into half-transparent black, &H80000000. --margin changes
    // only the vertical margin; the two 10s before it stay.
    QTest::newRow("the options")
        << QByteArray() << args({"--outline", "3", "--outline-colour", "black", "--shadow=2", "--margin", "40"})
        << QStringLiteral("&H000000,&H80000000,0,0,0,0,100,100,0,0,1,3,2,2,10,10,40,0");
    // ASS colours run alpha, blue, green, red, and alpha counts transparency: #0000ff at 50
    // percent becomes &H80FF0000. A box sets border style 3 and fills both colours.
    QTest::newRow("a box") << QByteArray() << args({"--box", "--box-colour", "#0000ff", "--box-opacity", "50"})
                           << QStringLiteral("&H80FF0000,&H80FF0000,0,0,0,0,100,100,0,0,3,3,0,2,10,10,10,0");
    // Full opacity is written without alpha digits. The box's outline value is 2 at width 0,
    // against 3 at the default width of 1, so in these rows it is the width plus 2.
    QTest::newRow("the settings' look")
        << QByteArray("outline_width=0\nvertical_margin=0\nbox=true\nbox_opacity=100\nbox_colour=#FFFFFF\n")
        << QStringList() << QStringLiteral("&HFFFFFF,&HFFFFFF,0,0,0,0,100,100,0,0,3,2,0,2,10,10,0,0");
    // Precedence works per value: margin and outline come from the options, while shadow_depth=4,
    // which no option touches, survives.
    QTest::newRow("options over the settings' look")
        << QByteArray("outline_width=0\nvertical_margin=0\nshadow_depth=4\n") << args({"--margin", "200", "--outline", "4"})
        << QStringLiteral("&Hffffff,&H80000000,0,0,0,0,100,100,0,0,1,4,4,2,10,10,200,0");
}

// The document ffmpeg is handed, kept by a stand-in.
void TestCliBurnOptions::lookOptionsStyleTheDocument()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, options);
    QFETCH(QString, tail);
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(box.writeSettings(QString(), QString(), QString(), settings));
    QVERIFY(QFile::copy(m_clip, box.path(QStringLiteral("media/clip.mp4"))));
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")), subrip));
    QTemporaryDir standIn;
    const QString kept = box.path(QStringLiteral("styled.ass"));
    // The relative name requires the program to start ffmpeg in the directory that holds
    // f-final.ass. With && the output is written only after the copy succeeded.
    QVERIFY(jobtest::writeFakeFfmpeg(standIn.filePath(QStringLiteral("ffmpeg")),
                                     "cp f-final.ass '" + kept.toUtf8() + "' && printf burned > \"$out\""));
    const clitest::RunResult result =
        box.run(QStringList{QStringLiteral("burn"), QStringLiteral("--subtitles"), QStringLiteral("../media/talk.srt")}
                    + options + QStringList{QStringLiteral("../media/clip.mp4")},
                standIn.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // The style is the ninth line of the document. value() yields an empty string for a shorter
    // one, so the comparison fails instead of reading out of range.
    const QString line = QString::fromUtf8(testsupport::readAll(kept)).split(QLatin1Char('\n')).value(8);
    QCOMPARE(line, QStringLiteral("Style: ok,Arial,15,&H0,&Hffffff,") + tail);
}

// mux draws what burn would: the same style line in the Matroska track.
void TestCliBurnOptions::muxKeepsTheLook()
{
    clitest::Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(QFile::copy(m_clip, box.path(QStringLiteral("media/clip.mp4"))));
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")), subrip));
    const clitest::RunResult result =
        box.run(args({"mux", "../media/clip.mp4", "--subtitles", "../media/talk.srt", "--output", "../media/clip.mkv",
                      "--box", "--box-colour", "grey", "--margin", "30", "--font", "DejaVuSans"}));
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // The first subtitle track is read back as ASS on standard output. The check uses contains(),
    // so the style line may stand anywhere in ffmpeg's header. Grey is 808080 in either byte
    // order, and --font replaces Arial in the style.
    const testsupport::ProgramResult track = testsupport::runProgram(
        QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                   box.path(QStringLiteral("media/clip.mkv")), QStringLiteral("-map"),
                                   QStringLiteral("0:s:0"), QStringLiteral("-f"), QStringLiteral("ass"), QStringLiteral("-")});
    QVERIFY2(track.output.contains("Style: ok,DejaVuSans,15,&H0,&Hffffff,&H808080,&H808080,0,0,0,0,100,100,0,0,3,3,0,2,10,10,30,0"),
             track.output.constData());
}

// The guiless main creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCliBurnOptions)
#include "tst_cliburnoptions.moc"
