/*
 * Checks how the settings file is found, created, read, refused and written back. The reading
 * tests put an INI text into a WorkDir, pass it through Settings::load and compare the AppSettings
 * that come out; a key absent from the text is expected at its default. Tests that need no file
 * give the text to Settings::parse. The storing tests change values with Settings::updatedText and
 * Settings::save and then compare the file's bytes. The environment variable ORVENDEL_SETTINGS is
 * state shared by the tests, so it is unset after each of them.
 */
#include "fixtures.h"
#include "fulldisk.h"
#include "settings.h"
#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>
#include <sys/stat.h>

// Qt Test runs these slots in the order declared and calls a slot once per row of the function
// with the same name plus _data. cleanup is not a test: it runs after each test and each row.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void defaults();
    void defaultFontFolderListsFontFilesItself();
    void missingFileIsCreatedOwnerOnlyWithEveryKey();
    void existingFileIsNotRewritten();
    void valuesAreRead_data();
    void valuesAreRead();
    void environmentNamesTheFile();
    void relativePathsMeanTheirFolders();
    void unknownKeysAreNamed();
    void fullDiskLeavesNoSettingsFile();
    void userConfigurationFileByDefault();
    void folderInsteadOfFileFails();
    void uncreatableFileFails();
    void valuesAreVerbatimUtf8_data();
    void valuesAreVerbatimUtf8();
    void badFilesFailWithTheLine_data();
    void badFilesFailWithTheLine();
    void normalizeLoudnessIsASwitch_data();
    void normalizeLoudnessIsASwitch();
    void outputScriptIsAConversion();
    void subtitleTimingIsSecondsOrPrecise_data();
    void subtitleTimingIsSecondsOrPrecise();
    void encodingAndLookAreRead();
    void storingKeepsTheFile_data();
    void storingKeepsTheFile();
    void storingCreatesAMissingFile();
    void storingRefusesWhatWouldNotRead();
    void storingOnAFullDiskKeepsTheFile();
    void readingLimitsAreRead();
};

// Runs after a failed test too, so a path into a deleted work folder cannot reach the next test.
// userConfigurationFileByDefault runs after a test that pins a path and expects the default again,
// so a pinned path must not outlast the variable.
void SettingsTest::cleanup()
{
    qunsetenv("ORVENDEL_SETTINGS");
}

// The service host, its credentials and the CA file start out empty, so a first start names no
// server and holds no secret.
void SettingsTest::defaults()
{
    const AppSettings d = Settings::defaults();
#ifdef Q_OS_WIN
    QCOMPARE(d.font_directory, QStringLiteral("C:/Windows/Fonts"));
#else
    QCOMPARE(d.font_directory, QStringLiteral("/usr/share/fonts/truetype/dejavu"));
#endif
    QVERIFY(d.home_page_url.startsWith(QStringLiteral("https://")));
    QVERIFY(d.asr_credentials.isEmpty());
    QVERIFY(d.asr_host.isEmpty());
    QVERIFY(d.asr_ca_file.isEmpty());
}

// Skipped where the folder is absent, since the default path depends on the fonts installed on the
// machine.
void SettingsTest::defaultFontFolderListsFontFilesItself()
{
    const QDir folder(Settings::defaults().font_directory);
    if (!folder.exists())
        QSKIP("the default font folder is not installed here");
    // entryList does not descend into subfolders, so the fonts must lie in the default folder
    // itself. A parent folder that holds only subfolders would fail here.
    QVERIFY(!folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files).isEmpty());
}

void SettingsTest::missingFileIsCreatedOwnerOnlyWithEveryKey()
{
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    // Neither deep nor deep/er exists yet, so load has to create the folders as well as the file.
    const QString path = work.filePath(QStringLiteral("deep/er/subtitler.ini"));

    const mode_t oldMask = ::umask(0); // owner-only must not depend on the umask
    const AppSettings loaded = Settings::load(path);
    ::umask(oldMask);

    QVERIFY(QFileInfo(path).isFile());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file-type bits of st_mode and leaves the permissions. With the umask at 0
    // nothing else would have taken away the group's and others' bits, so 0600 must come from the
    // program.
    QCOMPARE(int(info.st_mode & 0777), 0600);
    // Read back through QSettings, a second INI reader, so the key list does not rest on the
    // program's own parser. Keys under [General] come without a section prefix. A new setting has
    // to be added to this list.
    QSettings raw(path, QSettings::IniFormat);
    QStringList keys = raw.allKeys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"asr_ca_file", "asr_credentials", "asr_host", "box", "box_colour", "box_opacity",
                                "encoder_speed", "font_directory", "home_page_url", "max_characters_per_second",
                                "max_duration", "max_line_characters", "min_duration", "min_gap", "normalize_loudness",
                                "outline_colour", "outline_width", "output_script", "punctuation", "replace_list",
                                "shadow_depth", "subtitle_language", "subtitle_timing", "vertical_margin",
                                "video_quality"}));
    // The line end on both sides makes this match a whole line, not the tail of a longer key or
    // the beginning of a longer value. The next two checks join several lines and so fix their
    // order too.
    QVERIFY(testsupport::readAll(path).contains("\nsubtitle_timing=seconds\n"));
    QVERIFY(testsupport::readAll(path).contains("\nvideo_quality=23\nencoder_speed=medium\nsubtitle_language=chi\n"));
    QVERIFY(testsupport::readAll(path).contains("\nmax_line_characters=16\npunctuation=spaces\nmax_characters_per_second=9\n"
                                                "min_duration=0.8\nmax_duration=7\nmin_gap=0.08\n"));
    // The look read from the new file equals a default-made SubtitleLook, so the default file and
    // the struct's own initial values have to be changed together.
    QCOMPARE(loaded.look, SubtitleLook());
    QCOMPARE(loaded.video_quality, 23);
    QVERIFY(!loaded.match_source);

    // The new file holds the keys with their values written out, and reading them must give the
    // same settings as having no file: empty texts stay empty and the numbers survive the way
    // through text.
    const AppSettings d = Settings::defaults();
    QCOMPARE(loaded.font_directory, d.font_directory);
    QCOMPARE(loaded.home_page_url, d.home_page_url);
    QCOMPARE(loaded.asr_credentials, QStringList());
    QCOMPARE(loaded.asr_host, QString());
    QCOMPARE(loaded.asr_ca_file, QString());
    QCOMPARE(loaded.normalize_loudness, false);
    QCOMPARE(loaded.precise_timing, false);
    QCOMPARE(loaded.replace_list, QString());
    QCOMPARE(loaded.output_script, QString());
    QCOMPARE(loaded.max_line_characters, 16);
    QCOMPARE(loaded.punctuation, QStringLiteral("spaces"));
    QCOMPARE(loaded.max_characters_per_second, 9.0);
    QCOMPARE(loaded.min_duration, 0.8);
    QCOMPARE(loaded.max_duration, 7.0);
    QCOMPARE(loaded.min_gap, 0.08);
}

