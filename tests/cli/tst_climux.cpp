// mux from the built program: the subtitle file goes into a copy of the
// video as a track of its own, every stream copied, styled with its font in
// a .mkv or as plain text in an .mp4 (said); the settings' font folder and
// subtitle language; an existing output kept unless --overwrite, the inputs
// never written over.

#include "clisandbox.h"
#include "jobharness.h"
#include "realworld.h"

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The two cues touch at 2.000, and the text of the first lies outside ASCII, so multi-byte UTF-8
// goes through the mux as well.
const QByteArray subrip = "1\n00:00:00,500 --> 00:00:02,000\n封装测试\n\n"
                          "2\n00:00:02,000 --> 00:00:03,000\nsecond line\n\n";

QStringList args(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list << QString::fromUtf8(word);
    return list;
}

} // namespace

// Qt Test calls the slot ending in _data before the slot of the same name and runs the latter once
// per row, so the column names must match the QFETCH names in spelling and type.
class TestCliMux : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void muxedCopies_data();
    void muxedCopies();
    void theInputsAreNeverWrittenOver_data();
    void theInputsAreNeverWrittenOver();

private:
    bool fill(clitest::Sandbox &box, const QByteArray &settings = {}) const;

    // Keeps the source video for the life of the test object and deletes it afterwards; the rows
    // work on copies in sandboxes of their own.
    QTemporaryDir m_fixtures;
    QString m_video;
};

// When a check fails here, Qt Test does not run the test functions, so they can rely on m_video
// being there.
void TestCliMux::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    m_video = m_fixtures.filePath(QStringLiteral("talk.mp4"));
    QVERIFY(realworld::make(realworld::Kind::TwoTracks, m_video, 3));
}

// The steps are chained with &&, so the first one that fails stops the rest and gives false.
// QFile::copy does not replace an existing file, so a box can be filled once.
bool TestCliMux::fill(clitest::Sandbox &box, const QByteArray &settings) const
{
    return box.isValid() && box.writeSettings(QString(), QString(), QString(), settings)
        && QFile::copy(m_video, box.path(QStringLiteral("media/talk.mp4")))
        && testsupport::writeAll(box.path(QStringLiteral("media/talk.srt")), subrip);
}

void TestCliMux::muxedCopies_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("streams");
    QTest::addColumn<QByteArray>("said"); // a line the run writes

    // The three source streams in the order the output must keep them. A row adds just what mux
    // contributes, so the audio languages and the default flag are checked along with the codecs.
    const QString copied = QStringLiteral("video h264 yuv420p 160x120 | audio aac chi | audio mp3 eng default");
    QTest::newRow("Matroska, the font attached")
        << args({"--font", "DejaVuSans", "--colour", "gold"}) << QByteArray() << QStringLiteral("talk.mkv")
        << copied + QStringLiteral(" | subtitle ass chi | attachment ttf")
        << QByteArray("with the font DejaVuSans.ttf attached\n");
    // The output needs a name of its own, because talk.mp4 in the same folder is the input. The
    // expected streams end with the subtitle, so a font carried into the MP4 would fail the row.
    QTest::newRow("MP4, plain text") << QStringList() << QByteArray() << QStringLiteral("talk.subtitled.mp4")
                                     << copied + QStringLiteral(" | subtitle mov_text chi")
                                     << QByteArray("talk.mp4: warning: MP4 keeps plain text: the style was dropped");
    // The upper-case extension must still give Matroska with an ass track. The missing Arial is a
    // mere warning: the run exits with 0 and the file has no attachment.
    QTest::newRow("the settings' language") << QStringList() << QByteArray("subtitle_language=jpn\n")
                                            << QStringLiteral("talk.MKV")
                                            << copied + QStringLiteral(" | subtitle ass jpn")
                                            << QByteArray("warning: no font file for Arial in");
}

