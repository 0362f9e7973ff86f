// 整理字幕 and the row edits: the limits applied to any rows, the text kept
// whole and in order, what the report says; a row split at the playhead,
// the cursor or the best place; two rows merged; and the changes made and
// taken back on the model as the rows they touched.

#include "rowedits.h"
#include "subtitlerows.h"
#include "tidy.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QtTest>

// Needed before SplitAt can be a column type: splitrow_data() adds such a column and splitrow()
// fetches it.
Q_DECLARE_METATYPE(SplitAt)

namespace {

using subtitlerows::timed;

// Only the start is marked as unread; the end stays at 1000. One unread time is enough for the
// whole row to count as unreadable.
TimedRow unreadable(const QString &typed, const QString &text)
{
    TimedRow r = timed(0, 1000, text);
    r.startUnread = true;
    r.startMs = 0;
    r.startTyped = typed;
    return r;
}

QStringList describe(const QVector<TimedRow> &rows)
{
    QStringList lines;
    for (const TimedRow &r : rows) {
        if (r.readable())
            lines << QStringLiteral("%1-%2 %3").arg(r.startMs).arg(r.endMs).arg(r.text);
        else
            lines << QStringLiteral("? %1").arg(r.text);
    }
    return lines;
}

// What tidying must never change: the texts joined, without blanks and the
// marks the punctuation setting may take out.
QString essence(const QVector<TimedRow> &rows)
{
    QString out;
    // Nothing marks where a row ends, so a split or a merge leaves the string equal, while a
    // character lost, doubled or moved changes it.
    for (const TimedRow &r : rows)
        for (const QChar c : r.text)
            if (!c.isSpace() && !QStringLiteral("，。、；：").contains(c))
                out += c;
    return out;
}

} // namespace

class TestTidy : public QObject {
    Q_OBJECT

private slots:
    void tidy_data();
    void tidy();
    void report();
    void textIsNeverLost();
    void hunksMakeAndRevokeTheChange_data();
    void hunksMakeAndRevokeTheChange();
    void splitrow_data();
    void splitrow();
    void mergerows();
};