void SettingsTest::existingFileIsNotRewritten()
{
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(QStringLiteral("subtitler.ini"));
    const QByteArray text = "[General]\nasr_host=asr.example.test\n";
    QVERIFY(testsupport::writeAll(path, text));

    // createDefaultFile answers false when the file is there already and leaves it alone; load
    // then reads it without adding the keys it lacks.
    QVERIFY(!Settings::createDefaultFile(path));
    const AppSettings loaded = Settings::load(path);
    QCOMPARE(testsupport::readAll(path), text);
    QCOMPARE(loaded.asr_host, QStringLiteral("asr.example.test"));
    QCOMPARE(loaded.font_directory, Settings::defaults().font_directory); // a missing key
}

// An empty text in the font folder or home page column stands for the program's default, because
// those rows do not set the key. The credentials and the CA file are compared as given, since
// their default is empty.
void SettingsTest::valuesAreRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("credentials");
    QTest::addColumn<QString>("fontDirectory");
    QTest::addColumn<QString>("homePage");
    QTest::addColumn<QString>("caFile");

    QTest::newRow("two pairs") << QByteArray("[General]\nasr_credentials=key1:secret1,key2:secret2\n")
                               << QStringList{"key1:secret1", "key2:secret2"} << QString() << QString() << QString();
    QTest::newRow("one pair") << QByteArray("[General]\nasr_credentials=key1:secret1\n")
                              << QStringList{"key1:secret1"} << QString() << QString() << QString();
    // Reading splits the list at commas and does not judge the pairs, so entries without a key, a
    // secret or a colon come through unchanged.
    QTest::newRow("raw entries kept, even broken ones")
        << QByteArray("[General]\nasr_credentials=nocolon,:onlysecret,key:\n")
        << QStringList{"nocolon", ":onlysecret", "key:"} << QString() << QString() << QString();
    // An empty value gives a list of no entries, not a list with one empty entry.
    QTest::newRow("empty") << QByteArray("[General]\nasr_credentials=\n") << QStringList() << QString() << QString()
                           << QString();
    // Only the credentials are a list. A general INI reader such as QSettings would cut these
    // texts at the comma, and the path "/fonts/a,b" would no longer be one value.
    QTest::newRow("texts with commas stay whole")
        << QByteArray("[General]\nfont_directory=/fonts/a,b\nhome_page_url=https://h.test/x?a=1,2\n"
                      "asr_ca_file=/etc/ca.pem\n")
        << QStringList() << QStringLiteral("/fonts/a,b") << QStringLiteral("https://h.test/x?a=1,2")
        << QStringLiteral("/etc/ca.pem");
    // Keys before the first section header count as [General], as they do in the INI format that
    // QSettings reads.
    QTest::newRow("no General section header")
        << QByteArray("font_directory=/srv/fonts\n") << QStringList() << QStringLiteral("/srv/fonts") << QString()
        << QString();
}

void SettingsTest::valuesAreRead()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, credentials);
    QFETCH(QString, fontDirectory);
    QFETCH(QString, homePage);
    QFETCH(QString, caFile);
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(QStringLiteral("s.ini"));
    QVERIFY(testsupport::writeAll(path, text));

    const AppSettings loaded = Settings::load(path);
    const AppSettings d = Settings::defaults();
    QCOMPARE(loaded.asr_credentials, credentials);
    // No row sets either key to an empty value, so an empty expectation can only mean the default.
    QCOMPARE(loaded.font_directory, fontDirectory.isEmpty() ? d.font_directory : fontDirectory);
    QCOMPARE(loaded.home_page_url, homePage.isEmpty() ? d.home_page_url : homePage);
    QCOMPARE(loaded.asr_ca_file, caFile);
}

