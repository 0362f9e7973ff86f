// Building one signed request: the signature, the timestamp, the query, the
// ten headers, the drawn pair and the request ids. No network is used here.
#include "asrclient.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <thread>
#include <vector>

namespace {

// The keys are all 32 characters long and differ from one another, so a value that turns up in the
// wrong place cannot pass for the right one.
const QString keyA = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString keyB = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString keyC = QStringLiteral("a5f1c3e2d4b6a8c0e1f2a3b4c5d6e7f8");
const QString keyD = QStringLiteral("9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b");
const QString keyE = QStringLiteral("ffffffffffffffffffffffffffffffff");
const QString keyF = QStringLiteral("00000000000000000000000000000000");

// The Property header is compared as text, not as parsed JSON, so member order and the absence of
// blanks count. Both levels list their members alphabetically.
const QString propertyText = QStringLiteral(
    R"({"autoend":false,"encode":{"channel":1,"format":"wav","sample_rate":16000},"platform":"Linux","version":"0.0.0.1"})");

// The anchors make this a check of the whole URL, including the '&' straight after the '?'. The
// first group takes exactly 13 digits with no leading zero, which is a time in milliseconds. The
// host is written into the pattern and has to stay equal to the one settingsWith() sets.
const QRegularExpression urlForm(QStringLiteral(
    R"(^https://127\.0\.0\.1:9/jdai/asr\?&timestamp=([1-9][0-9]{12})&appkey=([0-9a-f]{32})&sign=([0-9a-f]{32})$)"));
// The fixed 1 that opens the third group is the UUID version, and 8, 9, a or b opening the fourth
// is the variant. Uppercase digits are refused.
const QRegularExpression uuidVersion1(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

AsrSettings settingsWith(const QList<CredentialPair> &pairs)
{
    AsrSettings settings;
    settings.asr_host = QStringLiteral("127.0.0.1:9");
    settings.asr_credentials = pairs;
    return settings;
}

struct ParsedUrl {
    qint64 timestamp = 0;
    QString appkey;
    QString sign;
};

// A URL that does not fit urlForm comes back as timestamp 0 with empty strings, so callers can
// tell by an empty sign. Thirteen digits fit a qint64, so the conversion cannot overflow.
ParsedUrl parseUrl(const QString &url)
{
    const QRegularExpressionMatch match = urlForm.match(url);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toLongLong(), match.captured(2), match.captured(3)};
}

// Returns the first value under an exactly equal name, and an empty string when there is none. A
// repeated header goes unnoticed here; the comparison of the whole list in requestForm() would
// show it.
QString header(const RequestParams &params, const QString &name)
{
    for (const auto &[n, v] : params.headers)
        if (n == name)
            return v;
    return {};
}

} // namespace

class TestAsrRequest : public QObject {
    Q_OBJECT

private slots:
    void signature_data();
    void signature();
    void timestampRounding_data();
    void timestampRounding();
    void requestForm();
    void pairIsOneAndTheSame();
    void pairsDrawnEvenly();
    void freshParametersPerAttempt();
    void requestIdsUniqueAcrossThreads();
};

void TestAsrRequest::signature_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<qint64>("timestamp");
    QTest::addColumn<QString>("expected");

    // Digests worked out independently with md5sum over key + digits.
    QTest::newRow("present-day") << keyC << qint64(1700000000062) << QStringLiteral("b27030be0995e8e756742e7ad8c89241");
    // A one-digit time shows that the number goes into the digest as plain digits, without padding
    // to the usual thirteen.
    QTest::newRow("one digit") << keyA << qint64(1) << QStringLiteral("cec1ce6840f55dbeed92048fba7d8209");
    QTest::newRow("all f") << keyE << qint64(1715000000000) << QStringLiteral("283fa12252b90a749750660f35e81cd6");
}

void TestAsrRequest::signature()
{
    QFETCH(QString, secret);
    QFETCH(qint64, timestamp);
    QFETCH(QString, expected);
    QCOMPARE(getsign(secret, timestamp), expected);
}

void TestAsrRequest::timestampRounding_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("expected");

    // Halves that a double holds exactly go to the even neighbour.
    QTest::newRow("half, even below") << 1700000000.0625 << qint64(1700000000062);
    // 0.1875 is 3/16, so the product is 187.5 ms exactly. Rounding to even gives 188, while the
    // row above turns 62.5 into 62. Rounding halves always up, or always down, would fail one of
    // the two rows.
    QTest::newRow("half, even above") << 1700000000.1875 << qint64(1700000000188);
    // 0.0004 and 0.0006 have no exact double, but near 1.7e9 doubles lie about 0.00000024 apart,
    // far less than the 0.0001 s that separates these values from the half.
    QTest::newRow("below half") << 1700000000.0004 << qint64(1700000000000);
    QTest::newRow("above half") << 1700000000.0006 << qint64(1700000000001);
    QTest::newRow("whole") << 1715000000.0 << qint64(1715000000000);
}

void TestAsrRequest::timestampRounding()
{
    QFETCH(double, seconds);
    QFETCH(qint64, expected);
    QCOMPARE(timestampFromSeconds(seconds), expected);
}

