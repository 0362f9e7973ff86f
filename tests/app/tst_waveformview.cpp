// The waveform strip driven with the mouse: clicks seek, edges and middles of
// spans are dragged, the wheel scrolls and zooms; the view follows the
// playhead and the rows picked, but never while a button is held.

#include "fixtures.h"
#include "peakpyramid.h"
#include "screenkeeper.h"
#include "waveformview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

namespace {

// 20 s of sound: a loud tone from 2 s to 4 s and from 12 s to 13 s, silence
// elsewhere.
const QString kTrack = QStringLiteral("if(between(t,2,4)+between(t,12,13),0.9*sin(2*PI*200*t),0)");

// Row 2's times do not read; row 5 ends before it starts.
std::vector<WaveSpan> tableRows()
{
    // The tests rely on these row numbers and on the gaps between the rows. At 10 ms a pixel row 0
    // covers x 100 to 300, row 1 500 to 700, row 3 900 to 950, and nothing lies between 300 and
    // 500, where the tests click and drag beside the rows.
    return {
        {SpanTimes{1000, 3000}, QStringLiteral("第一行")},
        {SpanTimes{5000, 7000}, QStringLiteral("second\nrow")},
        {std::nullopt, QStringLiteral("broken")},
        {SpanTimes{9000, 9500}, QStringLiteral("third")},
        {SpanTimes{12000, 14000}, QStringLiteral("fourth")},
        {SpanTimes{8000, 7000}, QStringLiteral("backwards")},
    };
}

// Speech heard from 5.234 s to 6.789 s.
const std::vector<SpeechStretch> kSpeech{{5234, 6789}};

// Sends the move straight to the widget, with the buttons and modifiers written into the event. A
// move has no button of its own, so what is held goes into the buttons state; Qt::NoButton there
// makes it a hover.
void moveMouse(QWidget *widget, QPoint at, Qt::MouseButtons held = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

// The angle is in eighths of a degree, so 120 is one notch of a usual wheel. A positive angle
// turns away from the user. The pixel delta is left empty, as with a plain mouse wheel.
void turnWheel(QWidget *widget, QPoint at, int angle, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Presses at `from`, moves by way of the middle to `to` and lets go there.
void drag(QWidget *widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The modifiers join only at the last move and the release, so a drag with Shift begins as one
    // without it and has to take up the key on the way.
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    moveMouse(widget, (from + to) / 2);
    moveMouse(widget, to, Qt::LeftButton, modifiers);
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, to);
}

// The height is the same for all mouse events, inside the 120 pixels init() gives the strip; the
// tests vary only x.
QPoint at(int x)
{
    return {x, 80};
}

} // namespace

// The track is built once and shared by all tests as a constant, while init() makes a new strip
// for each test function and each of its data rows. No view, drag or changed row carries over from
// one to the next.
class TestWaveformView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void accessibleName();
    // Qt Test calls a slot ending in _data to get the rows for the slot of the same name without
    // the ending, so the two names have to change together.
    void clickSeeks_data();
    void clickSeeks();
    void edgeDragChangesThatTimeOnly_data();
    void edgeDragChangesThatTimeOnly();
    void snapsUnlessShift_data();
    void snapsUnlessShift();
    void middleDragKeepsLength_data();
    void middleDragKeepsLength();
    void dragShownLiveAndSentOnce();
    void newRowsDropADrag();
    void rowsChangedPieceByPiece();
    void dragGoesOnUnlessItsRowChanges_data();
    void dragGoesOnUnlessItsRowChanges();
    void hoverShowsWhatAPressWouldHold_data();
    void hoverShowsWhatAPressWouldHold();
    void doubleClickActivatesRow();
    void wheelScrolls();
    void zoomKeepsPointUnderMouse_data();
    void zoomKeepsPointUnderMouse();
    void zoomRange();
    void followsPlayhead();
    void showsRowPicked();
    void neverMovesWhileDragging();
    void paints();

private:
    QTemporaryDir m_dir;
    std::shared_ptr<const PeakPyramid> m_peaks;
    std::unique_ptr<WaveformView> m_view;
};

