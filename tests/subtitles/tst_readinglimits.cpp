// The reading limits: which rows break them, what the table's tooltip and
// the command line say about each, and the marks in the row header of the
// model, which follow every change by looking only at what it touched.

#include "readinglimits.h"
#include "subtitlemodel.h"
#include "subtitlerows.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QtTest>

namespace {

using subtitlerows::timed;

// The header marks of every row, as the model gives them.
QList<int> marks(const SubtitleModel &model)
{
    // An invalid QVariant turns into 0 through toInt(), so a row for which the model gives no
    // value counts the same as one with no bits set.
    QList<int> out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.headerData(i, Qt::Vertical, SubtitleModel::LimitsRole).toInt();
    return out;
}

// Every row checked afresh, as the marks must stand after any change.
QList<int> checked(const SubtitleModel &model)
{
    // This works from the rows and limits alone and reads none of the model's kept marks.
    // Comparing it with marks() therefore shows a mark left stale by a change, in whichever row it
    // stands.
    QList<int> out;
    for (int i = 0; i < model.size(); ++i)
        out << breachesat(model.rows(), i, model.limits());
    return out;
}

} // namespace

// Qt Test runs breaches() once for each row of breaches_data(), paired by name. The first two
// tests call the free functions on plain rows. The last two go through SubtitleModel and check
// what it keeps and signals.
class TestReadingLimits : public QObject {
    Q_OBJECT

private slots:
    void breaches_data();
    void breaches();
    void checkLines();
    void headerMarks();
    void marksFollowEachChange();
};

