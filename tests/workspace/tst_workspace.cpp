/*
 * Checks where the working files go and what a reset of the workspace may delete. Paths are built
 * from a base, the current folder unless setBase names another, and the reset makes the four
 * working folders there, emptying all but 新视频. It first has to know a folder as the program's own,
 * by its marker, by an earlier record or because it is empty; anything else makes it throw
 * WorkspaceError. The tests therefore often reset once to obtain marked folders, then change
 * something and reset again. The base is shared by the whole process, so a test that sets it also
 * puts it back.
 */
#include "fixtures.h"
#include "workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs an action with the standard output sent to a file, and gives back
// what was written.
template <typename Action>
QByteArray captureStdout(Action action)
{
    QTemporaryFile sink;
    if (!sink.open())
        return "capture failed";
    // Text still buffered from earlier belongs to the real output, so it is written out before the
    // descriptor is switched.
    std::fflush(stdout);
    // Keeps a second descriptor for the real output. Switching the descriptor itself also catches
    // output that does not go through the C library's buffer.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(sink.handle(), STDOUT_FILENO);
    action();
    // Has to happen before the switch back, or the action's text would still sit in the buffer and
    // end up in the real output.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return testsupport::readAll(sink.fileName());
}

bool makeFile(const QString &path, const QByteArray &data = "data")
{
    // Makes the parent folders too, so one call with a nested path sets up a whole tree.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && testsupport::writeAll(path, data);
}

// Empty but for the marker that tells the program's own folders.
bool isEmptyFolder(const QString &path)
{
    const QFileInfo info(path);
    // Hidden and system entries are asked for as well, so that dot files, broken links and special
    // files also count as content.
    QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Drops the marker if it is there but does not demand it, so a test that needs the marker has
    // to look for it separately.
    entries.removeAll(Workspace::folderMarkerName());
    // isDir follows links, so a link to an empty folder has to be ruled out explicitly.
    return info.isDir() && !info.isSymLink() && entries.isEmpty();
}

// Names relative to the base. 新视频 belongs to them, though its content outlives a reset.
const QStringList folderNames = {QStringLiteral("cache"), QStringLiteral("wavcache"), QStringLiteral("新视频"),
                                 QStringLiteral("字幕")};

} // namespace

class TestWorkspace : public QObject {
    Q_OBJECT

private slots:
    void workingPaths_data();
    void workingPaths();
    void removefileCases_data();
    void removefileCases();
    void removedirCases_data();
    void removedirCases();
    void resetFromNothing();
    void resetFromFullFoldersKeepsVideos();
    void resetTakesOverEmptyFolders();
    void resetKeepsWhatItDidNotMake_data();
    void resetKeepsWhatItDidNotMake();
    void blockedOutputFolderStopsTheReset();
    void baseFolderReplacesTheCurrentOne();
    void ownFoldersKnownAfterACopy();
    void earlierRecordsStillKnown();
};

void TestWorkspace::workingPaths_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("stem");

    QTest::newRow("plain") << QStringLiteral("/videos/talk.mp4") << QStringLiteral("talk");
    // Only the part after the last dot is taken off.
    QTest::newRow("two suffixes") << QStringLiteral("/videos/talk.final.mp4") << QStringLiteral("talk.final");
    QTest::newRow("no suffix") << QStringLiteral("/videos/talk") << QStringLiteral("talk");
    // The dot in the folder name must not count: cutting at the last dot of the whole path would
    // leave "/v".
    QTest::newRow("dot in folder") << QStringLiteral("/v.1/talk") << QStringLiteral("talk");
    // A leading dot belongs to the name, so .talk has no suffix, while .talk.mp4 loses only .mp4.
    QTest::newRow("hidden name") << QStringLiteral("/videos/.talk") << QStringLiteral(".talk");
    QTest::newRow("hidden with suffix") << QStringLiteral("/videos/.talk.mp4") << QStringLiteral(".talk");
    // An empty suffix is dropped together with its dot.
    QTest::newRow("trailing dot") << QStringLiteral("talk.") << QStringLiteral("talk");
    QTest::newRow("chinese and blanks") << QStringLiteral("/我的 视频/会议 记录.mp4") << QStringLiteral("会议 记录");
    QTest::newRow("empty") << QString() << QString();
}