void TestWaveformView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString wav = m_dir.filePath(QStringLiteral("track.wav"));
    QVERIFY(testsupport::makeSignalWav(wav, kTrack, 20.0));
    m_peaks = PeakPyramid::build(wav);
    // The length is checked exactly because the tests at the track's end count on it: drags stop
    // at 20000, and a 10 s view starts at 10000 at the latest.
    QCOMPARE(m_peaks->durationMs(), qint64(20000));
}

// A strip 1000 pixels wide showing 0 s to 10 s: 10 ms a pixel.
void TestWaveformView::init()
{
    m_view = std::make_unique<WaveformView>();
    m_view->resize(1000, 120);
    m_view->setpeaks(m_peaks);
    m_view->setspans(tableRows());
    m_view->setspeech(kSpeech);
    m_view->setview(0, 10000);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Tests that set no view of their own turn pixels into times by this one, x 432 being 4320 ms.
    // If the strip had not taken the view as asked, their numbers would fail for a reason hard to
    // see.
    QCOMPARE(m_view->viewstart(), 0.0);
    QCOMPARE(m_view->viewlength(), 10000.0);
}

void TestWaveformView::cleanup()
{
    m_view.reset();
}

void TestWaveformView::accessibleName()
{
    QCOMPARE(m_view->accessibleName(), QStringLiteral("波形"));
    QCOMPARE(m_view->duration(), qint64(20000));
}

void TestWaveformView::clickSeeks_data()
{
    QTest::addColumn<double>("viewStart");
    QTest::addColumn<int>("x");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("silence") << 0.0 << 432 << qint64(4320);
    QTest::newRow("inside a span") << 0.0 << 150 << qint64(1500);
    // Row 1 starts at x 500, where a press could also begin a drag. Let go without moving, it is a
    // click like one anywhere else.
    QTest::newRow("on a span's edge") << 0.0 << 500 << qint64(5000);
    QTest::newRow("the left end") << 0.0 << 0 << qint64(0);
    // The view's start is added to the distance from the left edge: 7500 + 123 * 10 = 8730.
    QTest::newRow("scrolled") << 7500.0 << 123 << qint64(8730);
}

void TestWaveformView::clickSeeks()
{
    QFETCH(double, viewStart);
    QFETCH(int, x);
    QFETCH(qint64, ms);
    // The length stays 10 s whatever the start, so a pixel is still 10 ms.
    m_view->setview(viewStart, 10000);
    QSignalSpy seeks(m_view.get(), &WaveformView::seekrequested);
    QSignalSpy changes(m_view.get(), &WaveformView::spanchanged);
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(x));
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.at(0).at(0).toLongLong(), ms);
    QCOMPARE(changes.count(), 0);

    // A press that moves two pixels is still a click.
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(x + 1));
    moveMouse(m_view.get(), at(x + 2));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(x + 3));
    QCOMPARE(seeks.count(), 2);
    // The seek goes to where the button went down, not to where it came up. For x 432 the press is
    // at 433 and the release at 435, and the time sent is 4330, not 4350.
    QCOMPARE(seeks.at(1).at(0).toLongLong(), ms + 10);
    QCOMPARE(changes.count(), 0);
}

