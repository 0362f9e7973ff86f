// The settings file written back: only the changed values differ, every
// other byte stays; whole or not at all; the values start-up refuses are
// refused before anything is written, in start-up's words.
#include "fixtures.h"
#include "fulldisk.h"
#include "settings.h"
#include "settingsfile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// Checks how a settings text is read and rewritten, on two levels. Settings::updatedText and
// Settings::fileValues work on byte arrays in memory, while Settings::save and Settings::load work
// on files in a temporary directory or on a disk filled on purpose. The file tests that need
// existing content start from handWritten, and whole texts are compared, so one moved byte fails a
// test. Settings::valueFault is asked for its message directly, and a save test then expects the
// same words in the SettingsError thrown. The metatype declaration lets SettingValues be a column
// of a test table, so it stands before the first addColumn.
Q_DECLARE_METATYPE(SettingValues)

namespace {

// A file as people leave them: comments, blank lines, the keys in an order
// of their own, a mistyped key, blanks around "=", a section of no keys.
const QByteArray handWritten = "; my recognition account\n"
                               "\n"
                               "[General]\n"
                               "subtitle_timing = precise   \n"
                               "asr_credential=typo:kept\n"
                               "# the host comes from the provider\n"
                               "asr_host=asr.example.test\n"
                               "normalize_loudness=false\n"
                               "\n"
                               "font_directory=fonts\n";

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test: it fills the table for the slot of the same name, which then runs once for each row.
class SettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void onlyTheChangedValueDiffers_data();
    void onlyTheChangedValueDiffers();
    void valuesAsWritten();
    void faultsAreStartupsWords_data();
    void faultsAreStartupsWords();
    void savedFileIsReadBack();
    void refusedValueWritesNothing();
    void missingFileIsMadeOwnerOnly();
    void loadTellsTheFileAndWhetherItMadeIt();
    void fullDiskKeepsTheOldFile();
};

// Each row gives a text, the changes asked for and the exact bytes expected. Most expected texts
// are spelt out or made by one replace on a copy of handWritten, so the rest of the text is
// compared as well.
void SettingsFileTest::onlyTheChangedValueDiffers_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<SettingValues>("changed");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("one value among comments, an unknown key and odd order")
        << handWritten << SettingValues{{"asr_host", "识别.例子.测试:8443"}}
        << QByteArray(handWritten).replace("asr_host=asr.example.test", "asr_host=识别.例子.测试:8443");
    // Only the word between the blanks is exchanged: the blanks on both sides of "=" and the three
    // after the value are kept.
    QTest::newRow("blanks around the value stay")
        << handWritten << SettingValues{{"subtitle_timing", "seconds"}}
        << QByteArray(handWritten).replace("subtitle_timing = precise   ", "subtitle_timing = seconds   ");
    QTest::newRow("an unchanged value changes nothing") << handWritten << SettingValues{{"subtitle_timing", "precise"}}
                                                        << handWritten;
    QTest::newRow("emptied") << handWritten << SettingValues{{"asr_host", ""}}
                             << QByteArray(handWritten).replace("asr_host=asr.example.test", "asr_host=");
    // Two changes in one call: asr_host is replaced where it stands, and asr_ca_file, which has no
    // line yet, is added below font_directory, the last key.
    QTest::newRow("a missing key goes after the last key of [General]")
        << handWritten << SettingValues{{"asr_ca_file", "ca.pem"}, {"asr_host", "b.test"}}
        << QByteArray(handWritten).replace("asr_host=asr.example.test", "asr_host=b.test") + "asr_ca_file=ca.pem\n";
    // The added line takes the file's own CR LF. The last line has no line end, so it must get one
    // first, or the new key would run on from "normalize_loudness=true".
    QTest::newRow("CR LF, a byte-order mark, no final line end")
        << QByteArray("\xEF\xBB\xBF[General]\r\nasr_host=a.test\r\nnormalize_loudness=false")
        << SettingValues{{"normalize_loudness", "true"}, {"home_page_url", "https://b.test/"}}
        << QByteArray("\xEF\xBB\xBF[General]\r\nasr_host=a.test\r\nnormalize_loudness=true\r\nhome_page_url=https://b.test/\r\n");
    QTest::newRow("lone CR line ends") << QByteArray("asr_host=a.test\rfont_directory=/f\r")
                                       << SettingValues{{"font_directory", "/g"}}
                                       << QByteArray("asr_host=a.test\rfont_directory=/g\r");
    // Both lines must change. With only one rewritten, the value read back would depend on which
    // of the two lines the reader lets win.
    QTest::newRow("a repeated key: every line of it")
        << QByteArray("asr_host=a.test\n; later:\nasr_host=b.test\n") << SettingValues{{"asr_host", "c.test"}}
        << QByteArray("asr_host=c.test\n; later:\nasr_host=c.test\n");
    // Keys above the first section header count as [General]. The new line has to go before
    // [Other], since below that header it would belong to the other section.
    QTest::newRow("keys before a later section of no keys")
        << QByteArray("asr_host=a.test\n[Other]\n; nothing here\n") << SettingValues{{"subtitle_timing", "precise"}}
        << QByteArray("asr_host=a.test\nsubtitle_timing=precise\n[Other]\n; nothing here\n");
    QTest::newRow("only another section: a [General] of its own")
        << QByteArray("; mine\n[Other]\n") << SettingValues{{"asr_host", "a.test"}}
        << QByteArray("; mine\n[Other]\n[General]\nasr_host=a.test\n");
    // With no key to follow, the new line goes directly under the header, above the blank line.
    QTest::newRow("[General] with no key yet") << QByteArray("[General]\n\n[Other]\n")
                                               << SettingValues{{"asr_host", "a.test"}}
                                               << QByteArray("[General]\nasr_host=a.test\n\n[Other]\n");
    // No header is added here, because a key outside all sections is read as one of [General].
    QTest::newRow("an empty file") << QByteArray() << SettingValues{{"asr_host", "a.test"}}
                                   << QByteArray("asr_host=a.test\n");
    // The value is written raw, without quoting or escaping. Reading it back shows that the first
    // "=" alone splits the line and that ";" and "#" inside a value start no comment.
    QTest::newRow("a value with = ; # and quotes")
        << QByteArray("[General]\nhome_page_url=https://a.test/\n")
        << SettingValues{{"home_page_url", "https://a.test/?q=1;x#\"y\""}}
        << QByteArray("[General]\nhome_page_url=https://a.test/?q=1;x#\"y\"\n");
}

