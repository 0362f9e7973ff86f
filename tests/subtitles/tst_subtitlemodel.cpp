// The rows of the table as a model: times held as milliseconds and shown in
// one form, typed times that do not read kept and marked, and every change
// told as what it changed, no more, checked by Qt's own model tester.

#include "subtitlemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Each row starts where the one before it ends. The second runs from 2.00 to 5.50, the limits that
// the typed times further down are judged by. The third text is a single blank, which must survive
// as it is.
const SubtitleRows sample = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("大家好")},
    {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:05.50"), QStringLiteral("第二行")},
    {QStringLiteral("00:00:05.50"), QStringLiteral("00:01:07.25"), QStringLiteral(" ")},
};

QVector<TimedRow> timed(const SubtitleRows &rows)
{
    QVector<TimedRow> out;
    for (const SubtitleRow &row : rows)
        out.append(timedrow(row));
    return out;
}

// "row first..last" of each dataChanged seen.
QStringList ranges(const QSignalSpy &spy)
{
    QStringList out;
    // The first two arguments of dataChanged are the top left and bottom right index. A change to
    // both times of row 2 reads "2:0-2:1", a change to the text of row 1 "1:2-1:2".
    for (const QList<QVariant> &call : spy) {
        const QModelIndex from = call.at(0).toModelIndex();
        const QModelIndex to = call.at(1).toModelIndex();
        out << QStringLiteral("%1:%2-%3:%4").arg(from.row()).arg(from.column()).arg(to.row()).arg(to.column());
    }
    return out;
}

} // namespace

class SubtitleModelTest : public QObject {
    Q_OBJECT
private slots:
    void typedTimes_data();
    void typedTimes();
    void rowsKeepTheirTexts();
    void eachChangeSaysWhatChanged();
    void editsOfTheUserAreTold();
};

void SubtitleModelTest::typedTimes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("marked");

    QTest::newRow("the table's form") << QStringLiteral("00:00:03.25") << QStringLiteral("00:00:03.25") << qint64(3250) << false;
    QTest::newRow("one-digit hours") << QStringLiteral("0:00:03") << QStringLiteral("00:00:03.00") << qint64(3000) << false;
    // The digits after the separator are a decimal fraction, not a count of hundredths or
    // milliseconds: 4.5 is 4500 ms, and 4,56 and 4,560 are both 4560 ms.
    QTest::newRow("one digit after a dot") << QStringLiteral("00:00:04.5") << QStringLiteral("00:00:04.50") << qint64(4500) << false;
    QTest::newRow("one digit after a comma") << QStringLiteral("00:00:04,5") << QStringLiteral("00:00:04.50") << qint64(4500) << false;
    QTest::newRow("two digits after a comma") << QStringLiteral("00:00:04,56") << QStringLiteral("00:00:04.56") << qint64(4560) << false;
    QTest::newRow("three digits after a comma") << QStringLiteral("00:00:04,560") << QStringLiteral("00:00:04.56") << qint64(4560) << false;
    // The text reads well as 6000 ms, but the row ends at 5500 ms and is now reversed. A mark can
    // thus mean an unreadable time or a reversed row.
    QTest::newRow("after the end: read, marked") << QStringLiteral("0:0:6") << QStringLiteral("00:00:06.00") << qint64(6000) << true;
    // A text that does not read is shown exactly as typed, and its milliseconds are 0.
    QTest::newRow("letters: kept, marked") << QStringLiteral("00:0x:04") << QStringLiteral("00:0x:04") << qint64(0) << true;
    QTest::newRow("empty: kept, marked") << QString() << QString() << qint64(0) << true;
}

// The start of the second row (2.00 to 5.50) typed in a form.
void SubtitleModelTest::typedTimes()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(qint64, ms);
    QFETCH(bool, marked);
    SubtitleModel model;
    // The tester watches the model's signals from here on and turns a broken model rule into a
    // test failure. It is attached before reset(), so filling the model is checked as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reset(timed(sample));

    // setData() must return true for unreadable input too, because the typed text is kept and not
    // thrown away.
    QVERIFY(model.setData(model.index(1, SubtitleModel::StartColumn), typed));
    QCOMPARE(model.data(model.index(1, SubtitleModel::StartColumn)).toString(), shown);
    QCOMPARE(model.row(1).startMs, ms);
    QCOMPARE(model.data(model.index(1, SubtitleModel::StartColumn), SubtitleModel::MarkedRole).toBool(), marked);
    QCOMPARE(model.subtitlerows().at(1).start_time, shown);
    // ms > 0 stands in for "readable". That works because no readable row of the table is at time
    // zero; adding 00:00:00 as a typed time would break this line.
    QCOMPARE(model.row(1).readable(), ms > 0);
}