void TestWaveformView::edgeDragChangesThatTimeOnly_data()
{
    QTest::addColumn<double>("viewStart");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("row");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    // Grabbed up to four pixels beside the edge; the edge moves as far as the mouse.
    QTest::newRow("start earlier") << 0.0 << 500 << 430 << 1 << qint64(4300) << qint64(7000);
    // The edge moves by the mouse's distance and does not jump to it: from 503 to 433 is 70 pixels
    // to the left, so 5000 becomes 4300, not 4330.
    QTest::newRow("start grabbed beside the edge") << 0.0 << 503 << 433 << 1 << qint64(4300) << qint64(7000);
    QTest::newRow("start later") << 0.0 << 100 << 177 << 0 << qint64(1770) << qint64(3000);
    QTest::newRow("end later") << 0.0 << 950 << 983 << 3 << qint64(9000) << qint64(9830);
    QTest::newRow("end earlier") << 0.0 << 698 << 608 << 1 << qint64(5000) << qint64(6100);
    // 130 pixels to the left would put the start at -300; it stops at 0 and the end stays.
    QTest::newRow("start before 0") << 0.0 << 100 << -30 << 0 << qint64(0) << qint64(3000);
    // 300 pixels to the right would put the start at 4000, past the row's end at 3000. It stops
    // there, so a row may shrink to no length but not turn round.
    QTest::newRow("start past its end") << 0.0 << 100 << 400 << 0 << qint64(3000) << qint64(3000);
    QTest::newRow("end before its start") << 0.0 << 950 << 850 << 3 << qint64(9000) << qint64(9000);
    // With the view at 10 s, x 400 is row 4's end at 14000. 800 pixels more would make 22000, and
    // the track's end holds it at 20000. The mouse is then outside the strip, which is 1000 pixels
    // wide.
    QTest::newRow("end past the track") << 10000.0 << 400 << 1200 << 4 << qint64(12000) << qint64(20000);
}

void TestWaveformView::edgeDragChangesThatTimeOnly()
{
    QFETCH(double, viewStart);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, row);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    // Without speech there is nothing to snap to, so the expected times follow from the mouse's
    // distance and the limits alone.
    m_view->setspeech({});
    m_view->setview(viewStart, 10000);
    QSignalSpy seeks(m_view.get(), &WaveformView::seekrequested);
    QSignalSpy changes(m_view.get(), &WaveformView::spanchanged);
    drag(m_view.get(), at(from), at(to));
    QCOMPARE(seeks.count(), 0);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), row);
    QCOMPARE(changes.at(0).at(1).toLongLong(), start);
    QCOMPARE(changes.at(0).at(2).toLongLong(), end);
    // The rows stay as handed over until the table hands them over again.
    const std::vector<WaveSpan> rows = tableRows();
    for (int r = 0; r < int(rows.size()); ++r) {
        const std::optional<SpanTimes> shown = m_view->shownspan(r);
        // Row 2 has no times and row 5 runs backwards. The strip shows neither, so there is no
        // start to compare.
        if (r == 2 || r == 5)
            QVERIFY(!shown);
        else
            QCOMPARE(shown->startMs, rows[std::size_t(r)].times->startMs);
    }
    // A drag does not scroll the strip, not even when the mouse leaves it on either side.
    QCOMPARE(m_view->viewstart(), viewStart);
}

void TestWaveformView::snapsUnlessShift_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    // Speech from 5.234 s to 6.789 s; a start rounds down, an end up.
    QTest::newRow("start snaps") << 500 << 517 << false << qint64(5230) << qint64(7000);
    // At x 517 the mouse gives 5170, 64 ms or 6.4 pixels from the speech's start. That is near
    // enough to snap in the row above; Shift keeps the mouse's own time.
    QTest::newRow("start with Shift") << 500 << 517 << true << qint64(5170) << qint64(7000);
    // 6720 is 69 ms from the speech's end at 6789. Rounding the end up to 6790 keeps the whole of
    // the speech inside the row, as rounding the start down to 5230 does.
    QTest::newRow("end snaps") << 700 << 672 << false << qint64(5000) << qint64(6790);
    QTest::newRow("end with Shift") << 700 << 672 << true << qint64(5000) << qint64(6720);
    // 6520 is 269 ms, nearly 27 pixels, from the nearest edge of the speech, so the time under the
    // mouse stands.
    QTest::newRow("too far to snap") << 500 << 652 << false << qint64(6520) << qint64(7000);
}

void TestWaveformView::snapsUnlessShift()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, shift);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QSignalSpy changes(m_view.get(), &WaveformView::spanchanged);
    drag(m_view.get(), at(from), at(to), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), 1);
    QCOMPARE(changes.at(0).at(1).toLongLong(), start);
    QCOMPARE(changes.at(0).at(2).toLongLong(), end);
}

