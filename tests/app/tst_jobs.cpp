/*
 * Qt Test cases that drive a MyMainWindow whose two jobs are replaced by small lambdas.
 * makeWindow() takes a generation body, started by pushButton_4, and a burn-in body, started by
 * pushButton_3; a body gets a ControlSnapshot of the window and sends progress, rows, notices and
 * status lines back through a JobOutlet. Bodies run on job threads, so what they note down goes
 * through Seen, atomics or gates. A test that starts a job waits with the QTRY macros, which keep
 * the event loop turning, until both buttons are enabled again, and then reads the widgets.
 */
#include "apptesthelpers.h"
#include "screenkeeper.h"
#include "windowfixture.h"
#include "joberror.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include "tablecells.h"
#include "jobrunner.h"
#include "subtitletable.h"
#include "windowparts.h"
#include <QtTest>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace probe {
// A failure kind of the tests' own, to see its name in the trace.
class BrokenVideo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
} // namespace probe

namespace {

// Milliseconds. The QTRY macros return as soon as their condition holds, so the large limit costs
// time only when a test fails.
constexpr int kPatience = 60000; // generous: no test depends on the machine's speed

// What the job bodies saw, written by job threads and read by the test.
struct Seen {
    // Guards both fields below, since the test polls them while a job may be writing.
    std::mutex mutex;
    // Empty until the first record(); a later run overwrites the earlier one.
    std::optional<ControlSnapshot> snapshot;
    int runs = 0;

    // The snapshot and the count change under one lock, so a test that has seen count() reach 1 is
    // sure to find that run's snapshot in last().
    void record(const ControlSnapshot &s)
    {
        std::lock_guard lock(mutex);
        snapshot = s;
        ++runs;
    }
    // Hands out a copy, so the caller can compare it after the lock is gone. Before the first
    // record() it gives a default-constructed snapshot.
    ControlSnapshot last()
    {
        std::lock_guard lock(mutex);
        return snapshot.value_or(ControlSnapshot{});
    }
    // Polled from the GUI thread while the job runs, so the read takes the lock too.
    int count()
    {
        std::lock_guard lock(mutex);
        return runs;
    }
};

using Grid = QList<QStringList>;

// Rows put in by the program, as a generation's are.
void putGrid(MyMainWindow *window, const Grid &grid)
{
    // Each row needs at least three strings, because at() does not allow an index past the end. An
    // empty grid still reaches filltable() and so empties the table.
    SubtitleRows rows;
    for (const QStringList &row : grid)
        rows.append({row.at(0), row.at(1), row.at(2)});
    // Rows that arrive this way do not count as the user's edits: a generation can start after
    // them without the question that escCancelsAndPutsTheTableBack() has to answer.
    window->filltable(rows);
}

// Reads the start, end and text columns of one existing row, in the order putGrid() writes them,
// so the result compares directly with a Grid row.
QStringList cells(const QTableView *table, int row)
{
    QStringList texts;
    for (int column = 0; column < 3; ++column)
        texts << tablecells::text(table, row, column);
    return texts;
}

// Serves as the sign that no job is running. The tests also rely on its order: by the time the
// buttons are back, the progress and rows the job sent have reached the widgets.
bool buttonsEnabled(const MyMainWindow &window)
{
    return window.pushButton_3->isEnabled() && window.pushButton_4->isEnabled();
}

// U+200B is the zero-width space: invisible on the bar but counted in a string comparison, so it
// is taken out before the text is compared. text() returns a copy, and the bar itself stays as it
// is.
QString visibleText(const QProgressBar *bar)
{
    return bar->text().remove(QChar(0x200B));
}

} // namespace

// QTest columns store their values as QVariant, so addColumn<Grid>() and QFETCH need the type
// registered. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Grid)

class JobsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and again for every data row, so no row sees
    // the files of another.
    void init();
    void cleanup();

    void burnInSnapshotTakesTheTable_data();
    void burnInSnapshotTakesTheTable();
    void generationBeforeAnyChoiceHasNoRowsAndNoVideo();
    void laterChangesDoNotReachARunningJob();
    void oneJobAtATime();

    void callback1_data();
    void callback1();
    void filltable_data();
    void filltable();

    void jobSendsProgressAndRows();
    void manyHandOffsFromSeveralThreads();
    void failedJobIsTracedAndNoticed_data();
    void failedJobIsTracedAndNoticed();
    void noticeFromJob_data();
    void noticeFromJob();
    void closingTheWindowWaitsForTheJob();
    void escCancelsAndPutsTheTableBack();
    void cancelOnlyWhileAJobRuns();
    void statusLineBesideTheValue();

