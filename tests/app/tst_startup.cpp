#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void searchPathWith_data();
    void searchPathWith();
    void programDirectoryIsTheExecutablesFolder();
    void programDirectoryFallsBackToArgv0();
    void prependPutsTheFolderFirst();
};

void StartupTest::searchPathWith_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("oldPath");
    QTest::addColumn<QString>("expected");
    const QString sep = QString(QDir::listSeparator());
    QTest::newRow("in front") << "/opt/app" << "/usr/bin" + sep + "/bin" << "/opt/app" + sep + "/usr/bin" + sep + "/bin";
    QTest::newRow("empty old value adds no empty entry") << "/opt/app" << "" << "/opt/app";
    QTest::newRow("folder with spaces and CJK") << "/opt/字幕 app" << "/bin" << "/opt/字幕 app" + sep + "/bin";
}

void StartupTest::searchPathWith()
{
    QFETCH(QString, folder);
    QFETCH(QString, oldPath);
    QFETCH(QString, expected);
    QCOMPARE(Startup::searchPathWith(folder, oldPath), QDir::toNativeSeparators(expected));
}

void StartupTest::programDirectoryIsTheExecutablesFolder()
{
    QCOMPARE(Startup::programDirectory("whatever"), QCoreApplication::applicationDirPath());
}

void StartupTest::programDirectoryFallsBackToArgv0()
{
    const QString noLink = QStringLiteral("/nonexistent/self/exe");
    QCOMPARE(Startup::programDirectory("/opt/app/bin/prog", noLink), QStringLiteral("/opt/app/bin"));
    QCOMPARE(Startup::programDirectory("bin/prog", noLink), QDir::current().absoluteFilePath(QStringLiteral("bin")));
    QCOMPARE(Startup::programDirectory(nullptr, noLink), QDir::currentPath());
}

void StartupTest::prependPutsTheFolderFirst()
{
    const QByteArray before = qgetenv("PATH");
    Startup::prependToSearchPath(QStringLiteral("/opt/orvendel test"));
    const QString after = qEnvironmentVariable("PATH");
    qputenv("PATH", before);
    QCOMPARE(after, QDir::toNativeSeparators(QStringLiteral("/opt/orvendel test")) + QDir::listSeparator()
                        + QString::fromLocal8Bit(before));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