void TestWaveformView::middleDragKeepsLength_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("row");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::newRow("later") << 600 << 733 << 1 << qint64(6330) << qint64(8330);
    // The new start, 5200, is only 34 ms from the speech's start, yet it stays: a row moved as a
    // whole does not snap, although no Shift is held.
    QTest::newRow("earlier, near speech") << 600 << 620 << 1 << qint64(5200) << qint64(7200);
    // 180 pixels to the left would put the start at -800. The row stops at 0 with its 2 s kept, so
    // the end becomes 2000 and not 1200.
    QTest::newRow("before 0") << 200 << 20 << 0 << qint64(0) << qint64(2000);
    // Row 3 is 50 pixels wide. Its middle is 25 pixels from both edges, far enough for a press
    // there to take the whole row and not an edge.
    QTest::newRow("short row") << 925 << 960 << 3 << qint64(9350) << qint64(9850);
}

void TestWaveformView::middleDragKeepsLength()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, row);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QSignalSpy seeks(m_view.get(), &WaveformView::seekrequested);
    QSignalSpy changes(m_view.get(), &WaveformView::spanchanged);
    drag(m_view.get(), at(from), at(to));
    QCOMPARE(seeks.count(), 0);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), row);
    QCOMPARE(changes.at(0).at(1).toLongLong(), start);
    QCOMPARE(changes.at(0).at(2).toLongLong(), end);
}

void TestWaveformView::dragShownLiveAndSentOnce()
{
    QSignalSpy changes(m_view.get(), &WaveformView::spanchanged);
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(700));
    // A press alone is not a drag yet. The first move below, by five pixels, makes it one, while
    // the moves of one and two pixels in clickSeeks() still leave a click.
    QVERIFY(!m_view->dragging());
    for (int x = 705; x <= 780; x += 13) {
        moveMouse(m_view.get(), at(x), Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(m_view->dragging());
        // The strip shows the dragged time while the button is down, though nothing has been sent:
        // at x 705 the end is shown at 7050.
        QCOMPARE(m_view->shownspan(1)->endMs, qint64(x) * 10);
        QCOMPARE(m_view->shownspan(1)->startMs, qint64(5000));
    }
    QCOMPARE(changes.count(), 0);
    // Back where it started: one drag, no change, nothing sent.
    moveMouse(m_view.get(), at(700));
    // Shift is no longer held here, but 7000 is 211 ms from the speech's end, too far to snap, so
    // the end comes back to exactly where it was.
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(700));
    QVERIFY(!m_view->dragging());
    QCOMPARE(changes.count(), 0);

    drag(m_view.get(), at(700), at(750), Qt::ShiftModifier);
    QCOMPARE(changes.count(), 1);

    // A drag where there is no span neither changes a row nor seeks.
    QSignalSpy seeks(m_view.get(), &WaveformView::seekrequested);
    // From 4200 to 4800, between the end of row 0 and the start of row 1. A click here would seek;
    // a drag does nothing.
    drag(m_view.get(), at(420), at(480));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(seeks.count(), 0);
}

void TestWaveformView::newRowsDropADrag()
{
    QSignalSpy changes(m_view.get(), &WaveformView::spanchanged);
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(500));
    moveMouse(m_view.get(), at(450));
    QCOMPARE(m_view->shownspan(1)->startMs, qint64(4500));
    std::vector<WaveSpan> rows = tableRows();
    rows.erase(rows.begin()); // row 1 is now another row
    // Handing over all rows ends the drag, because row numbers may now mean other rows. Had it
    // gone on, the release below would send the dragged times for number 1, while the row they
    // belong to is now number 0.
    m_view->setspans(rows);
    QVERIFY(!m_view->dragging());
    QVERIFY(!m_view->shownspan(1)); // its times do not read
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(400));
    QCOMPARE(changes.count(), 0);
}