void TestWorkspace::workingPaths()
{
    QFETCH(QString, video);
    QFETCH(QString, stem);
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());

    QCOMPARE(Workspace::stem(video), stem);
    const QString base = QDir::fromNativeSeparators(QDir::currentPath());
    // The video's own folder plays no part: /videos/talk.mp4 gives cache/talk.wav and 新视频/talk.mp4
    // under the base. None of these files has to exist, as the paths are worked out from the text
    // alone.
    QCOMPARE(Workspace::wavname(video), base + QStringLiteral("/cache/") + stem + QStringLiteral(".wav"));
    QCOMPARE(Workspace::ffvideopath(video), base + QStringLiteral("/新视频/") + stem + QStringLiteral(".mp4"));
}

void TestWorkspace::removefileCases_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // what lies at the path beforehand
    // True where removefile has to print its line because there was no plain file to delete.
    QTest::addColumn<bool>("reported");

    QTest::newRow("missing") << QStringLiteral("gone.wav") << QStringLiteral("none") << true;
    QTest::newRow("missing, chinese name") << QStringLiteral("字幕 文件.ass") << QStringLiteral("none") << true;
    QTest::newRow("existing file") << QStringLiteral("f-final.ass") << QStringLiteral("file") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("folder") << true;
    QTest::newRow("empty path") << QString() << QStringLiteral("none") << true;
}

void TestWorkspace::removefileCases()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, reported);
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());

    // The empty name has to stay an empty path; joined to the work folder it would name that
    // folder itself.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    if (kind == QLatin1String("file"))
        QVERIFY(makeFile(path));
    if (kind == QLatin1String("folder"))
        QVERIFY(makeFile(path + QStringLiteral("/inner.txt")));

    const QByteArray output = captureStdout([&] { Workspace::removefile(path); });

    // The path follows the words without a blank between them, and the empty path leaves just "not
    // found" and the line end. A file that was deleted is not mentioned at all.
    QCOMPARE(output, reported ? QByteArray("not found" + path.toUtf8() + '\n') : QByteArray());
    // Holds in each row: the file is deleted, a folder is no file, and in the other rows there was
    // nothing to begin with.
    QVERIFY(!QFileInfo(path).isFile());
    // A folder must be left with its content, not emptied by a call meant for files.
    if (kind == QLatin1String("folder"))
        QVERIFY(QFileInfo::exists(path + QStringLiteral("/inner.txt")));
}

void TestWorkspace::removedirCases_data()
{
    QTest::addColumn<QString>("layout");
    // Whether nothing may be left at the path. A plain file and a link stay, because only a real
    // folder is removed.
    QTest::addColumn<bool>("gone");

    QTest::newRow("missing") << QStringLiteral("missing") << true;
    QTest::newRow("empty folder") << QStringLiteral("empty") << true;
    QTest::newRow("nested tree") << QStringLiteral("tree") << true;
    QTest::newRow("plain file stays") << QStringLiteral("file") << false;
    QTest::newRow("link to a folder stays") << QStringLiteral("link") << false;
    QTest::newRow("tree holding a link") << QStringLiteral("innerlink") << true;
}

void TestWorkspace::removedirCases()
{
    QFETCH(QString, layout);
    QFETCH(bool, gone);
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());

    const QString target = dir.filePath(QStringLiteral("target"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    // Lies beside the target and is reached only through the links made below, so its loss would
    // show that a link was followed.
    QVERIFY(makeFile(outside + QStringLiteral("/keep.txt")));

    if (layout == QLatin1String("empty"))
        QVERIFY(QDir().mkdir(target));
    if (layout == QLatin1String("tree")) {
        QVERIFY(makeFile(target + QStringLiteral("/a.wav")));
        // A hidden file would keep the folder from being removed if the deletion passed over it.
        QVERIFY(makeFile(target + QStringLiteral("/.hidden")));
        QVERIFY(makeFile(target + QStringLiteral("/子 目录/深/0.wav")));
    }
    if (layout == QLatin1String("file"))
        QVERIFY(makeFile(target, "plain"));
    if (layout == QLatin1String("link"))
        QVERIFY(QFile::link(outside, target));
    if (layout == QLatin1String("innerlink")) {
        QVERIFY(makeFile(target + QStringLiteral("/a.wav")));
        // The link itself has to go with the tree, while the folder it leads to stays.
        QVERIFY(QFile::link(outside, target + QStringLiteral("/link")));
    }

    Workspace::removedir(target);

    // exists follows links and is false for one that leads nowhere, so a link left at the path has
    // to be looked for separately.
    if (gone)
        QVERIFY(!QFileInfo(target).exists() && !QFileInfo(target).isSymLink());
    else
        QVERIFY(QFileInfo(target).exists());
    if (layout == QLatin1String("file"))
        QCOMPARE(testsupport::readAll(target), QByteArray("plain"));
    // Nothing behind a link is ever touched.
    QCOMPARE(testsupport::readAll(outside + QStringLiteral("/keep.txt")), QByteArray("data"));
}

void TestWorkspace::resetFromNothing()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());

    Workspace::resetworkspace();

    for (const QString &name : folderNames)
        QVERIFY2(isEmptyFolder(dir.filePath(name)), qPrintable(name));
    QCOMPARE(Workspace::newDirName(), QDir::fromNativeSeparators(QDir::currentPath()) + QStringLiteral("/cache"));
}

