// 检查连接 against a real HTTPS server on 127.0.0.1 whose certificate the
// client verifies: accepted, keys refused, the service's own words, an
// untrusted certificate, a host that takes no connection, a silent server;
// and the check on its own thread, which nothing waits for.
#include "connectioncheck.h"

#include "asrclient.h"
#include "httpstestserver.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <condition_variable>
#include <memory>
#include <mutex>

using testsupport::HttpsTestServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

// QTest::addColumn and QFETCH keep their values in a QVariant, which accepts a type of one's own
// only once it is declared a metatype. The macro specialises a Qt template, so it has to stand
// outside the anonymous namespace and before the first addColumn.
Q_DECLARE_METATYPE(testsupport::ScriptedReply)

namespace {

// Both pairs have the accepted shape, 32 lower-case hexadecimal characters a key, so a refusal in
// these tests comes from the server's answer and not from the check of the settings. The second
// pair differs so that a responder can tell by the appkey header which pair was sent.
const QString appKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString secretKey = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString otherKey = QStringLiteral("00112233445566778899aabbccddeeff");
const QString otherSecret = QStringLiteral("ffeeddccbbaa99887766554433221100");

void keepClientOnLoopback()
{
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    qputenv("NO_PROXY", "*");
}

// A port on 127.0.0.1 that nothing listens on.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. The number must be read before close(), because
    // serverPort() returns 0 once the socket no longer listens; 0 is also the failure value that
    // the caller tests for.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// The certificates are made once, in initTestCase, while init and cleanup give each test function,
// and each data row of it, a server of its own. Request counts therefore start at zero in every
// row, and a reply left in a queue cannot reach the next one.
class ConnectionCheckTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void soundIsHalfASecondOfServiceWav();
    void verdicts_data();
    void verdicts();
    void untrustedCertificate();
    void unreachableHost();
    void silentServerWithinTheLimit();
    void everyPairIsTried();
    void settingsThatCannotServe_data();
    void settingsThatCannotServe();
    void runsOffTheCallersThread();
    void goingAwayMidCheckAbandonsIt();

private:
    RecognitionSetup setup(bool trusted = true) const;

    // QTemporaryDir deletes the folder when the test object goes, so the certificates made in it
    // last for the whole run.
    QTemporaryDir m_pki;
    testsupport::TestCertificates m_certificates;
    std::unique_ptr<HttpsTestServer> m_server;
};

void ConnectionCheckTest::initTestCase()
{
    keepClientOnLoopback();
    QVERIFY(m_pki.isValid());
    m_certificates = testsupport::makeTestCertificates(m_pki.path(), QStringLiteral("Connection Check Test Authority"));
    QVERIFY(m_certificates.isValid());
}