// Each case gives the rows, the bits expected for row 0 and the texts in both languages. Any
// further rows are there just to be the "next" row, so their own breaches do not matter here.
void TestReadingLimits::breaches_data()
{
    QTest::addColumn<QVector<TimedRow>>("rows");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QStringList>("chinese");
    QTest::addColumn<QStringList>("english");

    // Exactly at the line limit: ten characters and six more. One more character makes a line too
    // long.
    const QString sixteen = QStringLiteral("一二三四五六七八九十一二三四五六");
    QTest::newRow("within every limit") << QVector<TimedRow>{timed(0, 2000, QStringLiteral("大家好"))} << 0 << QStringList()
                                        << QStringList();
    // 17 characters in 3 s are about 5.7 a second, so the speed stays within its limit and the
    // line length is the one bit set.
    QTest::newRow("16 characters fit, 17 do not")
        << QVector<TimedRow>{timed(0, 3000, sixteen + QStringLiteral("七"))} << int(LineTooLong)
        << QStringList{QStringLiteral("一行 17 字（上限 16）")} << QStringList{QStringLiteral("17 characters in a line, at most 16")};
    // There are 17 characters in all, but the line break splits them into 16 and 1. Counting the
    // whole text as one line would wrongly set LineTooLong.
    QTest::newRow("the longest line counts")
        << QVector<TimedRow>{timed(0, 4000, sixteen + QStringLiteral("\n短"))} << 0 << QStringList() << QStringList();
    // 31 characters read in 2.5 s: 12.4 a second; the commas and the space
    // are not read.
    QTest::newRow("too fast")
        << QVector<TimedRow>{timed(62300, 64800, QStringLiteral("一二三四五六七八九十\n一二三四五六七八九十，\n一二三四五六七八九 十一"))}
        << int(TooFast) << QStringList{QStringLiteral("每秒 12.4 字（上限 9）")}
        << QStringList{QStringLiteral("12.4 characters per second, at most 9")};
    // The limit itself is allowed: 9 characters in 1000 ms are 9.0 a second, and a breach starts
    // above that.
    QTest::newRow("exactly nine a second") << QVector<TimedRow>{timed(0, 1000, QStringLiteral("一二三四五六七八九"))} << 0
                                           << QStringList() << QStringList();
    // The measured time keeps two decimals (0.50) while the limit is written without trailing
    // zeros (0.8).
    QTest::newRow("too short")
        << QVector<TimedRow>{timed(1000, 1500, QStringLiteral("好"))} << int(TooShort)
        << QStringList{QStringLiteral("显示 0.50 秒（至少 0.8 秒）")} << QStringList{QStringLiteral("shown 0.50 seconds, at least 0.8")};
    // Only 5 ms over the limit. The text goes to a third decimal here, because two could not show
    // 7.005 exactly.
    QTest::newRow("too long")
        << QVector<TimedRow>{timed(0, 7005, QStringLiteral("好"))} << int(TooLong)
        << QStringList{QStringLiteral("显示 7.005 秒（至多 7 秒）")} << QStringList{QStringLiteral("shown 7.005 seconds, at most 7")};
    // The gap is 2040 - 2000 = 40 ms, under the 80 ms asked for. The earlier row of the pair
    // carries the mark.
    QTest::newRow("too close to the next")
        << QVector<TimedRow>{timed(0, 2000, QStringLiteral("一")), timed(2040, 4000, QStringLiteral("二"))} << int(TooClose)
        << QStringList{QStringLiteral("与下一行间隔 0.04 秒（至少 0.08 秒）")}
        << QStringList{QStringLiteral("0.04 seconds before the next row, at least 0.08")};
    // Here the gap is negative, 2000 - 2300 = -300 ms. It sets the same bit as a small gap, but
    // the texts speak of an overlap and give its size without a sign.
    QTest::newRow("overlapping the next")
        << QVector<TimedRow>{timed(0, 2300, QStringLiteral("一")), timed(2000, 4000, QStringLiteral("二"))} << int(TooClose)
        << QStringList{QStringLiteral("与下一行重叠 0.30 秒（间隔至少 0.08 秒）")}
        << QStringList{QStringLiteral("overlaps the next row by 0.30 seconds, at least 0.08 apart")};
    // Measured to the blank row the gap would be 0.00; the expected 0.05 is 2050 - 2000, taken to
    // the row after it.
    QTest::newRow("blank rows between are passed over")
        << QVector<TimedRow>{timed(0, 2000, QStringLiteral("一")), timed(2000, 3000, QStringLiteral(" ")), timed(2050, 4000, QStringLiteral("二"))}
        << int(TooClose) << QStringList{QStringLiteral("与下一行间隔 0.05 秒（至少 0.08 秒）")}
        << QStringList{QStringLiteral("0.05 seconds before the next row, at least 0.08")};
    // 17 characters in 0.3 s make 56.7 a second. The texts come in a fixed order of line, speed,
    // duration and gap. A gap of exactly zero is worded as 0.00 seconds before the next row, not
    // as an overlap.
    QTest::newRow("several at once, in order")
        << QVector<TimedRow>{timed(0, 300, sixteen + QStringLiteral("七")), timed(300, 2000, QStringLiteral("二"))}
        << int(LineTooLong | TooFast | TooShort | TooClose)
        << QStringList{QStringLiteral("一行 17 字（上限 16）"), QStringLiteral("每秒 56.7 字（上限 9）"),
                       QStringLiteral("显示 0.30 秒（至少 0.8 秒）"), QStringLiteral("与下一行间隔 0.00 秒（至少 0.08 秒）")}
        << QStringList{QStringLiteral("17 characters in a line, at most 16"), QStringLiteral("56.7 characters per second, at most 9"),
                       QStringLiteral("shown 0.30 seconds, at least 0.8"), QStringLiteral("0.00 seconds before the next row, at least 0.08")};
    // A minute is far beyond the 7 s limit, yet a row with nothing to read is not measured at all.
    QTest::newRow("a blank row breaks nothing") << QVector<TimedRow>{timed(0, 60000, QStringLiteral("  "))} << 0
                                                << QStringList() << QStringList();
}

void TestReadingLimits::breaches()
{
    QFETCH(QVector<TimedRow>, rows);
    QFETCH(int, bits);
    QFETCH(QStringList, chinese);
    QFETCH(QStringList, english);

    // The default limits are what the figures in the cases rest on: 16 characters, 9 a second, 0.8
    // to 7 s, and 0.08 s between rows. Changing a default means changing those texts too.
    const ReadingLimits limits;
    QCOMPARE(int(breachesat(rows, 0, limits)), bits);
    QCOMPARE(breachtexts(rows, 0, limits), chinese);
    QCOMPARE(breachwords(rows, 0, limits), english);
}

