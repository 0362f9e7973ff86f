// Simplified ⇄ Traditional through OpenCC and its own dictionaries: the
// regional phrase tables, every conversion the settings offer, and a missing
// configuration or dictionary named.

#include "chinesescript.h"
#include "fixtures.h"
#include "settings.h"
#include "subtitleserror.h"

#include <QFile>
#include <QtTest>

// Runs ScriptConverter against the installed OpenCC data. A converter is made from a known name
// or, through fromconfig, from the path of a configuration; it then converts one text, a list of
// texts or subtitle rows. The tests check sample sentences for each name, the count returned for
// rows, the order of a long list, and that the settings offer the same names. The last tests make
// loading fail and read the SubtitlesError, which is thrown when the converter is made and not at
// the first text.
class TestChineseScript : public QObject {
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void rows();
    void manyTextsAtOnce();
    void theSettingsOfferEveryConversion();
    void unknownName();
    void missingFilesAreNamed_data();
    void missingFilesAreNamed();
};

void TestChineseScript::conversions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("converted");

    // One Simplified character for several Traditional ones: the phrase
    // decides.
    QTest::newRow("s2t, phrases pick the character") << QStringLiteral("s2t") << QStringLiteral("头发和发展，干燥的树干")
                                                     << QStringLiteral("頭髮和發展，乾燥的樹幹");
    // Characters change but the word stays; s2twp turns the same word into 軟體.
    QTest::newRow("s2t keeps the words") << QStringLiteral("s2t") << QStringLiteral("软件") << QStringLiteral("軟件");
    // The regional character set alone does not exchange words: 鼠標 stays, where the s2twp row
    // below has 滑鼠.
    QTest::newRow("s2tw, Taiwan's characters only") << QStringLiteral("s2tw") << QStringLiteral("软件和鼠标")
                                                    << QStringLiteral("軟件和鼠標");
    QTest::newRow("s2twp, Taiwan's words") << QStringLiteral("s2twp") << QStringLiteral("这个软件的鼠标和内存")
                                           << QStringLiteral("這個軟體的滑鼠和記憶體");
    // Only 里 changes, to 裏; 温 is kept as it is.
    QTest::newRow("s2hk, Hong Kong's characters") << QStringLiteral("s2hk") << QStringLiteral("里面的温度") << QStringLiteral("裏面的温度");
    QTest::newRow("t2s") << QStringLiteral("t2s") << QStringLiteral("頭髮和發展") << QStringLiteral("头发和发展");
    // The reverse without phrases: 软体 and 滑鼠 stay Taiwan's words, now in Simplified characters.
    // tw2sp exchanges the words as well.
    QTest::newRow("tw2s") << QStringLiteral("tw2s") << QStringLiteral("軟體和滑鼠") << QStringLiteral("软体和滑鼠");
    QTest::newRow("tw2sp, the mainland's words") << QStringLiteral("tw2sp") << QStringLiteral("這個軟體的滑鼠和記憶體")
                                                 << QStringLiteral("这个软件的鼠标和内存");
    QTest::newRow("hk2s") << QStringLiteral("hk2s") << QStringLiteral("裏面的溫度") << QStringLiteral("里面的温度");
    // The text holds line breaks, tabs, outer blanks and an emoji of two UTF-16 units. These must
    // pass unchanged, since subtitles contain all of them.
    QTest::newRow("other characters, line breaks and blanks stay")
        << QStringLiteral("s2t") << QStringLiteral(" OpenCC 1.1\n第二行\t😀 ") << QStringLiteral(" OpenCC 1.1\n第二行\t😀 ");
    QTest::newRow("nothing") << QStringLiteral("t2s") << QString() << QString();
}

void TestChineseScript::conversions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, converted);
    // A new converter is made for each row of the table, so each name is loaded from its own
    // configuration.
    const ScriptConverter converter(name);
    QCOMPARE(converter.name(), name);
    QCOMPARE(converter.convert(text), converted);
}

