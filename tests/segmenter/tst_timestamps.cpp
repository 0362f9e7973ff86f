// The number form of segment boundaries and the timestamps file.

#include "fixtures.h"
#include "segmentererror.h"
#include "timestamps.h"
#include "vadsegmenter.h"

#include <QDir>
#include <QtTest>
#include <cmath>
#include <limits>

// Checks that a segment boundary survives the way from a double to text, into cache/test.txt and
// back without losing a bit. The format test covers the conversion alone in both directions; the
// write tests cover appending and a missing folder; the read tests cover which lines are accepted
// and what the error says about the others. The tests that use the file each start in a working
// folder of their own, because its path is fixed and writing appends.
class TestTimestamps : public QObject {
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void writeAppends();
    void writeWithoutFolderFails();
    void read_data();
    void read();
    void readMissingFileFails();
};

void TestTimestamps::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << QStringLiteral("0.0");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("-0.0");
    QTest::newRow("whole seconds") << 3.0 << QStringLiteral("3.0");
    QTest::newRow("frame 3") << 0.09 << QStringLiteral("0.09");
    // A frame's start plus its 0.03 s duration, which is how a segment end comes about. The sum
    // carries rounding drift, and the text has to keep it.
    QTest::newRow("drifted end") << 0.7200000000000004 + 0.03 << QStringLiteral("0.7500000000000004");
    QTest::newRow("drift below") << 2.429999999999999 << QStringLiteral("2.429999999999999");
    QTest::newRow("one tenth plus two") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004");
    QTest::newRow("tiny, no exponent") << 1e-7 << QStringLiteral("0.0000001");
    QTest::newRow("huge, no exponent") << 1e21 << QStringLiteral("1000000000000000000000.0");
    QTest::newRow("an hour") << 3599.9999999999 << QStringLiteral("3599.9999999999");
    // The next double after 1, which takes 17 significant digits to tell apart from 1.0.
    QTest::newRow("smallest step above 1") << std::nextafter(1.0, 2.0) << QStringLiteral("1.0000000000000002");
}

void TestTimestamps::format()
{
    QFETCH(double, value);
    QFETCH(QString, text);

    QCOMPARE(QString::fromStdString(formatSeconds(value)), text);
    // NaN equals nothing, so a parser that reported success without storing a value would fail the
    // comparison below.
    double back = std::numeric_limits<double>::quiet_NaN();
    QVERIFY(parseSeconds(text.toLatin1(), back));
    // Plain == because QCOMPARE on doubles is fuzzy and would take 1.0 for 1.0000000000000002.
    QVERIFY(back == value);
    // -0.0 == 0.0 holds, so the sign needs a check of its own.
    QCOMPARE(std::signbit(back), std::signbit(value));
}

void TestTimestamps::writeAppends()
{
    testsupport::WorkDir dir;
    QVERIFY(QDir().mkpath(QStringLiteral("cache")));
    // An empty list still creates the file: a run without segments leaves an empty file, not a
    // missing one.
    VadSegmenter::writetxt({});
    QVERIFY(QFileInfo::exists(QStringLiteral("cache/test.txt")));
    QCOMPARE(testsupport::readAll(QStringLiteral("cache/test.txt")), QByteArray());

    // Earlier content, which both calls below have to leave in place and add to.
    QVERIFY(testsupport::writeAll(QStringLiteral("cache/test.txt"), "7.5\n"));
    VadSegmenter::writetxt({0.09, 1.0, 0.7200000000000004 + 0.03});
    VadSegmenter::writetxt({2.0});
    QCOMPARE(testsupport::readAll(QStringLiteral("cache/test.txt")),
             QByteArray("7.5\n0.09\n1.0\n0.7500000000000004\n2.0\n"));
    const std::vector<double> values = VadSegmenter::readtxt();
    QVERIFY(values == (std::vector<double>{7.5, 0.09, 1.0, 0.7200000000000004 + 0.03, 2.0}));
}