// Rows changed one at a time, put in and taken out anywhere: the strip
// shows what it would show had it been handed all its rows anew.
void TestWaveformView::rowsChangedPieceByPiece()
{
    // A copy of what the strip should hold. Each change below is made to both, and the two have to
    // stay in step for the comparison to mean anything.
    std::vector<WaveSpan> rows = tableRows();
    m_view->setcurrentrow(4);
    int current = 4;
    // Compares the strip with a new one given all the rows at once. The loop runs one past the
    // last row, so a span left behind after rows were taken out is noticed too.
    const auto same = [&](const char *when) {
        WaveformView whole;
        whole.resize(m_view->size());
        whole.setspans(rows);
        for (int row = 0; row <= int(rows.size()); ++row)
            QVERIFY2(m_view->shownspan(row) == whole.shownspan(row), qPrintable(QStringLiteral("%1: row %2").arg(when).arg(row)));
        QVERIFY2(m_view->currentrow() == current, when);
    };
    m_view->setspan(3, {SpanTimes{9100, 9900}, QStringLiteral("moved")});
    rows[3] = {SpanTimes{9100, 9900}, QStringLiteral("moved")};
    same("a row changed");
    m_view->setspan(0, {std::nullopt, QStringLiteral("unread now")});
    rows[0] = {std::nullopt, QStringLiteral("unread now")};
    same("a row's times no longer read");
    const std::vector<WaveSpan> added{{SpanTimes{100, 200}, QStringLiteral("a")}, {SpanTimes{300, 400}, QStringLiteral("b")}};
    m_view->insertspans(0, added);
    rows.insert(rows.begin(), added.begin(), added.end());
    // Two rows put in before the current one push it from 4 to 6; it stays the same row under a
    // new number.
    current += 2;
    same("rows put in at the start");
    // An index equal to the number of rows is allowed and appends. The current row is before it
    // and keeps its number.
    m_view->insertspans(int(rows.size()), added);
    rows.insert(rows.end(), added.begin(), added.end());
    same("rows put in at the end");
    // The arguments are the first row and how many: rows 1, 2 and 3 go, all before the current
    // one, which moves from 6 to 3.
    m_view->removespans(1, 3);
    rows.erase(rows.begin() + 1, rows.begin() + 4);
    current -= 3;
    same("rows taken out before the current one");
    m_view->removespans(current, 1);
    rows.erase(rows.begin() + current);
    // With the current row gone none is current; the row that moves up into its place does not
    // become so.
    current = -1;
    same("the current row taken out");
    m_view->removespans(0, int(rows.size()));
    rows.clear();
    same("every row taken out");
}

void TestWaveformView::dragGoesOnUnlessItsRowChanges_data()
{
    QTest::addColumn<QString>("change");
    // The number the dragged row has after the change, and so the one the release has to send. Two
    // rows put in before row 1 make it 3; one taken out before it makes it 0.
    QTest::addColumn<int>("sentFor"); // -1: the drag was dropped

    QTest::newRow("another row changed") << QStringLiteral("set 3") << 1;
    QTest::newRow("rows put in before it") << QStringLiteral("insert 0") << 3;
    QTest::newRow("rows put in after it") << QStringLiteral("insert 2") << 1;
    QTest::newRow("a row taken out before it") << QStringLiteral("remove 0") << 0;
    QTest::newRow("a row taken out after it") << QStringLiteral("remove 3") << 1;
    QTest::newRow("its row changed") << QStringLiteral("set 1") << -1;
    QTest::newRow("its row taken out") << QStringLiteral("remove 1") << -1;
}