// The variable names the file for filePath() and for load() without an argument. It is read again
// on later calls: the second path set below takes effect within the same process.
void SettingsTest::environmentNamesTheFile()
{
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(QStringLiteral("mine.ini"));
    QVERIFY(testsupport::writeAll(path, "[General]\nasr_host=env.example.test\nasr_credentials=a:b\n"));
    qputenv("ORVENDEL_SETTINGS", QFile::encodeName(path));

    QCOMPARE(Settings::filePath(), path);
    const AppSettings loaded = Settings::load();
    QCOMPARE(loaded.asr_host, QStringLiteral("env.example.test"));
    QCOMPARE(loaded.asr_credentials, QStringList{"a:b"});

    // A path from the variable is treated like the default one: if no file is there, load creates
    // it.
    const QString fresh = work.filePath(QStringLiteral("fresh.ini"));
    qputenv("ORVENDEL_SETTINGS", QFile::encodeName(fresh));
    Settings::load();
    QVERIFY(QFileInfo(fresh).isFile());
}

// A relative settings path is the start folder's, pinned before the program
// moves; relative folders inside the file are the file's own folder's.
void SettingsTest::relativePathsMeanTheirFolders()
{
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("conf/fonts"))));
    // Three relative paths to resolve against conf, the file's own folder: one beneath it, one
    // that climbs out with "..", and one file beside it. The non-ASCII names must come through the
    // same step unharmed.
    QVERIFY(testsupport::writeAll(work.filePath(QStringLiteral("conf/my.ini")),
                                  "[General]\nfont_directory=fonts\nasr_ca_file=../ca/根.pem\nreplace_list=替换表.txt\n"));
    qputenv("ORVENDEL_SETTINGS", "conf/my.ini");
    // Must come before the current folder changes. From here on "conf/my.ini" means the file under
    // the start folder, wherever the process goes next.
    Settings::pinFilePath();
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere));
    const AppSettings loaded = Settings::load();
    // Moved back before the comparisons, because a failing check returns at once and would leave
    // the process in the other folder.
    QVERIFY(QDir::setCurrent(started));
    QCOMPARE(Settings::filePath(), work.filePath(QStringLiteral("conf/my.ini")));
    QCOMPARE(loaded.font_directory, work.filePath(QStringLiteral("conf/fonts")));
    // "../ca" seen from conf gives "ca" beside it, and the result has no ".." left in it.
    QCOMPARE(loaded.asr_ca_file, work.filePath(QStringLiteral("ca/根.pem")));
    QCOMPARE(loaded.replace_list, work.filePath(QStringLiteral("conf/替换表.txt")));
    // load creates a file it cannot find, so a path resolved too late would have made a new one
    // here.
    QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/conf/my.ini")));
}

void SettingsTest::unknownKeysAreNamed()
{
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(QStringLiteral("s.ini"));
    QVERIFY(testsupport::writeAll(path, "[General]\nasr_host=a.test\nasr_credential=k:s\n"));
    const AppSettings loaded = Settings::load(path);
    QCOMPARE(loaded.asr_host, QStringLiteral("a.test"));
    QCOMPARE(loaded.warnings.size(), 1);
    QCOMPARE(loaded.warnings.first(),
             path + QStringLiteral(", line 3: unknown key \"asr_credential\" is not read (known keys: ")
                 + Settings::knownKeys().join(QStringLiteral(", ")) + QLatin1Char(')'));
    QVERIFY(Settings::knownKeys().contains(QStringLiteral("asr_credentials")));
    // A file that the program creates itself must read without warnings, so a key written to the
    // default file has to be in knownKeys() too.
    QVERIFY(Settings::load(work.filePath(QStringLiteral("new.ini"))).warnings.isEmpty());
}

// The file made on first start is whole or not there: a full disk leaves no
// empty settings file behind to be read next time.
void SettingsTest::fullDiskLeavesNoSettingsFile()
{
    // A small disk of its own, so that filling it does not touch the real one. Where it cannot be
    // set up, the test is skipped with the reason.
    testsupport::FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    QVERIFY(disk.fill());
    const QString path = disk.filePath(QStringLiteral("subtitler.ini"));
    try {
        Settings::load(path);
        QFAIL("no SettingsError");
    } catch (const SettingsError &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("cannot create the settings file: cannot write %1: No space left on device").arg(path));
    }
    // The error alone is not enough. A file left empty would count as an existing one at the next
    // start, and every value in it would quietly be the default.
    QVERIFY(!QFileInfo::exists(path));
}

void SettingsTest::userConfigurationFileByDefault()
{
    qunsetenv("ORVENDEL_SETTINGS");
    // Separators are made "/" first, so that the same ending matches on Windows. Only the ending
    // is compared, because the folders before it belong to the user's account.
    const QString path = QDir::fromNativeSeparators(Settings::filePath());
    QVERIFY2(path.endsWith(QStringLiteral("/OrvendelAI/subtitler.ini")), qPrintable(path));
}

// A folder already stands at the path, so the file can be neither read nor created. load must
// report that instead of going on with the defaults.
void SettingsTest::folderInsteadOfFileFails()
{
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(QStringLiteral("subtitler.ini"));
    QVERIFY(QDir().mkpath(path));
    QVERIFY_EXCEPTION_THROWN(Settings::load(path), SettingsError);
}

