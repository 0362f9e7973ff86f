// ffmpeg's progress report as it comes off the pipe, and the line the bar
// shows from it.
#include "encodeprogress.h"

#include <QtTest>
#include <optional>

// QtTest keeps each table cell by its metatype, so the optional duration column in texts_data()
// relies on this.
Q_DECLARE_METATYPE(std::optional<double>)

class TestEncodeProgress : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs a test with its table by the _data suffix and runs the test once per row, so
    // both names must change together.
    void reportsInPieces_data();
    void reportsInPieces();
    void texts_data();
    void texts();
    void clocktexts_data();
    void clocktexts();
};

void TestEncodeProgress::reportsInPieces_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<double>("position"); // -1: none yet
    QTest::addColumn<double>("speed");    // -1: none
    QTest::addColumn<bool>("ended");

    // Both out_time_us and out_time_ms carry 4000000, and both are microseconds: 4 s. Reading the
    // second as milliseconds would give 4000 s.
    const QByteArray block = "frame=100\nfps=25.0\nout_time_us=4000000\nout_time_ms=4000000\nout_time=00:00:04.000000\n"
                             "speed=2.5x\nprogress=continue\n";
    QTest::newRow("one block") << QByteArrayList{block} << 4.0 << 2.5 << false;
    // The first 30 bytes end right after "out_time_us", so the second chunk starts with
    // "=4000000". The unfinished line has to be kept between feeds.
    QTest::newRow("cut in the middle of a line") << QByteArrayList{block.left(30), block.mid(30)} << 4.0 << 2.5 << false;
    // Values take effect only at a progress= line; until then the previous block's 4.0 and 2.5
    // stand.
    QTest::newRow("a block not yet complete counts not")
        << QByteArrayList{block, "out_time_us=9000000\nspeed=3x\n"} << 4.0 << 2.5 << false;
    QTest::newRow("later block wins") << QByteArrayList{block, "out_time_us=9000000\nspeed=3x\nprogress=continue\n"}
                                      << 9.0 << 3.0 << false;
    // 1 * 3600 + 2 * 60 + 3.5 = 3723.5 s.
    QTest::newRow("out_time alone") << QByteArrayList{"out_time=01:02:03.500000\nprogress=continue\n"} << 3723.5
                                    << -1.0 << false;
    QTest::newRow("speed not known yet") << QByteArrayList{"out_time_us=500000\nspeed=N/A\nprogress=continue\n"} << 0.5
                                         << -1.0 << false;
    // The last block names no speed, so none is expected: the 2.5 of the block before must not
    // carry over.
    QTest::newRow("the end") << QByteArrayList{block, "out_time_us=6000000\nprogress=end\n"} << 6.0 << -1.0 << true;
    QTest::newRow("CR LF and blanks") << QByteArrayList{"out_time_us = 2000000\r\nspeed= 1.5x \r\nprogress=continue\r\n"}
                                      << 2.0 << 1.5 << false;
    // A negative or unreadable time leaves the position unset, even though the block is complete.
    QTest::newRow("noise") << QByteArrayList{"garbage\n=\nout_time_us=-5\nout_time=aa:bb\nprogress=continue\n"} << -1.0
                           << -1.0 << false;
    QTest::newRow("nothing") << QByteArrayList{} << -1.0 << -1.0 << false;
}

void TestEncodeProgress::reportsInPieces()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(double, position);
    QFETCH(double, speed);
    QFETCH(bool, ended);
    EncodeProgress report;
    for (const QByteArray &chunk : chunks)
        report.feed(chunk);
    // -1 stands for an empty optional here, matching the tables.
    QCOMPARE(report.position().value_or(-1), position);
    QCOMPARE(report.speed().value_or(-1), speed);
    QCOMPARE(report.ended(), ended);
}

void TestEncodeProgress::texts_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<std::optional<double>>("duration");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<QString>("text");

    const std::optional<double> twenty = 1200.0;
    // (1200 - 250) / 4.634 is about 205 s, or 03:25. The 60 s elapsed would give 60 * 950 / 250 =
    // 228 s, so a reported speed takes precedence.
    QTest::newRow("from the speed") << QByteArray("out_time_us=250000000\nspeed=4.634x\nprogress=continue\n") << twenty
                                    << 60.0 << QStringLiteral("编码 04:10 / 20:00，剩余约 03:25");
    // Without a speed the pace so far decides: 100 * 900 / 300 = 300 s.
    QTest::newRow("from the time spent") << QByteArray("out_time_us=300000000\nspeed=N/A\nprogress=continue\n")
                                         << twenty << 100.0 << QStringLiteral("编码 05:00 / 20:00，剩余约 05:00");
    QTest::newRow("no duration") << QByteArray("out_time_us=61000000\nspeed=2x\nprogress=continue\n")
                                 << std::optional<double>() << 10.0 << QStringLiteral("编码 01:01");
    // 7199.6 has to become 7200 before it reaches clocktext(), which drops fractions and would
    // show 1:59:59.
    QTest::newRow("an hour and more") << QByteArray("out_time_us=3725000000\nspeed=1x\nprogress=continue\n")
                                      << std::optional<double>(7199.6) << 10.0
                                      << QStringLiteral("编码 1:02:05 / 2:00:00，剩余约 57:55");
    // The position is capped at the duration, so 1300 s shows as 20:00 and the remainder does not
    // go negative.
    QTest::newRow("past the end is the end") << QByteArray("out_time_us=1300000000\nspeed=1x\nprogress=continue\n")
                                             << twenty << 10.0 << QStringLiteral("编码 20:00 / 20:00，剩余约 00:00");
    QTest::newRow("nothing encoded yet") << QByteArray("speed=N/A\nprogress=continue\n") << twenty << 1.0 << QString();
    // A position of 0 is known, unlike in the row above, but gives no pace to divide by, so the
    // remaining time is left out.
    QTest::newRow("at the very start") << QByteArray("out_time_us=0\nspeed=N/A\nprogress=continue\n") << twenty << 1.0
                                       << QStringLiteral("编码 00:00 / 20:00");
}

void TestEncodeProgress::texts()
{
    QFETCH(QByteArray, report);
    QFETCH(std::optional<double>, duration);
    QFETCH(double, elapsed);
    QFETCH(QString, text);
    EncodeProgress progress;
    progress.feed(report);
    QCOMPARE(encodetext(progress, duration, elapsed), text);
}

void TestEncodeProgress::clocktexts_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "00:00";
    // Fractions are cut, not rounded: 59.99 must not become 01:00.
    QTest::newRow("rounded down") << 59.99 << "00:59";
    QTest::newRow("minutes") << 250.0 << "04:10";
    QTest::newRow("just under an hour") << 3599.0 << "59:59";
    QTest::newRow("an hour") << 3600.0 << "1:00:00";
    // 36061 = 10 * 3600 + 60 + 1. Hours appear from 3600 s on and are not padded, while minutes
    // and seconds keep two digits.
    QTest::newRow("ten hours") << 36061.0 << "10:01:01";
    // Below zero the clock stays at 00:00.
    QTest::newRow("negative") << -3.0 << "00:00";
}

void TestEncodeProgress::clocktexts()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(clocktext(seconds), text);
}

// The guiless main sets up a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestEncodeProgress)
#include "tst_encodeprogress.moc"