void SettingsFileTest::onlyTheChangedValueDiffers()
{
    QFETCH(QByteArray, before);
    QFETCH(SettingValues, changed);
    QFETCH(QByteArray, after);
    const QByteArray updated = Settings::updatedText(before, changed);
    QCOMPARE(updated, after);
    // And start-up reads the new values from it.
    const SettingValues read = Settings::fileValues(updated);
    // Only the changed keys are looked up again; the lines that should stay the same are covered
    // by the byte comparison above.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        QCOMPARE(read.value(it.key()), it.value());
}

void SettingsFileTest::valuesAsWritten()
{
    const SettingValues values = Settings::fileValues(handWritten);
    // The line holds "precise" with three blanks after it; the blanks around a value are not part
    // of it.
    QCOMPARE(values.value("subtitle_timing"), QStringLiteral("precise"));
    QCOMPARE(values.value("font_directory"), QStringLiteral("fonts")); // relative, as written
    QVERIFY(!values.contains("asr_credential"));                        // not a key of the program
    QVERIFY(!values.contains("asr_credentials"));                       // not in the file

    // The defaults name every key, in the default file's words.
    const SettingValues defaults = Settings::defaultValues();
    // The known keys are sorted first, so the order in which the program lists them does not
    // matter. The left side is taken as it comes, so the comparison also relies on keys() being in
    // sorted order.
    QCOMPARE(QStringList(defaults.keys()), [] {
        QStringList keys = Settings::knownKeys();
        keys.sort();
        return keys;
    }());
    QCOMPARE(defaults.value("normalize_loudness"), QStringLiteral("false"));
    QCOMPARE(defaults.value("font_directory"), Settings::defaults().font_directory);
}

// The third column is the full message valueFault returns; an empty one means the value is
// accepted.
void SettingsFileTest::faultsAreStartupsWords_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fault"); // empty: taken

    QTest::newRow("a switch") << "normalize_loudness" << "yes" << "normalize_loudness is either true or false";
    QTest::newRow("a switch in capitals") << "normalize_loudness" << "TRUE" << "";
    QTest::newRow("the timing") << "subtitle_timing" << "exact" << "subtitle_timing is either seconds or precise";
    QTest::newRow("a path") << "font_directory" << "/usr/share/fonts" << "";
    // Written as it is, this value would make two lines, and the second would set asr_credentials.
    // That is why a line break is refused and not trimmed or escaped.
    QTest::newRow("a line break") << "asr_host" << "a.test\nasr_credentials=x:y"
                                  << "asr_host cannot hold a line break";
    // A lone CR ends a line too, as the table of texts shows. It is also white space at the end of
    // the value, so this row fixes that the line break is reported before the blank.
    QTest::newRow("a CR") << "home_page_url" << "https://a.test/\r" << "home_page_url cannot hold a line break";
    // Blanks around a value are dropped on reading, so this one would not come back as it was
    // typed.
    QTest::newRow("blanks at the ends") << "asr_host" << " a.test" << "asr_host cannot begin or end with a blank";
    // One character over the limit is the shortest length refused. The message is built from the
    // same constant, so a new limit needs no change here.
    QTest::newRow("too long") << "home_page_url" << QString(Settings::maxValueChars + 1, QLatin1Char('a'))
                              << QStringLiteral("the value of home_page_url is longer than %1 characters")
                                     .arg(Settings::maxValueChars);
    // A mistyped key cannot be set, although a line with such a key already in the file is left
    // alone.
    QTest::newRow("not a key") << "asr_credential" << "a:b" << "asr_credential is not a key the program reads";
}