void SettingsTest::uncreatableFileFails()
{
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    // A plain file stands where a folder is needed, so creating the folder fails whatever rights
    // the test runs with; a mere lack of write permission would not stop root.
    QVERIFY(testsupport::writeAll(work.filePath(QStringLiteral("plain")), "x"));
    const QString path = work.filePath(QStringLiteral("plain/subtitler.ini")); // under a file
    try {
        Settings::load(path);
        QFAIL("no SettingsError");
    } catch (const SettingsError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(work.filePath(QStringLiteral("plain"))), error.what());
    }
}

// As in valuesAreRead_data, an empty font folder or home page stands for the default. The rows
// show that a value is the text after the first "=", trimmed at both ends and otherwise unchanged.
void SettingsTest::valuesAreVerbatimUtf8_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("fontDirectory");
    QTest::addColumn<QString>("homePage");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QStringList>("credentials");

    const QString fonts = QStringLiteral("/home/张三/字体");
    const QString ca = QStringLiteral("/home/张三/证书/根证书.pem");
    // Besides the Chinese text this address holds "=", ";" and "#", so it also fails if a value is
    // cut at one of them.
    const QString home = QStringLiteral("https://例子.测试/路径?q=字幕;a=1#片段");
    const QByteArray chinese = "[General]\nfont_directory=" + fonts.toUtf8() + "\nhome_page_url=" + home.toUtf8()
        + "\nasr_host=识别.例子.测试\nasr_ca_file=" + ca.toUtf8() + "\nasr_credentials=键:密钥,二:三\n";
    QTest::newRow("Chinese in every key") << chinese << fonts << home << QStringLiteral("识别.例子.测试") << ca
                                          << QStringList{QStringLiteral("键:密钥"), QStringLiteral("二:三")};

    // The same text with CR LF ends. A CR left on a value would make it differ from the
    // expectations, which are those of the row above.
    QByteArray crlf = chinese;
    crlf.replace("\n", "\r\n");
    QTest::newRow("CR LF line ends") << crlf << fonts << home << QStringLiteral("识别.例子.测试") << ca
                                     << QStringList{QStringLiteral("键:密钥"), QStringLiteral("二:三")};
    // A CR by itself ends a line too; otherwise the whole text would be one value of
    // font_directory.
    QTest::newRow("lone CR line ends") << QByteArray("font_directory=/fonts\rasr_host=asr.example.com\r") << QStringLiteral("/fonts")
                                       << QString() << QStringLiteral("asr.example.com") << QString() << QStringList();
    // The mark has to be skipped, or the first line would not be seen as a section header.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[General]\r\nfont_directory=/字体\r\n") << QStringLiteral("/字体")
                                     << QString() << QString() << QString() << QStringList();

    // "%U0041" stays as written and is not decoded, quotes are not removed, and ";" or "#" starts
    // no comment inside a value. Only blanks and tabs at the two ends go.
    QTest::newRow("; # = % and quotes inside values are kept")
        << QByteArray("[General]\nfont_directory = /f;o#n=t%s \"q\" %U0041 \nhome_page_url=https://h.test/a?x=1;y=2#top\n"
                      "asr_ca_file=  /ca/%41;#.pem\t\n")
        << QStringLiteral("/f;o#n=t%s \"q\" %U0041") << QStringLiteral("https://h.test/a?x=1;y=2#top") << QString()
        << QStringLiteral("/ca/%41;#.pem") << QStringList();
    // A foreign section is accepted while it holds no key; badFilesFailWithTheLine has the row
    // with one. [General] may come twice, and both parts are read.
    QTest::newRow("comments, blank lines and an empty other section")
        << QByteArray("; a comment\n# another\n\n  \n[General]\nasr_host=a.test\n[Other]\n; nothing here\n"
                      "[General]\nfont_directory=/f\n")
        << QStringLiteral("/f") << QString() << QStringLiteral("a.test") << QString() << QStringList();
    // A repeated key is no error, and the last line decides. Storing therefore has to change more
    // than the first of such lines.
    QTest::newRow("a later value wins") << QByteArray("asr_host=a.test\nasr_host=b.test\n") << QString() << QString()
                                        << QStringLiteral("b.test") << QString() << QStringList();
    QTest::newRow("no final line end") << QByteArray("asr_host=a.test") << QString() << QString()
                                       << QStringLiteral("a.test") << QString() << QStringList();
}

void SettingsTest::valuesAreVerbatimUtf8()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, fontDirectory);
    QFETCH(QString, homePage);
    QFETCH(QString, host);
    QFETCH(QString, caFile);
    QFETCH(QStringList, credentials);
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    // The file name is not ASCII either, so the path as well as the contents has to pass through
    // the right encoding.
    const QString path = work.filePath(QStringLiteral("设置.ini"));
    QVERIFY(testsupport::writeAll(path, text));

    const AppSettings loaded = Settings::load(path);
    const AppSettings d = Settings::defaults();
    QCOMPARE(loaded.font_directory, fontDirectory.isEmpty() ? d.font_directory : fontDirectory);
    QCOMPARE(loaded.home_page_url, homePage.isEmpty() ? d.home_page_url : homePage);
    QCOMPARE(loaded.asr_host, host);
    QCOMPARE(loaded.asr_ca_file, caFile);
    QCOMPARE(loaded.asr_credentials, credentials);
    QCOMPARE(testsupport::readAll(path), text); // read only, never rewritten
}