void TestTidy::tidy_data()
{
    // The expected values follow from the default limits: at least 800 ms a row, 80 ms between
    // rows, nine characters a second.
    QTest::addColumn<QVector<TimedRow>>("rows");
    QTest::addColumn<QStringList>("tidied");
    QTest::addColumn<QList<int>>("counts"); // split, merged, adjusted

    // 13 of 23 characters read before the cut: 6000 × 13 / 23 = 3391, on a
    // hundredth 3390; then the least gap opened between the two.
    QTest::newRow("a long row cut, timed by its characters")
        << QVector<TimedRow>{timed(0, 6000, QStringLiteral("今天下午，我们一起去公园散步，然后再去超市买点水果。"))}
        << QStringList{QStringLiteral("0-3310 今天下午 我们一起去公园散步"), QStringLiteral("3390-6000 然后再去超市买点水果")}
        << QList<int>{1, 0, 0};
    // The first end goes from 2500 to 2000, then to 1920 for the gap. Two steps on one row count
    // as one adjustment.
    QTest::newRow("an overlap ended where the next begins, then the gap opened")
        << QVector<TimedRow>{timed(0, 2500, QStringLiteral("一二")), timed(2000, 4000, QStringLiteral("三四"))}
        << QStringList{QStringLiteral("0-1920 一二"), QStringLiteral("2000-4000 三四")} << QList<int>{0, 0, 1};
    // 500 ms is under the least duration, and the next row begins only at 4000, so the end can
    // move to 1800.
    QTest::newRow("a short row held on into the silence")
        << QVector<TimedRow>{timed(1000, 1500, QStringLiteral("好")), timed(4000, 6000, QStringLiteral("好的"))}
        << QStringList{QStringLiteral("1000-1800 好"), QStringLiteral("4000-6000 好的")} << QList<int>{0, 0, 1};
    // Held on for 800 ms the middle row would end at 2800, but the next begins at 2400. It touches
    // the row before and lies 100 ms from the row after, so it joins the first.
    QTest::newRow("a short row without room merged with the nearer neighbour")
        << QVector<TimedRow>{timed(0, 2000, QStringLiteral("今天")), timed(2000, 2300, QStringLiteral("天气")),
                             timed(2400, 4000, QStringLiteral("很好"))}
        << QStringList{QStringLiteral("0-2300 今天天气"), QStringLiteral("2400-4000 很好")} << QList<int>{0, 1, 0};
    // With the nearer row the text would have 15 + 2 = 17 characters, over the limit, so the row
    // after takes it. The merged row begins at 2000, which moves the first end to 1920: the one
    // adjustment.
    QTest::newRow("the other neighbour when the nearer one makes too long a row")
        << QVector<TimedRow>{timed(0, 2000, QStringLiteral("一二三四五六七八九十一二三四五")), timed(2000, 2300, QStringLiteral("天气")),
                             timed(2400, 4000, QStringLiteral("很好"))}
        << QStringList{QStringLiteral("0-1920 一二三四五六七八九十一二三四五"), QStringLiteral("2000-4000 天气很好")}
        << QList<int>{0, 1, 1};
    // Either merge gives 17 characters. The middle row stops at 2500 - 80 = 2420, still under 800
    // ms. The last row needs 15 / 9 s, so 4166.7 goes up to 4170.
    QTest::newRow("a short row with no neighbour that fits is held on as far as it can")
        << QVector<TimedRow>{timed(0, 2000, QStringLiteral("一二三四五六七八九十一二三四五")), timed(2000, 2300, QStringLiteral("天气")),
                             timed(2500, 4000, QStringLiteral("一二三四五六七八九十一二三四五"))}
        << QStringList{QStringLiteral("0-1920 一二三四五六七八九十一二三四五"), QStringLiteral("2000-2420 天气"),
                       QStringLiteral("2500-4170 一二三四五六七八九十一二三四五")}
        << QList<int>{0, 0, 3};
    // 18 characters need two seconds at nine a second.
    QTest::newRow("a fast row held on")
        << QVector<TimedRow>{timed(0, 1000, QStringLiteral("一二三四五六七八九\n十一二三四五六七八")), timed(5000, 6000, QStringLiteral("好的"))}
        << QStringList{QStringLiteral("0-2000 一二三四五六七八九\n十一二三四五六七八"), QStringLiteral("5000-6000 好的")}
        << QList<int>{0, 0, 1};
    QTest::newRow("a short gap opened")
        << QVector<TimedRow>{timed(0, 2000, QStringLiteral("一")), timed(2030, 4000, QStringLiteral("二"))}
        << QStringList{QStringLiteral("0-1950 一"), QStringLiteral("2030-4000 二")} << QList<int>{0, 0, 1};
    // The full gap would end the first row at 820 - 80 = 740. The least duration wins: it stops at
    // 800 and the gap is only 20 ms.
    QTest::newRow("never shorter than the shortest duration for a gap")
        << QVector<TimedRow>{timed(0, 820, QStringLiteral("一")), timed(820, 3000, QStringLiteral("二"))}
        << QStringList{QStringLiteral("0-800 一"), QStringLiteral("820-3000 二")} << QList<int>{0, 0, 1};
    QTest::newRow("rows that begin together become one")
        << QVector<TimedRow>{timed(1000, 3000, QStringLiteral("甲说")), timed(1000, 3500, QStringLiteral("乙说"))}
        << QStringList{QStringLiteral("1000-3500 甲说乙说")} << QList<int>{0, 1, 0};
    // Rows one and three touch at 2000; as direct neighbours the first would end at 1920. The
    // unread row between them prevents that.
    QTest::newRow("nothing carried across a row whose times do not read")
        << QVector<TimedRow>{timed(0, 2000, QStringLiteral("一")), unreadable(QStringLiteral("x"), QStringLiteral("二")),
                             timed(2000, 4000, QStringLiteral("三"))}
        << QStringList{QStringLiteral("0-2000 一"), QStringLiteral("? 二"), QStringLiteral("2000-4000 三")}
        << QList<int>{0, 0, 0};
    // The first row keeps its end although the blank row starts right there: the gap is measured
    // to the next row with text, at 5000.
    QTest::newRow("blank rows between are left and passed over")
        << QVector<TimedRow>{timed(0, 2000, QStringLiteral("大家好")), timed(2000, 5000, QStringLiteral(" ")),
                             timed(5000, 8000, QStringLiteral("谢谢"))}
        << QStringList{QStringLiteral("0-2000 大家好"), QStringLiteral("2000-5000  "), QStringLiteral("5000-8000 谢谢")}
        << QList<int>{0, 0, 0};
    // A change of punctuation alone is in none of the three counts.
    QTest::newRow("every row shows the punctuation as set")
        << QVector<TimedRow>{timed(0, 2000, QStringLiteral("你好，世界。"))} << QStringList{QStringLiteral("0-2000 你好 世界")}
        << QList<int>{0, 0, 0};
    QTest::newRow("rows within the limits stay as they are")
        << QVector<TimedRow>{timed(0, 2000, QStringLiteral("大家好")), timed(2500, 5000, QStringLiteral("欢迎来到我的频道"))}
        << QStringList{QStringLiteral("0-2000 大家好"), QStringLiteral("2500-5000 欢迎来到我的频道")} << QList<int>{0, 0, 0};
    QTest::newRow("no rows") << QVector<TimedRow>{} << QStringList{} << QList<int>{0, 0, 0};
}