void ConnectionCheckTest::init()
{
    m_server = std::make_unique<HttpsTestServer>(m_certificates);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void ConnectionCheckTest::cleanup()
{
    m_server.reset();
}

// Reads the address from m_server, so it may be called only between init() and cleanup(). With
// trusted false asr_ca_file stays empty and nothing tells the client about the test authority,
// which makes the server's certificate unknown to it.
RecognitionSetup ConnectionCheckTest::setup(bool trusted) const
{
    RecognitionSetup s;
    s.asr_host = m_server->hostAndPort();
    s.asr_credentials = QStringList{appKey + QLatin1Char(':') + secretKey};
    if (trusted)
        s.asr_ca_file = m_certificates.caFile;
    return s;
}

void ConnectionCheckTest::soundIsHalfASecondOfServiceWav()
{
    const QByteArray sound = checksound();
    QVERIFY(sound.startsWith("RIFF"));
    // Bytes 4 to 7 hold the RIFF size and are skipped here. The fixed offsets below count from the
    // start of the file and hold because the "fmt " chunk comes first.
    QCOMPARE(sound.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(qFromLittleEndian<quint16>(sound.constData() + 22), quint16(1));     // one channel
    QCOMPARE(qFromLittleEndian<quint32>(sound.constData() + 24), quint32(16000)); // 16 kHz
    QCOMPARE(qFromLittleEndian<quint16>(sound.constData() + 34), quint16(16));    // 16-bit
    // The data chunk is searched for, since other chunks may stand before it. Its size follows the
    // four-letter tag: 16000 samples a second, 2 bytes each, for 0.5 s make 16000 bytes, which
    // only happens to equal the sample rate.
    const qsizetype data = sound.indexOf("data");
    QVERIFY(data > 0);
    QCOMPARE(qFromLittleEndian<quint32>(sound.constData() + data + 4), quint32(16000)); // 0.5 s of samples
}

// The message column holds the beginning of the expected text. QtTest calls this function before
// init(), when no server exists yet, so %1 stands for the host and port that verdicts() fills in
// later.
void ConnectionCheckTest::verdicts_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");

    QTest::newRow("accepted") << ScriptedReply::json(R"({"code":"10000","result":{"content":[{"text":"嗯"}]}})") << true
                              << "连接正常";
    // An empty content list still proves that the keys were accepted, so silence in the answer is
    // no failure.
    QTest::newRow("accepted, no words heard")
        << ScriptedReply::json(R"({"code":"10000","msg":"查询成功","result":{"content":[]}})") << true << "连接正常";
    // The code is a string in this row and a number in the next; both must come out as digits in
    // the message.
    QTest::newRow("keys refused by status")
        << ScriptedReply::json(R"({"code":"10003","msg":"签名错误","result":null})", 401) << false
        << "密钥被拒绝：服务回答“签名错误”（代码 10003）";
    QTest::newRow("keys refused in words") << ScriptedReply::json(R"({"code":10001,"msg":"appkey not found"})") << false
                                           << "密钥被拒绝：服务回答“appkey not found”（代码 10001）";
    QTest::newRow("keys refused, nothing said") << ScriptedReply::json("{}", 403) << false
                                                << "密钥被拒绝（HTTP 状态 403）：请检查 App key 和 Secret key";
    QTest::newRow("the service's own words")
        << ScriptedReply::json(R"({"code":"10020","msg":"账户余额不足"})", 200) << false
        << "服务回答“账户余额不足”（代码 10020）";
    QTest::newRow("not the service") << ScriptedReply::page(502, "<html>Bad Gateway</html>") << false
                                     << "%1 的回答不是识别服务的回答（HTTP 状态 502）：请检查 asr_host";
    // This body parses as JSON but is an array, so it gets a different message from the HTML page
    // above, which does not parse at all.
    QTest::newRow("JSON of no form") << ScriptedReply::json("[1, 2]", 500) << false
                                     << "服务的回答中没有识别结果（HTTP 状态 500）";
    // The expected text stops at the colon, because what follows is the reason given by the
    // connection and is not fixed here.
    QTest::newRow("closed without a word") << ScriptedReply::closeConnection() << false << "与 %1 的连接失败：";
}

void ConnectionCheckTest::verdicts()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    m_server->enqueue(reply);

    const ConnectionVerdict verdict = checkconnection(setup());
    QCOMPARE(verdict.ok, ok);
    // QString::arg prints a warning when the text has no placeholder, so the address is put in
    // only where %1 occurs.
    const QString expected = message.contains(QLatin1String("%1")) ? message.arg(m_server->hostAndPort()) : message;
    QVERIFY2(verdict.message.startsWith(expected), qPrintable(verdict.message));

    // One request, signed as a generation signs it, with the test sound.
    QCOMPARE(m_server->requestCount(), 1);
    const RecordedRequest request = m_server->requests().first();
    QCOMPARE(request.path(), QByteArray("/jdai/asr"));
    QCOMPARE(request.header("appkey"), appKey.toLatin1());
    QCOMPARE(request.header("secretkey"), secretKey.toLatin1());
    const QByteArray query = request.query();
    // The time of signing is taken from the client's own query: "timestamp=" is 10 characters long
    // and 13 digits follow. The signature can then be computed again for that same time, and
    // endsWith also requires sign to be the last parameter.
    const QByteArray timestamp = query.mid(query.indexOf("timestamp=") + 10, 13);
    QVERIFY2(query.endsWith("&sign=" + getsign(secretKey, timestamp.toLongLong()).toLatin1()), query.constData());
    QCOMPARE(request.body, checksound());
}

void ConnectionCheckTest::untrustedCertificate()
{
    // The queued reply would be a success, so a failed verdict can come only from the certificate.
    // The count of zero below shows that the keys were never sent, as the handshake ends before
    // any request.
    m_server->enqueue(ScriptedReply::json(R"({"result":{"content":[{"text":"嗯"}]}})"));
    const ConnectionVerdict verdict = checkconnection(setup(false));
    QVERIFY(!verdict.ok);
    QVERIFY2(verdict.message.startsWith(m_server->hostAndPort() + QStringLiteral(" 的证书不受信任：")),
             qPrintable(verdict.message));
    QVERIFY(verdict.message.contains(QLatin1String("asr_ca_file")));
    QCOMPARE(m_server->requestCount(), 0);
}

void ConnectionCheckTest::unreachableHost()
{
    // Starts from a setup that works and changes only the host, so that nothing else can explain
    // the failure.
    RecognitionSetup closed = setup();
    const quint16 port = closedPort();
    QVERIFY(port != 0);
    closed.asr_host = QStringLiteral("127.0.0.1:%1").arg(port);
    const ConnectionVerdict verdict = checkconnection(closed);
    QVERIFY(!verdict.ok);
    QVERIFY2(verdict.message.startsWith(QStringLiteral("连不上 127.0.0.1:%1：").arg(port)), qPrintable(verdict.message));
    QVERIFY(verdict.message.contains(QLatin1String("asr_host")));
}

void ConnectionCheckTest::silentServerWithinTheLimit()
{
    m_server->enqueue(ScriptedReply::holdConnection());
    QElapsedTimer clock;
    clock.start();
    // The limit is handed over in milliseconds and named in the message in seconds: 1000 becomes
    // 1.
    const ConnectionVerdict verdict = checkconnection(setup(), {}, std::chrono::milliseconds(1000));
    QVERIFY(!verdict.ok);
    QCOMPARE(verdict.message, m_server->hostAndPort() + QStringLiteral(" 在 1 秒内没有回答"));
    // The limit holds even on a loaded machine; the margin is for its scheduler only.
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
}

