// One signed attempt against a real HTTPS server on 127.0.0.1 whose
// certificate the client verifies: the request as it arrives on the wire, the
// replies, and the retries of a worker over the wire.
#include "asrclient.h"
#include "fixtures.h"
#include "httpstestserver.h"
#include "transcription.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <mutex>
#include <unistd.h>

using testsupport::HttpsTestServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

// Lets a whole scripted reply be a cell in the table of replies_data().
Q_DECLARE_METATYPE(testsupport::ScriptedReply)

namespace {

// App key first, secret key second. The app keys have to be 32 lower-case hex digits, since
// queryForm accepts nothing else, and the pairs must differ for a mix of two pairs to be noticed.
const QList<CredentialPair> pairs = {
    {QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("fedcba9876543210fedcba9876543210")},
    {QStringLiteral("a5f1c3e2d4b6a8c0e1f2a3b4c5d6e7f8"), QStringLiteral("9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b")},
    {QStringLiteral("00112233445566778899aabbccddeeff"), QStringLiteral("ffeeddccbbaa99887766554433221100")},
};

// Compared byte for byte with the Property header, so the key order and the lack of blanks matter.
// Keys are in alphabetical order, the order in which QJsonObject writes them.
const QByteArray propertyText =
    R"({"autoend":false,"encode":{"channel":1,"format":"wav","sample_rate":16000},"platform":"Linux","version":"0.0.0.1"})";

// Anchored at both ends, so an added, missing or reordered parameter fails. The thirteen digits
// fit a time in milliseconds; one in seconds has ten.
const QRegularExpression queryForm(
    QStringLiteral(R"(^\?&timestamp=([1-9][0-9]{12})&appkey=([0-9a-f]{32})&sign=([0-9a-f]{32})$)"));
// The third group must begin with 1, the version, and the fourth with 8, 9, a or b, the variant.
const QRegularExpression uuidVersion1(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// The text is pasted in without escaping, so it must not contain quotes, backslashes or control
// characters.
QByteArray textReply(const QString &text)
{
    return R"({"code":"10000","result":{"content":[{"text":")" + text.toUtf8() + R"(","confidence":0.9}]}})";
}

// Selects the server a client is pointed at. Trusted has a certificate from the authority whose
// file client() can hand to the client, Stranger one from a different authority.
enum class Server { Trusted, Stranger };

// Records the pauses a worker asks for instead of sleeping through them.
struct PauseLog {
    // Workers run on threads of their own and may ask for a pause at the same moment, so appending
    // is done under this lock.
    std::mutex lock;
    QList<qint64> pauses;
    // The returned function keeps a pointer to this log, so the log has to outlive the
    // transcribeall() call it is given to.
    Sleeper sleeper()
    {
        return [this](std::chrono::milliseconds duration) {
            const std::lock_guard<std::mutex> guard(lock);
            pauses.append(qint64(duration.count()));
        };
    }
};

// Catches what the calling code writes to stdout and stderr.
class OutputCapture {
public:
    // Redirects the file descriptors themselves, which catches stdio, Qt's streams and direct
    // writes alike. Flushing comes first, or text buffered earlier would end up in the capture.
    // Between construction and finish() there must be no check that can return early, since
    // finish() is what puts the descriptors back.
    OutputCapture()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_savedOut = dup(STDOUT_FILENO);
        m_savedErr = dup(STDERR_FILENO);
        m_file = std::tmpfile();
        dup2(fileno(m_file), STDOUT_FILENO);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    // Restores both streams and returns what was caught. It closes the saved descriptors and the
    // file, so it may be called once per object.
    QByteArray finish()
    {
        // Text still in the stdio buffers belongs to the capture, so it is flushed while the
        // descriptors still point to the file.
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(m_savedOut, STDOUT_FILENO);
        dup2(m_savedErr, STDERR_FILENO);
        close(m_savedOut);
        close(m_savedErr);
        QByteArray captured;
        // The writes moved the file offset shared by the duplicated descriptors to the end, so
        // reading has to start over from the front.
        std::rewind(m_file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            captured.append(buffer, qsizetype(n));
        std::fclose(m_file);
        return captured;
    }

private:
    int m_savedOut = -1;
    int m_savedErr = -1;
    std::FILE *m_file = nullptr;
};

} // namespace

// Each test scripts the replies of a local server, sends through a client made by client(), and
// then compares the outcome with the requests the server recorded. The certificates are made once
// for the whole run, the servers anew before each test.
class TestAsrClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void requestOnTheWire_data();
    void requestOnTheWire();
    void attemptsAreFresh();
    void replies_data();
    void replies();
    void retriesUntilThirdRetrySucceeds();
    void retriesExhausted();
    void poolOverTheWire();

private:
    AsrClient client(bool trustTestCa = true, std::chrono::milliseconds transferLimit = std::chrono::seconds(120),
                     Server server = Server::Trusted) const;

    // Declared before the servers, so the directory with the certificate files is removed after
    // they are gone.
    QTemporaryDir m_pki;
    testsupport::TestCertificates m_trustedCerts;
    testsupport::TestCertificates m_strangerCerts;
    std::unique_ptr<HttpsTestServer> m_trusted;
    std::unique_ptr<HttpsTestServer> m_stranger;
};

void TestAsrClient::initTestCase()
{
    // Whatever proxy the environment names, the tests talk to 127.0.0.1 only.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    qputenv("NO_PROXY", "*");

    QVERIFY(m_pki.isValid());
    // Two separate authorities are made. The client is told about the first at most, which makes
    // the second a valid certificate that it has no reason to accept.
    m_trustedCerts = testsupport::makeTestCertificates(m_pki.filePath(QStringLiteral("trusted")),
                                                       QStringLiteral("Subtitler Test Authority"));
    m_strangerCerts = testsupport::makeTestCertificates(m_pki.filePath(QStringLiteral("stranger")),
                                                        QStringLiteral("Unknown Authority"));
    QVERIFY(m_trustedCerts.isValid() && m_strangerCerts.isValid());
}

// Qt Test calls this before each row of a data table too, so recorded requests and leftover
// scripted replies do not carry over from one row to the next.
void TestAsrClient::init()
{
    // Each test starts from a fresh server record.
    m_trusted = std::make_unique<HttpsTestServer>(m_trustedCerts);
    m_stranger = std::make_unique<HttpsTestServer>(m_strangerCerts);
    QVERIFY2(m_trusted->isListening(), qPrintable(m_trusted->errorString()));
    QVERIFY2(m_stranger->isListening(), qPrintable(m_stranger->errorString()));
}

AsrClient TestAsrClient::client(bool trustTestCa, std::chrono::milliseconds transferLimit, Server server) const
{
    AsrSettings settings;
    settings.asr_host = (server == Server::Trusted ? m_trusted : m_stranger)->hostAndPort();
    settings.asr_credentials = pairs;
    // Without this file the client does not know the test authority, and even the first server has
    // to be refused.
    if (trustTestCa)
        settings.asr_ca_file = m_trustedCerts.caFile;
    // Generous and separate from the transfer limit, so that a row with a short limit is about the
    // exchange and not about connecting.
    settings.connect_timeout = std::chrono::seconds(30);
    settings.transfer_timeout = transferLimit;
    return AsrClient(settings);
}

void TestAsrClient::requestOnTheWire_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("speech");