void TestTidy::tidy()
{
    QFETCH(QVector<TimedRow>, rows);
    QFETCH(QStringList, tidied);
    QFETCH(QList<int>, counts);

    const TidyResult result = tidyrows(rows, ReadingLimits{}, Punctuation::Spaces);
    QCOMPARE(describe(result.rows), tidied);
    // The inner parentheses keep the commas of the braced list from being read as further macro
    // arguments.
    QCOMPARE((QList<int>{result.split, result.merged, result.adjusted}), counts);
    QCOMPARE(essence(result.rows), essence(rows));
    // Tidy rows stay tidy.
    const TidyResult again = tidyrows(result.rows, ReadingLimits{}, Punctuation::Spaces);
    QCOMPARE(describe(again.rows), tidied);
    // Equal rows are not enough: a hunk that replaced rows by equal ones would still be a change
    // to make on the model.
    QVERIFY(again.hunks.isEmpty());
}

void TestTidy::report()
{
    TidyResult result;
    result.split = 12;
    result.merged = 3;
    result.adjusted = 40;
    QCOMPARE(tidyreport(result), QStringLiteral("整理：拆分 12 行，合并 3 行，调整 40 处时间"));
    // The result holds indices from 0, the text shows row numbers from 1: 3 and 8 become 4 and 9.
    result.unreadable = {3, 8};
    QCOMPARE(tidyreport(result), QStringLiteral("整理：拆分 12 行，合并 3 行，调整 40 处时间；第 4、9 行的时间无法读取，未整理"));
    // Cleared first, or the two earlier indices would make fourteen. Of the twelve, ten are listed
    // and the total covers the rest.
    result.unreadable.clear();
    for (int i = 0; i < 12; ++i)
        result.unreadable << i;
    QCOMPARE(tidyreport(result), QStringLiteral("整理：拆分 12 行，合并 3 行，调整 40 处时间；第 1、2、3、4、5、6、7、8、9、10 "
                                                "等 12 行的时间无法读取，未整理"));
}

// Rows of every kind, at random: the texts joined come through whole and in
// order, with every setting.
void TestTidy::textIsNeverLost()
{
    // A fixed seed gives the same rows on each run, so a failure can be repeated.
    QRandomGenerator random(28);
    const QStringList words = {QStringLiteral("今天"), QStringLiteral("，"), QStringLiteral("。"), QStringLiteral("我们"),
                               QStringLiteral("iPhone"), QStringLiteral(" "), QStringLiteral("3.14"), QStringLiteral("！"),
                               QStringLiteral("、"), QStringLiteral("去公园散步"), QStringLiteral("\n"), QStringLiteral("“好”")};
    for (int round = 0; round < 50; ++round) {
        QVector<TimedRow> rows;
        qint64 at = 0;
        for (int i = 0; i < 40; ++i) {
            QString text;
            // Zero to eleven pieces, so a row can also be empty.
            const int count = random.bounded(12);
            for (int w = 0; w < count; ++w)
                text += words.at(random.bounded(words.size()));
            // From 500 ms before the last end to 1499 ms after it, which gives overlaps as well as
            // gaps. The end below may lie up to 200 ms before the start, so reversed rows occur
            // too.
            const qint64 start = at + random.bounded(-500, 1500);
            const qint64 end = start + random.bounded(-200, 9000);
            at = std::max<qint64>(0, end);
            rows.append(random.bounded(30) == 0 ? unreadable(QStringLiteral("?"), text) : timed(std::max<qint64>(0, start), std::max<qint64>(0, end), text));
        }
        for (const Punctuation punctuation : {Punctuation::Spaces, Punctuation::Keep, Punctuation::Remove}) {
            ReadingLimits limits;
            // A limit from 8 to 40 characters, drawn anew for each punctuation setting.
            limits.maxLineCharacters = 8 + random.bounded(33);
            const TidyResult result = tidyrows(rows, limits, punctuation);
            QCOMPARE(essence(result.rows), essence(rows));
            // The hunks are a second way to the same result: played on a model that holds the old
            // rows, they have to give the rows tidyrows() returned.
            SubtitleModel model;
            model.reset(rows);
            applyhunks(model, result.hunks);
            QCOMPARE(model.rows(), result.rows);
        }
    }
}