private:
    // Both parameters have the same type, so swapped arguments still compile: generation comes
    // first, burn-in second.
    std::unique_ptr<MyMainWindow> makeWindow(JobBody generation, JobBody burnin);
    // The windows are built on settings from this directory. They are locals of the test functions
    // and so are gone before cleanup() resets it.
    std::unique_ptr<testsupport::WorkDir> m_work;
};

void JobsTest::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    // A failed check in init() makes Qt Test skip the test function, so makeWindow() does not run
    // on an unusable directory.
    QVERIFY(m_work->isValid());
}

void JobsTest::cleanup()
{
    m_work.reset();
}

std::unique_ptr<MyMainWindow> JobsTest::makeWindow(JobBody generation, JobBody burnin)
{
    return std::make_unique<MyMainWindow>(apptest::quietSettings(*m_work), std::move(generation), std::move(burnin));
}

void JobsTest::burnInSnapshotTakesTheTable_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<SubtitleRows>("rows");
    // An empty table still starts a burn-in; the job simply gets an empty row list.
    QTest::newRow("empty table") << Grid{} << SubtitleRows{};
    // Times as the table shows them (one form, or as typed when they do not
    // read), texts as they stand.
    QTest::newRow("full rows")
        << Grid{{"00:00:01.00", "00:00:03.00", "你好"}, {" 0:00:04", "x", "  spaced  "}}
        << SubtitleRows{{"00:00:01.00", "00:00:03.00", "你好"}, {"00:00:04.00", "x", "  spaced  "}};
    QTest::newRow("empty texts are taken")
        << Grid{{"", "", ""}, {"00:00:01.00", "00:00:02.00", ""}}
        << SubtitleRows{{"", "", ""}, {"00:00:01.00", "00:00:02.00", ""}};
}

// Sets the table and the controls, starts a burn-in by its button and compares the snapshot the
// job received. In the second data row " 0:00:04" arrives as "00:00:04.00", while "x" does not
// read as a time and stays as typed.
void JobsTest::burnInSnapshotTakesTheTable()
{
    QFETCH(Grid, grid);
    QFETCH(SubtitleRows, rows);
    // Declared before the window and therefore destroyed after it, because the job body holds a
    // reference to it.
    Seen seen;
    auto window = makeWindow(apptest::idleBody(),
                             [&seen](const ControlSnapshot &s, const JobOutlet &) { seen.record(s); });
    putGrid(window.get(), grid);
    // The values differ from the starting ones that the next test checks (卡拉OK模式, 0 and 15), so a
    // snapshot that ignored the controls would not pass.
    window->comboBox_2->setCurrentIndex(1);
    window->comboBox_3->setCurrentIndex(3);
    window->comboBox_4->setCurrentIndex(1);
    window->horizontalSlider->setValue(4);
    window->horizontalSlider_1->setValue(33);

    QTest::mouseClick(window->pushButton_3, Qt::LeftButton);
    // The count rises on the job thread while the job is still running; the wait on the buttons
    // after it makes sure the job has ended too.
    QTRY_COMPARE_WITH_TIMEOUT(seen.count(), 1, kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);

    const ControlSnapshot s = seen.last();
    QCOMPARE(s.rowlist, rows);
    QCOMPARE(s.fontx, QStringLiteral("Arial"));
    QCOMPARE(s.ifkaraok, QStringLiteral("普通模式"));
    QCOMPARE(s.pricolor0, QStringLiteral("字幕颜色-金黄色"));
    QCOMPARE(s.alignment0, QStringLiteral("字幕位置-上"));
    QCOMPARE(s.zijianju, 4);
    QCOMPARE(s.zitisize, 33);
}

