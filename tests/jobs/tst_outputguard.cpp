// Where the window's 导出字幕 and the command line's convert, burn and
// generate may write: never over an input (however it is named), never among
// the program's own files, only a kind of subtitle file that is written, and
// never over anything already there unless it may be replaced.

#include "outputguard.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

class TestOutputGuard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void faults_data();
    void faults();
    void firstFaultOfSeveral();

private:
    QTemporaryDir m_root;
    QString m_work;  // the working folder's base
    QString m_media; // the user's folder
};

void TestOutputGuard::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_work = m_root.filePath(QStringLiteral("work"));
    m_media = m_root.filePath(QStringLiteral("media"));
    QVERIFY(QDir().mkpath(m_media));
    QVERIFY(QDir().mkpath(m_work + QStringLiteral("/.windows/2")));
    Workspace::setBase(m_work);
    QVERIFY(makeFile(m_media + QStringLiteral("/clip.mp4")));
    QVERIFY(makeFile(m_media + QStringLiteral("/talk.srt")));
    QVERIFY(makeFile(m_media + QStringLiteral("/old.srt")));
    QVERIFY(makeFile(m_media + QStringLiteral("/old.txt")));
    QVERIFY(QFile::link(QStringLiteral("clip.mp4"), m_media + QStringLiteral("/clip-link.mp4")));
    QVERIFY(QFile::link(QStringLiteral("talk.srt"), m_media + QStringLiteral("/talk-link.ass")));
    QVERIFY(QFile::link(QStringLiteral("nowhere.srt"), m_media + QStringLiteral("/dangling.srt")));
    QVERIFY(QDir().mkpath(m_media + QStringLiteral("/folder.srt")));
    QVERIFY(QFile::link(m_work, m_media + QStringLiteral("/work-link")));
}

void TestOutputGuard::cleanupTestCase()
{
    Workspace::setBase(QString());
}

void TestOutputGuard::faults_data()
{
    QTest::addColumn<QString>("output");   // "media/…" or "work/…", under the test's folder
    QTest::addColumn<bool>("subtitle");    // only a kind of subtitle file written
    QTest::addColumn<bool>("replace");     // an existing file may be replaced
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("input");        // for Input: which, of clip.mp4 and talk.srt

    using Kind = OutputFault::Kind;
    const auto row = [](const char *name, const char *output, bool subtitle, bool replace, Kind kind, int input = -1) {
        QTest::newRow(name) << QString::fromUtf8(output) << subtitle << replace << int(kind) << input;
    };
    row("a new file", "media/new.srt", true, false, Kind::None);
    row("upper-case suffix", "media/NEW.ASS", true, false, Kind::None);
    // Inputs, whatever may be replaced.
    row("the video", "media/clip.mp4", false, true, Kind::Input, 0);
    row("the subtitle input", "media/talk.srt", true, true, Kind::Input, 1);
    row("the input by another path", "media/./x/../talk.srt", true, true, Kind::Input, 1);
    row("a link to the video", "media/clip-link.mp4", false, true, Kind::Input, 0);
    row("a link to the subtitles", "media/talk-link.ass", true, true, Kind::Input, 1);
    // Something there already.
    row("an existing output", "media/old.srt", true, false, Kind::Exists);
    row("an existing output replaced", "media/old.srt", true, true, Kind::None);
    row("a dangling link", "media/dangling.srt", true, false, Kind::Exists);
    row("a folder", "media/folder.srt", true, false, Kind::Exists);
    // The program's own files, whatever may be replaced.
    row("the recovery file", "work/recovery.ass", true, true, Kind::OwnFile);
    row("a set-aside recovery file", "work/recovery-20240301-101500.ass", true, true, Kind::OwnFile);
    row("another window's recovery file", "work/.windows/2/recovery.ass", true, true, Kind::OwnFile);
    row("the recovery file through a link", "media/work-link/recovery.ass", true, true, Kind::OwnFile);
    row("in a working folder", "work/字幕/mine.srt", true, true, Kind::OwnFile);
    row("the burn-in's styled copy", "work/f-final.ass", true, true, Kind::OwnFile);
    row("a burned video's folder", "work/新视频/clip.mp4", false, true, Kind::OwnFile);
    row("a recovery.ass of the user's", "media/recovery.ass", true, false, Kind::None);
    row("an ordinary file of the base", "work/mine.srt", true, false, Kind::None);
    // Kinds.
    row("not a subtitle kind", "media/notes.txt", true, false, Kind::NotSubtitle);
    row("a kind read but not written", "media/new.ssa", true, false, Kind::NotSubtitle);
    row("no suffix", "media/new", true, false, Kind::NotSubtitle);
    row("any kind of video", "media/new.mkv", false, false, Kind::None);
    // The order: what the work reads first, then the program's files, the
    // kind, and last what is there.
    row("the input beats the kind", "media/clip.mp4", true, false, Kind::Input, 0);
    row("a link to the input beats the kind", "media/clip-link.mp4", true, false, Kind::Input, 0);
    row("the program's file beats the kind", "work/字幕/final.txt", true, false, Kind::OwnFile);
    row("the kind beats the existing file", "media/old.txt", true, false, Kind::NotSubtitle);
}

void TestOutputGuard::faults()
{
    QFETCH(QString, output);
    QFETCH(bool, subtitle);
    QFETCH(bool, replace);
    QFETCH(int, kind);
    QFETCH(int, input);
    const QString path = m_root.filePath(output);
    const OutputRules rules{{m_media + QStringLiteral("/clip.mp4"), m_media + QStringLiteral("/talk.srt")}, subtitle, replace};
    const OutputFault fault = checkOutput(path, rules);
    QCOMPARE(int(fault.kind), kind);
    QCOMPARE(fault.input, input);
    QCOMPARE(bool(fault), kind != int(OutputFault::Kind::None));
    if (fault)
        QCOMPARE(fault.path, path);
}

// A generation writes two files: the first one in the way is named, and an
// empty input (no video chosen) stands for none.
void TestOutputGuard::firstFaultOfSeveral()
{
    const OutputRules rules{{QString()}, true, false};
    const QString fresh = m_media + QStringLiteral("/fresh.srt");
    const QString old = m_media + QStringLiteral("/old.srt");
    const QString dangling = m_media + QStringLiteral("/dangling.srt");
    QVERIFY(!checkOutputs({fresh, m_media + QStringLiteral("/fresh.ass")}, rules));
    QCOMPARE(checkOutputs({fresh, old, dangling}, rules).path, old);
    QCOMPARE(checkOutputs({dangling, old}, rules).path, dangling);
    QCOMPARE(int(checkOutputs({fresh, m_work + QStringLiteral("/recovery.ass")}, rules).kind), int(OutputFault::Kind::OwnFile));
}

QTEST_GUILESS_MAIN(TestOutputGuard)
#include "tst_outputguard.moc"