void TestAsrRequest::requestForm()
{
    const AsrClient client(settingsWith({{keyC, keyD}}));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const RequestParams params = client.makeparam();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const ParsedUrl url = parseUrl(params.url);
    QVERIFY2(!url.sign.isEmpty(), qPrintable(params.url));
    // The stamp is rounded while currentMSecsSinceEpoch() counts whole milliseconds. At 123.7 ms
    // the clock reads 123 and the stamp may say 124, hence the one millisecond of slack at the
    // upper end.
    QVERIFY(url.timestamp >= before && url.timestamp <= after + 1);
    QCOMPARE(url.appkey, keyC);
    QCOMPARE(url.sign, getsign(keyD, url.timestamp));

    QCOMPARE(propertyText.size(), 114);
    const QString requestId = header(params, QStringLiteral("Request-Id"));
    QVERIFY2(uuidVersion1.match(requestId).hasMatch(), qPrintable(requestId));
    // QList compares element by element, so this pins the order and the number of headers as well
    // as their values. The request id differs on each run, so it is taken from the request itself
    // after its form has been checked.
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("Domain"), QStringLiteral("general")},
        {QStringLiteral("Application-Id"), QStringLiteral("search-app")},
        {QStringLiteral("Request-Id"), requestId},
        {QStringLiteral("Sequence-Id"), QStringLiteral("-1")},
        {QStringLiteral("Asr-Protocol"), QStringLiteral("1")},
        {QStringLiteral("Net-State"), QStringLiteral("2")},
        {QStringLiteral("Applicator"), QStringLiteral("0")},
        {QStringLiteral("Property"), propertyText},
        {QStringLiteral("appkey"), keyC},
        {QStringLiteral("secretkey"), keyD},
    };
    QCOMPARE(params.headers, expected);
}

void TestAsrRequest::pairIsOneAndTheSame()
{
    // No key occurs twice, so an app key joined with another pair's secret gives a pair that is
    // not in this list.
    const QList<CredentialPair> pairs = {{keyA, keyB}, {keyC, keyD}, {keyE, keyF}};
    const AsrClient client(settingsWith(pairs));
    // If the two keys were drawn separately, they would belong together only one time in three.
    // Over 300 rounds such a mistake cannot stay hidden.
    for (int i = 0; i < 300; ++i) {
        const RequestParams params = client.makeparam();
        const ParsedUrl url = parseUrl(params.url);
        const CredentialPair sent{header(params, QStringLiteral("appkey")), header(params, QStringLiteral("secretkey"))};
        QVERIFY(pairs.contains(sent));
        // The URL and the headers have to come from the same draw. The signature is recomputed
        // from the secret in the headers, so a second draw for signing would show here.
        QCOMPARE(url.appkey, sent.Appkey);
        QCOMPARE(url.sign, getsign(sent.sckey, url.timestamp));
    }
}

void TestAsrRequest::pairsDrawnEvenly()
{
    const AsrClient single(settingsWith({{keyC, keyD}}));
    for (int i = 0; i < 50; ++i)
        QCOMPARE(header(single.makeparam(), QStringLiteral("appkey")), keyC);

    // 3000 draws: each count lies within 200 of 1000 except with a chance
    // far below one in a billion.
    const AsrClient three(settingsWith({{keyA, keyB}, {keyC, keyD}, {keyE, keyF}}));
    QHash<QString, int> counts;
    for (int i = 0; i < 3000; ++i)
        ++counts[header(three.makeparam(), QStringLiteral("appkey"))];
    // A missing appkey header would be counted under the empty string and make this 4.
    QCOMPARE(counts.size(), 3);
    // The standard deviation of each count is about 26 (the root of 3000 * 1/3 * 2/3), so the
    // limits lie more than seven deviations out.
    for (const QString &key : {keyA, keyC, keyE})
        QVERIFY2(counts.value(key) > 800 && counts.value(key) < 1200, qPrintable(QString::number(counts.value(key))));
}

void TestAsrRequest::freshParametersPerAttempt()
{
    const AsrClient client(settingsWith({{keyC, keyD}}));
    const RequestParams first = client.makeparam();
    const RequestParams second = client.makeparam();
    // Only the ids are compared at this point. Both requests may fall in the same millisecond, and
    // then their timestamps and signatures are rightly equal.
    QVERIFY(header(first, QStringLiteral("Request-Id")) != header(second, QStringLiteral("Request-Id")));

    // Wait for the clock to move on by polling it, not by a fixed sleep.
    const qint64 firstStamp = parseUrl(second.url).timestamp;
    // The loop ends once the clock reads at least the stamp plus 2, which leaves room for a stamp
    // that was rounded up. With the same keys, only a new timestamp can change the signature.
    while (QDateTime::currentMSecsSinceEpoch() <= firstStamp + 1)
        std::this_thread::yield();
    const RequestParams later = client.makeparam();
    QVERIFY(parseUrl(later.url).timestamp > firstStamp);
    QVERIFY(parseUrl(later.url).sign != parseUrl(second.url).sign);
    QVERIFY(header(later, QStringLiteral("Request-Id")) != header(second, QStringLiteral("Request-Id")));
}

void TestAsrRequest::requestIdsUniqueAcrossThreads()
{
    constexpr int threadCount = 8;
    constexpr int perThread = 2000;
    // All eight lists exist before the first thread starts and the vector does not grow later.
    // Each thread appends to its own list, so no lock is needed and newRequestId() is the only
    // thing the threads share.
    std::vector<QStringList> made(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < perThread; ++i)
                made[size_t(t)].append(newRequestId());
        });
    // Joining has to come before the checks: they read the lists, and a failing QVERIFY2 returns
    // from the function, where destroying a joinable std::thread would end the program.
    for (std::thread &thread : threads)
        thread.join();

    QSet<QString> all;
    for (const QStringList &ids : made)
        for (const QString &id : ids) {
            QVERIFY2(uuidVersion1.match(id).hasMatch(), qPrintable(id));
            all.insert(id);
        }
    // The set drops duplicates, so a single repeated id leaves fewer than 8 * 2000 = 16000.
    QCOMPARE(all.size(), threadCount * perThread);
}

QTEST_GUILESS_MAIN(TestAsrRequest)
#include "tst_asrrequest.moc"