void TestCliMux::muxedCopies()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, settings);
    QFETCH(QString, output);
    QFETCH(QString, streams);
    QFETCH(QByteArray, said);
    clitest::Sandbox box;
    QVERIFY(fill(box, settings));
    // These paths are relative to the child's current directory, while the message checked below
    // must give the output as box.path does.
    const clitest::RunResult result = box.run(
        QStringList{QStringLiteral("mux"), QStringLiteral("../media/talk.mp4"), QStringLiteral("--subtitles"),
                    QStringLiteral("../media/talk.srt"), QStringLiteral("--output"), QStringLiteral("../media/") + output}
        + options);
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    const QString made = box.path(QStringLiteral("media/") + output);
    QVERIFY2(result.err.contains("talk.mp4: wrote " + made.toUtf8()), qPrintable(result.describe()));
    QVERIFY2(result.err.contains(said), qPrintable(result.describe()));
    QCOMPARE(realworld::describe(realworld::streamsOf(made)), streams);
    // Equal descriptions would not tell a copy from a re-encode with the same codec and size, so
    // the packets of the video and both audio tracks are compared by hash with the source.
    for (const char *track : {"0:v:0", "0:a:0", "0:a:1"})
        QCOMPARE(realworld::packetHash(made, QString::fromLatin1(track)),
                 realworld::packetHash(m_video, QString::fromLatin1(track)));
    // The folder must hold exactly these three names, so a temporary file left beside the output
    // fails the row. The list is sorted because folderEntries returns its names in order.
    QStringList entries{output, QStringLiteral("talk.mp4"), QStringLiteral("talk.srt")};
    entries.sort();
    QCOMPARE(jobtest::folderEntries(box.media()), entries);
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

void TestCliMux::theInputsAreNeverWrittenOver_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");

    QTest::newRow("an existing output is kept") << QStringLiteral("../media/old.mkv") << false << 1
                                                << QByteArray("exists already; it is kept (--overwrite replaces it)");
    QTest::newRow("--overwrite replaces it") << QStringLiteral("../media/old.mkv") << true << 0 << QByteArray("wrote ");
    // With overwrite set, the refusal cannot come from the rule that keeps existing outputs; the
    // input has a rule of its own.
    QTest::newRow("over the video") << QStringLiteral("../media/talk.mp4") << true << 1
                                    << QByteArray("is the video; it is never written over");
    QTest::newRow("a missing folder") << QStringLiteral("../nowhere/a.mkv") << false << 1
                                      << QByteArray("does not exist");
}

void TestCliMux::theInputsAreNeverWrittenOver()
{
    QFETCH(QString, output);
    QFETCH(bool, overwrite);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    clitest::Sandbox box;
    QVERIFY(fill(box));
    // Written in every row, also where the output is another file. Its content is no media file,
    // so a replaced old.mkv shows in the stream count below.
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/old.mkv")), "earlier"));
    const QByteArray video = testsupport::readAll(box.path(QStringLiteral("media/talk.mp4")));
    QStringList arguments = args({"mux", "--subtitles", "../media/talk.srt", "../media/talk.mp4", "--output"});
    arguments << output;
    if (overwrite)
        arguments << QStringLiteral("--overwrite");
    const clitest::RunResult result = box.run(arguments);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.describe()));
    QVERIFY2(result.err.contains(said), qPrintable(result.describe()));
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.mp4"))), video);
    if (exitCode != 0 && output.endsWith(QLatin1String("old.mkv")))
        QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/old.mkv"))), QByteArray("earlier"));
    // The one row that exits with 0 writes old.mkv: the video, two audio tracks and the subtitle
    // make 4 streams, and an attached font would make it 5.
    if (exitCode == 0)
        QCOMPARE(realworld::streamsOf(box.path(QStringLiteral("media/old.mkv"))).size(), 4);
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// Runs under QCoreApplication, so the test program itself needs no display either.
QTEST_GUILESS_MAIN(TestCliMux)
#include "tst_climux.moc"