void TestWorkspace::resetFromFullFoldersKeepsVideos()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    // Without this first reset the folders below would be full and unmarked, and the next reset
    // would refuse them instead of emptying them.
    Workspace::resetworkspace(); // the program's own folders
    QVERIFY(makeFile(dir.filePath(QStringLiteral("cache/talk.wav"))));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("cache/test.txt"))));
    // Nested folders have to go as well, not only the files directly in cache.
    QVERIFY(makeFile(dir.filePath(QStringLiteral("cache/sub/deeper/x.bin"))));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("wavcache/0.wav"))));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("wavcache/1.wav"))));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("字幕/final.ass"))));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("字幕/f-final.ass"))));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("新视频/talk.mp4")), "first video"));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("新视频/会议.mp4")), "second video"));

    Workspace::resetworkspace();
    Workspace::resetworkspace(); // a second reset finds all four present

    QVERIFY(isEmptyFolder(dir.filePath(QStringLiteral("cache"))));
    QVERIFY(isEmptyFolder(dir.filePath(QStringLiteral("wavcache"))));
    QVERIFY(isEmptyFolder(dir.filePath(QStringLiteral("字幕"))));
    // Content is compared, not just presence, so a video that was replaced or cut to nothing would
    // be noticed.
    QCOMPARE(testsupport::readAll(dir.filePath(QStringLiteral("新视频/talk.mp4"))), QByteArray("first video"));
    QCOMPARE(testsupport::readAll(dir.filePath(QStringLiteral("新视频/会议.mp4"))), QByteArray("second video"));
}

void TestWorkspace::resetTakesOverEmptyFolders()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    // Made by the test and not by the program, so they carry no marker yet.
    for (const QString &name : folderNames)
        QVERIFY(QDir().mkdir(dir.filePath(name)));
    Workspace::resetworkspace();
    // The folder is no longer empty from here on. The second reset can only clear it because the
    // first one took it over and marked it.
    QVERIFY(makeFile(dir.filePath(QStringLiteral("cache/talk.wav"))));
    Workspace::resetworkspace();
    QVERIFY(isEmptyFolder(dir.filePath(QStringLiteral("cache"))));
}

void TestWorkspace::resetKeepsWhatItDidNotMake_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");

    QTest::newRow("the user's 字幕 with notes") << QStringLiteral("字幕") << QStringLiteral("folder");
    QTest::newRow("the user's cache") << QStringLiteral("cache") << QStringLiteral("folder");
    QTest::newRow("the user's wavcache") << QStringLiteral("wavcache") << QStringLiteral("folder");
    QTest::newRow("ours deleted, the user's in its place") << QStringLiteral("cache") << QStringLiteral("replaced");
    QTest::newRow("plain file named cache") << QStringLiteral("cache") << QStringLiteral("file");
    QTest::newRow("plain file named 字幕") << QStringLiteral("字幕") << QStringLiteral("file");
    QTest::newRow("link named cache") << QStringLiteral("cache") << QStringLiteral("link");
}