    // The length is not used for speech; the spoken sentence decides it.
    QTest::newRow("spoken segment") << 0.0 << true;
    // Above one megabyte, where HTTP clients like to ask "Expect: 100-continue".
    QTest::newRow("segment over one megabyte") << 34.0 << false;
}

void TestAsrClient::requestOnTheWire()
{
    QFETCH(double, seconds);
    QFETCH(bool, speech);
    testsupport::WorkDir dir;
    const QString wav = dir.filePath(QStringLiteral("0.wav"));
    QVERIFY(speech ? testsupport::makeSpeechWav(wav, QStringLiteral("hello, this is a test"))
                   : testsupport::makeSilenceWav(wav, seconds));
    const QByteArray body = get_file_content(wav);
    QVERIFY(body.startsWith("RIFF"));
    if (!speech)
        QVERIFY(body.size() > 1024 * 1024);

    // Queued before the client is called, since the call blocks until the exchange is over.
    m_trusted->enqueue(ScriptedReply::json(textReply(QStringLiteral("大家好。"))));
    AsrClient asr = client();
    const AttemptOutcome outcome = asr.transcribeone(body);
    QVERIFY2(outcome.has_text, qPrintable(outcome.failure));
    QCOMPARE(outcome.text, QStringLiteral("大家好。"));

    const QList<RecordedRequest> requests = m_trusted->requests();
    // One attempt is one request; repeating is left to transcribeall().
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.version, QByteArray("HTTP/1.1"));
    QCOMPARE(request.path(), QByteArray("/jdai/asr"));

    // The raw query: three parameters in order after an empty first one.
    const QRegularExpressionMatch query = queryForm.match(QString::fromLatin1(request.query()));
    QVERIFY2(query.hasMatch(), request.query().constData());
    const QByteArray timestamp = query.captured(1).toLatin1();
    const QByteArray appkey = query.captured(2).toLatin1();
    const QByteArray sign = query.captured(3).toLatin1();

    // The pair in the query and the headers is one configured pair, and the
    // server can check the signature with the secret key it was sent.
    const QByteArray secretkey = request.header("secretkey");
    QCOMPARE(request.header("appkey"), appkey);
    // Looks up both halves together, so an app key sent with the secret key of another pair fails.
    QVERIFY(pairs.contains(CredentialPair{QString::fromLatin1(appkey), QString::fromLatin1(secretkey)}));
    // The signature is the MD5 of the secret key followed directly by the timestamp digits, in
    // lower-case hex. Reversing the two parts gives another hash.
    QCOMPARE(sign, QCryptographicHash::hash(secretkey + timestamp, QCryptographicHash::Md5).toHex());

    // Apart from the client's own Host, Accept and Content-Length, exactly
    // the ten headers in order, with their letters and case.
    const QSet<QByteArray> clientOwn = {"Host", "Accept", "Content-Length"};
    QList<QPair<QByteArray, QByteArray>> ours;
    // What remains keeps its order of arrival. A header that is neither the client's own nor
    // expected stays in the list and makes the comparison below fail.
    for (const auto &header : request.headers)
        if (!clientOwn.contains(header.first))
            ours.append(header);
    const QByteArray requestId = request.header("Request-Id");
    QVERIFY2(uuidVersion1.match(QString::fromLatin1(requestId)).hasMatch(), requestId.constData());
    // The request id is taken from the request itself, as it differs from one attempt to the next;
    // its form was checked just above. The other values are fixed or come from the query.
    const QList<QPair<QByteArray, QByteArray>> expected = {
        {"Domain", "general"},      {"Application-Id", "search-app"}, {"Request-Id", requestId},
        {"Sequence-Id", "-1"},      {"Asr-Protocol", "1"},            {"Net-State", "2"},
        {"Applicator", "0"},        {"Property", propertyText},           {"appkey", appkey},
        {"secretkey", secretkey},
    };
    QCOMPARE(ours, expected);
    // The host includes the port, because the server does not listen on the default one for HTTPS.
    QCOMPARE(request.header("Host"), m_trusted->hostAndPort().toLatin1());
    QCOMPARE(request.header("Content-Length"), QByteArray::number(body.size()));
    // HTTP clients often add a content type to a POST by themselves, so its absence has to be
    // checked.
    QVERIFY(!request.hasHeader("Content-Type"));
    QVERIFY(!request.hasHeader("Expect"));
    // The body is sent with a known length and not in chunks, which agrees with the Content-Length
    // above.
    QVERIFY(!request.hasHeader("Transfer-Encoding"));

    // Sizes are compared first for a readable message. The bytes go through QVERIFY, as QCOMPARE
    // has no useful way to print a megabyte of them.
    QCOMPARE(request.body.size(), body.size());
    QVERIFY(request.body == body);
}

