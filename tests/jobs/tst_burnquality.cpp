// The burn-in's quality and speed: the settings and the command line's
// choices become libx264's arguments, nothing at all when nobody chose;
// the real ffmpeg burns at the chosen quality, and at the source's bitrate
// to about the source's size.

#include "burninjob.h"
#include "burnquality.h"
#include "jobharness.h"

#include "fixtures.h"
#include "joberror.h"
#include "realworld.h"
#include "transcoder.h"
#include "workspace.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <utility>

namespace {

// The row is on screen from 0.5 s to 3.5 s, so it lies within the four-second clip and is showing
// at 1.5 s, where the last test takes its frames.
const SubtitleRows rows = {
    {QStringLiteral("00:00:00.50"), QStringLiteral("00:00:03.50"), QStringLiteral("画质测试 quality")},
};

using jobtest::failureOf;

// Each call builds a new snapshot with the same row, so a test can alter the look of its own copy
// without changing what another test burns.
ControlSnapshot snapshotFor(const QString &video)
{
    return jobtest::goldSnapshot(video, rows, QStringLiteral("DejaVu Sans"), 30);
}

} // namespace

// QTest::addColumn and QFETCH carry their values in QVariant, which needs these types registered.
// The macro has to stand at global scope and come before the first addColumn that names the type.
Q_DECLARE_METATYPE(BurnQuality)
Q_DECLARE_METATYPE(realworld::Kind)
Q_DECLARE_METATYPE(EncodeChoice)

class TestBurnQuality : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the tests as private slots: it runs initTestCase once before the others, and
    // before a test it calls the slot of the same name ending in _data, then the test once for
    // each row. Renaming a test without its _data slot leaves it with no rows to fetch.
    void initTestCase();
    void choicesBecomeArguments_data();
    void choicesBecomeArguments();
    void settingsGiveTheQuality();
    void ffmpegIsHandedTheChoice_data();
    void ffmpegIsHandedTheChoice();
    void qualityDecidesTheSize();
    void matchingTheSourceKeepsItsSize_data();
    void matchingTheSourceKeepsItsSize();
    void realWorldShapesWithEachOption_data();
    void realWorldShapesWithEachOption();

private:
    // Deleted with the test object, so the clip outlasts every test that burns it.
    QTemporaryDir m_fixtures;
    // Empty until initTestCase has set it; the tests use it as an input and write their own
    // encodes under other names.
    QString m_clip;
};

void TestBurnQuality::initTestCase()
{
    // A failed check here makes Qt Test skip the rest of the class, so no test runs against a clip
    // that was not made.
    QVERIFY(m_fixtures.isValid());
    // Busy enough that the quality shows in the size.
    m_clip = m_fixtures.filePath(QStringLiteral("clip.mp4"));
    // Later checks rest on this recipe: 640x360, yuv420p and one AAC track are what
    // qualityDecidesTheSize expects to find again in its burned file.
    QVERIFY(realworld::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=640x360:rate=25:duration=4"), QStringLiteral("-f"),
                               QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=f=440:d=4"),
                               QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                               QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                               QStringLiteral("-c:a"), QStringLiteral("aac"), m_clip}));
}

void TestBurnQuality::choicesBecomeArguments_data()
{
    // An EncodeChoice lists quality, preset and bitrate in that order; an empty optional or an
    // empty string stands for a value that was not chosen.
    QTest::addColumn<BurnQuality>("quality");
    QTest::addColumn<EncodeChoice>("choice");

    QTest::newRow("the encoder's own defaults: nothing") << BurnQuality{} << EncodeChoice{};
    // 23 and medium are libx264's own defaults, so naming them must give the same empty choice as
    // naming nothing.
    QTest::newRow("23 and medium named: still nothing")
        << BurnQuality{23, false, QStringLiteral("medium")} << EncodeChoice{};
    QTest::newRow("a quality") << BurnQuality{18, false, QStringLiteral("medium")}
                               << EncodeChoice{18, QString(), std::nullopt};
    // Quality 0 is a real choice and must stay distinct from an empty optional; code that tested
    // the number for truth would lose it.
    QTest::newRow("the lowest and highest") << BurnQuality{0, false, QStringLiteral("veryslow")}
                                            << EncodeChoice{0, QStringLiteral("veryslow"), std::nullopt};
    QTest::newRow("a speed") << BurnQuality{23, false, QStringLiteral("veryfast")}
                             << EncodeChoice{std::nullopt, QStringLiteral("veryfast"), std::nullopt};
    // The 40 is dropped because the source's rate takes over, while the speed still goes through.
    // 900000 is the bitrate that the test puts into its MediaInfo.
    QTest::newRow("the source's rate, whatever the quality")
        << BurnQuality{40, true, QStringLiteral("fast")} << EncodeChoice{std::nullopt, QStringLiteral("fast"), 900000};
}

