// A file written for the user is whole or not there: on a full disk (a small
// tmpfs mounted for the test) the earlier file stays byte for byte.
#include "fixtures.h"
#include "fulldisk.h"
#include "wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <sys/stat.h>

namespace {

// A path that stat() cannot read gives 0, so a missing file fails the comparisons with 0640 and
// 0600 below. The mask 07777 drops the file type and keeps the permission and special bits.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Hidden is needed to list names that start with a dot, such as .filler or a temporary file left
// behind. Sorting by name gives the lists a fixed order to compare.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class WholeFileTest : public QObject {
    Q_OBJECT
private slots:
    void writesNewAndReplaces();
    void fullDiskKeepsTheEarlierFile_data();
    void fullDiskKeepsTheEarlierFile();
    void copyNamesWhatFailed();
};

void WholeFileTest::writesNewAndReplaces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("字幕.srt"));
    // umask() can only be read by setting it, so the old value is put back at once. With a mask of
    // 022 the new file is expected at 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    WholeFile::write(path, "first\n");
    QCOMPARE(testsupport::readAll(path), QByteArray("first\n"));
    QCOMPARE(modeOf(path), mode_t(0666 & ~mask));

    // A replaced file keeps its own mode; a secret one is made owner-only.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    // Under a mask of 022 a newly created file would get 0644, so finding 0640 afterwards shows
    // that the mode was carried over.
    WholeFile::write(path, "second\n");
    QCOMPARE(testsupport::readAll(path), QByteArray("second\n"));
    QCOMPARE(modeOf(path), mode_t(0640));
    const QString secret = dir.filePath(QStringLiteral("keys.ini"));
    WholeFile::write(secret, "k=v\n", 0600);
    QCOMPARE(modeOf(secret), mode_t(0600));
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("keys.ini"), QStringLiteral("字幕.srt")}));
}

void WholeFileTest::fullDiskKeepsTheEarlierFile_data()
{
    QTest::addColumn<int>("bytes");
    // So small a write may fail only when the buffer is flushed, not when the bytes are handed
    // over.
    QTest::newRow("a few bytes, which a buffer would hold") << 10;
    QTest::newRow("more than the disk holds") << 512 * 1024;
}

void WholeFileTest::fullDiskKeepsTheEarlierFile()
{
    QFETCH(int, bytes);
    testsupport::FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.filePath(QStringLiteral("talk.srt"));
    const QByteArray earlier = "1\n00:00:00,000 --> 00:00:02,000\n大家好\n\n";
    // Written before fill(), while there is still room for it.
    WholeFile::write(path, earlier);
    QVERIFY(disk.fill());

    // Stays empty if write() does not throw, and the comparison of the message then fails.
    QString message;
    try {
        WholeFile::write(path, QByteArray(bytes, 'x'));
    } catch (const FileWriteError &error) {
        message = QString::fromUtf8(error.what());
    }
    QCOMPARE(message, QStringLiteral("cannot write %1: No space left on device").arg(path));
    QCOMPARE(testsupport::readAll(path), earlier);
    // A partly written temporary file would show up here as a third entry.
    QCOMPARE(entries(disk.path()), (QStringList{QStringLiteral(".filler"), QStringLiteral("talk.srt")}));

    // Nothing there before: nothing there after.
    const QString fresh = disk.filePath(QStringLiteral("new.srt"));
    QVERIFY_EXCEPTION_THROWN(WholeFile::write(fresh, QByteArray(bytes, 'y')), FileWriteError);
    QVERIFY(!QFileInfo::exists(fresh));
}

void WholeFileTest::copyNamesWhatFailed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("none.ass"));
    try {
        WholeFile::copy(missing, dir.filePath(QStringLiteral("copy.ass")));
        QFAIL("no FileWriteError");
    } catch (const FileWriteError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).startsWith(QStringLiteral("cannot read %1: ").arg(missing)), error.what());
    }
    // A copy whose source cannot be read must not leave an empty target.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("copy.ass"))));
}

QTEST_GUILESS_MAIN(WholeFileTest)
#include "tst_wholefile.moc"