// Checks what a generation gets from a fresh window. The table holds a row, yet rowlist must be
// empty: unlike a burn-in, a generation does not take the table.
void JobsTest::generationBeforeAnyChoiceHasNoRowsAndNoVideo()
{
    Seen seen;
    auto window = makeWindow([&seen](const ControlSnapshot &s, const JobOutlet &) { seen.record(s); },
                             apptest::idleBody());
    putGrid(window.get(), Grid{{"00:00:01.00", "00:00:02.00", "a"}});

    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(seen.count(), 1, kPatience);
    const ControlSnapshot s = seen.last();
    QCOMPARE(s.filename, QString());
    QVERIFY(s.rowlist.isEmpty());
    QCOMPARE(s.zijianju, 0);
    QCOMPARE(s.zitisize, 15);
    QCOMPARE(s.ifkaraok, QStringLiteral("卡拉OK模式"));
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
}

// Uses two gates to place the edits inside the job's lifetime: started proves that the body is
// running, and release keeps it from reading its snapshot until the edits are done.
void JobsTest::laterChangesDoNotReachARunningJob()
{
    apptest::Gate started;
    apptest::Gate release;
    Seen seen;
    auto window = makeWindow(apptest::idleBody(), [&](const ControlSnapshot &first, const JobOutlet &) {
        started.open();
        release.wait();
        seen.record(first); // the snapshot as the job holds it after the edits
    });
    window->filename = QStringLiteral("/v/a.mp4");
    putGrid(window.get(), Grid{{"00:00:01.00", "00:00:02.00", "before"}});

    window->starting();
    // Blocks the GUI thread without turning the event loop, which works only because the body runs
    // on a thread of its own.
    started.wait();
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("after"));
    // Replaces the single row with two, so a snapshot that shared data with the table would show a
    // different row count as well as different texts.
    putGrid(window.get(), Grid{{"1", "2", "3"}, {"4", "5", "6"}});
    window->comboBox_2->setCurrentIndex(1);
    window->horizontalSlider_1->setValue(40);
    window->filename = QStringLiteral("/v/b.mp4");
    release.open();

    QTRY_COMPARE_WITH_TIMEOUT(seen.count(), 1, kPatience);
    const ControlSnapshot s = seen.last();
    // Everything must still be as it was at starting(): the text "before" and not "after", size 15
    // and not 40, file a.mp4 and not b.mp4.
    QCOMPARE(s.rowlist, (SubtitleRows{{"00:00:01.00", "00:00:02.00", "before"}}));
    QCOMPARE(s.ifkaraok, QStringLiteral("卡拉OK模式"));
    QCOMPARE(s.zitisize, 15);
    QCOMPARE(s.filename, QStringLiteral("/v/a.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
}

void JobsTest::oneJobAtATime()
{
    // Holds the generation open, so the checks after the click meet a job that is surely still
    // running.
    apptest::Gate release;
    // Atomic because the bodies raise the counters on job threads while the test reads them.
    std::atomic<int> generations{0};
    std::atomic<int> burnins{0};
    auto window = makeWindow(
        [&](const ControlSnapshot &, const JobOutlet &) {
            ++generations;
            release.wait();
        },
        [&](const ControlSnapshot &, const JobOutlet &) { ++burnins; });

    QVERIFY(buttonsEnabled(*window));
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    // Checked right after the click, with no wait: the running state and the disabled buttons have
    // to be set within the click itself, or a quick second click could get through.
    QVERIFY(window->context().jobs->running());
    QVERIFY(!window->pushButton_3->isEnabled());
    QVERIFY(!window->pushButton_4->isEnabled());
    QVERIFY(window->pushButton->isEnabled());
    QVERIFY(window->pushButton_2->isEnabled());

    window->starting(); // a direct call is refused as well
    window->starting1();
    release.open();
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
    QVERIFY(!window->context().jobs->running());
    // Refused means dropped, not queued: after the release there is still one generation and no
    // burn-in.
    QCOMPARE(generations.load(), 1);
    QCOMPARE(burnins.load(), 0);

    QTest::mouseClick(window->pushButton_3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
    QCOMPARE(burnins.load(), 1);
}

// The messages go in one after the other, and value is what the bar must show at the end: the last
// message that is a whole number from 0 to 100. With "50", "101" the second is dropped and 50
// stays.
void JobsTest::callback1_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("value");
    QTest::newRow("rising") << QStringList{"10", "20", "60"} << 60;
    QTest::newRow("falling is shown too") << QStringList{"80", "40"} << 40;
    QTest::newRow("above 100 ignored") << QStringList{"50", "101"} << 50;
    QTest::newRow("negative ignored") << QStringList{"50", "-1"} << 50;
    QTest::newRow("not a number ignored") << QStringList{"30", "abc", ""} << 30;
    QTest::newRow("bounds") << QStringList{"100", "0"} << 0;
}

void JobsTest::callback1()
{
    QFETCH(QStringList, messages);
    QFETCH(int, value);
    auto window = makeWindow(apptest::idleBody(), apptest::idleBody());
    // Calls the slot directly with no job running, so only the reading of the text is tested here,
    // not the way between threads.
    for (const QString &message : messages)
        window->callback1(message);
    QCOMPARE(window->progressBar->value(), value);
}

void JobsTest::filltable_data()
{
    QTest::addColumn<Grid>("before");
    QTest::addColumn<SubtitleRows>("rows");
    // A null QString, as opposed to the empty "", to put cells without a text into the starting
    // table.
    const QString none;
    QTest::newRow("grows an empty table")
        << Grid{} << SubtitleRows{{"00:00:00.00", "00:00:02.00", "一"}, {"00:00:02.00", "00:00:04.00", "二"}};
    QTest::newRow("shrinks and overwrites")
        << Grid{{"a", "b", "c"}, {"d", none, "f"}, {"g", "h", "i"}} << SubtitleRows{{"1", "2", "3"}};
    QTest::newRow("fills missing items") << Grid{{none, none, none}} << SubtitleRows{{"x", "", " y "}};
    QTest::newRow("empty list empties the table") << Grid{{"a", "b", "c"}} << SubtitleRows{};
}

// Fills the table twice, first with the starting grid and then with the rows under test, so
// growing, shrinking and emptying all run over existing content.
void JobsTest::filltable()
{
    QFETCH(Grid, before);
    QFETCH(SubtitleRows, rows);
    auto window = makeWindow(apptest::idleBody(), apptest::idleBody());
    QTableView *table = window->tableWidget;
    putGrid(window.get(), before);
    table->setColumnWidth(0, 123); // as if the user had dragged it

    window->filltable(rows);

    // For an empty list the loop below does nothing, and this count is what shows that the old
    // rows are gone.
    QCOMPARE(tablecells::rows(table), int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const SubtitleRow &r = rows[row];
        QCOMPARE(cells(table, row), (QStringList{r.start_time, r.end_time, r.text}));
        for (int column = 0; column < 3; ++column)
            QVERIFY(tablecells::cell(table, row, column).flags() & Qt::ItemIsEditable);
    }
    // Columns, header and widths must survive a refill, even one that leaves no rows: 123 is the
    // width set above, and 705 is the width the text column has without being touched.
    QCOMPARE(table->model()->columnCount(), 3);
    QCOMPARE(table->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("字幕文本"));
    QCOMPARE(table->columnWidth(0), 123);
    QCOMPARE(table->columnWidth(2), 705);
}

// Follows a successful generation from the outlet to the widgets: the window's own signals are
// spied on, and the table and bar are read at the end.
void JobsTest::jobSendsProgressAndRows()
{
    const SubtitleRows rows{{"00:00:00.00", "00:00:02.00", "第一句"}, {"00:00:03.00", "00:00:05.00", "第二句"}};
    auto window = makeWindow(
        [rows](const ControlSnapshot &, const JobOutlet &out) {
            out.signal1(QStringLiteral("10"));
            out.signal1(QStringLiteral("20"));
            out.rowsready(rows);
            out.signal1(QStringLiteral("80"));
            out.signal1(QStringLiteral("100"));
        },
        apptest::idleBody());
    // The spies and the stderr capture have to be in place before the click, or early messages
    // would be missed.
    QSignalSpy progress(window.get(), &MyMainWindow::_signal1);
    QSignalSpy delivered(window.get(), &MyMainWindow::rowsready);
    apptest::StderrCapture errors;

    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);

    // A job that succeeds writes nothing to stderr.
    QCOMPARE(errors.text(), QString());
    QStringList sent;
    for (const QList<QVariant> &arguments : progress)
        sent << arguments.at(0).toString();
    QCOMPARE(sent, (QStringList{"10", "20", "80", "100"}));
    QCOMPARE(delivered.count(), 1);
    QCOMPARE(window->progressBar->value(), 100);
    QCOMPARE(tablecells::rows(window->tableWidget), 2);
    QCOMPARE(cells(window->tableWidget, 1), (QStringList{"00:00:03.00", "00:00:05.00", "第二句"}));
    // The plain percent format means that no notice or status line is left beside the value.
    QCOMPARE(window->progressBar->format(), QStringLiteral("%p%"));
}