// Whatever stands under one of the names and was not made by the program
// stops the reset before anything is deleted, anywhere.
void TestWorkspace::resetKeepsWhatItDidNotMake()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    // All four folders now belong to the program, so apart from the one replaced below nothing
    // stands in the way of a deletion.
    Workspace::resetworkspace();
    // One file in each folder makes a deletion visible wherever it happens, also in folders the
    // reset would reach before the foreign one.
    for (const QString &folder : folderNames)
        QVERIFY(makeFile(dir.filePath(folder + QStringLiteral("/ours.bin")), "ours"));

    const QString path = dir.filePath(name);
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(makeFile(elsewhere + QStringLiteral("/keep.txt"), "kept"));
    // Takes the marker away with the folder, so what is put in its place has nothing that names it
    // as the program's.
    QVERIFY(QDir(path).removeRecursively());
    if (kind == QLatin1String("folder") || kind == QLatin1String("replaced")) {
        QVERIFY(makeFile(path + QStringLiteral("/notes.txt"), "我的笔记"));
        QVERIFY(makeFile(path + QStringLiteral("/x/y"), "deep"));
    } else if (kind == QLatin1String("file")) {
        QVERIFY(makeFile(path, "in the way"));
    } else {
        QVERIFY(QFile::link(elsewhere, path));
    }
    // Describes the whole work folder: each path, followed for files by the content in hex. Links
    // to folders are listed but not entered, since the iterator is not told to follow them. Two
    // equal lists mean that nothing was added, removed or changed.
    const auto listing = [&dir] {
        QStringList entries;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QFileInfo info(entry);
            entries << entry + QLatin1Char(' ') + (info.isFile() ? QString::fromLatin1(testsupport::readAll(entry).toHex()) : QString());
        }
        // The iterator promises no order, so the entries are sorted to make two listings
        // comparable.
        entries.sort();
        return entries;
    };
    const QStringList before = listing();

    QString message;
    try {
        Workspace::resetworkspace();
    } catch (const Workspace::WorkspaceError &error) {
        message = QString::fromStdString(error.what());
    }
    // The message must give the full path, so that the user can find the folder or file that is in
    // the way.
    QVERIFY2(message.contains(QStringLiteral("\"%1\" was not made by this program").arg(Workspace::ospath() + QLatin1Char('/') + name)),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Start the program in a folder of its own")), qPrintable(message));
    // Covers the file elsewhere behind the link as well, as that folder also lies in the work
    // folder.
    QCOMPARE(listing(), before);
}

void TestWorkspace::blockedOutputFolderStopsTheReset()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    // Placed before any reset, so here the blocked name meets a program that has made no folders
    // yet.
    QVERIFY(makeFile(dir.filePath(QStringLiteral("新视频")), "in the way"));
    QString message;
    try {
        Workspace::resetworkspace();
    } catch (const Workspace::WorkspaceError &error) {
        message = QString::fromStdString(error.what());
    }
    QVERIFY2(message.contains(Workspace::newVideoName()), qPrintable(message));
    QCOMPARE(testsupport::readAll(dir.filePath(QStringLiteral("新视频"))), QByteArray("in the way"));
    // cache is made before 新视频 and 字幕 after it, so this reset stops halfway: the first is there,
    // the last is not. The file in the way keeps its content.
    QVERIFY(isEmptyFolder(dir.filePath(QStringLiteral("cache"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("字幕"))));
}

void TestWorkspace::baseFolderReplacesTheCurrentOne()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("用户/数据"));
    QVERIFY(QDir().mkpath(base));
    Workspace::setBase(base);
    Workspace::resetworkspace();
    // The empty string brings back the current folder as the base. It comes before the checks,
    // because a failed one leaves the test at once and later tests would work with the wrong base.
    Workspace::setBase(QString());
    for (const QString &name : folderNames) {
        QVERIFY2(isEmptyFolder(base + QLatin1Char('/') + name), qPrintable(name));
        // Nothing may appear in the current folder while another base is set.
        QVERIFY2(!QFileInfo::exists(dir.filePath(name)), qPrintable(name));
    }
    QCOMPARE(Workspace::ospath(), QDir::fromNativeSeparators(QDir::currentPath()));
}