void TestBurnQuality::choicesBecomeArguments()
{
    QFETCH(BurnQuality, quality);
    QFETCH(EncodeChoice, choice);
    // Built by hand, so no file is probed. The bitrate is set for every row, which also shows that
    // it is ignored unless match_source asks for it.
    MediaInfo media;
    media.video = VideoTrack{};
    media.video->bitRate = 900000;
    QCOMPARE(encodechoice(quality, media), choice);

    // A rate that cannot be told is said, not guessed.
    if (quality.match_source) {
        // The same choice is asked for again with the rate gone. It must now fail with a message,
        // since falling back to a quality would hide from the user that the source cannot be
        // matched.
        media.video->bitRate.reset();
        const QString said = failureOf([&] { encodechoice(quality, media); });
        QVERIFY2(said.startsWith(QStringLiteral("the bitrate of the source video cannot be told")), qPrintable(said));
    }
}

void TestBurnQuality::settingsGiveTheQuality()
{
    QCOMPARE(burnquality(Settings::defaults()), BurnQuality{});
    // Choosing the source as the quality sets match_source and leaves the number at 23, as the
    // comparison below expects.
    const AppSettings set =
        Settings::parse("video_quality=source\nencoder_speed=ultrafast\n", QStringLiteral("s.ini"));
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into more macro arguments.
    QCOMPARE(burnquality(set), (BurnQuality{23, true, QStringLiteral("ultrafast")}));
}

void TestBurnQuality::ffmpegIsHandedTheChoice_data()
{
    QTest::addColumn<BurnQuality>("quality");
    QTest::addColumn<EncodeChoice>("choice");
    QTest::newRow("nothing chosen") << BurnQuality{} << EncodeChoice{};
    QTest::newRow("quality and speed") << BurnQuality{28, false, QStringLiteral("faster")}
                                       << EncodeChoice{28, QStringLiteral("faster"), std::nullopt};
}