void JobsTest::manyHandOffsFromSeveralThreads()
{
    // Progress and rows from the job's thread and from threads it starts,
    // many times over while the window is busy: under ThreadSanitizer this
    // checks the hand-off of every argument to the GUI thread.
    auto window = makeWindow(
        [](const ControlSnapshot &, const JobOutlet &out) {
            std::vector<std::thread> workers;
            for (int w = 0; w < 4; ++w)
                workers.emplace_back([&out, w] {
                    for (int i = 0; i < 200; ++i)
                        out.signal1(QString::number((w * 200 + i) % 100));
                });
            for (int i = 0; i < 200; ++i) {
                SubtitleRows rows;
                // Gives one to seven rows. The last round has i = 199, 199 % 7 = 3 and so four
                // rows, which a final table of one row cannot be mistaken for.
                for (int r = 0; r <= i % 7; ++r)
                    rows.append({QString::number(i), QString::number(r), QStringLiteral("第%1行").arg(r)});
                out.rowsready(rows);
                out.notice(QStringLiteral("第%1次").arg(i));
            }
            // Joining first puts the two sends below after everything the workers sent, so the end
            // state is known. A std::thread destroyed while still joinable would also end the
            // program.
            for (std::thread &worker : workers)
                worker.join();
            out.rowsready(SubtitleRows{{"00:00:00.00", "00:00:01.00", QStringLiteral("末")}});
            out.signal1(QStringLiteral("100"));
        },
        apptest::idleBody());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // An interval of 0 makes the timer fire on each pass of the event loop, so the messages
    // compete with other work.
    QTimer busy; // the GUI thread never waits for the next message
    connect(&busy, &QTimer::timeout, [] {
        // volatile keeps the compiler from dropping a loop whose result nobody reads.
        volatile double sum = 0;
        for (int i = 0; i < 20000; ++i)
            sum = sum + i;
    });
    busy.start(0);

    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
    busy.stop();
    QCOMPARE(tablecells::rows(window->tableWidget), 1);
    QCOMPARE(cells(window->tableWidget, 0), (QStringList{"00:00:00.00", "00:00:01.00", QStringLiteral("末")}));
    QCOMPARE(window->progressBar->value(), 100);
    // The notices come from one thread in order, so the last one, i = 199, must be what remains,
    // and it stays after the job has ended.
    QCOMPARE(window->progressBar->toolTip(), QStringLiteral("第199次"));
}