// The program's own folders are known by what they hold, not by where they
// lie on which device: a copy of the whole working folder (as after a move
// to a new disk) works as the original did.
void TestWorkspace::ownFoldersKnownAfterACopy()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const QString original = dir.filePath(QStringLiteral("original"));
    const QString copy = dir.filePath(QStringLiteral("copy"));
    QVERIFY(QDir().mkpath(original));
    Workspace::setBase(original);
    Workspace::resetworkspace();
    // Something to clear, so that the reset of the copy shows it accepts a folder that is not
    // empty.
    QVERIFY(makeFile(original + QStringLiteral("/cache/talk.wav"), "sound"));
    Workspace::setBase(QString());

    QProcess cp;
    // The copied folders get new inodes, so only what lies inside them can tell that they are the
    // program's.
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), original, copy});
    QVERIFY(cp.waitForFinished(30000) && cp.exitCode() == 0);
    Workspace::setBase(copy);
    try {
        Workspace::resetworkspace();
    } catch (const Workspace::WorkspaceError &error) {
        // Done before the failure is reported, since QFAIL leaves the test and the base would stay
        // set for the next one.
        Workspace::setBase(QString());
        QFAIL(error.what());
    }
    Workspace::setBase(QString());
    QVERIFY(isEmptyFolder(copy + QStringLiteral("/cache")));

    // A marker copied into a user's folder of another name means nothing.
    QVERIFY(QDir(copy).rename(QStringLiteral("字幕"), QStringLiteral("notes")));
    // The folder now called 字幕 still holds the marker it got as cache. A marker vouches for a
    // folder only under the name it was made for.
    QVERIFY(QDir(copy).rename(QStringLiteral("cache"), QStringLiteral("字幕")));
    // Makes the folder a full one, as an empty folder would simply be taken over.
    QVERIFY(makeFile(copy + QStringLiteral("/字幕/mine.txt"), "mine"));
    Workspace::setBase(copy);
    QVERIFY_EXCEPTION_THROWN(Workspace::resetworkspace(), Workspace::WorkspaceError);
    Workspace::setBase(QString());
    QCOMPARE(testsupport::readAll(copy + QStringLiteral("/字幕/mine.txt")), QByteArray("mine"));
}

// A folder recorded by an earlier version (device, inode, birth time) is
// still the program's own, and is marked at its next reset.
void TestWorkspace::earlierRecordsStillKnown()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    Workspace::resetworkspace();
    // 新视频 is left out, as a reset does not empty it.
    for (const QString &name : {QStringLiteral("cache"), QStringLiteral("wavcache"), QStringLiteral("字幕")}) {
        // Brings the folders back to the state before there were markers. The extra file keeps
        // them from being accepted just for being empty, so only the record can speak for them.
        QVERIFY(QFile::remove(dir.filePath(name + QLatin1Char('/') + Workspace::folderMarkerName())));
        QVERIFY(makeFile(dir.filePath(name + QStringLiteral("/old.bin")), "old"));
    }
    QByteArray record;
    for (const QString &name : {QStringLiteral("cache"), QStringLiteral("wavcache"), QStringLiteral("字幕")}) {
        struct statx info {};
        // Asks for the entry itself and not for what a link leads to. A result of 0 means that the
        // call worked.
        QCOMPARE(::statx(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), AT_SYMLINK_NOFOLLOW,
                         STATX_TYPE | STATX_INO | STATX_BTIME, &info),
                 0);
        // Device major, device minor and inode, joined by colons: inode 1234 on device 8:1 gives
        // "8:1:1234".
        QByteArray identity = QByteArray::number(info.stx_dev_major) + ':' + QByteArray::number(info.stx_dev_minor)
            + ':' + QByteArray::number(quint64(info.stx_ino));
        // Not every file system keeps a birth time, and the mask tells whether it was filled in.
        // If so, seconds and nanoseconds follow as plain numbers without leading zeros: 100 s and
        // 5 ns add ":100.5".
        if (info.stx_mask & STATX_BTIME)
            identity += ':' + QByteArray::number(qint64(info.stx_btime.tv_sec)) + '.'
                + QByteArray::number(info.stx_btime.tv_nsec);
        // One line for each folder: its name, a tab, then the identity.
        record += name.toUtf8() + '\t' + identity + '\n';
    }
    QVERIFY(makeFile(Workspace::ownershipRecordPath(), record));
    Workspace::resetworkspace();
    for (const QString &name : {QStringLiteral("cache"), QStringLiteral("wavcache"), QStringLiteral("字幕")}) {
        QVERIFY2(isEmptyFolder(dir.filePath(name)), qPrintable(name));
        // Looked for on its own, because isEmptyFolder passes over the marker. With it in place,
        // the next reset no longer depends on the old record.
        QVERIFY(QFileInfo::exists(dir.filePath(name + QLatin1Char('/') + Workspace::folderMarkerName())));
    }
}

QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_workspace.moc"