// The expected text begins right after the path and may stop short of the full message, for
// instance before a long list of allowed values. Line numbers start at 1 and count blank lines and
// section headers.
void SettingsTest::badFilesFailWithTheLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected"); // after the path

    // Five ways to fail as UTF-8: a byte from Latin-1, bytes from GBK, "/" spelled in two bytes
    // (C0 AF), the surrogate U+D800 (ED A0 80), and a three-byte character cut after two bytes.
    // The first two are what an editor with another encoding would save.
    QTest::newRow("Latin-1 text") << QByteArray("[General]\nfont_directory=/home/J\xFCrgen\n") << ", line 2: is not valid UTF-8";
    QTest::newRow("GBK text") << QByteArray("asr_host=a\nfont_directory=/\xD5\xC5\xC8\xFD\n") << ", line 2: is not valid UTF-8";
    QTest::newRow("overlong form") << QByteArray("font_directory=/\xC0\xAF\n") << ", line 1: is not valid UTF-8";
    QTest::newRow("surrogate") << QByteArray("font_directory=/\xED\xA0\x80\n") << ", line 1: is not valid UTF-8";
    QTest::newRow("cut sequence at the end") << QByteArray("font_directory=/\xE5\xAD") << ", line 1: is not valid UTF-8";
    // The length is given because the constructor would otherwise stop at the NUL: ten characters,
    // the NUL, "b" and the line end make 13.
    QTest::newRow("NUL") << QByteArray("asr_host=a\0b\n", 13) << ", line 1: holds a NUL character";
    QTest::newRow("not a key=value line") << QByteArray("[General]\n\nfont_directory /f\n") << ", line 3: is not a \"key=value\" line";
    QTest::newRow("no key") << QByteArray("=/f\n") << ", line 1: is not a \"key=value\" line";
    QTest::newRow("a key under another section")
        << QByteArray("[General]\nasr_host=a.test\n[Recognition]\nasr_credentials=k:s\n")
        << ", line 4: asr_credentials is under [Recognition], which the program does not read; put it under [General]";
    // Section names are matched with their case, so a key under [general] is refused like one
    // under any foreign section instead of being ignored.
    QTest::newRow("a key under [general]") << QByteArray("[general]\nasr_host=a.test\n")
                                          << ", line 2: asr_host is under [general], which the program does not read";
    QTest::newRow("a value of a million characters")
        << QByteArray("asr_host=a\nhome_page_url=https://h.test/" + QByteArray(1000000, 'x') + "\n")
        << ", line 2: the value of home_page_url is longer than 65536 characters";
    QTest::newRow("normalize_loudness neither true nor false")
        << QByteArray("[General]\nnormalize_loudness=yes\n") << ", line 2: normalize_loudness is either true or false";
    QTest::newRow("subtitle_timing neither seconds nor precise")
        << QByteArray("[General]\nsubtitle_timing=exact\n") << ", line 2: subtitle_timing is either seconds or precise";
    QTest::newRow("subtitle_timing empty")
        << QByteArray("subtitle_timing=\n") << ", line 1: subtitle_timing is either seconds or precise";
    QTest::newRow("output_script not a conversion")
        << QByteArray("[General]\noutput_script=traditional\n")
        << ", line 2: output_script is empty or one of s2t, t2s, s2tw, tw2s, s2hk, hk2s, s2twp, tw2sp";
    // Unlike subtitle_timing or punctuation, these names are not accepted in another case.
    QTest::newRow("output_script in capitals") << QByteArray("output_script=S2T\n") << ", line 1: output_script is empty or one of";
    // The rows from here try values just past a limit or of the wrong form; encodingAndLookAreRead
    // and readingLimitsAreRead take the limits themselves as good.
    QTest::newRow("video_quality past 51")
        << QByteArray("video_quality=52\n") << ", line 1: video_quality is a whole number from 0 to 51, or source";
    QTest::newRow("video_quality negative")
        << QByteArray("video_quality=-1\n") << ", line 1: video_quality is a whole number from 0 to 51, or source";
    QTest::newRow("encoder_speed placebo")
        << QByteArray("encoder_speed=placebo\n") << ", line 1: encoder_speed is one of ultrafast, superfast";
    QTest::newRow("subtitle_language of two letters")
        << QByteArray("subtitle_language=zh\n") << ", line 1: subtitle_language is a three-letter language code";
    QTest::newRow("outline_width past 4")
        << QByteArray("outline_width=5\n") << ", line 1: outline_width is a whole number from 0 to 4";
    QTest::newRow("shadow_depth with a fraction")
        << QByteArray("shadow_depth=1.5\n") << ", line 1: shadow_depth is a whole number from 0 to 4";
    QTest::newRow("box_opacity past 100")
        << QByteArray("box_opacity=101\n") << ", line 1: box_opacity is a whole number from 0 to 100";
    QTest::newRow("vertical_margin past 200")
        << QByteArray("vertical_margin=201\n") << ", line 1: vertical_margin is a whole number from 0 to 200";
    QTest::newRow("a colour of five digits")
        << QByteArray("outline_colour=#12345\n") << ", line 1: outline_colour is a colour: #RRGGBB or one of black|";
    QTest::newRow("box neither true nor false") << QByteArray("box=1\n") << ", line 1: box is either true or false";
    QTest::newRow("max_line_characters below 8")
        << QByteArray("[General]\nmax_line_characters=7\n") << ", line 2: max_line_characters is a whole number from 8 to 40";
    QTest::newRow("max_line_characters above 40")
        << QByteArray("max_line_characters=41\n") << ", line 1: max_line_characters is a whole number from 8 to 40";
    QTest::newRow("max_line_characters 0") << QByteArray("max_line_characters=0\n")
                                           << ", line 1: max_line_characters is a whole number from 8 to 40";
    QTest::newRow("max_line_characters not a number")
        << QByteArray("max_line_characters=16 chars\n") << ", line 1: max_line_characters is a whole number from 8 to 40";
    QTest::newRow("punctuation of another kind")
        << QByteArray("asr_host=a\npunctuation=commas\n") << ", line 2: punctuation is spaces, keep or remove";
    QTest::newRow("max_characters_per_second 0")
        << QByteArray("max_characters_per_second=0\n")
        << ", line 1: max_characters_per_second is a number of characters per second from 1 to 100";
    QTest::newRow("min_duration negative") << QByteArray("min_duration=-0.5\n")
                                           << ", line 1: min_duration is a number of seconds from 0 to 10";
    QTest::newRow("max_duration with a unit") << QByteArray("max_duration=7s\n")
                                              << ", line 1: max_duration is a number of seconds from 1 to 60";
    QTest::newRow("min_gap too long") << QByteArray("min_gap=9\n") << ", line 1: min_gap is a number of seconds from 0 to 5";
    // Each value is within its own range, but together they contradict. Whichever key comes second
    // in the file, the message names that later line: this row and the one with min_duration=5
    // cover both orders.
    QTest::newRow("min_duration past max_duration")
        << QByteArray("max_duration=3\nmin_duration=4\n") << ", line 2: min_duration (4) must be shorter than max_duration (3)";
    // 0.5 is also less than the default min_duration of 0.8, but the key's own range of 1 to 60 is
    // checked first and gives the message.
    QTest::newRow("max_duration under the default min_duration")
        << QByteArray("\nmax_duration=0.5\n") << ", line 2: max_duration is a number of seconds from 1 to 60";
    QTest::newRow("max_duration under min_duration")
        << QByteArray("min_duration=5\nmax_duration=4\n") << ", line 2: min_duration (5) must be shorter than max_duration (4)";
    // The text is one valid comment line, so nothing but the size can be at fault, and the message
    // names the file without a line.
    QTest::newRow("a file of 2 MB") << QByteArray(";" + QByteArray(2 * 1024 * 1024, 'x') + "\n") << " is larger than 1048576 bytes";
}

