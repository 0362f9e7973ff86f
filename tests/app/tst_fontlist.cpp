/*
 * Checks how a folder's file names become the list of fonts to choose from. The name rules and the
 * filtering are tested as plain string functions over data tables, and then the same filtering
 * runs on what folderEntries() reads from a real folder. Folder order is left open except that
 * Arial comes first. A folder that cannot be listed must give a FontFolderError that names it.
 */
#include "fixtures.h"
#include "fontlist.h"

#include <QDir>
#include <QtTest>

class FontListTest : public QObject {
    Q_OBJECT
private slots:
    void suffixAndStem_data();
    void suffixAndStem();
    void fromEntries_data();
    void fromEntries();
    void realFolderGivesTheSameFontsInSomeOrder();
    void emptyFolderListsNothing();
    void unlistableFolderThrowsNamingIt_data();
    void unlistableFolderThrowsNamingIt();
};

void FontListTest::suffixAndStem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("stem");
    QTest::newRow("plain") << "simhei.ttf" << ".ttf" << "simhei";
    // The suffix starts at the last dot, so x.y.ttf splits into x.y and .ttf. A dot that is the
    // first or the last character starts no suffix, and the whole name is then the stem.
    QTest::newRow("two dots") << "x.y.ttf" << ".ttf" << "x.y";
    QTest::newRow("no dot") << "README" << "" << "README";
    QTest::newRow("leading dot only") << ".ttf" << "" << ".ttf";
    QTest::newRow("trailing dot") << "foo.ttf." << "" << "foo.ttf.";
    QTest::newRow("dot alone") << "." << "" << ".";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("chinese") << "微软雅黑.otf" << ".otf" << "微软雅黑";
}

void FontListTest::suffixAndStem()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    QFETCH(QString, stem);
    QCOMPARE(FontList::suffixOf(name), suffix);
    QCOMPARE(FontList::stemOf(name), stem);
}

void FontListTest::fromEntries_data()
{
    // Arial always leads the result, whether or not the folder has it. Suffixes match by exact
    // case, so SIMSUN.TTC and Bahnschrift.TTF fall out, and msyh.ttc does because only .ttf and
    // .otf count. foo.otf and foo.ttf both stay, which gives foo twice.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("fonts");
    QTest::newRow("windows folder mix")
        << QStringList{"Arial.ttf", "arial.ttf", "simhei.ttf", "SIMSUN.TTC", "msyh.ttc", "Bahnschrift.TTF",
                       "foo.otf", "foo.ttf", "x.y.ttf", "readme.txt", "old.ttf"}
        << QStringList{"Arial", "arial", "simhei", "foo", "foo", "x.y", "old"};
    QTest::newRow("nothing") << QStringList{} << QStringList{"Arial"};
    QTest::newRow("only unwanted")
        << QStringList{"Arial.otf", "a.OTF", "b.ttf.bak", ".ttf", "c.ttf.", "d.fon", "e"} << QStringList{"Arial"};
    QTest::newRow("listing order kept")
        << QStringList{"zeta.ttf", "alpha.otf", "mid.ttf"} << QStringList{"Arial", "zeta", "alpha", "mid"};
    // Only a stem spelled exactly Arial is merged into the leading entry; a different case or a
    // trailing space makes it another font.
    QTest::newRow("Arial differently written is kept")
        << QStringList{"ARIAL.ttf", "Arial .ttf", "Arial.ttf"} << QStringList{"Arial", "ARIAL", "Arial "};
}

void FontListTest::fromEntries()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, fonts);
    QCOMPARE(FontList::fromEntries(entries), fonts);
}

void FontListTest::realFolderGivesTheSameFontsInSomeOrder()
{
    // The directory's own order is hash order on ext4, so compare as multisets.
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    QDir dir(work.path());
    QVERIFY(dir.mkdir(QStringLiteral("fonts")));
    QVERIFY(dir.cd(QStringLiteral("fonts")));
    const QStringList files{"Arial.ttf", "arial.ttf", "simhei.ttf", "SIMSUN.TTC", "msyh.ttc", "Bahnschrift.TTF",
                            "foo.otf", "foo.ttf", "x.y.ttf", "readme.txt"};
    for (const QString &name : files)
        QVERIFY(testsupport::writeAll(dir.filePath(name), "font"));
    // A subfolder is listed like a file, and its name alone decides, so this one turns up among
    // the fonts as old.
    QVERIFY(dir.mkdir(QStringLiteral("old.ttf")));

    QStringList entries = FontList::folderEntries(dir.path());
    entries.sort();
    QStringList expected = files + QStringList{"old.ttf"};
    expected.sort();
    QCOMPARE(entries, expected);

    QStringList fonts = FontList::fromEntries(FontList::folderEntries(dir.path()));
    // Arial's place is checked before sorting, which would lose the positions.
    QCOMPARE(fonts.first(), QStringLiteral("Arial"));
    fonts.removeFirst();
    fonts.sort();
    QCOMPARE(fonts, (QStringList{"arial", "foo", "foo", "old", "simhei", "x.y"}));
}

void FontListTest::emptyFolderListsNothing()
{
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    QCOMPARE(FontList::folderEntries(work.path()), QStringList());
    QCOMPARE(FontList::fromEntries(FontList::folderEntries(work.path())), QStringList{"Arial"});
}

void FontListTest::unlistableFolderThrowsNamingIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("makeFile");
    QTest::newRow("missing") << "no such fonts" << false;
    QTest::newRow("a file, not a folder") << "fonts.ttf" << true;
    QTest::newRow("empty setting") << "" << false;
}

void FontListTest::unlistableFolderThrowsNamingIt()
{
    QFETCH(QString, name);
    QFETCH(bool, makeFile);
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    // The empty name is passed on as it is, not joined to the work folder, which could be listed.
    const QString folder = name.isEmpty() ? QString() : work.filePath(name);
    if (makeFile)
        QVERIFY(testsupport::writeAll(folder, "x"));
    try {
        FontList::folderEntries(folder);
        QFAIL("no FontFolderError");
    } catch (const FontFolderError &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(QStringLiteral("cannot list the font folder ") + folder), qPrintable(message));
    }
}

// Only strings and folders are tested, so no GUI application is needed.
QTEST_GUILESS_MAIN(FontListTest)
#include "tst_fontlist.moc"