void TestAsrClient::attemptsAreFresh()
{
    // Zero bytes, a line break and 0xff show whether the body is treated as text on its way. The
    // length is passed explicitly because a C string would end after "RIFF"; the subtraction drops
    // the closing zero, leaving 20 bytes.
    static const char raw[] = "RIFF\0\0\0\0WAVEfmt \r\n\x01\xff";
    const QByteArray body(raw, sizeof raw - 1);
    // A responder answers however many requests come, so the number of attempts can change without
    // a longer script.
    m_trusted->setResponder([](const RecordedRequest &) { return ScriptedReply::json(textReply(QStringLiteral("x"))); });
    AsrClient asr = client();
    constexpr int attempts = 6;
    // The same client is used throughout, so anything it wrongly keeps from one request would show
    // in the next.
    for (int i = 0; i < attempts; ++i)
        QVERIFY(asr.transcribeone(body).has_text);

    const QList<RecordedRequest> requests = m_trusted->requests();
    QCOMPARE(requests.size(), attempts);
    QSet<QByteArray> ids;
    for (const RecordedRequest &request : requests) {
        QVERIFY(request.body == body);
        ids.insert(request.header("Request-Id"));
    }
    // Six different ids for six attempts: an id is made per request, not per client.
    QCOMPARE(ids.size(), attempts);
}