// Loads the bad file and compares the beginning of the message. The bytes are compared afterwards,
// because a file that does not read must be left for its owner and not be replaced by the default
// one.
void SettingsTest::badFilesFailWithTheLine()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(QStringLiteral("s.ini"));
    QVERIFY(testsupport::writeAll(path, text));
    try {
        Settings::load(path);
        QFAIL("no SettingsError");
    } catch (const SettingsError &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(path + expected), qPrintable(message));
        // Set with the row of a million characters in mind: a message that quoted the value would
        // be far longer. Values can also be credentials, which do not belong in an error text.
        QVERIFY2(message.size() < 300, "the message quotes no value");
    }
    QCOMPARE(testsupport::readAll(path), text);
}

// Without the key the switch is off. Case and the blanks around the value do not matter, while
// other words such as "yes" fail in badFilesFailWithTheLine.
void SettingsTest::normalizeLoudnessIsASwitch_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("normalize");

    QTest::newRow("missing: off") << QByteArray("[General]\nasr_host=a\n") << false;
    QTest::newRow("true") << QByteArray("[General]\nnormalize_loudness=true\n") << true;
    QTest::newRow("any case, blanks around") << QByteArray("normalize_loudness =  True \n") << true;
    QTest::newRow("false") << QByteArray("[General]\nnormalize_loudness=FALSE\n") << false;
}

void SettingsTest::normalizeLoudnessIsASwitch()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, normalize);
    // parse takes the text directly, so no file is needed; the name is given for its messages.
    QCOMPARE(Settings::parse(text, QStringLiteral("s.ini")).normalize_loudness, normalize);
}

// The two words become one flag, precise_timing, and the absent key means whole seconds. An empty
// value is not taken for the default: it is an error in badFilesFailWithTheLine.
void SettingsTest::subtitleTimingIsSecondsOrPrecise_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("precise");

    QTest::newRow("missing: seconds") << QByteArray("[General]\nasr_host=a\n") << false;
    QTest::newRow("seconds") << QByteArray("[General]\nsubtitle_timing=seconds\n") << false;
    QTest::newRow("precise") << QByteArray("[General]\nsubtitle_timing=precise\n") << true;
    QTest::newRow("any case, blanks around") << QByteArray("subtitle_timing =  Precise \n") << true;
}

void SettingsTest::subtitleTimingIsSecondsOrPrecise()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, precise);
    QCOMPARE(Settings::parse(text, QStringLiteral("s.ini")).precise_timing, precise);
}

// An absent key and an empty value both mean no conversion. The names come from outputScripts(),
// so a new one is tried here without a change, but the count below and the message expected in
// badFilesFailWithTheLine_data then need one.
void SettingsTest::outputScriptIsAConversion()
{
    QCOMPARE(Settings::parse("[General]\nasr_host=a\n", QStringLiteral("s.ini")).output_script, QString());
    QCOMPARE(Settings::parse("output_script=\n", QStringLiteral("s.ini")).output_script, QString());
    for (const QString &name : Settings::outputScripts())
        QCOMPARE(Settings::parse("output_script = " + name.toUtf8() + " \n", QStringLiteral("s.ini")).output_script, name);
    QCOMPARE(Settings::outputScripts().size(), 8);
}