void SettingsFileTest::faultsAreStartupsWords()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, fault);
    QCOMPARE(Settings::valueFault(key, value), fault);
}

void SettingsFileTest::savedFileIsReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("subtitler.ini");
    QVERIFY(testsupport::writeAll(path, handWritten));
    // Mode 0640 is chosen to tell the cases apart: an owner-only file would lose the group's right
    // to read, and a usual 0644 file would let others read. The check at the end expects the
    // group's right and not the others'.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);

    Settings::save(path, {{"normalize_loudness", "true"}, {"asr_ca_file", "certs/ca.pem"}});
    QCOMPARE(testsupport::readAll(path),
             QByteArray(handWritten).replace("normalize_loudness=false", "normalize_loudness=true") +
                 "asr_ca_file=certs/ca.pem\n");
    const AppSettings loaded = Settings::load(path);
    QVERIFY(loaded.normalize_loudness);
    // This comes from the subtitle_timing line, which save did not touch.
    QVERIFY(loaded.precise_timing);
    QCOMPARE(loaded.asr_ca_file, dir.filePath("certs/ca.pem")); // relative to the file, as at start-up
    QCOMPARE(loaded.source_file, path);
    QVERIFY(!loaded.created);
    // A replaced file keeps its own mode.
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::ReadGroup);
}

// One good and one bad value are given together. All values must be checked before the first byte
// is written, or asr_host would change although the call fails.
void SettingsFileTest::refusedValueWritesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("subtitler.ini");
    QVERIFY(testsupport::writeAll(path, handWritten));
    // The message stays empty if nothing is thrown, so the comparison below also fails when save
    // accepts the value.
    QString message;
    try {
        Settings::save(path, {{"asr_host", "b.test"}, {"subtitle_timing", "fast"}});
    } catch (const SettingsError &error) {
        message = QString::fromUtf8(error.what());
    }
    QCOMPARE(message, QStringLiteral("subtitle_timing is either seconds or precise"));
    QCOMPARE(testsupport::readAll(path), handWritten);
}

void SettingsFileTest::missingFileIsMadeOwnerOnly()
{
    QTemporaryDir dir;
    // The directory "new" does not exist either, so save has to make it before the file.
    const QString path = dir.filePath("new/subtitler.ini");
    Settings::save(path, {{"asr_host", "a.test"}});
    // A new file starts from the default text with the change put into it. The expected text
    // relies on the default file having a line with an empty asr_host.
    QCOMPARE(testsupport::readAll(path), QByteArray(Settings::defaultFile()).replace("asr_host=\n", "asr_host=a.test\n"));
    // The owner's rights to read and write are masked out, and nothing may be left: no right for
    // group or others, and no right to execute. Qt reports the rights of the owner and of the
    // current user separately, so both pairs are masked.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFileDevice::Permissions());
}

void SettingsFileTest::loadTellsTheFileAndWhetherItMadeIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("subtitler.ini");
    // No file is there yet, so this first load makes one; the second load finds it and reports
    // created as false.
    const AppSettings first = Settings::load(path);
    QCOMPARE(first.source_file, path);
    QVERIFY(first.created);
    QVERIFY(!Settings::load(path).created);
    // Built-in defaults come from no file, so they name none.
    QCOMPARE(Settings::defaults().source_file, QString());
}

void SettingsFileTest::fullDiskKeepsTheOldFile()
{
    testsupport::FullDisk disk;
    // A disk that can be filled is not available everywhere; the test is then skipped with the
    // reason, not failed.
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.filePath("subtitler.ini");
    QVERIFY(testsupport::writeAll(path, handWritten));
    // The old file has to be written before the disk is filled, or there would be no room for it.
    QVERIFY(disk.fill());

    QString message;
    try {
        // The value has 4005 characters, so the text grows from 198 to 4187 bytes and needs new
        // space. It must stay within Settings::maxValueChars, or save would refuse the value and
        // never reach the disk.
        Settings::save(path, {{"asr_host", QString(4000, QLatin1Char('a')) + ".test"}});
    } catch (const SettingsError &error) {
        message = QString::fromUtf8(error.what());
    }
    QVERIFY2(message.startsWith("the settings were not saved: ") && message.contains(path), qPrintable(message));
    QCOMPARE(testsupport::readAll(path), handWritten);
    // Hidden files are listed too, so a temporary file left behind under a dot name would raise
    // the count.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // the file and the filler
}

// Needs a core application only, no display. The moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settingsfile.moc"