void TestTidy::hunksMakeAndRevokeTheChange_data()
{
    QTest::addColumn<int>("count");
    // The count is of groups of three rows: 5 makes 15 rows and 5 hunks, 300 makes 900 rows and
    // 300 hunks.
    QTest::newRow("a few, each in place") << 5;
    QTest::newRow("many, as one new table") << 300;
}

void TestTidy::hunksMakeAndRevokeTheChange()
{
    QFETCH(int, count);
    QVector<TimedRow> rows;
    for (int i = 0; i < 3 * count; ++i) {
        // Every third row too long, every third after it too short.
        const QString text = i % 3 == 0 ? QStringLiteral("今天下午我们一起去公园散步然后再去超市") : QStringLiteral("第%1行").arg(i);
        // Starts are 4000 ms apart, so row 1 runs from 4000 to 4300 and can be held to 4800 with
        // no neighbour moved. The third row of a group stays unchanged and parts one hunk from the
        // next.
        rows.append(timed(i * 4000, i * 4000 + (i % 3 == 1 ? 300 : 3000), text));
    }
    const TidyResult result = tidyrows(rows, ReadingLimits{}, Punctuation::Spaces);
    QCOMPARE(result.split, count);
    QCOMPARE(result.adjusted, count);
    QCOMPARE(result.hunks.size(), count); // each cut row with the short one after it

    SubtitleModel model;
    // Attached before the first reset, so it checks the model's signals against its rows through
    // the reset, the change and the revoking, and reports a mismatch as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reset(rows);
    applyhunks(model, result.hunks);
    QCOMPARE(model.rows(), result.rows);
    QCOMPARE(model.markedcount(), 0);
    revokehunks(model, result.hunks);
    QCOMPARE(model.rows(), rows);
    // Applying leaves no row marked; revoking marks the rows it brings back, the long and the
    // short one of each hunk, so 5 groups give 10.
    QCOMPARE(model.markedcount(), 2 * count);
}