void TestWaveformView::dragGoesOnUnlessItsRowChanges()
{
    QFETCH(QString, change);
    QFETCH(int, sentFor);
    QSignalSpy changes(m_view.get(), &WaveformView::spanchanged);
    // Row 1's start (5 s) dragged to 4.5 s.
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(500));
    moveMouse(m_view.get(), at(450));
    QVERIFY(m_view->dragging());

    // The text is a verb and a row number with a space between them; section 1 is the number.
    const int row = change.section(QLatin1Char(' '), 1).toInt();
    const WaveSpan other{SpanTimes{15000, 16000}, QStringLiteral("other")};
    if (change.startsWith(QLatin1String("set")))
        m_view->setspan(row, other);
    else if (change.startsWith(QLatin1String("insert")))
        m_view->insertspans(row, {other, other});
    else
        m_view->removespans(row, 1);
    QCOMPARE(m_view->dragging(), sentFor >= 0);
    // The drag has moved on with its row: the half-dragged start shows under the row's new number.
    if (sentFor >= 0)
        QCOMPARE(m_view->shownspan(sentFor)->startMs, qint64(4500));

    // The mouse goes on after the change. A drag still alive ends at 4000 with the end untouched;
    // a dropped one must not start again from this move or the release.
    moveMouse(m_view.get(), at(400));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(400));
    if (sentFor < 0) {
        QCOMPARE(changes.count(), 0);
        return;
    }
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), sentFor);
    QCOMPARE(changes.at(0).at(1).toLongLong(), qint64(4000));
    QCOMPARE(changes.at(0).at(2).toLongLong(), qint64(7000));
}

void TestWaveformView::hoverShowsWhatAPressWouldHold_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("shape");
    // Edges can be taken from outside the row too: x 498 is two pixels before row 1's start, and
    // 703 below is three pixels past its end.
    QTest::newRow("start edge") << 498 << int(Qt::SizeHorCursor);
    QTest::newRow("end edge") << 703 << int(Qt::SizeHorCursor);
    QTest::newRow("middle") << 600 << int(Qt::OpenHandCursor);
    // Row 5 would start at x 800 and end at 700. As it runs backwards it is not shown, and so
    // there is nothing to hold at either place.
    QTest::newRow("where a backwards row would start") << 800 << int(Qt::ArrowCursor);
    QTest::newRow("inside where a backwards row would be") << 750 << int(Qt::ArrowCursor);
}

void TestWaveformView::hoverShowsWhatAPressWouldHold()
{
    QFETCH(int, x);
    QFETCH(int, shape);
    moveMouse(m_view.get(), at(x), Qt::NoButton);
    QCOMPARE(int(m_view->cursor().shape()), shape);
}

void TestWaveformView::doubleClickActivatesRow()
{
    QSignalSpy activated(m_view.get(), &WaveformView::spanactivated);
    QSignalSpy changes(m_view.get(), &WaveformView::spanchanged);
    // As the window system sends it: press, release, double-click, release.
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(930));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(930));
    QTest::mouseDClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(930));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(930));
    // The first click and the last release bring no second signal.
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 3);
    QCOMPARE(changes.count(), 0);

    // At 4.2 s there is no row, so a double-click activates nothing and the count stays.
    QTest::mouseDClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(420));
    QCOMPARE(activated.count(), 1);
}

void TestWaveformView::wheelScrolls()
{
    m_view->setview(5000, 10000);
    turnWheel(m_view.get(), at(300), -120, Qt::NoModifier);
    // One notch towards the user goes 1000 ms forward, here a tenth of the view; two notches the
    // other way then go 2000 ms back, to 4000.
    QCOMPARE(m_view->viewstart(), 6000.0);
    QCOMPARE(m_view->viewlength(), 10000.0);
    turnWheel(m_view.get(), at(300), 240, Qt::NoModifier);
    QCOMPARE(m_view->viewstart(), 4000.0);
    // Never past the track's ends.
    for (int i = 0; i < 20; ++i)
        turnWheel(m_view.get(), at(300), -120, Qt::NoModifier);
    // Twenty notches from 4000 would reach 24000. The view stops where its end meets the track's:
    // 20000 - 10000.
    QCOMPARE(m_view->viewstart(), 10000.0);
}

