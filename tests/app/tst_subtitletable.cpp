// The subtitle table and the job runner on their own, without the window: a
// bare table widget under SubtitleTable, and JobRunner over plain job bodies.
#include "apptesthelpers.h"
#include "assdocument.h"
#include "jobrunner.h"
#include "screenkeeper.h"
#include "rowschange.h"
#include "subtitletable.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include "tablecells.h"
#include <QtTest>

namespace {

// Upper limit in milliseconds for a job to end. The waits return as soon as the signal has come.
constexpr int kPatience = 30000;

// The rows touch at 2 s, and row 1 ends at 5.50 s. The tests for typed times and for inserting
// lean on both values.
const SubtitleRows sample = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("大家好")},
    {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:05.50"), QStringLiteral("第二行")},
};

} // namespace

class SubtitleTableTest : public QObject {
    Q_OBJECT
private slots:
    void filledRowsAreNotEdits();
    void typingIsAnEditAndKeptAsTyped();
    void typedTimesShowInOneForm_data();
    void typedTimesShowInOneForm();
    void insertAndDeleteAreEdits();
    void cancelledGenerationPutsRowsBack();
    void rowChangesAreOneStepOfTheChangedRows();
    void chosenRows();
    void runnerRunsOneJobAtATimeInOrder();
    void runnerCancelReachesTheJob();
};

void SubtitleTableTest::filledRowsAreNotEdits()
{
    QTableView widget;
    SubtitleTable table(&widget);
    QSignalSpy changed(&table, &SubtitleTable::changed);
    table.fill(sample);
    QCOMPARE(table.rows(), sample);
    QVERIFY(!table.edited());
    QVERIFY(!table.exported());
    // One signal for the whole fill, not one for each row.
    QCOMPARE(changed.size(), 1);

    QCOMPARE(table.completeRows(), sample);

    // The second argument sets the edited flag, which fill() had left false; markexported() then
    // clears it and sets the exported one.
    table.load(sample, true, false);
    QVERIFY(table.edited());
    table.markexported();
    QVERIFY(!table.edited());
    QVERIFY(table.exported());
}

void SubtitleTableTest::typingIsAnEditAndKeptAsTyped()
{
    QTableView widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    SubtitleTable table(&widget);
    table.fill(sample);

    tablecells::setCurrent(&widget, 1, 2);
    widget.edit(tablecells::cell(&widget, 1, 2));
    // The item view makes its editor a child of the viewport, so it can be found there while the
    // cell is open.
    auto *editor = widget.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor != nullptr);
    // The committed text replaces a selection. Without this the cell would hold the old text and
    // the new character together.
    editor->selectAll();
    // Typed through the input method, as Chinese is.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("改"));
    QApplication::sendEvent(editor, &typed);
    // The flag rises with the first input, before the cell is committed, so a close at this moment
    // already counts as losing work.
    QVERIFY(table.edited());
    // Not committed yet: the table still shows the old text, the recovery
    // file gets the new one.
    QCOMPARE(table.rows().at(1).text, QStringLiteral("第二行"));
    QCOMPARE(table.rowsAsTyped().at(1).text, QStringLiteral("改"));
    tablecells::setCurrent(&widget, 0, 0); // leaving the cell commits it
    QCOMPARE(table.rows().at(1).text, QStringLiteral("改"));
}