void SubtitleModelTest::rowsKeepTheirTexts()
{
    SubtitleModel model;
    model.reset(timed(sample));
    QCOMPARE(model.subtitlerows(), sample);
    QCOMPARE(model.headerData(SubtitleModel::TextColumn, Qt::Horizontal).toString(), QStringLiteral("字幕文本"));
    // A reversed row is marked in both its times, its text never.
    model.setcell(0, SubtitleModel::EndColumn, QStringLiteral("0:0:0.5"));
    // The end was set to 0.50 s just before and the start is now 1.00 s, so the row is reversed.
    // Neither cell was refused for it.
    model.setcell(0, SubtitleModel::StartColumn, QStringLiteral("0:0:1"));
    QVERIFY(model.row(0).reversed());
    QVERIFY(model.data(model.index(0, 0), SubtitleModel::MarkedRole).toBool());
    QVERIFY(model.data(model.index(0, 1), SubtitleModel::MarkedRole).toBool());
    QVERIFY(!model.data(model.index(0, 2), SubtitleModel::MarkedRole).toBool());
    QCOMPARE(subtitlerow(model.row(0)),
             SubtitleRow({QStringLiteral("00:00:01.00"), QStringLiteral("00:00:00.50"), QStringLiteral("大家好")}));
}

// A cell, a row's times, rows in and out, the whole table: each told once,
// for what it touched.
void SubtitleModelTest::eachChangeSaysWhatChanged()
{
    SubtitleModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    model.reset(timed(sample));
    QCOMPARE(reset.size(), 1);

    model.setcell(1, SubtitleModel::TextColumn, QStringLiteral("改"));
    model.setcell(2, SubtitleModel::EndColumn, QStringLiteral("00:01:08"));
    TimedRow moved = model.row(0);
    moved.startMs = 100;
    moved.endMs = 1900;
    model.setrow(0, moved);
    model.setcell(0, SubtitleModel::StartColumn, QStringLiteral("00:00:00.10")); // the same time: nothing
    QCOMPARE(ranges(changed), (QStringList{QStringLiteral("1:2-1:2"), QStringLiteral("2:0-2:1"), QStringLiteral("0:0-0:1")}));

    model.insert(1, {timedrow({QStringLiteral("00:00:01"), QStringLiteral("00:00:02"), QStringLiteral("新")})});
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 1);
    QCOMPARE(model.row(1).text, QStringLiteral("新"));
    model.remove(2, 2);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 2);
    QCOMPARE(removed.at(0).at(2).toInt(), 3);
    QCOMPARE(model.size(), 2);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(changed.size(), 3);

    // Many rows at once: a run of neighbours told once, over the columns any
    // of them changed; a row set as it was counts in its run.
    model.reset(timed(sample + sample));
    changed.clear();
    QVector<TimedRow> rows{model.row(0), model.row(1), model.row(3)};
    rows[0].text = QStringLiteral("甲");
    rows[2].startMs += 10;
    model.setrows({0, 1, 3}, rows);
    QCOMPARE(ranges(changed), (QStringList{QStringLiteral("0:2-1:2"), QStringLiteral("3:0-3:1")}));
    QCOMPARE(model.row(0).text, QStringLiteral("甲"));
    QCOMPARE(model.row(3).startMs, rows[2].startMs);
    changed.clear();
    model.setrows({1, 7, -1}, {model.row(1), model.row(0), model.row(0)}); // unchanged, and places out of range
    QCOMPARE(changed.size(), 0);
}

// What the user types through a view is told with the row as it was, for
// the history; the program's own changes are not.
void SubtitleModelTest::editsOfTheUserAreTold()
{
    SubtitleModel model;
    model.reset(timed(sample));
    QSignalSpy edited(&model, &SubtitleModel::edited);
    model.setcell(0, SubtitleModel::TextColumn, QStringLiteral("程序改的"));
    QCOMPARE(edited.size(), 0);

    // 0:0:5,5 is 5500 ms, the end the row already has. setData() accepts it, but nothing changed,
    // so the history gets no empty step.
    QVERIFY(model.setData(model.index(1, SubtitleModel::EndColumn), QStringLiteral("0:0:5,5")));
    QCOMPARE(edited.size(), 0); // 00:00:05.50 already
    QVERIFY(model.setData(model.index(1, SubtitleModel::EndColumn), QStringLiteral("0:0:6")));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited.at(0).at(0).toInt(), 1);
    // The signal brings the row as it was before the edit, with its end at 5.50, while the model
    // already holds 6000 ms. Undoing needs the old row, and by then the model no longer has it.
    QCOMPARE(edited.at(0).at(1).value<TimedRow>(), timedrow(sample.at(1)));
    QCOMPARE(model.row(1).endMs, qint64(6000));
}

QTEST_GUILESS_MAIN(SubtitleModelTest)
#include "tst_subtitlemodel.moc"