// The numbers for the look are taken at the ends of their ranges, which belong to the range:
// outline 0, shadow 4, opacity 0 and margin 200.
void SettingsTest::encodingAndLookAreRead()
{
    const AppSettings set = Settings::parse("[General]\nvideo_quality=18\nencoder_speed=VeryFast\nsubtitle_language=ENG\n"
                                            "outline_width=0\noutline_colour=#00ff80\nshadow_depth=4\nbox=true\n"
                                            "box_colour=gold\nbox_opacity=0\nvertical_margin=200\n",
                                            QStringLiteral("s.ini"));
    QCOMPARE(set.video_quality, 18);
    QVERIFY(!set.match_source);
    // Words are brought to one spelling while reading: speed and language to lower case, colours
    // to "#RRGGBB" in capitals with names such as gold replaced by their value. Later comparisons
    // of settings rely on that.
    QCOMPARE(set.encoder_speed, QStringLiteral("veryfast"));
    QCOMPARE(set.subtitle_language, QStringLiteral("eng"));
    SubtitleLook look;
    look.outline_width = 0;
    look.outline_colour = QStringLiteral("#00FF80");
    look.shadow_depth = 4;
    look.box = true;
    look.box_colour = QStringLiteral("#FFD700");
    look.box_opacity = 0;
    look.vertical_margin = 200;
    QCOMPARE(set.look, look);

    // "source" is the one word accepted in place of a number, and it sets a flag of its own. With
    // a number such as 18 the flag stays off.
    const AppSettings source = Settings::parse("video_quality=source\n", QStringLiteral("s.ini"));
    QVERIFY(source.match_source);
    QCOMPARE(Settings::parse("video_quality=0\n", QStringLiteral("s.ini")).video_quality, 0);
    QCOMPARE(Settings::parse("video_quality=51\n", QStringLiteral("s.ini")).video_quality, 51);
}

// The look written back as 更多样式… writes it: only the changed values
// differ, missing keys follow the program's last key in the order the
// default file lists them.
void SettingsTest::storingKeepsTheFile_data()
{
    // Every row is stored with the same two changes, box=true and outline_width=3. A key that the
    // text has is changed where it stands, and one that it lacks is added.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // box keeps its indentation and its place. outline_width is new, so it follows font_directory,
    // the last key in the text.
    QTest::newRow("values changed in place, comments and order kept")
        << QByteArray("; mine\n[General]\nasr_host=a.test\n  box = false\n# note\nfont_directory=/f\n")
        << QByteArray("; mine\n[General]\nasr_host=a.test\n  box = true\n# note\nfont_directory=/f\n"
                      "outline_width=3\n");
    // The new line goes after box, before the blank line and [Other]. At the very end of the file
    // it would fall under [Other], where a key is refused when the file is read.
    QTest::newRow("an unknown key, its comment and the blanks around a value kept")
        << QByteArray("[General]\n# mistyped, kept:\nasr_credential = typo:kept\nbox =\tfalse  \n\n[Other]\n")
        << QByteArray("[General]\n# mistyped, kept:\nasr_credential = typo:kept\nbox =\ttrue  \noutline_width=3\n\n[Other]\n");
    // The last line first gets the CR LF it lacked, or the new key would be glued to its value.
    // The added lines end in CR LF like the rest, and outline_width comes before box as in the
    // default file, although the change lists box first.
    QTest::newRow("CR LF and a byte-order mark kept, a last line without its end")
        << QByteArray("\xEF\xBB\xBF[General]\r\nasr_host=a.test")
        << QByteArray("\xEF\xBB\xBF[General]\r\nasr_host=a.test\r\noutline_width=3\r\nbox=true\r\n");
    // Without a header the keys already count as [General], so none is added, and the new lines
    // stay with the keys, above the blank line and the closing comment.
    QTest::newRow("keys before any section")
        << QByteArray("asr_host=a.test\n\n; end\n") << QByteArray("asr_host=a.test\noutline_width=3\nbox=true\n\n; end\n");
    // The last of repeated lines is the one that counts when read, so changing only the first
    // would have no effect.
    QTest::newRow("a later line of the same key changed too")
        << QByteArray("box=false\nbox=false\n") << QByteArray("box=true\nbox=true\noutline_width=3\n");
    // With no key to follow, the new lines go after the comments at the end.
    QTest::newRow("a file of comments only")
        << QByteArray("; nothing yet\n") << QByteArray("; nothing yet\noutline_width=3\nbox=true\n");
}

void SettingsTest::storingKeepsTheFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const SettingValues changed{{QStringLiteral("box"), QStringLiteral("true")},
                                {QStringLiteral("outline_width"), QStringLiteral("3")}};
    // updatedText works on the text alone; save below must put the same bytes on disk.
    QCOMPARE(Settings::updatedText(before, changed), after);

    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(QStringLiteral("s.ini"));
    QVERIFY(testsupport::writeAll(path, before));
    // Set by hand, since writeAll does not promise these rights. A save that puts a new file in
    // place of the old one has to carry them over.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    Settings::save(path, changed);
    QCOMPARE(testsupport::readAll(path), after);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600); // the secret keys stay the owner's
    // Reading the result proves that the stored text is valid to the program too, also in the row
    // with an unknown key, which causes a warning and not an error.
    const AppSettings read = Settings::load(path);
    QVERIFY(read.look.box);
    QCOMPARE(read.look.outline_width, 3);
    // Written again, the same values change nothing.
    Settings::save(path, changed);
    QCOMPARE(testsupport::readAll(path), after);
}

