// Reading the recognition settings: the credential list, the host and the
// extra trust file, and the client's refusal of settings that cannot serve.
#include "asrclient.h"
#include "asrsettings.h"
#include "fixtures.h"
#include "httpspost.h"
#include "recognitionerror.h"

#include <QtTest>

// QtTest keeps the cells of a data table by meta-type. Declaring CredentialPair also makes
// QList<CredentialPair> usable as a column.
Q_DECLARE_METATYPE(AsrSettings)
Q_DECLARE_METATYPE(CredentialPair)

namespace {

const QString keyA = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString keyB = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString keyC = QStringLiteral("a5f1c3e2d4b6a8c0e1f2a3b4c5d6e7f8");
const QString keyD = QStringLiteral("9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b");

// True when no run of eight characters of any key shows in the message.
bool revealsNoKey(const QString &message, const QStringList &keys)
{
    // Slides a window of eight over each key: a 32-character key gives 25 windows, starting at 0
    // to 24. Case is ignored because some rows pass a key in uppercase. A key shorter than eight
    // characters would give no window and so pass unchecked.
    for (const QString &key : keys)
        for (int i = 0; i + 8 <= key.size(); ++i)
            if (message.contains(key.mid(i, 8), Qt::CaseInsensitive))
                return false;
    return true;
}

} // namespace

class TestAsrSettings : public QObject {
    Q_OBJECT

private slots:
    void acceptsCredentials_data();
    void acceptsCredentials();
    void rejectsCredentials_data();
    void rejectsCredentials();
    void host_data();
    void host();
    void settingsRecord();
    void clientRefusesSettings_data();
    void clientRefusesSettings();
    void trustBundleKeepsSystemStore();
};

void TestAsrSettings::acceptsCredentials_data()
{
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<QList<CredentialPair>>("expected");

    // A setting that is absent and one that is present but blank both mean no credentials, which
    // is a valid state and not an error.
    QTest::newRow("unset") << QVariant() << QList<CredentialPair>{};
    QTest::newRow("blank") << QVariant(QString()) << QList<CredentialPair>{};
    // Entries that are all blank count as nothing configured. One empty entry among good ones is
    // an error instead, as the last row of rejectsCredentials_data() shows.
    QTest::newRow("only blanks and commas") << QVariant(QStringList{QString(), QStringLiteral("  ")})
                                            << QList<CredentialPair>{};
    QTest::newRow("one pair as a string") << QVariant(keyA + QLatin1Char(':') + keyB)
                                          << QList<CredentialPair>{{keyA, keyB}};
    // The third pair is the first one turned round, so a key may occur again in the other role.
    // The expected list also fixes that the order of entry is kept.
    QTest::newRow("three pairs as a list")
        << QVariant(QStringList{keyA + QLatin1Char(':') + keyB, keyC + QLatin1Char(':') + keyD,
                                keyB + QLatin1Char(':') + keyA})
        << QList<CredentialPair>{{keyA, keyB}, {keyC, keyD}, {keyB, keyA}};
    // A single string may carry several pairs separated by commas. Blanks around the comma and
    // around the colon are dropped before the keys are measured.
    QTest::newRow("quoted string with commas and blanks")
        << QVariant(keyA + QStringLiteral(":") + keyB + QStringLiteral(" , ") + keyC + QStringLiteral(" : ") + keyD)
        << QList<CredentialPair>{{keyA, keyB}, {keyC, keyD}};
}

void TestAsrSettings::acceptsCredentials()
{
    QFETCH(QVariant, raw);
    QFETCH(QList<CredentialPair>, expected);
    QCOMPARE(parseCredentials(raw), expected);
}

void TestAsrSettings::rejectsCredentials_data()
{
    // Each entries list goes to parseCredentials() as it stands, and every text in mustSay has to
    // occur in the resulting message. Entries are counted from 1 there, so a fault in the second
    // one reads "entry 2".
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("mustSay");

    const QString good = keyA + QLatin1Char(':') + keyB;
    QTest::newRow("app key one short") << QStringList{good, keyC.left(31) + QLatin1Char(':') + keyD}
                                       << QStringList{QStringLiteral("entry 2"), QStringLiteral("app key"),
                                                      QStringLiteral("31 characters")};
    QTest::newRow("secret key one long") << QStringList{keyC + QLatin1Char(':') + keyD + QLatin1Char('0')}
                                         << QStringList{QStringLiteral("entry 1"), QStringLiteral("secret key"),
                                                        QStringLiteral("33 characters")};
    // The same good pair stands twice before the bad one. The message has to name entry 3, so a
    // repeated pair is no reason for refusal.
    QTest::newRow("uppercase secret key") << QStringList{good, good, keyC + QLatin1Char(':') + keyD.toUpper()}
                                          << QStringList{QStringLiteral("entry 3"), QStringLiteral("secret key"),
                                                         QStringLiteral("uppercase")};
    QTest::newRow("uppercase app key") << QStringList{keyC.toUpper() + QLatin1Char(':') + keyD}
                                       << QStringList{QStringLiteral("entry 1"), QStringLiteral("app key"),
                                                      QStringLiteral("uppercase")};
    QTest::newRow("not hexadecimal")
        << QStringList{keyC.left(31) + QLatin1Char('g') + QLatin1Char(':') + keyD}
        << QStringList{QStringLiteral("entry 1"), QStringLiteral("app key"), QStringLiteral("not a hexadecimal")};
    QTest::newRow("missing colon") << QStringList{good, keyC + keyD}
                                   << QStringList{QStringLiteral("entry 2"), QStringLiteral("no ':'")};
    // The complaint has to be about the secret key. With a split at the first colon the app key is
    // sound, and what remains is 32 + 1 + 32 = 65 characters.
    QTest::newRow("second colon") << QStringList{keyC + QLatin1Char(':') + keyD + QLatin1Char(':') + keyA}
                                  << QStringList{QStringLiteral("entry 1"), QStringLiteral("secret key")};
    QTest::newRow("empty secret key") << QStringList{keyC + QLatin1Char(':')}
                                      << QStringList{QStringLiteral("entry 1"), QStringLiteral("secret key is empty")};
    // The empty entry keeps its place in the count, so the number in the message matches what the
    // user wrote.
    QTest::newRow("empty entry between two") << QStringList{good, QString(), good}
                                             << QStringList{QStringLiteral("entry 2 is empty")};
}