void TestWaveformView::zoomKeepsPointUnderMouse_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("angle");
    QTest::newRow("in, left") << 100 << 120;
    QTest::newRow("in, middle") << 500 << 120;
    QTest::newRow("in twice, right") << 873 << 240;
    QTest::newRow("out, left") << 100 << -120;
    QTest::newRow("out, right") << 873 << -120;
}

void TestWaveformView::zoomKeepsPointUnderMouse()
{
    QFETCH(int, x);
    QFETCH(int, angle);
    // From 6 s to 14 s of 20 s leaves room on both sides. Near an end of the track, zooming out
    // would have to shift the view, and the point under the mouse could not stay.
    m_view->setview(6000, 8000);
    const double before = m_view->timeat(x);
    turnWheel(m_view.get(), at(x), angle, Qt::ControlModifier);
    QVERIFY(angle > 0 ? m_view->viewlength() < 8000 : m_view->viewlength() > 8000);
    // The view is kept in fractions of a millisecond, so the time is compared with a small
    // tolerance.
    QVERIFY(qAbs(m_view->timeat(x) - before) < 1e-6);
    QSignalSpy seeks(m_view.get(), &WaveformView::seekrequested);
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(x));
    // A click after the zoom still seeks to the same time, to the millisecond: x 873 was 6000 +
    // 873 * 8 = 12984 before. Seeks are not rounded to 10 ms as snapped times are.
    QCOMPARE(seeks.at(0).at(0).toLongLong(), std::llround(before));
}

void TestWaveformView::zoomRange()
{
    for (int i = 0; i < 30; ++i)
        turnWheel(m_view.get(), at(400), 120, Qt::ControlModifier);
    QCOMPARE(m_view->viewlength(), double(WaveformView::shortestViewMs));
    for (int i = 0; i < 30; ++i)
        turnWheel(m_view.get(), at(400), -120, Qt::ControlModifier);
    // Zooming out ends with the whole track in view, so the start can only be 0.
    QCOMPARE(m_view->viewlength(), 20000.0);
    QCOMPARE(m_view->viewstart(), 0.0);
}

void TestWaveformView::followsPlayhead()
{
    m_view->setplayhead(5000);
    QCOMPARE(m_view->viewstart(), 0.0);
    // Not following: the playhead leaves the view alone.
    m_view->setplayhead(15000);
    QCOMPARE(m_view->viewstart(), 0.0);
    // Turning following on brings the playhead into view by itself, without waiting for its next
    // move.
    m_view->setfollowing(true);
    QVERIFY(m_view->viewstart() <= 15000 && m_view->viewstart() + m_view->viewlength() > 15000);
    m_view->setview(0, 10000);
    for (qint64 ms = 0; ms < 20000; ms += 250) {
        m_view->setplayhead(ms);
        // The view's end does not count as inside: at 10000 the playhead is no longer in a view
        // from 0 to 10000, which has to have moved by then.
        QVERIFY2(m_view->viewstart() <= double(ms) && double(ms) < m_view->viewstart() + m_view->viewlength(),
                 qPrintable(QString::number(ms)));
    }
    QCOMPARE(m_view->viewstart(), 10000.0);
    m_view->setfollowing(false);
    m_view->setplayhead(1000);
    QCOMPARE(m_view->viewstart(), 10000.0);
}

void TestWaveformView::showsRowPicked()
{
    m_view->showrow(0); // in view already
    QCOMPARE(m_view->viewstart(), 0.0);
    m_view->showrow(4); // 12 s to 14 s: centred
    // The row's middle is 13000, and half the view before it is 8000.
    QCOMPARE(m_view->viewstart(), 8000.0);
    m_view->showrow(2); // its times do not read
    m_view->showrow(5);
    // There is no row 17. Like a row without usable times, such a number leaves the view where it
    // is.
    m_view->showrow(17);
    QCOMPARE(m_view->viewstart(), 8000.0);
    m_view->showrow(0);
    // Centring row 0 would start the view at 2000 - 5000 = -3000, so it is held at 0.
    QCOMPARE(m_view->viewstart(), 0.0);
}

