// What a drag on the waveform strip does to a row's times: hundredths of a
// second, snapping to the speech boundaries, and the limits of the track.

#include "spandrag.h"

#include <QtTest>

Q_DECLARE_METATYPE(SpanPart)
Q_DECLARE_METATYPE(SpanTimes)

namespace {

// Speech from 1.234 s to 2.5 s and from 2.58 s to 4.0 s.
const std::vector<SpeechStretch> kSpeech{{1234, 2500}, {2580, 4000}};
constexpr qint64 kTrack = 10005; // 10.005 s: its last hundredth is 10.00 s

} // namespace

class TestSpanDrag : public QObject {
    Q_OBJECT

private slots:
    void nearestBoundary_data();
    void nearestBoundary();
    void drags_data();
    void drags();
};

void TestSpanDrag::nearestBoundary_data()
{
    QTest::addColumn<double>("ms");
    QTest::addColumn<qint64>("boundary");
    QTest::newRow("on a start") << 1234.0 << qint64(1234);
    QTest::newRow("100 ms before a start") << 1134.0 << qint64(1234);
    QTest::newRow("just over 100 ms") << 1133.9 << qint64(-1);
    QTest::newRow("between two, nearer the second") << 2545.0 << qint64(2580);
    QTest::newRow("between two, nearer the first") << 2535.0 << qint64(2500);
    QTest::newRow("far from all") << 7000.0 << qint64(-1);
}

void TestSpanDrag::nearestBoundary()
{
    QFETCH(double, ms);
    QFETCH(qint64, boundary);
    QCOMPARE(::nearestBoundary(kSpeech, ms), boundary);
    QCOMPARE(::nearestBoundary({}, ms), qint64(-1));
}

void TestSpanDrag::drags_data()
{
    QTest::addColumn<SpanTimes>("before");
    QTest::addColumn<SpanPart>("part");
    QTest::addColumn<double>("pressMs");
    QTest::addColumn<double>("atMs");
    QTest::addColumn<bool>("snap");
    QTest::addColumn<SpanTimes>("after");

    const SpanTimes row{2000, 3000};
    // Edges to the nearest hundredth, from where they were grabbed.
    QTest::newRow("start to the nearest hundredth") << row << SpanPart::Start << 2000.0 << 1786.0 << true
                                                    << SpanTimes{1790, 3000};
    QTest::newRow("start grabbed beside the edge") << row << SpanPart::Start << 2003.0 << 1789.0 << true
                                                   << SpanTimes{1790, 3000};
    QTest::newRow("end to the nearest hundredth") << row << SpanPart::End << 3000.0 << 5444.0 << true
                                                  << SpanTimes{2000, 5440};
    // Snapping: a start rounds down, an end up.
    QTest::newRow("start snaps to a speech start") << row << SpanPart::Start << 2000.0 << 1300.0 << true
                                                   << SpanTimes{1230, 3000};
    QTest::newRow("start snaps to a speech end") << row << SpanPart::Start << 2000.0 << 2430.0 << true
                                                 << SpanTimes{2500, 3000};
    QTest::newRow("end snaps up to the hundredth") << SpanTimes{500, 1000} << SpanPart::End << 1000.0 << 1180.0
                                                   << true << SpanTimes{500, 1240};
    QTest::newRow("end snaps to the nearer boundary") << row << SpanPart::End << 3000.0 << 2546.0 << true
                                                      << SpanTimes{2000, 2580};
    QTest::newRow("no snapping beyond 100 ms") << row << SpanPart::Start << 2000.0 << 1120.0 << true
                                               << SpanTimes{1120, 3000};
    QTest::newRow("no snapping when Shift is held") << row << SpanPart::Start << 2000.0 << 1300.0 << false
                                                    << SpanTimes{1300, 3000};
    // Never a negative length, never outside the track.
    QTest::newRow("start past the end") << row << SpanPart::Start << 2000.0 << 3700.0 << false
                                        << SpanTimes{3000, 3000};
    QTest::newRow("end before the start") << row << SpanPart::End << 3000.0 << 100.0 << false
                                          << SpanTimes{2000, 2000};
    QTest::newRow("start before 0") << row << SpanPart::Start << 2000.0 << -800.0 << false << SpanTimes{0, 3000};
    QTest::newRow("end after the track") << row << SpanPart::End << 3000.0 << 12000.0 << false
                                         << SpanTimes{2000, 10000};
    // A span of no length widens on the side the mouse goes, whichever of its
    // two edges (in one place) was grabbed.
    const SpanTimes point{4000, 4000};
    QTest::newRow("no length, start grabbed, widened to the right") << point << SpanPart::Start << 4000.0 << 4600.0
                                                                   << false << SpanTimes{4000, 4600};
    QTest::newRow("no length, end grabbed, widened to the left") << point << SpanPart::End << 4000.0 << 3300.0
                                                                 << false << SpanTimes{3300, 4000};
    QTest::newRow("no length, end grabbed, widened to the right") << point << SpanPart::End << 4000.0 << 4250.0
                                                                  << false << SpanTimes{4000, 4250};
    QTest::newRow("no length, not moved") << point << SpanPart::Start << 4000.0 << 4000.0 << false << point;
    // A moved span keeps its length, its start on a hundredth; no snapping.
    QTest::newRow("moved later") << row << SpanPart::Middle << 2500.0 << 3733.0 << true << SpanTimes{3230, 4230};
    QTest::newRow("moved earlier") << row << SpanPart::Middle << 2500.0 << 1306.0 << true << SpanTimes{810, 1810};
    QTest::newRow("moved before 0") << row << SpanPart::Middle << 2500.0 << -5000.0 << true << SpanTimes{0, 1000};
    QTest::newRow("moved past the track") << row << SpanPart::Middle << 2500.0 << 30000.0 << true
                                          << SpanTimes{9000, 10000};
    QTest::newRow("odd length kept") << SpanTimes{2000, 2333} << SpanPart::Middle << 2100.0 << 2154.0 << true
                                     << SpanTimes{2050, 2383};
}

void TestSpanDrag::drags()
{
    QFETCH(SpanTimes, before);
    QFETCH(SpanPart, part);
    QFETCH(double, pressMs);
    QFETCH(double, atMs);
    QFETCH(bool, snap);
    QFETCH(SpanTimes, after);
    const SpanTimes got = dragSpan(before, part, pressMs, atMs, kSpeech, snap, kTrack);
    QCOMPARE(got.startMs, after.startMs);
    QCOMPARE(got.endMs, after.endMs);
    // Without a known track, only the track's end is no limit.
    if (after.endMs < 10000) {
        const SpanTimes unbounded = dragSpan(before, part, pressMs, atMs, kSpeech, snap, -1);
        QCOMPARE(unbounded.startMs, after.startMs);
        QCOMPARE(unbounded.endMs, after.endMs);
    }
}

QTEST_GUILESS_MAIN(TestSpanDrag)
#include "tst_spandrag.moc"