void TestAsrSettings::rejectsCredentials()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, mustSay);
    // QFAIL records the failure and returns, so the catch block is reached only through a
    // RecognitionError. An exception of another type would not be caught here.
    try {
        parseCredentials(QVariant(entries));
        QFAIL("a malformed credential list was accepted");
    } catch (const RecognitionError &error) {
        const QString message = QString::fromUtf8(error.what());
        // The message has to open with the name of the setting, which tells the user where to
        // look.
        QVERIFY2(message.startsWith(QStringLiteral("asr_credentials")), qPrintable(message));
        for (const QString &part : mustSay)
            QVERIFY2(message.contains(part), qPrintable(message + QStringLiteral(" lacks ") + part));
        // All four keys are searched for, whichever of them the row used. Shortened keys are
        // covered too, since 31 characters of a key still contain runs of eight.
        QVERIFY2(revealsNoKey(message, {keyA, keyB, keyC, keyD}), qPrintable(message));
    }
}

void TestAsrSettings::host_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("name") << QStringLiteral("aiapi.jd.com") << true;
    QTest::newRow("name and port") << QStringLiteral("asr.example.org:8443") << true;
    QTest::newRow("IPv4 and port") << QStringLiteral("127.0.0.1:44321") << true;
    QTest::newRow("IPv6 and port") << QStringLiteral("[::1]:443") << true;
    // An IPv6 address may end in dotted IPv4 form, so dots inside brackets are no reason to
    // refuse. This row also shows brackets without a port.
    QTest::newRow("IPv6 ending in IPv4") << QStringLiteral("[::ffff:192.0.2.1]") << true;
    QTest::newRow("surrounding blanks") << QStringLiteral(" localhost ") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("scheme") << QStringLiteral("https://aiapi.jd.com") << false;
    QTest::newRow("path") << QStringLiteral("aiapi.jd.com/other") << false;
    QTest::newRow("user part") << QStringLiteral("me@aiapi.jd.com") << false;
    QTest::newRow("query") << QStringLiteral("aiapi.jd.com?x=1") << false;
    QTest::newRow("fragment") << QStringLiteral("aiapi.jd.com#x") << false;
    QTest::newRow("blank inside") << QStringLiteral("ai api.jd.com") << false;
    QTest::newRow("port zero") << QStringLiteral("aiapi.jd.com:0") << false;
    // Ports are 16-bit numbers, so 65535 is the largest and this is the first value beyond it.
    QTest::newRow("port too large") << QStringLiteral("aiapi.jd.com:65536") << false;
    QTest::newRow("empty port") << QStringLiteral("aiapi.jd.com:") << false;
    // The break stands in the middle, where trimming does not reach it.
    QTest::newRow("line break") << QStringLiteral("aiapi.jd.com\r\nX: y") << false;
    // Each character here may occur in an IPv6 address, yet together they form none. A check of
    // the character set alone would let it through.
    QTest::newRow("brackets around no address") << QStringLiteral("[:08:]:443") << false;
    // The address is valid, but in a URL brackets enclose IPv6 literals and not IPv4 ones.
    QTest::newRow("brackets around IPv4") << QStringLiteral("[127.0.0.1]") << false;
}

void TestAsrSettings::host()
{
    QFETCH(QString, raw);
    QFETCH(bool, accepted);
    try {
        // For a good host only the surrounding blanks may go; port and brackets come back as
        // written. For a bad one the call has to throw, and the next line catches a refused row
        // that returned normally.
        QCOMPARE(parseAsrHost(raw), raw.trimmed());
        QVERIFY2(accepted, "a malformed host was accepted");
    } catch (const RecognitionError &error) {
        QVERIFY2(!accepted, error.what());
        QVERIFY(QString::fromUtf8(error.what()).startsWith(QStringLiteral("asr_host")));
    }
}