void TestWaveformView::neverMovesWhileDragging()
{
    // With following on, the playhead set below would move the view were no button held.
    m_view->setfollowing(true);
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(600));
    moveMouse(m_view.get(), at(640));
    m_view->setplayhead(15000);
    m_view->showrow(4);
    // While the button is down the wheel neither scrolls nor, with Ctrl, zooms. A view moving
    // under the mouse would change the time the held pixel stands for.
    turnWheel(m_view.get(), at(640), -120, Qt::NoModifier);
    turnWheel(m_view.get(), at(640), 120, Qt::ControlModifier);
    QCOMPARE(m_view->viewstart(), 0.0);
    QCOMPARE(m_view->viewlength(), 10000.0);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(640));
    // Once let go, the strip catches up with the playhead.
    m_view->setplayhead(15100);
    QVERIFY(m_view->viewstart() <= 15100 && m_view->viewstart() + m_view->viewlength() > 15100);
}

void TestWaveformView::paints()
{
    // The strip from init() has speech from x 523 to 679. Its shading would make the pixel at 550
    // differ from the background even if row 1 were not drawn.
    m_view->setspeech({});
    const QImage plain = m_view->grab().toImage();
    // Widget and image coordinates are the same only at a device pixel ratio of 1, which the
    // pixels read in this test count on.
    const QRgb background = plain.pixel(450, 100); // 4.5 s: silence, no row
    const auto differs = [&](const QImage &image, int x, int y) { return image.pixel(x, y) != background; };

    // Peaks where the sound is loud (2 s to 4 s: row 0 ends at 3 s), a
    // line through the middle where it is silent.
    QVERIFY(differs(plain, 350, 15) && differs(plain, 350, 105));
    // Near the top and the bottom of the strip, where the loud tone reaches and silence must not;
    // y 60 below is the middle of its 120 pixels.
    QVERIFY(!differs(plain, 450, 15) && !differs(plain, 450, 105));
    QVERIFY(differs(plain, 450, 60));
    // Spans where the rows are (row 1, 5 s to 7 s, over silence); none
    // where a row's times do not read or run backwards (7 s to 8 s).
    QVERIFY(differs(plain, 550, 100));
    QVERIFY(!differs(plain, 750, 100));
    // 8.5 s is checked to be empty here because the playhead is drawn there further down.
    QVERIFY(!differs(plain, 850, 100));

    // The current row is drawn apart from the others.
    m_view->setcurrentrow(1);
    const QImage current = m_view->grab().toImage();
    QVERIFY(current.pixel(550, 100) != plain.pixel(550, 100));
    // x 925 is in the middle of row 3, which is not the current one and so has to look as before.
    QCOMPARE(current.pixel(950 - 25, 100), plain.pixel(950 - 25, 100));

    // The playhead, and the speech shaded.
    m_view->setplayhead(8500);
    // 8.1 s to 8.3 s is x 810 to 830, in silence and clear of the rows shown, so what differs at
    // 820 can only be the shading. 790 lies just outside it and stays plain.
    m_view->setspeech({{8100, 8300}});
    const QImage marked = m_view->grab().toImage();
    QVERIFY(differs(marked, 850, 100));
    QVERIFY(differs(marked, 820, 100));
    QVERIFY(!differs(marked, 790, 100));

    // Zoomed into the samples: the tone's waves show apart.
    m_view->setview(2000, 5000);
    // 5000 ms on 1000 pixels is 5 ms a pixel, and times 16 that is 80. The -1 confirms that the
    // strip is close enough to be drawn without one of the pyramid's levels.
    QCOMPARE(m_peaks->levelFor(5000.0 / 1000 * 16), -1);
    const QImage close = m_view->grab().toImage();
    // The view now starts at 2 s with 5 ms a pixel, so x 100 is 2.5 s, inside the tone.
    QVERIFY(differs(close, 100, 15));
    QVERIFY(!differs(close, 500, 15)); // 4.5 s
}

APPTEST_MAIN(TestWaveformView)
#include "tst_waveformview.moc"
