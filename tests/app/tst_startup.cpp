/*
 * Checks what a program settles around its start: the search path, its own folder, where it works
 * and finds its pictures, and which video its arguments name. The checks call Startup's functions
 * directly, without a window, and a function ending in _data supplies the rows for the test of the
 * same name. Folder layouts are built under temporary roots, so nothing depends on where the tests
 * are run. PATH and the current folder belong to the whole process, so the tests that change them
 * save the old value and put it back for those that follow.
 */
#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void searchPathWith_data();
    void searchPathWith();
    void programDirectoryIsTheExecutablesFolder();
    void programDirectoryFallsBackToArgv0();
    void prependPutsTheFolderFirst();
    void placementFromTheProgramsOwnFolder_data();
    void placementFromTheProgramsOwnFolder();
    void installedProgramSettlesInTheUsersFolder();
    void videoArgument_data();
    void videoArgument();
};

void StartupTest::searchPathWith_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("oldPath");
    QTest::addColumn<QString>("expected");
    const QString sep = QString(QDir::listSeparator());
    QTest::newRow("in front") << "/opt/app" << "/usr/bin" + sep + "/bin" << "/opt/app" + sep + "/usr/bin" + sep + "/bin";
    // On Unix an empty entry in PATH means the current folder, so "/opt/app:" would search more
    // than was asked for. The separator may come only with an old value.
    QTest::newRow("empty old value adds no empty entry") << "/opt/app" << "" << "/opt/app";
    QTest::newRow("folder with spaces and CJK") << "/opt/字幕 app" << "/bin" << "/opt/字幕 app" + sep + "/bin";
}

void StartupTest::searchPathWith()
{
    QFETCH(QString, folder);
    QFETCH(QString, oldPath);
    QFETCH(QString, expected);
    // The rows are written with forward slashes; the result is expected in the platform's own
    // form.
    QCOMPARE(Startup::searchPathWith(folder, oldPath), QDir::toNativeSeparators(expected));
}

void StartupTest::programDirectoryIsTheExecutablesFolder()
{
    // The argument is nonsense on purpose: it must not count while the executable's own location
    // can be found.
    QCOMPARE(Startup::programDirectory("whatever"), QCoreApplication::applicationDirPath());
}

void StartupTest::programDirectoryFallsBackToArgv0()
{
    // A link that does not exist makes the first way of finding the folder fail, which leaves only
    // argv[0] to go by.
    const QString noLink = QStringLiteral("/nonexistent/self/exe");
    QCOMPARE(Startup::programDirectory("/opt/app/bin/prog", noLink), QStringLiteral("/opt/app/bin"));
    // A relative argv[0] is read against the current folder, so "bin/prog" gives the current
    // folder plus "bin".
    QCOMPARE(Startup::programDirectory("bin/prog", noLink), QDir::current().absoluteFilePath(QStringLiteral("bin")));
    // A null argv[0] is allowed and gives the current folder.
    QCOMPARE(Startup::programDirectory(nullptr, noLink), QDir::currentPath());
}

void StartupTest::prependPutsTheFolderFirst()
{
    const QByteArray before = qgetenv("PATH");
    Startup::prependToSearchPath(QStringLiteral("/opt/orvendel test"));
    const QString after = qEnvironmentVariable("PATH");
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the changed PATH to later tests.
    qputenv("PATH", before);
    QCOMPARE(after, QDir::toNativeSeparators(QStringLiteral("/opt/orvendel test")) + QDir::listSeparator()
                        + QString::fromLocal8Bit(before));
}

void StartupTest::placementFromTheProgramsOwnFolder_data()
{
    QTest::addColumn<QString>("layout"); // folders made under a temporary root
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("installed");

    QTest::newRow("installed under a prefix") << "usr/bin,usr/share/orvendel-subtitler/system" << "usr/bin" << true;
    QTest::newRow("installed under /opt-like prefix") << "opt/字幕/bin,opt/字幕/share/orvendel-subtitler/system"
                                                    << "opt/字幕/bin" << true;
    // A "system" folder right beside the program is no sign of an installation; only
    // ../share/orvendel-subtitler/system is.
    QTest::newRow("build tree") << "build/release/bin,build/release/bin/system" << "build/release/bin" << false;
    QTest::newRow("copied anywhere with its pictures") << "somewhere/system" << "somewhere" << false;
    QTest::newRow("pictures beside but not in share") << "usr/bin,usr/bin/system" << "usr/bin" << false;
}

void StartupTest::placementFromTheProgramsOwnFolder()
{
    QFETCH(QString, layout);
    QFETCH(QString, program);
    QFETCH(bool, installed);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &folder : layout.split(QLatin1Char(',')))
        QVERIFY(QDir(root.path()).mkpath(folder));
    // A decoy: the current folder gets a share tree of its own, which a lookup starting there
    // would take for the installed pictures.
    const QString unrelated = root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(unrelated + QStringLiteral("/share/orvendel-subtitler/system")));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(unrelated)); // the current folder never decides

    const Startup::Placement placement = Startup::placementFor(root.filePath(program), root.filePath(QStringLiteral("data")));
    QDir::setCurrent(before);
    QCOMPARE(placement.installed, installed);
    if (installed) {
        QCOMPARE(placement.pictures,
                 QDir::cleanPath(root.filePath(program) + QStringLiteral("/../share/orvendel-subtitler/system")));
        QCOMPARE(placement.workFolder, root.filePath(QStringLiteral("data/OrvendelAI")));
    } else {
        // A program that is not installed goes on working in the folder it was started from.
        QCOMPARE(placement.workFolder, unrelated);
    }
}

void StartupTest::installedProgramSettlesInTheUsersFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/bin")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/share/orvendel-subtitler/system")));
    const QString before = QDir::currentPath();
    const Startup::Placement placement =
        Startup::placementFor(root.filePath(QStringLiteral("usr/bin")), root.filePath(QStringLiteral("home/.local/share")));
    // Nothing above makes home/.local/share, so the folder has to be created on the way before it
    // can become the current one.
    QVERIFY(Startup::settleIn(placement));
    const QString now = QDir::currentPath();
    QDir::setCurrent(before);

    QCOMPARE(now, root.filePath(QStringLiteral("home/.local/share/OrvendelAI")));
    const QFileInfo system(now + QStringLiteral("/system"));
    // The pictures are linked into the work folder, not copied.
    QVERIFY(system.isSymLink());
    QCOMPARE(system.symLinkTarget(), placement.pictures);
    QVERIFY(Startup::settleIn(placement)); // a second start finds it all there
    QDir::setCurrent(before);
}

void StartupTest::videoArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("video");
    const QString here = QDir::currentPath();
    QTest::newRow("none") << QStringList{"orvendel-subtitler"} << QString();
    QTest::newRow("absolute") << QStringList{"orvendel-subtitler", "/videos/会议 记录.mp4"} << "/videos/会议 记录.mp4";
    // No talk.mp4 is made here: the name is only resolved against the current folder, whether or
    // not the file exists.
    QTest::newRow("relative, made absolute") << QStringList{"orvendel-subtitler", "talk.mp4"} << here + "/talk.mp4";
    QTest::newRow("options passed over") << QStringList{"orvendel-subtitler", "--verbose", "talk.mp4"} << here + "/talk.mp4";
}

void StartupTest::videoArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, video);
    QCOMPARE(Startup::videoArgument(arguments), video);
}

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