void ConnectionCheckTest::everyPairIsTried()
{
    // A responder, rather than queued replies, ties the answer to the key and not to the order of
    // the requests. The first pair is accepted, so a check that stopped at its first success would
    // report the connection as good.
    m_server->setResponder([](const RecordedRequest &request) {
        if (request.header("appkey") == otherKey.toLatin1())
            return ScriptedReply::json(R"({"code":"10003","msg":"签名错误"})", 401);
        return ScriptedReply::json(R"({"result":{"content":[{"text":"嗯"}]}})");
    });
    RecognitionSetup two = setup();
    two.asr_credentials << otherKey + QLatin1Char(':') + otherSecret;
    const ConnectionVerdict verdict = checkconnection(two);
    QVERIFY(!verdict.ok);
    // Pairs are numbered from 1 in the message, so index 1 of asr_credentials is pair 2.
    QCOMPARE(verdict.message, QStringLiteral("第 2 对密钥：密钥被拒绝：服务回答“签名错误”（代码 10003）"));
    QCOMPARE(m_server->requestCount(), 2);
}

// The expected messages are complete here, because verdicts on the settings do not depend on a
// server's address. The hosts under .test are reserved names that resolve to nothing.
void ConnectionCheckTest::settingsThatCannotServe_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("credentials");
    QTest::addColumn<QString>("message");

    QTest::newRow("no keys") << "asr.example.test" << QStringList()
                             << "还没有填写密钥：asr_credentials 中至少要有一对 App key 和 Secret key";
    QTest::newRow("a short key") << "asr.example.test" << QStringList{"abc:" + secretKey}
                                 << "设置有误：asr_credentials: entry 1: the app key is 3 characters long instead of 32";
    QTest::newRow("a path in the host") << "asr.example.test/x" << QStringList{appKey + ':' + secretKey}
                                        << "设置有误：asr_host \"asr.example.test/x\" is not a host name or address "
                                           "with an optional \":port\"";
}

void ConnectionCheckTest::settingsThatCannotServe()
{
    QFETCH(QString, host);
    QFETCH(QStringList, credentials);
    QFETCH(QString, message);
    RecognitionSetup s;
    s.asr_host = host;
    s.asr_credentials = credentials;
    const ConnectionVerdict verdict = checkconnection(s);
    QVERIFY(!verdict.ok);
    QCOMPARE(verdict.message, message);
}

void ConnectionCheckTest::runsOffTheCallersThread()
{
    // The server answers only once the caller has gone on from start(): a
    // check on the caller's thread would run into its limit instead.
    struct Gate {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
    };
    // The responder shares ownership of the gate, so the mutex stays alive for it even if a failed
    // QVERIFY leaves this function early.
    auto gate = std::make_shared<Gate>();
    m_server->setResponder([gate](const RecordedRequest &) {
        std::unique_lock<std::mutex> held(gate->lock);
        // The predicate covers both orders: if the gate is opened before the request arrives, the
        // wait returns at once instead of missing the notification.
        gate->opened.wait(held, [&gate] { return gate->open; });
        return ScriptedReply::json(R"({"result":{"content":[{"text":"嗯"}]}})");
    });
    ConnectionCheck check;
    // The spy must be connected before start(), or a signal sent early could be lost. Its wait()
    // runs an event loop on this thread and gives up after 30 seconds.
    QSignalSpy finished(&check, &ConnectionCheck::finished);
    QVERIFY(check.start(setup()));
    QVERIFY(check.running());
    QVERIFY(!check.start(setup())); // one at a time
    {
        const std::lock_guard<std::mutex> held(gate->lock);
        gate->open = true;
    }
    gate->opened.notify_all();
    QVERIFY(finished.wait(30000));
    QVERIFY(!check.running());
    QVERIFY(check.verdict().ok);
    QCOMPARE(check.verdict().message, QStringLiteral("连接正常"));

    // Again, with what the user entered next.
    QVERIFY(check.start(setup(false)));
    QVERIFY(finished.wait(30000));
    QVERIFY(!check.verdict().ok);
    QVERIFY(check.verdict().message.contains(QStringLiteral("证书不受信任")));
}

void ConnectionCheckTest::goingAwayMidCheckAbandonsIt()
{
    m_server->enqueue(ScriptedReply::holdConnection());
    auto check = std::make_unique<ConnectionCheck>();
    QVERIFY(check->start(setup()));
    // Waits until the request has arrived, so the object is destroyed in the middle of a transfer
    // and not before one began.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 1, 30000);
    check.reset(); // returns once the transfer is abandoned and the thread joined
}

// The guiless main creates a QCoreApplication, which gives the spies an event loop without needing
// a display. The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ConnectionCheckTest)
#include "tst_connectioncheck.moc"