// Each row gives a reply, the way the client is set up, and the expected outcome. A text in the
// first content element makes a success, whatever the HTTP status; without one the attempt fails,
// though a reply that parses as JSON is still kept.
void TestAsrClient::replies_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<int>("server");
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<int>("transferLimitMs");
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reply_json"); // null: no parsed reply
    QTest::addColumn<int>("requests"); // reaching the server; -1: not counted
    QTest::addColumn<QString>("failureSays"); // a part of the failure, when it matters

    const int trusted = int(Server::Trusted);
    const int stranger = int(Server::Stranger);
    // A null string, which stands for "no parsed reply" and is told apart by isNull().
    const QString none;

    // The expected JSON has confidence before text, unlike the reply sent, because compact output
    // from Qt sorts the keys.
    QTest::newRow("text found") << ScriptedReply::json(textReply(QStringLiteral("今天我们来聊聊字幕，怎么做。")))
                                << trusted << true << 120000 << true << QStringLiteral("今天我们来聊聊字幕，怎么做。")
                                << QStringLiteral(
                                       R"({"code":"10000","result":{"content":[{"confidence":0.9,"text":"今天我们来聊聊字幕，怎么做。"}]}})")
                                << 1 << QString();
    QTest::newRow("empty content") << ScriptedReply::json(R"({"result":{"content":[]}})") << trusted << true << 120000
                                   << false << QString() << QStringLiteral(R"({"result":{"content":[]}})") << 1 << QString();
    // The second element does have a text, but the search stops at the first, so "late" must not
    // be returned.
    QTest::newRow("first element without text")
        << ScriptedReply::json(R"({"result":{"content":[{"confidence":0.1},{"text":"late"}]}})") << trusted << true
        << 120000 << false << QString()
        << QStringLiteral(R"({"result":{"content":[{"confidence":0.1},{"text":"late"}]}})") << 1 << QString();
    // A number is not turned into a text; the attempt counts as failed.
    QTest::newRow("text not a string") << ScriptedReply::json(R"({"result":{"content":[{"text":7}]}})") << trusted
                                       << true << 120000 << false << QString()
                                       << QStringLiteral(R"({"result":{"content":[{"text":7}]}})") << 1 << QString();
    // The body is parsed even with an error status, so the service's own message stays available
    // in the reply.
    QTest::newRow("no result") << ScriptedReply::json(R"({"code":"10001","msg":"quota"})", 429) << trusted << true
                               << 120000 << false << QString() << QStringLiteral(R"({"code":"10001","msg":"quota"})")
                               << 1 << QString();
    // Valid JSON that is not an object is kept as a reply as well, and looking for a text in it
    // must simply find none.
    QTest::newRow("bare JSON string") << ScriptedReply::json(R"("busy")", 503) << trusted << true << 120000 << false
                                      << QString() << QStringLiteral(R"("busy")") << 1 << QString();
    // Silence can be recognised as an empty text. That is a result, and has_text is what separates
    // it from a failure, since the text looks alike in both.
    QTest::newRow("empty text is a success")
        << ScriptedReply::json(R"({"result":{"content":[{"text":""}]}})") << trusted << true << 120000 << true
        << QString() << QStringLiteral(R"({"result":{"content":[{"text":""}]}})") << 1 << QString();
    // A text counts although the status is 500.
    QTest::newRow("error status with text")
        << ScriptedReply::json(R"({"result":{"content":[{"text":"谢谢。"}]}})", 500) << trusted << true << 120000
        << true << QStringLiteral("谢谢。") << QStringLiteral(R"({"result":{"content":[{"text":"谢谢。"}]}})") << 1 << QString();
    QTest::newRow("not JSON") << ScriptedReply::page(502, "<html><body>Bad Gateway</body></html>") << trusted << true
                              << 120000 << false << QString() << none << 1 << QString();
    // Ends in the middle of a string, so nothing can be parsed, and the part of the text that
    // arrived must not be used.
    QTest::newRow("truncated JSON") << ScriptedReply::json(R"({"result":{"content":[{"text":"半)") << trusted << true
                                    << 120000 << false << QString() << none << 1 << QString();
    QTest::newRow("empty body") << ScriptedReply::json("") << trusted << true << 120000 << false << QString() << none
                                << 1 << QString();
    QTest::newRow("connection closed") << ScriptedReply::closeConnection() << trusted << true << 120000 << false
                                       << QString() << none << 1 << QString();
    // 300 ms is far below the limit of 120000, so the client has to wait for the reply and not
    // give up.
    ScriptedReply slowButInTime = ScriptedReply::json(textReply(QStringLiteral("慢")));
    slowButInTime.delay = std::chrono::milliseconds(300);
    QTest::newRow("slow reply within the limit") << slowButInTime << trusted << true << 120000 << true
                                                 << QStringLiteral("慢")
                                                 << QStringLiteral(R"({"code":"10000","result":{"content":[{"confidence":0.9,"text":"慢"}]}})")
                                                 << 1 << QString();
    // The limit covers the whole exchange; on a loaded machine it may run
    // out before the request is through, so the server count is not checked.
    QTest::newRow("no reply within the limit") << ScriptedReply::holdConnection() << trusted << true << 1500 << false
                                               << QString() << none << -1 << QStringLiteral("timed out");
    // The cap is 16 MiB, 16 * 1024 * 1024 bytes. Without it the client would keep collecting until
    // the time limit; the expected message shows that the size ended the exchange.
    QTest::newRow("a body that never ends") << ScriptedReply::endlessBody() << trusted << true << 120000 << false
                                            << QString() << none << 1 << QStringLiteral("larger than 16777216 bytes");
    // Zero requests matter as much as the failure: the connection ends during the TLS handshake,
    // before the signed headers with the secret key are sent.
    QTest::newRow("certificate from another authority")
        << ScriptedReply::json(textReply(QStringLiteral("never"))) << stranger << true << 120000 << false << QString()
        << none << 0 << QStringLiteral("certificate");
    // The server is the usual one, but the client lacks the authority's file, so it has to refuse
    // just the same.
    QTest::newRow("test authority not trusted")
        << ScriptedReply::json(textReply(QStringLiteral("never"))) << trusted << false << 120000 << false << QString()
        << none << 0 << QStringLiteral("certificate");
}