void TestTimestamps::writeWithoutFolderFails()
{
    testsupport::WorkDir dir;
    try {
        VadSegmenter::writetxt({1.0});
        QFAIL("wrote into a missing folder");
    } catch (const SegmenterError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("cache/test.txt")), error.what());
    }
}

void TestTimestamps::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QString>("failure"); // part of the message when reading must fail

    // The boundaries of two adjoining segments: the middle values are equal because the first
    // segment ends where the second starts.
    const QList<double> four{0.09, 0.7200000000000004 + 0.03, 0.7200000000000004 + 0.03, 1.0800000000000007 + 0.03};
    QTest::newRow("line feeds") << QByteArray("0.09\n0.7500000000000004\n0.7500000000000004\n1.1100000000000008\n")
                                << four << QString();
    QTest::newRow("carriage returns and line feeds")
        << QByteArray("0.09\r\n0.7500000000000004\r\n0.7500000000000004\r\n1.1100000000000008\r\n") << four
        << QString();
    QTest::newRow("no line end after the last") << QByteArray("0.09\n2.5") << QList<double>{0.09, 2.5} << QString();
    // No values and no error, unlike a missing file, which readMissingFileFails expects to throw.
    QTest::newRow("empty file") << QByteArray() << QList<double>{} << QString();
    QTest::newRow("integer and exponent") << QByteArray("3\n1e3\n-0.5\n") << QList<double>{3.0, 1000.0, -0.5}
                                          << QString();
    QTest::newRow("a word") << QByteArray("0.09\nabc\n") << QList<double>{} << QStringLiteral("line 2: \"abc\"");
    // Empty lines are refused, not skipped. The values form pairs of start and end, and a line
    // silently dropped would shift every pair after it.
    QTest::newRow("an empty line") << QByteArray("0.09\n\n1.0\n") << QList<double>{}
                                   << QStringLiteral("line 2: \"\" is not a number");
    QTest::newRow("trailing blank") << QByteArray("0.09 \n") << QList<double>{} << QStringLiteral("line 1");
    QTest::newRow("number and more") << QByteArray("1.5s\n") << QList<double>{} << QStringLiteral("line 1");
    QTest::newRow("carriage return alone") << QByteArray("1.0\r2.0\n") << QList<double>{} << QStringLiteral("line 1");
    // Common number parsers accept nan and inf, so these rows make sure that only finite values
    // get through.
    QTest::newRow("not a number") << QByteArray("nan\n") << QList<double>{} << QStringLiteral("line 1");
    QTest::newRow("infinity") << QByteArray("1.0\ninf\n") << QList<double>{} << QStringLiteral("line 2");
}

void TestTimestamps::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<double>, values);
    QFETCH(QString, failure);

    testsupport::WorkDir dir;
    QVERIFY(QDir().mkpath(QStringLiteral("cache")));
    QVERIFY(testsupport::writeAll(QStringLiteral("cache/test.txt"), content));
    // An empty failure marks a row that must be read. The other rows leave values empty and check
    // that the message names both the line and the file.
    if (failure.isEmpty()) {
        const std::vector<double> read = VadSegmenter::readtxt();
        QCOMPARE(int(read.size()), int(values.size()));
        for (int i = 0; i < values.size(); ++i)
            QVERIFY2(read[size_t(i)] == values.at(i), qPrintable(QString::number(i)));
        return;
    }
    try {
        VadSegmenter::readtxt();
        QFAIL("a line that is not a number was read");
    } catch (const SegmenterError &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(failure), error.what());
        QVERIFY2(message.contains(QStringLiteral("cache/test.txt")), error.what());
    }
}

void TestTimestamps::readMissingFileFails()
{
    testsupport::WorkDir dir;
    QVERIFY(QDir().mkpath(QStringLiteral("cache")));
    try {
        VadSegmenter::readtxt();
        QFAIL("a missing file was read");
    } catch (const SegmenterError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("cache/test.txt")), error.what());
    }
}

QTEST_GUILESS_MAIN(TestTimestamps)
#include "tst_timestamps.moc"