// thrown picks the throw statement in the job body; kind and message are what the trace and the
// tooltip must then name. An int carries no text, hence "(no message)".
void JobsTest::failedJobIsTracedAndNoticed_data()
{
    QTest::addColumn<int>("thrown");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("runtime_error") << 0 << "std::runtime_error" << "no sound track in /v/a.mp4";
    QTest::newRow("own kind") << 1 << "probe::BrokenVideo" << "moov atom not found";
    QTest::newRow("not an exception class") << 2 << "int" << "(no message)";
}

void JobsTest::failedJobIsTracedAndNoticed()
{
    QFETCH(int, thrown);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Switched off by the test between two runs of the same body, and atomic because the body
    // reads it on the job thread.
    std::atomic<bool> fail{true};
    const std::string what = message.toStdString();
    auto window = makeWindow(
        [&](const ControlSnapshot &, const JobOutlet &out) {
            // Progress and rows go out before the throw to show that a failure keeps them: 35 and
            // one row are checked below. A cancelled job, by contrast, puts the old table back.
            out.signal1(QStringLiteral("35"));
            out.rowsready(SubtitleRows{{"a", "b", "c"}});
            if (!fail)
                return;
            if (thrown == 0)
                throw std::runtime_error(what);
            if (thrown == 1)
                throw probe::BrokenVideo(what);
            throw 42;
        },
        apptest::idleBody());

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    apptest::StderrCapture errors;
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
    const QString trace = errors.text();

    // The first data row gives "generation job failed: std::runtime_error: no sound track in
    // /v/a.mp4" and a line end. The exact comparison also rules out any other output.
    QCOMPARE(trace, QStringLiteral("generation job failed: %1: %2\n").arg(kind, message));
    QCOMPARE(window->progressBar->value(), 35);
    QCOMPARE(tablecells::rows(window->tableWidget), 1);
    const QString shown = visibleText(window->progressBar);
    const QString whole = QStringLiteral("35%  任务失败：") + message;
    // How much fits depends on the font, so a shortened text passes as well: without its final
    // ellipsis (U+2026) it must be a beginning of the whole. "35%  任务失败：" has 10 characters, so a
    // size above 12 leaves at least two characters of the message beside the ellipsis.
    const bool cut = shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1)) && shown.size() > 12;
    QVERIFY2(shown == whole || cut, qPrintable(shown));
    // The tooltip is not shortened, so it has to hold both the kind and the message even when the
    // bar cannot.
    QVERIFY(window->progressBar->toolTip().contains(kind));
    QVERIFY(window->progressBar->toolTip().contains(message));
    QCOMPARE(apptest::cellOf(*window, window->progressBar), (apptest::Cell{6, 0, 1, 2}));

    // The next job starts normally and clears the notice.
    fail = false;
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
    QCOMPARE(window->progressBar->format(), QStringLiteral("%p%"));
    QVERIFY(window->progressBar->toolTip().isEmpty());
}