// Makes one attempt per row and checks that the fields of the outcome agree with one another as
// well as with the table.
void TestAsrClient::replies()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(int, server);
    QFETCH(bool, trustTestCa);
    QFETCH(int, transferLimitMs);
    QFETCH(bool, hasText);
    QFETCH(QString, text);
    QFETCH(QString, reply_json);
    QFETCH(int, requests);
    QFETCH(QString, failureSays);

    HttpsTestServer &target = server == int(Server::Trusted) ? *m_trusted : *m_stranger;
    target.enqueue(reply);
    AsrClient asr = client(trustTestCa, std::chrono::milliseconds(transferLimitMs), Server(server));
    const AttemptOutcome outcome = asr.transcribeone("RIFF-segment");

    QCOMPARE(outcome.has_text, hasText);
    QCOMPARE(outcome.text, text);
    // A text may be non-null only along with has_text, so a failed attempt cannot pass on a stray
    // text.
    QCOMPARE(outcome.text.isNull() || outcome.has_text, true);
    // The reply is present exactly when the table gives a JSON text for it.
    QCOMPARE(outcome.reply.has_value(), !reply_json.isNull());
    if (outcome.reply) {
        QCOMPARE(compactJson(*outcome.reply), reply_json);
    }
    // Success and failure exclude each other: the message is empty if and only if there is a text.
    QCOMPARE(outcome.failure.isEmpty(), hasText);
    // The failure text can end up in output, so none of the configured secret keys may occur in
    // it, whichever pair was used.
    for (const CredentialPair &pair : pairs)
        QVERIFY2(!outcome.failure.contains(pair.sckey), "a failure names a secret key");
    QVERIFY2(outcome.failure.contains(failureSays), qPrintable(outcome.failure));
    if (requests >= 0)
        QCOMPARE(target.requestCount(), requests);
    else
        QVERIFY(target.requestCount() <= 1);
}