void SubtitleTableTest::typedTimesShowInOneForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("marked");

    QTest::newRow("one-digit hours") << QStringLiteral("0:00:03") << QStringLiteral("00:00:03.00") << false;
    QTest::newRow("one digit after a dot") << QStringLiteral("00:00:04.5") << QStringLiteral("00:00:04.50") << false;
    QTest::newRow("one digit after a comma") << QStringLiteral("00:00:04,5") << QStringLiteral("00:00:04.50") << false;
    QTest::newRow("two digits after a comma") << QStringLiteral("00:00:04,56") << QStringLiteral("00:00:04.56") << false;
    // The table keeps hundredths, so 567 ms is rounded, not cut: 4.567 becomes 4.57.
    QTest::newRow("milliseconds") << QStringLiteral("00:00:04,567") << QStringLiteral("00:00:04.57") << false;
    QTest::newRow("blanks around") << QStringLiteral(" 0:0:5 ") << QStringLiteral("00:00:05.00") << false;
    // Row 1 of the sample ends at 00:00:05.50, so a start of 7 s lies after its end: the time is
    // put in the one form and still marked.
    QTest::newRow("past the end: read, and marked") << QStringLiteral("0:0:7") << QStringLiteral("00:00:07.00") << true;
    // Kept as typed for the user to mend, and marked: nothing can use it.
    QTest::newRow("letters") << QStringLiteral("00:0x:04") << QStringLiteral("00:0x:04") << true;
    // A dot and a comma together give two fractions, which is no time, though each half alone
    // would read.
    QTest::newRow("two fields") << QStringLiteral("00:00:01.5,99") << QStringLiteral("00:00:01.5,99") << true;
}

// A typed time that reads is shown at once in the table's one form, which is
// what every document writes; one that does not stays as typed, in red.
void SubtitleTableTest::typedTimesShowInOneForm()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, marked);
    QTableView widget;
    SubtitleTable table(&widget);
    table.fill(sample);

    tablecells::settext(&widget, 1, 0, typed); // what committing an editor does
    QCOMPARE(tablecells::text(&widget, 1, 0), shown);
    QCOMPARE(table.rows().at(1).start_time, shown);
    // A cell without a brush of its own yields a default QBrush, which is black, so an unmarked
    // cell compares as false here.
    QCOMPARE(tablecells::cell(&widget, 1, 0).data(Qt::ForegroundRole).value<QBrush>().color() == Qt::red, marked);
    QVERIFY(table.edited());
    // One step takes back both the typing and its rewriting into the one form. Redo brings the
    // rewritten text, not what was typed.
    table.undo();
    QCOMPARE(table.rows(), sample);
    QVERIFY(tablecells::cell(&widget, 1, 0).data(Qt::ForegroundRole).value<QBrush>() != QBrush(Qt::red));
    table.redo();
    QCOMPARE(tablecells::text(&widget, 1, 0), shown);
}

void SubtitleTableTest::insertAndDeleteAreEdits()
{
    QTableView widget;
    SubtitleTable table(&widget);
    table.fill(sample);
    tablecells::setCurrent(&widget, 0, 0);
    // The new row goes below the current one, starts at its end and lasts two seconds: 2.00 to
    // 4.00. It overlaps the old second row, whose times stay as they are.
    table.insertrow();
    QVERIFY(table.edited());
    QCOMPARE(table.rows().size(), 3);
    QCOMPARE(table.rows().at(1), SubtitleRow({QStringLiteral("00:00:02.00"), QStringLiteral("00:00:04.00"), QString()}));

    // Clears the edited flag, so that the check after deleterows() proves the deletion raised it
    // again and not the insertion.
    table.markexported();
    widget.clearSelection();
    widget.selectRow(0);
    table.deleterows();
    QVERIFY(table.edited());
    QCOMPARE(table.rows().size(), 2);
    // The first row went, so the empty inserted row is now at 0 and the old second row at 1.
    QCOMPARE(table.rows().at(1), sample.at(1));
}

void SubtitleTableTest::cancelledGenerationPutsRowsBack()
{
    QTableView widget;
    SubtitleTable table(&widget);
    // Loaded as edited, so that the flag has something to come back to: fill() below clears it and
    // putbackbefore() must raise it again.
    table.load(sample, true, false);

    // Cancelled before its rows came: nothing to put back.
    table.keepbefore();
    table.putbackbefore();
    QCOMPARE(table.rows(), sample);

    // Its rows came, then it was cancelled: the earlier rows and flags return.
    table.keepbefore();
    table.fill({{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral("新")}});
    QVERIFY(!table.edited());
    table.putbackbefore();
    QCOMPARE(table.rows(), sample);
    QVERIFY(table.edited());
    table.forgetbefore();
}