void TestTidy::splitrow_data()
{
    QTest::addColumn<TimedRow>("row");
    QTest::addColumn<SplitAt>("at");
    QTest::addColumn<QStringList>("rows");

    // Thirteen characters with the comma, twelve without. The comma is not counted for the timing,
    // so a cut after it lies at 6 / 12.
    const TimedRow park = timed(10000, 14000, QStringLiteral("今天天气很好，我们去公园吧"));
    // 2340 of 4000 ms is 58.5%, about seven of twelve characters. The text breaks one character
    // earlier, at the comma, while the time stays at the playhead.
    QTest::newRow("at the playhead, the text at the comma near it")
        << park << SplitAt{qint64(12340), std::nullopt}
        << QStringList{QStringLiteral("10000-12340 今天天气很好，"), QStringLiteral("12340-14000 我们去公园吧")};
    // 10000 + 4000 × 6 / 12 = 12000.
    QTest::newRow("without a playhead: the best place near the middle, timed by the text")
        << park << SplitAt{} << QStringList{QStringLiteral("10000-12000 今天天气很好，"), QStringLiteral("12000-14000 我们去公园吧")};
    QTest::newRow("a playhead outside the row is not used")
        << park << SplitAt{qint64(20000), std::nullopt}
        << QStringList{QStringLiteral("10000-12000 今天天气很好，"), QStringLiteral("12000-14000 我们去公园吧")};
    // Two of twelve characters read: 10000 + 4000 × 2 / 12.
    QTest::newRow("at the typing cursor, timed by the text")
        << park << SplitAt{std::nullopt, 2}
        << QStringList{QStringLiteral("10000-10670 今天"), QStringLiteral("10670-14000 天气很好，我们去公园吧")};
    // The cursor decides the text and the playhead the time, each without regard to the other.
    QTest::newRow("at the cursor and the playhead")
        << park << SplitAt{qint64(13000), 2}
        << QStringList{QStringLiteral("10000-13000 今天"), QStringLiteral("13000-14000 天气很好，我们去公园吧")};
    QTest::newRow("the playhead's share of the text")
        << timed(0, 10000, QStringLiteral("一二三四五六七八九十")) << SplitAt{qint64(3000), std::nullopt}
        << QStringList{QStringLiteral("0-3000 一二三"), QStringLiteral("3000-10000 四五六七八九十")};
    // Half of the text falls inside "wonderful", which is not cut. The blank at the break ends up
    // in neither row.
    QTest::newRow("between words, the blank gone")
        << timed(0, 3000, QStringLiteral("hello wonderful world")) << SplitAt{qint64(1500), std::nullopt}
        << QStringList{QStringLiteral("0-1500 hello"), QStringLiteral("1500-3000 wonderful world")};
    // With no break in the text the second row is still made, empty and with half of the time.
    QTest::newRow("one word: all of it in the first row")
        << timed(0, 3000, QStringLiteral("wonderful")) << SplitAt{}
        << QStringList{QStringLiteral("0-1500 wonderful"), QStringLiteral("1500-3000 ")};
    // 1001 would round to 1000, the start, and leave the first row no length; 1010 is the only
    // hundredth inside the row.
    QTest::newRow("the time on a hundredth, inside the row")
        << timed(1000, 1020, QStringLiteral("一二")) << SplitAt{qint64(1001), std::nullopt}
        << QStringList{QStringLiteral("1000-1010 一"), QStringLiteral("1010-1020 二")};
    // A cut at 1010 would leave the second row 5 ms, less than a hundredth. The empty list stands
    // for a refused split.
    QTest::newRow("too short to split") << timed(1000, 1015, QStringLiteral("一二")) << SplitAt{} << QStringList{};
    QTest::newRow("times that do not read") << unreadable(QStringLiteral("x"), QStringLiteral("一二")) << SplitAt{}
                                            << QStringList{};
}

void TestTidy::splitrow()
{
    QFETCH(TimedRow, row);
    QFETCH(SplitAt, at);
    QFETCH(QStringList, rows);

    // The leading :: is needed, since the test method of the same name hides the free function
    // here.
    const auto split = ::splitrow(row, at);
    if (rows.isEmpty()) {
        QVERIFY(!split);
        return;
    }
    QVERIFY(split);
    QCOMPARE(describe({split->first, split->second}), rows);
}

void TestTidy::mergerows()
{
    // The trailing blank goes and Chinese text is joined without a space; the Latin words below
    // get one.
    QCOMPARE(describe({::mergerows(timed(1000, 2000, QStringLiteral("今天下午 ")), timed(2100, 4000, QStringLiteral("我们去公园")))}),
             QStringList{QStringLiteral("1000-4000 今天下午我们去公园")});
    QCOMPARE(describe({::mergerows(timed(0, 2000, QStringLiteral("Hello")), timed(2000, 3000, QStringLiteral("world")))}),
             QStringList{QStringLiteral("0-3000 Hello world")});
    // The second's end as it stands, even when it does not read.
    TimedRow second = timed(2000, 3000, QStringLiteral("二"));
    second.endUnread = true;
    second.endTyped = QStringLiteral("later");
    const TimedRow merged = ::mergerows(timed(0, 1000, QStringLiteral("一")), second);
    QVERIFY(merged.endUnread);
    QCOMPARE(merged.endTyped, QStringLiteral("later"));
    QCOMPARE(merged.startMs, qint64(0));
}

QTEST_APPLESS_MAIN(TestTidy)
#include "tst_tidy.moc"