// Three different failures come first: a closed connection, a page that is not JSON, and valid
// JSON without a text. The fourth request brings the text, and the fifth reply has to stay unused.
void TestAsrClient::retriesUntilThirdRetrySucceeds()
{
    testsupport::WorkDir dir;
    // Segments are given by bare name and read from wavcache under the current directory, so the
    // files are placed there.
    QVERIFY(QDir().mkpath(QStringLiteral("wavcache")));
    // Contains zero bytes after the size byte, so a segment read as text would arrive shortened.
    static const char raw[] = "RIFF\x24\0\0\0WAVE-first-segment";
    const QByteArray segment(raw, sizeof raw - 1);
    QVERIFY(testsupport::writeAll(QStringLiteral("wavcache/0.wav"), segment));

    m_trusted->setScript({
        ScriptedReply::closeConnection(),
        ScriptedReply::page(502, "<html>Bad Gateway</html>"),
        ScriptedReply::json(R"({"code":"10001","result":{"content":[]}})"),
        ScriptedReply::json(textReply(QStringLiteral("第三次"))),
        ScriptedReply::json(textReply(QStringLiteral("one too many"))),
    });
    AsrClient asr = client();
    PauseLog log;
    QStringList progress;
    // Capture spans the call alone. It is over before the first check, so messages of Qt Test
    // itself go to the real output.
    OutputCapture capture;
    const QList<TranscriptEntry> entries =
        transcribeall({QStringLiteral("0.wav")}, asr, [&progress](const QString &p) { progress.append(p); },
                      log.sleeper());
    const QString output = QString::fromUtf8(capture.finish());

    QCOMPARE(entries, (QList<TranscriptEntry>{{0, QStringLiteral("第三次")}}));
    QCOMPARE(progress, QStringList{QStringLiteral("60")});
    // 300 ms pass after each of the three failures, then 200 ms once the segment is done. A pause
    // of 300 after the success would show up here as a fourth.
    QCOMPARE(log.pauses, (QList<qint64>{300, 300, 300, 200}));

    const QList<RecordedRequest> requests = m_trusted->requests();
    QCOMPARE(requests.size(), 4);
    QSet<QByteArray> ids;
    for (const RecordedRequest &request : requests) {
        // A retry sends the complete segment again, not an empty or partly consumed body.
        QVERIFY(request.body == segment);
        ids.insert(request.header("Request-Id"));
    }
    // Retries are new requests with new ids, not the first one replayed.
    QCOMPARE(ids.size(), 4);

    // The trace shows the JSON reply of a retry and the text; no key.
    QVERIFY2(output.contains(QStringLiteral(R"({"code":"10001","result":{"content":[]}})")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("第三次")), qPrintable(output));
    // App keys are checked here too, unlike in replies(), because the trace must show neither half
    // of a pair.
    for (const CredentialPair &pair : pairs) {
        QVERIFY2(!output.contains(pair.sckey), "the trace shows a secret key");
        QVERIFY2(!output.contains(pair.Appkey), "the trace shows an app key");
    }
}