void SubtitleTableTest::runnerRunsOneJobAtATimeInOrder()
{
    JobRunner runner;
    QSignalSpy progress(&runner, &JobRunner::progress);
    // QSignalSpy stores arguments as QVariant, so the type has to be registered under this name
    // before the rowsready spy is made.
    qRegisterMetaType<SubtitleRows>("SubtitleRows");
    QSignalSpy rows(&runner, &JobRunner::rowsready);
    QSignalSpy ended(&runner, &JobRunner::ended);
    QSignalSpy running(&runner, &JobRunner::runningchanged);
    // Holds the job at its first line, so that the checks on running() and on the second start()
    // cannot come after it has ended.
    apptest::Gate gate;
    const JobBody body = [&gate](const ControlSnapshot &, const JobOutlet &out) {
        gate.wait();
        for (int value : {10, 20, 80})
            out.signal1(QString::number(value));
        out.rowsready(sample);
        out.signal1(QStringLiteral("100"));
    };
    QVERIFY(runner.start(QStringLiteral("generation"), body, ControlSnapshot{}));
    QVERIFY(runner.running());
    QVERIFY(!runner.start(QStringLiteral("generation"), body, ControlSnapshot{}));
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kPatience);
    // The first argument is an empty text for a job that ended well; the third says whether it was
    // cancelled.
    QCOMPARE(ended.first().at(0).toString(), QString());
    QCOMPARE(ended.first().at(2).toBool(), false);
    QStringList values;
    for (const QList<QVariant> &signal : progress)
        values << signal.first().toString();
    QCOMPARE(values, (QStringList{"10", "20", "80", "100"}));
    QCOMPARE(rows.size(), 1);
    QVERIFY(!runner.running());
    // Two changes: to running at the start and back at the end. The refused second start() adds
    // none.
    QCOMPARE(running.size(), 2);
    QCOMPARE(running.last().first().toBool(), false);
}

void SubtitleTableTest::runnerCancelReachesTheJob()
{
    JobRunner runner;
    QSignalSpy ended(&runner, &JobRunner::ended);
    const JobBody body = [](const ControlSnapshot &, const JobOutlet &out) {
        while (!out.cancel.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Not JobCancelled but an ordinary error: once cancel() was called, the end is still
        // reported as cancelled.
        throw std::runtime_error("stopped");
    };
    QVERIFY(runner.start(QStringLiteral("burn-in"), body, ControlSnapshot{}));
    runner.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kPatience);
    QCOMPARE(ended.first().at(2).toBool(), true);
}