// whole tells whether the note fits on the bar. %p, %v and %m are QProgressBar's own placeholders,
// so that row would show numbers in their place if the note went into the format unescaped.
void JobsTest::noticeFromJob_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("whole");
    QTest::newRow("plain") << "语音识别未配置" << true;
    QTest::newRow("percent signs stay literal") << "50%p %v %m done" << true;
    QTest::newRow("long texts are cut to one line") << QString(200, QLatin1Char('x')) << false;
    QTest::newRow("long CJK texts too") << QString(80, QChar(0x5B57)) << false;
}

// A notice is not a failure: the job ends normally, stderr stays empty, the bar shows value and
// note side by side, and the tooltip keeps the full note.
void JobsTest::noticeFromJob()
{
    QFETCH(QString, note);
    QFETCH(bool, whole);
    auto window = makeWindow(
        [note](const ControlSnapshot &, const JobOutlet &out) {
            out.signal1(QStringLiteral("20"));
            out.notice(note);
        },
        apptest::idleBody());
    window->show(); // the notice is fitted to the laid-out bar
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    apptest::StderrCapture errors;
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
    QCOMPARE(errors.text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(window->progressBar->toolTip(), note, kPatience);
    QCOMPARE(window->progressBar->value(), 20);
    const QString shown = visibleText(window->progressBar);
    if (whole) {
        QCOMPARE(shown, QStringLiteral("20%  ") + note);
    } else {
        // The cut is made at the end, so the value and the start of the note must still be
        // readable.
        QVERIFY2(shown.startsWith(QStringLiteral("20%  ") + note.left(3)), qPrintable(shown));
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(window->progressBar->fontMetrics().horizontalAdvance(shown) < window->progressBar->width());
    }
}

// Runs a separate program, because closing a window and leaving the event loop cannot be tried
// inside this test's own process. The expected order is the point: the window hides and the loop
// ends at once, but the window is destroyed only after the job has ended.
void JobsTest::closingTheWindowWaitsForTheJob()
{
    testsupport::ProgramResult result = testsupport::runProgram(QStringLiteral(CLOSE_PROBE_PATH), {});
    QVERIFY(result.started);
    const QString output = QString::fromUtf8(result.output);
    QVERIFY2(result.exitCode == 0, qPrintable(output));
    QStringList lines; // Qt may add warnings of its own
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QStringLiteral("probe: ")))
            lines << line.mid(7);
    QCOMPARE(lines, (QStringList{"window hidden", "loop ended", "job ended", "window destroyed", "exit 0"}));
}