// Saving to a path without a file starts from the default file and creates the folder as well.
// Changing the look before any settings exist therefore gives a complete file.
void SettingsTest::storingCreatesAMissingFile()
{
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(QStringLiteral("new/s.ini"));
    SubtitleLook look;
    look.shadow_depth = 2;
    look.box_colour = QStringLiteral("#102030");
    Settings::save(path, Settings::lookValues(look));
    const QByteArray text = testsupport::readAll(path);
    QVERIFY(text.contains("\nshadow_depth=2\n"));
    // One line per key: the default file has shadow_depth already, so its line is changed and no
    // second one is added.
    QCOMPARE(text.count("shadow_depth="), 1);
    QVERIFY(text.contains("\nasr_host=\n")); // the other keys at their defaults
    QCOMPARE(Settings::load(path).look, look);
    // The look's lines are those of the default file, changed in place.
    QCOMPARE(text, Settings::defaultFile()
                       .replace("\nshadow_depth=0\n", "\nshadow_depth=2\n")
                       .replace("\nbox_colour=#000000\n", "\nbox_colour=#102030\n"));
}

// A save is refused in three cases: the present file does not read, a new value is not allowed, or
// both the file is absent and the value is bad. In each the disk stays as it was.
void SettingsTest::storingRefusesWhatWouldNotRead()
{
    testsupport::WorkDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(QStringLiteral("s.ini"));
    // The user's broken file stays for the user to mend.
    const QByteArray broken = "[General]\nfont_directory /f\n";
    QVERIFY(testsupport::writeAll(path, broken));
    QVERIFY_EXCEPTION_THROWN(Settings::save(path, {{QStringLiteral("box"), QStringLiteral("true")}}), SettingsError);
    QCOMPARE(testsupport::readAll(path), broken);
    // A value the program would refuse never reaches the file, and is named
    // in start-up's words; nor does the good value given with it.
    const QByteArray good = "[General]\nasr_host=a\n; mine\nasr_credential=typo:kept\n";
    QVERIFY(testsupport::writeAll(path, good));
    // Declared outside the try block, so that a save which throws nothing leaves it empty and
    // fails the comparison below.
    QString message;
    try {
        Settings::save(path, {{QStringLiteral("box"), QStringLiteral("true")},
                              {QStringLiteral("outline_width"), QStringLiteral("9")}});
    } catch (const SettingsError &error) {
        message = QString::fromUtf8(error.what());
    }
    // The message has no path or line, because the value came from the caller and not from a file.
    // box=true was valid, yet it is not stored either: the changes go in together or not at all.
    QCOMPARE(message, QStringLiteral("outline_width is a whole number from 0 to 4"));
    QCOMPARE(testsupport::readAll(path), good);
    // Nor is a missing file made for it.
    const QString missing = work.filePath(QStringLiteral("missing.ini"));
    QVERIFY_EXCEPTION_THROWN(Settings::save(missing, {{QStringLiteral("box_colour"), QStringLiteral("#12345")}}),
                             SettingsError);
    QVERIFY(!QFileInfo::exists(missing));
}

// A save that emptied the file before writing would lose the settings here. The old bytes must
// survive the failure.
void SettingsTest::storingOnAFullDiskKeepsTheFile()
{
    testsupport::FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.filePath(QStringLiteral("subtitler.ini"));
    const QByteArray text = "[General]\nasr_host=a.test\n";
    // The file has to be written before the disk is filled, or there would be no room for it.
    QVERIFY(testsupport::writeAll(path, text));
    QVERIFY(disk.fill());
    QVERIFY_EXCEPTION_THROWN(Settings::save(path, {{QStringLiteral("box"), QStringLiteral("true")}}), SettingsError);
    QCOMPARE(testsupport::readAll(path), text);
}

// The limits themselves are allowed: 40 characters, 0 and 60 seconds, and 8 characters further
// down. Fractions are read with a decimal point, and the word KEEP is stored in lower case.
void SettingsTest::readingLimitsAreRead()
{
    const AppSettings s = Settings::parse("[General]\nmax_line_characters=40\npunctuation=KEEP\nmax_characters_per_second=12.5\n"
                                          "min_duration=0\nmax_duration=60\nmin_gap=0.125\n",
                                          QStringLiteral("s.ini"));
    QCOMPARE(s.max_line_characters, 40);
    QCOMPARE(s.punctuation, QStringLiteral("keep"));
    QCOMPARE(s.max_characters_per_second, 12.5);
    QCOMPARE(s.min_duration, 0.0);
    QCOMPARE(s.max_duration, 60.0);
    QCOMPARE(s.min_gap, 0.125);
    QCOMPARE(Settings::parse("max_line_characters = 8 \npunctuation=remove\n", QStringLiteral("s.ini")).max_line_characters, 8);
    // The two durations are checked against each other once both are read:
    // a longest time past the default shortest may come second.
    const AppSettings longer = Settings::parse("min_duration=8\nmax_duration=9\n", QStringLiteral("s.ini"));
    QCOMPARE(longer.min_duration, 8.0);
    QCOMPARE(longer.max_duration, 9.0);
}

// A main without a GUI suffices for these tests. The class with Q_OBJECT is defined in this source
// file, so its .moc is included after it.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