// 全部替换 and the other changes of many rows: one step that holds the rows
// that changed and no other, told to the model's followers run by run.
void SubtitleTableTest::rowChangesAreOneStepOfTheChangedRows()
{
    QTableView widget;
    SubtitleTable table(&widget);
    SubtitleRows rows;
    for (int i = 0; i < 6; ++i)
        rows.append({AssDocument::centitext(i * 1000), AssDocument::centitext(i * 1000 + 500), QStringLiteral("第%1行").arg(i)});
    table.fill(rows);
    // The count before the change is also the index of the next command pushed, which is how the
    // step is fetched below.
    const int steps = table.history()->count();
    QVector<TimedRow> after;
    for (const int place : {0, 1, 2, 4}) {
        TimedRow row = table.model()->row(place);
        // Row 1 is handed over unchanged on purpose: it must be left out of the count, the step
        // and the signals.
        if (place != 1)
            row.text += QStringLiteral("！");
        // Row 4 ends at 4500 ms, so this gives 4510, shown as 00:00:04.51.
        if (place == 4)
            row.endMs += 10;
        after.append(row);
    }
    QSignalSpy told(table.model(), &QAbstractItemModel::dataChanged);
    QCOMPARE(table.changerows({0, 1, 2, 4}, after, QStringLiteral("全部替换")), 3);
    QCOMPARE(table.history()->count(), steps + 1);
    const auto *change = dynamic_cast<const RowsChange *>(table.history()->command(steps));
    QVERIFY(change);
    QCOMPARE(change->size(), 3); // row 1 did not change
    QCOMPARE(change->places(), (QVector<int>{0, 2, 4}));
    QCOMPARE(change->text(), QStringLiteral("全部替换"));
    // No two of them are neighbours: three runs, each told for the columns
    // that changed.
    QCOMPARE(told.size(), 3);
    // Writes a signal's range as first row:column-last row:column, from the two corner indexes
    // that dataChanged carries.
    const auto span = [&told](int i) {
        const QModelIndex first = told.at(i).at(0).toModelIndex();
        const QModelIndex last = told.at(i).at(1).toModelIndex();
        return QStringLiteral("%1:%2-%3:%4").arg(first.row()).arg(first.column()).arg(last.row()).arg(last.column());
    };
    QCOMPARE(span(0), QStringLiteral("0:2-0:2"));
    QCOMPARE(span(1), QStringLiteral("2:2-2:2"));
    // Here a time changed along with the text, so the range starts at column 0 instead of 2.
    QCOMPARE(span(2), QStringLiteral("4:0-4:2"));
    QCOMPARE(table.rows().at(0).text, QStringLiteral("第0行！"));
    QCOMPARE(table.rows().at(4).end_time, QStringLiteral("00:00:04.51"));
    QVERIFY(table.edited());

    table.undo();
    QCOMPARE(table.rows(), rows);
    QVERIFY(!table.edited());
    table.redo();
    QCOMPARE(table.rows().at(2).text, QStringLiteral("第2行！"));

    // Neighbours are told at once.
    told.clear();
    QVector<TimedRow> texts;
    for (int place = 0; place < 6; ++place) {
        TimedRow row = table.model()->row(place);
        row.text = QStringLiteral("同");
        texts.append(row);
    }
    QCOMPARE(table.changerows({0, 1, 2, 3, 4, 5}, texts, QStringLiteral("全部替换")), 6);
    QCOMPARE(told.size(), 1);
    QCOMPARE(span(0), QStringLiteral("0:2-5:2"));
    // Nothing to change is no step.
    QCOMPARE(table.changerows({0, 1}, texts.mid(0, 2), QStringLiteral("全部替换")), 0);
    // Two steps beyond the start: the first replacement, which undo and redo left in the history,
    // and the one over six rows.
    QCOMPARE(table.history()->count(), steps + 2);

    // Locked: refused, saying why.
    QSignalSpy refused(&table, &SubtitleTable::refused);
    table.setlocked(true, QStringLiteral("正在生成"));
    // -1 means refused, while 0 means nothing to change. The row passed does differ from the table
    // (第0行！ against 同), so the refusal comes from the lock.
    QCOMPARE(table.changerows({0}, after.mid(0, 1), QStringLiteral("全部替换")), -1);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(table.history()->count(), steps + 2);
}

// chosenrows() answers which rows a command works on: the selected ones when there are at least
// two, otherwise the whole table. A single selected row is taken as the mere place of the cursor.
void SubtitleTableTest::chosenRows()
{
    QTableView widget;
    SubtitleTable table(&widget);
    table.fill(sample + sample);
    QCOMPARE(table.chosenrows(), (QVector<int>{0, 1, 2, 3}));
    widget.selectRow(2);
    QCOMPARE(table.selectedrows(), QVector<int>{2});
    QCOMPARE(table.chosenrows(), (QVector<int>{0, 1, 2, 3}));
    // One selected cell is enough for its row to count, and the rows come sorted although row 2
    // was selected first.
    widget.selectionModel()->select(widget.model()->index(0, 1), QItemSelectionModel::Select);
    QCOMPARE(table.selectedrows(), (QVector<int>{0, 2}));
    QCOMPARE(table.chosenrows(), (QVector<int>{0, 2}));
}

APPTEST_MAIN(SubtitleTableTest)
#include "tst_subtitletable.moc"