// The window's job (its sampled pace) hands ffmpeg exactly the burn-in's
// arguments with the choice in them: with nothing chosen, byte for byte the
// arguments it always had.
void TestBurnQuality::ffmpegIsHandedTheChoice()
{
    QFETCH(BurnQuality, quality);
    QFETCH(EncodeChoice, choice);
    testsupport::WorkDir dir;
    const QString said = dir.filePath(QStringLiteral("arguments"));
    const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
    QVERIFY(jobtest::writeFakeFfmpeg(program, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + said.toUtf8()
                                                  + "'\nprintf x > \"$out\""));
    Transcoder transcoder(program);
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::briefPauseOnPoll());
    BurnInJob job(transcoder, waits.sleeper(), BurnInPace::Sampled, quality);
    const QString failure = failureOf([&] { job.mergeva(snapshotFor(m_clip), recorder.outlet()); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const MediaInfo media = Transcoder().probemedia(m_clip);
    const QStringList expected =
        burninArguments(m_clip, media, partialPath(Workspace::ffvideopath(m_clip)), choice);
    // Order and count are compared too. SkipEmptyParts drops the piece after the last newline, but
    // it would also drop an empty argument, which would then show up as a difference.
    QCOMPARE(QString::fromUtf8(testsupport::readAll(said)).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    // Leaving out the last parameter must equal passing an empty choice, so callers that know
    // nothing of quality get the same arguments.
    if (choice == EncodeChoice{})
        QCOMPARE(expected, burninArguments(m_clip, media, partialPath(Workspace::ffvideopath(m_clip))));
}

// The real encoder: a lower quality is a smaller file, at every speed.
void TestBurnQuality::qualityDecidesTheSize()
{
    testsupport::WorkDir dir;
    Transcoder transcoder;
    // Burns the clip and returns the size of the result. QVERIFY cannot be used in a lambda that
    // returns a value, because it returns nothing on failure; a failure is logged instead, and a
    // missing file has size 0, which the check below rejects.
    const auto burn = [&](const BurnQuality &quality, const QString &name) -> qint64 {
        jobtest::OutletRecorder recorder;
        const QString output = dir.filePath(name);
        BurnInJob job(transcoder, jobtest::WaitLog().sleeper(), BurnInPace::Prompt, quality);
        const QString failure = failureOf([&] { job.mergeva(snapshotFor(m_clip), output, recorder.outlet()); });
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
        return QFileInfo(output).size();
    };
    // The first two burns differ only in quality, the third also in speed, so the quality has to
    // tell under a second preset as well.
    const qint64 fine = burn(BurnQuality{18, false, QStringLiteral("ultrafast")}, QStringLiteral("fine.mp4"));
    const qint64 coarse = burn(BurnQuality{40, false, QStringLiteral("ultrafast")}, QStringLiteral("coarse.mp4"));
    const qint64 coarseFast = burn(BurnQuality{40, false, QStringLiteral("superfast")}, QStringLiteral("coarse2.mp4"));
    const QString figures = QStringLiteral("%1 at 18, %2 at 40, %3 at 40 superfast").arg(fine).arg(coarse).arg(coarseFast);
    // Both coarse files must be under half the fine one: if fine is 1,000,000 bytes, 499,999
    // passes and 500,000 does not. The tests against 0 are needed because an output that was never
    // written would otherwise count as small.
    QVERIFY2(coarse > 0 && coarseFast > 0 && coarse * 2 < fine && coarseFast * 2 < fine, qPrintable(figures));
    const QList<realworld::Stream> streams = realworld::streamsOf(dir.filePath(QStringLiteral("coarse.mp4")));
    QCOMPARE(realworld::describe(streams), QStringLiteral("video h264 yuv420p 640x360 | audio aac default"));
}

void TestBurnQuality::matchingTheSourceKeepsItsSize_data()
{
    // The value doubles as the file extension, from which ffmpeg picks the container.
    QTest::addColumn<QString>("kind"); // how the source is made
    QTest::newRow("an MP4 that tells its video's rate") << QStringLiteral("mp4");
    QTest::newRow("a Matroska file that tells none") << QStringLiteral("mkv");
}

// Aimed at the source video's bitrate, the burned video is about as large
// as its source, whatever quality the source was made at.
void TestBurnQuality::matchingTheSourceKeepsItsSize()
{
    QFETCH(QString, kind);
    testsupport::WorkDir dir;
    const QString source = dir.filePath(QStringLiteral("source.") + kind);
    // Two sources of very different size, so a rate that did not follow the source could not suit
    // both.
    for (const char *crf : {"20", "34"}) {
        // Both rounds use the same file names; removing the old files keeps a result of the first
        // round from being measured in the second.
        QFile::remove(source);
        QVERIFY(realworld::ffmpeg({QStringLiteral("-i"), m_clip, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                   QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-crf"),
                                   QString::fromLatin1(crf), QStringLiteral("-c:a"), QStringLiteral("copy"), source}));
        Transcoder transcoder;
        jobtest::OutletRecorder recorder;
        const QString output = dir.filePath(QStringLiteral("burned.mp4"));
        QFile::remove(output);
        BurnInJob job(transcoder, jobtest::WaitLog().sleeper(), BurnInPace::Prompt,
                      BurnQuality{23, true, QStringLiteral("veryfast")});
        const QString failure = failureOf([&] { job.mergeva(snapshotFor(source), output, recorder.outlet()); });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Whole files are compared, sound included, and the sound is copied into the source
        // unchanged from the clip. For a source of 800,000 bytes the burned file must be larger
        // than 600,000 and smaller than 1,000,000.
        const double ratio = double(QFileInfo(output).size()) / double(QFileInfo(source).size());
        QVERIFY2(ratio > 0.75 && ratio < 1.25,
                 qPrintable(QStringLiteral("crf %1: %2 bytes from %3 bytes")
                                .arg(QString::fromLatin1(crf))
                                .arg(QFileInfo(output).size())
                                .arg(QFileInfo(source).size())));
    }
}

void TestBurnQuality::realWorldShapesWithEachOption_data()
{
    QTest::addColumn<realworld::Kind>("kind");
    QTest::addColumn<BurnQuality>("quality");
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("picture"); // the burned video's stream

    const QList<QPair<realworld::Kind, const char *>> kinds = {{realworld::Kind::Hevc10, "10-bit"},
                                                               {realworld::Kind::OddSize, "odd size"},
                                                               {realworld::Kind::TwoTracks, "two audio tracks"}};
    // Each kind gives three rows: a chosen quality, the source's rate, and a box with nothing
    // chosen, nine in all.
    for (const auto &[kind, name] : kinds) {
        // The expected sizes are even because yuv420p stores colour at half the width and half the
        // height.
        const QString picture = kind == realworld::Kind::OddSize ? QStringLiteral("video h264 yuv420p 162x122")
                                                                 : QStringLiteral("video h264 yuv420p 160x120");
        const QString tag = QString::fromUtf8(name);
        QTest::newRow(qPrintable(tag + QStringLiteral(", quality 30 veryfast")))
            << kind << BurnQuality{30, false, QStringLiteral("veryfast")} << false << picture;
        QTest::newRow(qPrintable(tag + QStringLiteral(", the source's rate")))
            << kind << BurnQuality{23, true, QStringLiteral("ultrafast")} << false << picture;
        QTest::newRow(qPrintable(tag + QStringLiteral(", a box"))) << kind << BurnQuality{} << true << picture;
    }
}

// What users bring, with each choice: still 8-bit H.264 at an even size with
// every audio track, and the box drawn where the row is.
void TestBurnQuality::realWorldShapesWithEachOption()
{
    QFETCH(realworld::Kind, kind);
    QFETCH(BurnQuality, quality);
    QFETCH(bool, box);
    QFETCH(QString, picture);
    testsupport::WorkDir dir;
    const QString source = dir.filePath(kind == realworld::Kind::OddSize ? QStringLiteral("in.webm") : QStringLiteral("in.mkv"));
    QVERIFY(realworld::make(kind, source, 4));
    ControlSnapshot snapshot = snapshotFor(source);
    if (box) {
        // Blue and a raised margin make the box easy to find by colour in the lower half of the
        // frame, where the pixel count below looks for it.
        snapshot.look.box = true;
        snapshot.look.box_colour = QStringLiteral("#0000FF");
        snapshot.look.vertical_margin = 30;
    }
    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    const QString output = dir.filePath(QStringLiteral("out.mp4"));
    BurnInJob job(transcoder, jobtest::WaitLog().sleeper(), BurnInPace::Prompt, quality);
    const QString failure = failureOf([&] { job.mergeva(snapshot, output, recorder.outlet()); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QStringList audio;
    bool flagged = false;
    // The expected audio is worked out from the source's own streams. First it is settled whether
    // any audio track already carries the default flag.
    const QList<realworld::Stream> before = realworld::streamsOf(source);
    for (const realworld::Stream &stream : before)
        flagged = flagged || (stream.type == QLatin1String("audio") && stream.isDefault);
    // Taken by value because the copy is rewritten into what the output should hold.
    for (realworld::Stream stream : before) {
        if (stream.type != QLatin1String("audio"))
            continue;
        stream.codec = QStringLiteral("aac");
        // If no track was flagged, the first audio track becomes the default and exchange sets
        // flagged, so later ones stay as they are: two unflagged tracks become default and not
        // default. If one was flagged already, all flags are kept.
        stream.isDefault = stream.isDefault || !std::exchange(flagged, true);
        audio << realworld::describe({stream});
    }
    // The picture comes first, then the audio tracks in source order, joined by the same separator
    // that describe puts between streams.
    QCOMPARE(realworld::describe(realworld::streamsOf(output)), (QStringList{picture} + audio).join(QStringLiteral(" | ")));
    QCOMPARE(jobtest::decodeProblems(output), QString());

    // Blue where the source was not: the box, at the bottom.
    const QImage original = jobtest::frameAt(source, 1.5, dir.filePath(QStringLiteral("a.png")));
    const QImage burned = jobtest::frameAt(output, 1.5, dir.filePath(QStringLiteral("b.png")));
    QVERIFY(!original.isNull() && !burned.isNull());
    // The limits leave room for the colour shift of lossy encoding; the box's own colour, 0, 0,
    // 255, is well inside them.
    const auto isBlue = [](QRgb p) { return qBlue(p) > 170 && qRed(p) < 90 && qGreen(p) < 90; };
    int newBlue = 0;
    // Counts pixels in the lower half that are blue only after the burn. The bounds come from the
    // original, so the burned frame must be at least as large. A count from 250 to 500 fails with
    // or without a box, which keeps the two outcomes clearly apart.
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x)
            newBlue += isBlue(burned.pixel(x, y)) && !isBlue(original.pixel(x, y)) && y >= original.height() / 2 ? 1 : 0;
    // (A lossy source and its re-encoding differ a little at the edges.)
    if (box)
        QVERIFY2(newBlue > 500, qPrintable(QStringLiteral("%1 new blue pixels").arg(newBlue)));
    else
        QVERIFY2(newBlue < 250, qPrintable(QStringLiteral("%1 new blue pixels").arg(newBlue)));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBurnQuality)
#include "tst_burnquality.moc"