// This overload changes the rows in place and returns how many texts became different, not how
// many it looked at.
void TestChineseScript::rows()
{
    SubtitleRows rows{{QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.00"), QStringLiteral("软件")},
                      {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:03.00"), QStringLiteral("OK")},
                      {QStringLiteral("00:00:03.00"), QStringLiteral("00:00:04.00"), QStringLiteral("头发")}};
    // Two of the three rows change: "OK" has nothing to convert and is not counted.
    QCOMPARE(ScriptConverter(QStringLiteral("s2twp")).convert(rows), 2);
    QCOMPARE(rows.at(0).text, QStringLiteral("軟體"));
    QCOMPARE(rows.at(1).text, QStringLiteral("OK"));
    QCOMPARE(rows.at(2).text, QStringLiteral("頭髮"));
    // Only the text is converted; the times stay.
    QCOMPARE(rows.at(2).start_time, QStringLiteral("00:00:03.00"));
    // There and back again.
    QCOMPARE(ScriptConverter(QStringLiteral("tw2sp")).convert(rows), 2);
    QCOMPARE(rows.at(0).text, QStringLiteral("软件"));
    QCOMPARE(rows.at(2).text, QStringLiteral("头发"));
}

// A long list shared among threads gives what one text at a time gives, in
// order.
void TestChineseScript::manyTextsAtOnce()
{
    const ScriptConverter converter(QStringLiteral("s2twp"));
    QStringList texts;
    // Three kinds of text take turns: a sentence with its number, an empty one, and a word with
    // its number. The numbers and the empty texts make a result in the wrong place visible.
    for (int i = 0; i < 20000; ++i)
        texts << (i % 3 == 0 ? QStringLiteral("第%1行的软件").arg(i) : i % 3 == 1 ? QString() : QStringLiteral("鼠标%1").arg(i));
    const QStringList converted = converter.convert(texts);
    QCOMPARE(converted.size(), texts.size());
    // 997 is no multiple of 3, so the samples go through all three kinds: 0, 997 and 1994 leave
    // the remainders 0, 1 and 2. That makes 21 samples spread over the whole list.
    for (int i = 0; i < texts.size(); i += 997)
        QCOMPARE(converted.at(i), converter.convert(texts.at(i)));
    // The last two texts are checked by value, as the end of the list is where a wrong division of
    // the work would show. 19998 is divisible by 3, so it is a sentence, and 19999 is an empty
    // text.
    QCOMPARE(converted.at(19998), QStringLiteral("第19998行的軟體"));
    QCOMPARE(converted.at(19999), QString());
    QCOMPARE(texts.at(0), QStringLiteral("第0行的软件")); // the input stays
}

void TestChineseScript::theSettingsOfferEveryConversion()
{
    // The order must agree too, since the two lists are compared element by element.
    QCOMPARE(Settings::outputScripts(), ScriptConverter::names());
    for (const QString &name : ScriptConverter::names()) {
        QVERIFY(!ScriptConverter::label(name).isEmpty());
        // Making the converter loads its configuration and dictionaries, so a name that is offered
        // but cannot be loaded fails here.
        QVERIFY(!ScriptConverter(name).convert(QStringLiteral("汉字")).isEmpty());
    }
}

void TestChineseScript::unknownName()
{
    // Names are matched exactly: another case, an empty name and a path are all refused. A name
    // taken unchecked as part of a path could load a file from elsewhere.
    for (const QString &name : {QStringLiteral("s2j"), QStringLiteral("S2T"), QString(), QStringLiteral("../s2t")}) {
        try {
            const ScriptConverter converter(name);
            QFAIL(qPrintable(name + QStringLiteral(" was loaded")));
        } catch (const SubtitlesError &error) {
            // The whole message is compared, so a new conversion or another order of the names
            // needs a change here too.
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("unknown conversion \"%1\": choose one of s2t, t2s, s2tw, tw2s, s2hk, hk2s, s2twp, tw2sp").arg(name));
        }
    }
}

void TestChineseScript::missingFilesAreNamed_data()
{
    QTest::addColumn<QByteArray>("config"); // none: no configuration file
    QTest::addColumn<QString>("named");

    // The broken configuration is the real one with a single dictionary renamed, so nothing else
    // in it can be the cause of the error.
    QByteArray s2t = testsupport::readAll(QStringLiteral("/usr/share/opencc/s2t.json"));
    QTest::newRow("a dictionary") << s2t.replace("STCharacters.ocd2", "MissingCharacters.ocd2")
                                  << QStringLiteral("MissingCharacters.ocd2 not found or not accessible");
    // A null QByteArray stands for "write no file". An empty but non-null one would write an empty
    // file, so the test slot asks isNull() and not isEmpty().
    QTest::newRow("the configuration") << QByteArray() << QStringLiteral("mine.json not found or not accessible");
    QTest::newRow("a configuration that is no JSON") << QByteArray("{\"name\":") << QStringLiteral("Invalid format");
}

void TestChineseScript::missingFilesAreNamed()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, named);
    // The first row of the table is made from this file. Without it the row would not test a
    // missing dictionary, so its presence is checked first.
    QVERIFY(QFile::exists(QStringLiteral("/usr/share/opencc/s2t.json")));
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    // The error message names the conversion after this file, without the ending: "mine".
    const QString path = dir.filePath(QStringLiteral("mine.json"));
    if (!config.isNull())
        QVERIFY(testsupport::writeAll(path, config));
    try {
        ScriptConverter::fromconfig(path);
        QFAIL("a broken conversion was loaded");
    } catch (const SubtitlesError &error) {
        const QString message = QString::fromUtf8(error.what());
        // The beginning is the program's own text and the rest comes from the cause, so the two
        // are checked apart, the second only for the part that names the file or the fault.
        QVERIFY2(message.startsWith(QStringLiteral("the OpenCC conversion mine cannot be loaded: ")), qPrintable(message));
        QVERIFY2(message.contains(named), qPrintable(message));
    }
}

QTEST_GUILESS_MAIN(TestChineseScript)
#include "tst_chinesescript.moc"