void TestAsrSettings::settingsRecord()
{
    // No credentials: recognition is off and the host does not matter.
    const AsrSettings off = parseAsrSettings(QVariant(), QVariant(QString()), QVariant());
    QVERIFY(!off.configured());

    // The arguments are the host, the credentials and the extra trust file, in that order.
    const AsrSettings on = parseAsrSettings(QStringLiteral("aiapi.jd.com"),
                                            QStringList{keyA + QLatin1Char(':') + keyB}, QStringLiteral(" /x/ca.pem "));
    QVERIFY(on.configured());
    QCOMPARE(on.asr_host, QStringLiteral("aiapi.jd.com"));
    // The path is trimmed but the file is not asked for yet. An unreadable one is refused later,
    // when AsrClient is constructed.
    QCOMPARE(on.asr_ca_file, QStringLiteral("/x/ca.pem"));
    // Neither timeout is passed in, so these are the defaults of the record: 15 s to connect and
    // 120 s for the transfer.
    QCOMPARE(on.connect_timeout, std::chrono::milliseconds(15000));
    QCOMPARE(on.transfer_timeout, std::chrono::milliseconds(120000));

    // An empty host was accepted above while recognition was off. With one credential pair it
    // becomes an error.
    QVERIFY_EXCEPTION_THROWN(parseAsrSettings(QString(), QStringList{keyA + QLatin1Char(':') + keyB}, QVariant()),
                             RecognitionError);
}

void TestAsrSettings::clientRefusesSettings_data()
{
    QTest::addColumn<AsrSettings>("settings");
    QTest::addColumn<QString>("mustSay");

    // Each row copies this sound record and spoils a single field, so the refusal can have only
    // one cause.
    AsrSettings base;
    base.asr_host = QStringLiteral("127.0.0.1:1");
    base.asr_credentials = {{keyA, keyB}};

    AsrSettings none = base;
    none.asr_credentials.clear();
    QTest::newRow("no credentials") << none << QStringLiteral("asr_credentials is empty");

    AsrSettings badPair = base;
    // The pair goes straight into the record without passing through parseCredentials(), so the
    // client has to check the keys itself. Its message counts entries the same way.
    badPair.asr_credentials.append({keyC, keyD.left(30)});
    QTest::newRow("malformed second pair") << badPair << QStringLiteral("asr_credentials: entry 2");

    AsrSettings badHost = base;
    badHost.asr_host = QStringLiteral("evil.example/x?");
    QTest::newRow("malformed host") << badHost << QStringLiteral("asr_host");

    AsrSettings missingCa = base;
    missingCa.asr_ca_file = QStringLiteral("no-such-ca.pem");
    QTest::newRow("missing trust file") << missingCa << QStringLiteral("asr_ca_file \"no-such-ca.pem\" cannot be read");

    AsrSettings notPem = base;
    // clientRefusesSettings() writes this file before it constructs the client, so here the file
    // can be read and only its content is at fault.
    notPem.asr_ca_file = QStringLiteral("not-a-certificate.pem");
    QTest::newRow("trust file without certificate") << notPem << QStringLiteral("holds no PEM certificate");
}

void TestAsrSettings::clientRefusesSettings()
{
    QFETCH(AsrSettings, settings);
    QFETCH(QString, mustSay);
    testsupport::WorkDir dir;
    QVERIFY(testsupport::writeAll(QStringLiteral("not-a-certificate.pem"), "hello\n"));
    try {
        // The refusal has to come from the constructor. No request is made, so faulty settings
        // show up before any audio is sent.
        AsrClient client(settings);
        QFAIL("the client accepted settings it cannot serve");
    } catch (const RecognitionError &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(mustSay), qPrintable(message));
        QVERIFY2(revealsNoKey(message, {keyA, keyB, keyC, keyD}), qPrintable(message));
    }
}

void TestAsrSettings::trustBundleKeepsSystemStore()
{
    // libcurl takes one bundle; the extra authority must not push the
    // public ones out.
    testsupport::WorkDir dir;
    // The markers are real PEM but the body is not a usable certificate. The test therefore holds
    // only while the bundle is put together without decoding its parts.
    const QByteArray extra = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
    QVERIFY(testsupport::writeAll(QStringLiteral("extra.pem"), extra));
    const QByteArray bundle = combinedTrustBundle(dir.filePath(QStringLiteral("extra.pem")));
    // Together with the startsWith() check below this fixes the order: the system store first,
    // then the extra file unchanged to its last line break.
    QVERIFY(bundle.endsWith(extra));
    const QByteArray system = testsupport::readAll(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    // The path is not present on every system. The check of the extra part has already run by now,
    // so a skip loses only the second half.
    if (system.isEmpty())
        QSKIP("this machine has no system trust bundle");
    QVERIFY(bundle.startsWith(system));
}

QTEST_GUILESS_MAIN(TestAsrSettings)
#include "tst_asrsettings.moc"