void TestReadingLimits::checkLines()
{
    // Rows 1 and 3 keep every limit. Row 2 breaks two of them, with 31 characters in one line read
    // in 2.5 s.
    QVector<TimedRow> rows = {timed(0, 2000, QStringLiteral("大家好")), timed(62300, 64800, QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一")),
                              timed(70000, 72000, QStringLiteral("好"))};
    // Its times are 0 and 0. If they were measured, row 3 would overlap it by 72 s and row 4 would
    // be too short. The expected lines hold neither, so an unread time must be left out of the
    // measuring.
    TimedRow unread = timed(0, 0, QStringLiteral("坏"));
    unread.startUnread = true;
    unread.startTyped = QStringLiteral("0:0x");
    rows.append(unread);

    const ReadingCheck check = checkrows(rows, ReadingLimits{});
    QCOMPARE(check.rows, 4);
    // This counts rows, not breaches: row 2 breaks two limits and counts once, and the unread row
    // 4 is the other one.
    QCOMPARE(check.breaking, 2);
    // One line for each failing row, with its breaches joined by semicolons. An unread start is
    // quoted as it was typed, and no start time stands after that row's number.
    QCOMPARE(check.lines,
             (QStringList{QStringLiteral("row 2 (00:01:02.30): 31 characters in a line, at most 16; 12.4 characters per "
                                         "second, at most 9"),
                          QStringLiteral("row 4: the start time \"0:0x\" cannot be read")}));

    // Other limits, other figures.
    ReadingLimits strict;
    // These figures let row 2 pass at the edges: 31 characters are under 40, 12.4 a second is
    // under 12.5, and its 2500 ms equal the minimum. Rows 1 and 3 last 2000 ms and now fail.
    strict.maxLineCharacters = 40;
    strict.maxCharactersPerSecond = 12.5;
    strict.minDurationMs = 2500;
    // mid(0, 3) leaves out the row with the unread start, which would add a line whatever the
    // limits are.
    const ReadingCheck other = checkrows(rows.mid(0, 3), strict);
    QCOMPARE(other.lines, (QStringList{QStringLiteral("row 1 (00:00:00.00): shown 2.00 seconds, at least 2.5"),
                                       QStringLiteral("row 3 (00:01:10.00): shown 2.00 seconds, at least 2.5")}));
}

void TestReadingLimits::headerMarks()
{
    SubtitleModel model;
    // Row 0 runs to 2000 ms and row 1 starts at 1000, so they overlap by 1.00 s. Row 1 lasts 500
    // ms and has no row after it to be close to.
    model.reset({timed(0, 2000, QStringLiteral("大家好")), timed(1000, 1500, QStringLiteral("好"))});
    QCOMPARE(model.markedcount(), 2);
    // The first overlaps the second, which is too short.
    QCOMPARE(model.headerData(0, Qt::Vertical, Qt::ToolTipRole).toString(),
             QStringLiteral("与下一行重叠 1.00 秒（间隔至少 0.08 秒）"));
    QCOMPARE(model.headerData(1, Qt::Vertical, Qt::ToolTipRole).toString(), QStringLiteral("显示 0.50 秒（至少 0.8 秒）"));
    QVERIFY(model.headerData(1, Qt::Vertical, Qt::DecorationRole).value<QColor>().isValid());
    QVERIFY(model.headerData(1, Qt::Vertical, Qt::BackgroundRole).isValid());
    QCOMPARE(model.headerData(1, Qt::Vertical, Qt::DisplayRole).toInt(), 2); // the row number stays

    // Within the limits: no marker, no tooltip.
    model.setcell(1, SubtitleModel::StartColumn, QStringLiteral("00:00:02.10"));
    model.setcell(1, SubtitleModel::EndColumn, QStringLiteral("00:00:04.00"));
    QCOMPARE(model.markedcount(), 0);
    // The roles must give an invalid QVariant, not an empty string or colour, for the header to
    // fall back to its plain look.
    QVERIFY(!model.headerData(1, Qt::Vertical, Qt::DecorationRole).isValid());
    QVERIFY(!model.headerData(1, Qt::Vertical, Qt::BackgroundRole).isValid());
    QVERIFY(!model.headerData(1, Qt::Vertical, Qt::ToolTipRole).isValid());

    // Other limits mark afresh.
    ReadingLimits limits;
    // The rows last 2000 and 1900 ms, both over the new 1500. No cell changes here, so setlimits()
    // itself has to check the rows again.
    limits.maxDurationMs = 1500;
    model.setlimits(limits);
    QCOMPARE(marks(model), (QList<int>{int(TooLong), int(TooLong)}));
}

// Each change marks the rows it touched and the row before them, and the
// header hears only of the rows whose marks changed.
void TestReadingLimits::marksFollowEachChange()
{
    SubtitleModel model;
    // The tester follows the model's signals from here on and reports a broken model contract as a
    // test failure, so it is attached before the first reset.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVector<TimedRow> rows;
    // Each row is shown for 2 s with 1 s to the next, and the longest text has 5 characters, so
    // the model starts with no marks. Row i starts at i * 3 s, from which the times below follow.
    for (int i = 0; i < 200; ++i)
        rows.append(timed(i * 3000, i * 3000 + 2000, QStringLiteral("第%1行").arg(i)));
    model.reset(rows);
    QCOMPARE(model.markedcount(), 0);
    // QSignalSpy can record the orientation argument only if its type is registered, so this comes
    // before the spy is made.
    qRegisterMetaType<Qt::Orientation>();
    // Made after the reset, so it counts just the changes below. In each record, argument 1 is the
    // first section and argument 2 the last.
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);

    // Row 100 starts where row 99 ends: row 99 is marked, alone.
    model.setcell(100, SubtitleModel::StartColumn, QStringLiteral("00:04:59.00"));
    QCOMPARE(header.size(), 1);
    QCOMPARE(header.at(0).at(1).toInt(), 99);
    QCOMPARE(header.at(0).at(2).toInt(), 99);
    QCOMPARE(model.breaches(99), quint8(TooClose));
    QCOMPARE(marks(model), checked(model));

    // A short row put in after row 10, then taken out again.
    header.clear();
    // Row 10 ends at 32000, so the new row starts 50 ms after it. It lasts 250 ms, and the row
    // behind it starts at 33000, far enough away.
    model.insert(11, {timed(32050, 32300, QStringLiteral("嗯"))});
    QCOMPARE(model.markedcount(), 3); // 99 (now 100), 10 too close to it, and the new one too short
    QCOMPARE(marks(model), checked(model));
    // One signal covers both rows, 10 to 11. The old mark moved from row 99 to 100 with its row,
    // and that shift must not be signalled as a change of marks.
    QCOMPARE(header.size(), 1);
    QCOMPARE(header.at(0).at(1).toInt(), 10);
    QCOMPARE(header.at(0).at(2).toInt(), 11);
    model.remove(11, 1);
    // With the short row gone, row 10 is again 1 s from the next, and its mark has to go although
    // row 10 itself was not edited.
    QCOMPARE(model.markedcount(), 1);
    QCOMPARE(marks(model), checked(model));

    // A blank row between: the gap is measured to the row after it.
    model.setcell(50, SubtitleModel::TextColumn, QStringLiteral(" "));
    // Row 49 ends at 2:29.00, so with row 50 blank its gap is now 3 s.
    model.setcell(51, SubtitleModel::StartColumn, QStringLiteral("00:02:32.00"));
    QCOMPARE(model.breaches(49), quint8(0));
    // The gap to row 49 is now 30 ms. An edit of row 51 must therefore recheck row 49, past the
    // blank row; rechecking just the row directly before would leave its mark stale.
    model.setcell(51, SubtitleModel::StartColumn, QStringLiteral("00:02:29.03"));
    QCOMPARE(model.breaches(49), quint8(TooClose));
    QCOMPARE(marks(model), checked(model));
    // A time that does not read: nothing is measured across it.
    model.setcell(51, SubtitleModel::StartColumn, QStringLiteral("soon"));
    QCOMPARE(model.breaches(49), quint8(0));
    QCOMPARE(marks(model), checked(model));
}

// No application object is made, so these tests must not come to need one. The moc include below
// has to stay, since the Q_OBJECT class is defined in this .cpp file.
QTEST_APPLESS_MAIN(TestReadingLimits)
#include "tst_readinglimits.moc"