// Cancels a generation that has already delivered rows. The table must return to its state before
// the start, the user's edit included, while the bar keeps its value and adds 已取消.
void JobsTest::escCancelsAndPutsTheTableBack()
{
    const SubtitleRows before{{"00:00:01.00", "00:00:02.00", QStringLiteral("原来的")}};
    auto window = makeWindow(
        [](const ControlSnapshot &, const JobOutlet &out) {
            out.signal1(QStringLiteral("10"));
            out.rowsready(SubtitleRows{{"00:00:00.00", "00:00:05.00", QStringLiteral("新的")}});
            // Cancelling is cooperative: the body polls the token and leaves by throwing
            // JobCancelled, which is reported as cancelled and not as failed.
            while (!out.cancel.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            throw JobCancelled();
        },
        apptest::idleBody());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->filltable(before);
    // filltable() alone does not mark the table as edited; changing a cell does, and that brings
    // up the question. The rows read next are the ones that must come back.
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("改过的"));
    const SubtitleRows edited = window->context().table->rows();

    window->tableWidget->clearFocus();
    apptest::StderrCapture errors;
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton); // edited: asks first
    QMessageBox *question = nullptr;
    // The question appears while the test goes on, so it is looked for among the window's children
    // until it exists. The inner parentheses keep the assignment apart from the comparison.
    QTRY_VERIFY_WITH_TIMEOUT((question = window->findChild<QMessageBox *>()) != nullptr, kPatience);
    for (QAbstractButton *button : question->buttons())
        if (button->text() == QStringLiteral("放弃修改"))
            button->click();
    // The job's row in the table proves that the question was answered and the body has passed
    // rowsready(), so Esc meets a running job with something to undo.
    QTRY_COMPARE_WITH_TIMEOUT(cells(window->tableWidget, 0).at(2), QStringLiteral("新的"), kPatience);
    // The question had taken the activation, and the window must be active again for the key to
    // trigger its shortcut.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);

    QCOMPARE(errors.text(), QStringLiteral("generation job cancelled\n"));
    QCOMPARE(window->context().table->rows(), edited);
    QVERIFY(window->context().table->edited()); // still never exported
    QCOMPARE(window->progressBar->value(), 10);
    QCOMPARE(visibleText(window->progressBar), QStringLiteral("10%  已取消"));
    QVERIFY(!windowparts::action(*window, "actionCancel")->isEnabled());
}

// Checks that cancelling is offered during a job and not before or after it, and that Esc without
// a job leaves no notice on the bar.
void JobsTest::cancelOnlyWhileAJobRuns()
{
    apptest::Gate release;
    auto window = makeWindow(
        [&release](const ControlSnapshot &, const JobOutlet &out) {
            out.signal1(QStringLiteral("30"));
            release.wait();
        },
        apptest::idleBody());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    // No job: Esc and the menu do nothing.
    QVERIFY(!windowparts::action(*window, "actionCancel")->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QCOMPARE(window->progressBar->format(), QStringLiteral("%p%"));
    // Emits the signal by hand in place of a right click; the menu that opens is then found as a
    // child of the bar.
    emit window->progressBar->customContextMenuRequested(QPoint(3, 3));
    QMenu *menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = window->progressBar->findChild<QMenu *>()) != nullptr, kPatience);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("取消任务"));
    QVERIFY(!menu->actions().first()->isEnabled());
    menu->close();

    // While one runs, the menu's action is what cancels it.
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QVERIFY(windowparts::action(*window, "actionCancel")->isEnabled());
    // A value of 30 shows that the body has started and is at the gate, or about to reach it.
    QTRY_COMPARE_WITH_TIMEOUT(window->progressBar->value(), 30, kPatience);
    release.open(); // this body does not listen; it ends on its own
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
    QVERIFY(!windowparts::action(*window, "actionCancel")->isEnabled());
    QCOMPARE(window->progressBar->format(), QStringLiteral("%p%"));
}

// The gate holds the job between two status calls so the bar can be read with the line on it. The
// empty status then takes the line away, and the format is the plain percentage again.
void JobsTest::statusLineBesideTheValue()
{
    apptest::Gate release;
    auto window = makeWindow(apptest::idleBody(), [&release](const ControlSnapshot &, const JobOutlet &out) {
        out.signal1(QStringLiteral("23"));
        out.status(QStringLiteral("编码 04:10 / 20:00，剩余约 03:25"));
        release.wait();
        out.status(QString());
        out.signal1(QStringLiteral("100"));
    });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(window->pushButton_3, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(visibleText(window->progressBar), QStringLiteral("23%  编码 04:10 / 20:00，剩余约 03:25"),
                              kPatience);
    QCOMPARE(window->progressBar->value(), 23);
    release.open();
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
    QCOMPARE(window->progressBar->value(), 100);
    QCOMPARE(window->progressBar->format(), QStringLiteral("%p%"));
}

// JobsTest has Q_OBJECT inside a .cpp file, so the moc output must be included after the class, or
// its meta-object code would be missing at link time.
APPTEST_MAIN(JobsTest)
#include "tst_jobs.moc"