void TestAsrClient::retriesExhausted()
{
    testsupport::WorkDir dir;
    QVERIFY(QDir().mkpath(QStringLiteral("wavcache")));
    QVERIFY(testsupport::writeAll(QStringLiteral("wavcache/0.wav"), "RIFF-only-segment"));

    // Eleven failures of every kind, then a text that must never be fetched.
    QList<ScriptedReply> script;
    // The kind changes with i: connections closed at 0, 3, 6 and 9, a 503 with JSON at 1, 4, 7 and
    // 10, an empty 500 page at 2, 5 and 8. No kind may end the retries early.
    for (int i = 0; i < 11; ++i)
        script.append(i % 3 == 0   ? ScriptedReply::closeConnection()
                      : i % 3 == 1 ? ScriptedReply::json(R"({"code":"busy"})", 503)
                                   : ScriptedReply::page(500, ""));
    script.append(ScriptedReply::json(textReply(QStringLiteral("too late"))));
    m_trusted->setScript(script);

    AsrClient asr = client();
    PauseLog log;
    QStringList progress;
    const QList<TranscriptEntry> entries =
        transcribeall({QStringLiteral("0.wav")}, asr, [&progress](const QString &p) { progress.append(p); },
                      log.sleeper());

    // The segment keeps its entry with an empty text, so giving up neither throws nor leaves a gap
    // in the indexes.
    QCOMPARE(entries, (QList<TranscriptEntry>{{0, QString()}}));
    // Progress is reported for a failed segment just as for a recognised one.
    QCOMPARE(progress, QStringList{QStringLiteral("60")});
    // Eleven attempts have ten gaps of 300 ms between them; the last failure is followed by the
    // closing 200 instead.
    QList<qint64> expectedPauses = QVector<qint64>(10, 300).toList();
    expectedPauses.append(200);
    QCOMPARE(log.pauses, expectedPauses);
    // One first attempt and ten retries; the twelfth reply stays on the server.
    QCOMPARE(m_trusted->requestCount(), 11);
}

// The replies depend on the body sent, so a text that ends up under the wrong index is noticed
// whichever order the requests arrive in.
void TestAsrClient::poolOverTheWire()
{
    // Nine segments, so nine workers with a request each in flight at once.
    testsupport::WorkDir dir;
    QVERIFY(QDir().mkpath(QStringLiteral("wavcache")));
    QStringList wavlist;
    for (int i = 0; i < 9; ++i) {
        wavlist.append(QStringLiteral("%1.wav").arg(i));
        QVERIFY(testsupport::writeAll(QStringLiteral("wavcache/%1.wav").arg(i), "RIFF segment " + QByteArray::number(i)));
    }
    // Uses nothing but the request, so it gives the same answer whatever else is in flight. The
    // body "RIFF segment 7" leaves "7" after the prefix and is answered with 第7段.
    m_trusted->setResponder([](const RecordedRequest &request) {
        const QByteArray number = request.body.mid(QByteArray("RIFF segment ").size());
        return ScriptedReply::json(textReply(QStringLiteral("第%1段").arg(QString::fromLatin1(number))));
    });

    AsrClient asr = client();
    PauseLog log;
    // The progress function can be called from several workers at once, so the list needs a lock
    // here, unlike in the tests with a single segment.
    std::mutex progressLock;
    QStringList progress;
    const QList<TranscriptEntry> entries = transcribeall(
        wavlist, asr,
        [&](const QString &p) {
            const std::lock_guard<std::mutex> guard(progressLock);
            progress.append(p);
        },
        log.sleeper());

    QCOMPARE(entries.size(), 9);
    QSet<int> seen;
    for (const TranscriptEntry &entry : entries) {
        // Ties each text to its own index and makes no assumption about the order of the entries.
        QCOMPARE(entry.voicetext, QStringLiteral("第%1段").arg(entry.index));
        seen.insert(entry.index);
    }
    // Nine entries with nine different indexes: no segment is missing and none appears twice.
    QCOMPARE(seen.size(), 9);
    QCOMPARE(progress.size(), 9);
    // Nine requests for nine segments, so no worker retried or took a segment that another had.
    QCOMPARE(m_trusted->requestCount(), 9);
}

// A QCoreApplication is enough, so the tests run without a display.
QTEST_GUILESS_MAIN(TestAsrClient)
#include "tst_asrclient.moc"
