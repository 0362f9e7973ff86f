/*
 * Checks two ways of turning a flat list of times, start and end of each segment in turn, into
 * timeline entries. splitlist() and maketimeline() work in whole seconds and add blank entries for
 * the gaps; precisetimeline() works in hundredths and adds none. In both cases mergetexts() is
 * called afterwards and fills the voice entries by segment index, changing the timeline in place.
 * Results go through the describe() overloads, so a failed comparison prints readable lines. The
 * tested functions are called with :: because test slots of the same name would hide them.
 */
#include "subtitleserror.h"
#include "timeline.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <limits>

// These types are used as columns of the data tables, and QTest::addColumn and QFETCH need them
// declared to Qt's meta-type system.
Q_DECLARE_METATYPE(QList<SecondSpan>)
Q_DECLARE_METATYPE(QList<SegmentText>)
Q_DECLARE_METATYPE(Timeline)

namespace {

QStringList describe(const QList<SecondSpan> &spans)
{
    QStringList lines;
    for (const SecondSpan &span : spans)
        lines << QStringLiteral("[%1, %2]").arg(span.start).arg(span.end);
    return lines;
}

// The text is printed in quotes so that an empty one, "", can be told from the single blank of a
// gap entry, " ". It is also the last arg(), so a percent sign in it is not taken for a
// placeholder.
QStringList describe(const Timeline &timeline)
{
    QStringList lines;
    for (const TimelineEntry &entry : timeline)
        lines << QStringLiteral("%1 %2 [%3, %4] \"%5\"")
                     .arg(entry.ifvoice)
                     .arg(entry.index)
                     .arg(entry.start_time)
                     .arg(entry.end_time)
                     .arg(entry.text);
    return lines;
}

// Keeps two cases apart that are easily confused: a slot that was never filled prints as the bare
// word empty, a slot filled with an empty text as "".
QStringList describe(const SlotList &slotlist)
{
    QStringList lines;
    for (const std::optional<QString> &slot : slotlist)
        lines << (slot ? QStringLiteral("\"%1\"").arg(*slot) : QStringLiteral("empty"));
    return lines;
}

// The timestamps of a job with five segments: touching pairs, a gap, a
// segment inside one second right after another that ends on that second.
const QList<double> exampleTimes = {
    0.27,
    2.429999999999999,
    2.7899999999999965,
    5.970000000000005,
    8.10000000000002,
    10.049999999999978,
    10.199999999999974,
    10.799999999999962,
    12.29999999999993,
    14.099999999999891,
};

// Each time is cut to its whole second, and a gap appears where a segment's end and the next start
// fall in different seconds: 5.97 and 8.10 give [5, 8], while 10.05 and 10.20 are both 10 and give
// none. Voice and gap entries are numbered separately. The gap [10, 12] follows segment 2, the
// first entry that ends at 10, and so stands before segment 3.
const Timeline exampleTimeline = {
    {QStringLiteral("true"), 0, 0, 2, QString()},
    {QStringLiteral("true"), 1, 2, 5, QString()},
    {QStringLiteral("false"), 0, 5, 8, QStringLiteral(" ")},
    {QStringLiteral("true"), 2, 8, 10, QString()},
    {QStringLiteral("false"), 1, 10, 12, QStringLiteral(" ")},
    {QStringLiteral("true"), 3, 10, 10, QString()},
    {QStringLiteral("true"), 4, 12, 14, QString()},
};

// As the workers finished them.
const QList<SegmentText> exampleTexts = {
    {1, QStringLiteral("今天天气很好，")},
    {0, QStringLiteral("大家好。")},
    {3, QStringLiteral("嗯")},
    {4, QString()},
    {2, QStringLiteral("我们去公园吧，好不好。")},
};

// Entry k lies at [2k, 2k+1], so three entries are [0, 1], [2, 3] and [4, 5]. The seconds between
// them get no gap entries, which leaves timeline position and segment index equal.
Timeline voiceEntries(int count)
{
    Timeline timeline;
    for (int k = 0; k < count; ++k)
        timeline.append({QStringLiteral("true"), k, 2 * k, 2 * k + 1, QString()});
    return timeline;
}

} // namespace

class TestTimeline : public QObject {
    Q_OBJECT

private slots:
    void workedExample();
    void splitlist_data();
    void splitlist();
    void splitlistRefusesUnusableTimes_data();
    void splitlistRefusesUnusableTimes();
    void maketimeline_data();
    void maketimeline();
    void listsort_data();
    void listsort();
    void mergetexts_data();
    void mergetexts();
    void mergetextsFailsOnEmptySlot();
    void mergetextsTakesAnyTranscriptRecord();

    void preciseWorkedExample();
    void precisetimeline_data();
    void precisetimeline();
    void preciseRowsNeverOverlapNorFlash();
    void preciseRefusesUnusableTimes_data();
    void preciseRefusesUnusableTimes();
    void trackendcentis_data();
    void trackendcentis();
};

// Follows one job through all four steps. The timeline is not const, because mergetexts() writes
// into it.
void TestTimeline::workedExample()
{
    const SplitLists lists = ::splitlist(exampleTimes);
    QCOMPARE(describe(lists.voicelist),
             (QStringList{QStringLiteral("[0, 2]"), QStringLiteral("[2, 5]"), QStringLiteral("[8, 10]"),
                          QStringLiteral("[10, 10]"), QStringLiteral("[12, 14]")}));
    QCOMPARE(describe(lists.nulllist), (QStringList{QStringLiteral("[5, 8]"), QStringLiteral("[10, 12]")}));

    Timeline timeline = ::maketimeline(lists.voicelist, lists.nulllist);
    // The comparison of descriptions comes first because it says what differs. The == after it
    // also covers the entry type's own comparison, which later tests rely on.
    QCOMPARE(describe(timeline), describe(exampleTimeline));
    QVERIFY(timeline == exampleTimeline);

    // The texts arrive in the order 1, 0, 3, 4, 2 and are sorted into slots by index. Punctuation
    // is still there at this stage; it is mergetexts() that removes it.
    QCOMPARE(describe(::listsort(exampleTexts)),
             (QStringList{QStringLiteral("\"大家好。\""), QStringLiteral("\"今天天气很好，\""),
                          QStringLiteral("\"我们去公园吧，好不好。\""), QStringLiteral("\"嗯\""), QStringLiteral("\"\"")}));

    ::mergetexts(timeline, exampleTexts);
    // Positions 2 and 4 are gaps, so the texts of segments 2, 3 and 4 belong at positions 3, 5 and
    // 6. A merge that counted positions instead of segment indexes would fail here.
    Timeline merged = exampleTimeline;
    merged[0].text = QStringLiteral("大家好");
    merged[1].text = QStringLiteral("今天天气很好");
    merged[3].text = QStringLiteral("我们去公园吧好不好");
    merged[5].text = QStringLiteral("嗯");
    merged[6].text = QString();
    QCOMPARE(describe(timeline), describe(merged));
}

void TestTimeline::splitlist_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QStringList>("voicelist");
    QTest::addColumn<QStringList>("nulllist");

    QTest::newRow("no speech") << QList<double>{} << QStringList{} << QStringList{};
    QTest::newRow("one segment") << QList<double>{1.5, 4.2} << QStringList{QStringLiteral("[1, 4]")} << QStringList{};
    // 3.1 and 3.9 are both second 3, so the 0.8 s of silence between them leave no gap entry.
    QTest::newRow("silence within one second")
        << QList<double>{0.5, 3.1, 3.9, 6.0} << QStringList{QStringLiteral("[0, 3]"), QStringLiteral("[3, 6]")} << QStringList{};
    // The reverse case: 3.97 becomes 3 and 4.0 stays 4, so 0.03 s of silence make a gap entry of a
    // whole second.
    QTest::newRow("short silence across a second")
        << QList<double>{0.5, 3.97, 4.0, 6.0} << QStringList{QStringLiteral("[0, 3]"), QStringLiteral("[4, 6]")}
        << QStringList{QStringLiteral("[3, 4]")};
    QTest::newRow("segment within one second") << QList<double>{10.2, 10.8} << QStringList{QStringLiteral("[10, 10]")}
                                               << QStringList{};
    // Whole seconds are cut, not rounded: 2.999999999999995 is 2 here and opens the gap [2, 3].
    // precisetimeline() treats the same value as 3.00.
    QTest::newRow("drift below a whole second") << QList<double>{0.0, 2.999999999999995, 3.0, 4.0}
                                                << QStringList{QStringLiteral("[0, 2]"), QStringLiteral("[3, 4]")}
                                                << QStringList{QStringLiteral("[2, 3]")};
    // The time 5.5 would start a segment but has no end, so it is dropped. It does not open a gap
    // after the first segment either.
    QTest::newRow("odd count") << QList<double>{0.1, 1.2, 5.5} << QStringList{QStringLiteral("[0, 1]")} << QStringList{};
    QTest::newRow("single time") << QList<double>{7.0} << QStringList{} << QStringList{};
    // Gaps lie between segments. The 30 seconds before the first segment give none.
    QTest::newRow("leading silence has no gap") << QList<double>{30.4, 31.9, 40.0, 41.0}
                                                << QStringList{QStringLiteral("[30, 31]"), QStringLiteral("[40, 41]")}
                                                << QStringList{QStringLiteral("[31, 40]")};
}

void TestTimeline::splitlist()
{
    QFETCH(QList<double>, times);
    QFETCH(QStringList, voicelist);
    QFETCH(QStringList, nulllist);

    const SplitLists lists = ::splitlist(times);
    QCOMPARE(describe(lists.voicelist), voicelist);
    QCOMPARE(describe(lists.nulllist), nulllist);
}

void TestTimeline::splitlistRefusesUnusableTimes_data()
{
    QTest::addColumn<QList<double>>("times");

    QTest::newRow("not a number") << QList<double>{0.0, std::nan("")};
    QTest::newRow("infinite") << QList<double>{std::numeric_limits<double>::infinity(), 1.0};
    // 1e12 seconds do not fit an int. In C++ converting such a value, a NaN or an infinity to int
    // is undefined, so these have to be refused before the conversion.
    QTest::newRow("beyond int") << QList<double>{0.0, 1e12};
}

void TestTimeline::splitlistRefusesUnusableTimes()
{
    QFETCH(QList<double>, times);
    QVERIFY_EXCEPTION_THROWN(::splitlist(times), SubtitlesError);
}

// A gap is placed right after the first voice entry that ends in the second where the gap starts.
// A gap that finds no such entry is left out, as happens to [2, 4] in the last row.
void TestTimeline::maketimeline_data()
{
    QTest::addColumn<QList<SecondSpan>>("voicelist");
    QTest::addColumn<QList<SecondSpan>>("nulllist");
    QTest::addColumn<QStringList>("timeline");

    QTest::newRow("empty") << QList<SecondSpan>{} << QList<SecondSpan>{} << QStringList{};
    QTest::newRow("one voice entry") << QList<SecondSpan>{{1, 4}} << QList<SecondSpan>{}
                                     << QStringList{QStringLiteral("true 0 [1, 4] \"\"")};
    // The gap [3, 4] goes after the entry that ends at 3 and [6, 9] after the one that ends at 6.
    // The last voice entry, [9, 9], has no length and still keeps its place after the gap.
    QTest::newRow("gap after its voice entry")
        << QList<SecondSpan>{{0, 3}, {4, 6}, {9, 9}} << QList<SecondSpan>{{3, 4}, {6, 9}}
        << QStringList{QStringLiteral("true 0 [0, 3] \"\""), QStringLiteral("false 0 [3, 4] \" \""),
                       QStringLiteral("true 1 [4, 6] \"\""), QStringLiteral("false 1 [6, 9] \" \""),
                       QStringLiteral("true 2 [9, 9] \"\"")};
    // Entries 1 and 2 lie at [2, 2]: the gap made after entry 2 goes right
    // after entry 0, the first that ends at second 2.
    QTest::newRow("gap before two zero-length entries")
        << QList<SecondSpan>{{0, 2}, {2, 2}, {2, 2}, {5, 6}} << QList<SecondSpan>{{2, 5}}
        << QStringList{QStringLiteral("true 0 [0, 2] \"\""), QStringLiteral("false 0 [2, 5] \" \""),
                       QStringLiteral("true 1 [2, 2] \"\""), QStringLiteral("true 2 [2, 2] \"\""),
                       QStringLiteral("true 3 [5, 6] \"\"")};
    // Two gaps with the same start second (not made by the segmenter): the
    // second one is only compared with the entries after the first gap.
    QTest::newRow("gaps keep their order")
        << QList<SecondSpan>{{0, 2}, {3, 3}, {4, 5}} << QList<SecondSpan>{{2, 3}, {2, 4}}
        << QStringList{QStringLiteral("true 0 [0, 2] \"\""), QStringLiteral("false 0 [2, 3] \" \""),
                       QStringLiteral("true 1 [3, 3] \"\""), QStringLiteral("true 2 [4, 5] \"\"")};
}

void TestTimeline::maketimeline()
{
    QFETCH(QList<SecondSpan>, voicelist);
    QFETCH(QList<SecondSpan>, nulllist);
    QFETCH(QStringList, timeline);
    QCOMPARE(describe(::maketimeline(voicelist, nulllist)), timeline);
}

// There are as many slots as entries, whatever indexes the entries carry. An index outside that
// range is ignored and leaves a slot empty.
void TestTimeline::listsort_data()
{
    QTest::addColumn<QList<SegmentText>>("entries");
    QTest::addColumn<QStringList>("slotlist");

    QTest::newRow("no entries") << QList<SegmentText>{} << QStringList{};
    // Three entries make three slots. Index 0 comes twice and keeps the later text, and since no
    // entry has index 2 that slot stays empty.
    QTest::newRow("same index twice: the later wins")
        << QList<SegmentText>{{0, QStringLiteral("first")}, {1, QStringLiteral("b")}, {0, QStringLiteral("second")}}
        << QStringList{QStringLiteral("\"second\""), QStringLiteral("\"b\""), QStringLiteral("empty")};
    QTest::newRow("index past the slots is ignored")
        << QList<SegmentText>{{0, QStringLiteral("a")}, {5, QStringLiteral("far")}}
        << QStringList{QStringLiteral("\"a\""), QStringLiteral("empty")};
    QTest::newRow("negative index is ignored") << QList<SegmentText>{{-1, QStringLiteral("neg")}}
                                               << QStringList{QStringLiteral("empty")};
    // A default QString fills the slot all the same. The optional says whether a text came, not
    // whether there is something in it.
    QTest::newRow("empty text fills its slot") << QList<SegmentText>{{0, QString()}} << QStringList{QStringLiteral("\"\"")};
}

void TestTimeline::listsort()
{
    QFETCH(QList<SegmentText>, entries);
    QFETCH(QStringList, slotlist);
    QCOMPARE(describe(::listsort(entries)), slotlist);
}

void TestTimeline::mergetexts_data()
{
    QTest::addColumn<Timeline>("timeline");
    QTest::addColumn<QList<SegmentText>>("entries");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("no entries, no timeline") << Timeline{} << QList<SegmentText>{} << QStringList{};
    // When nothing is left after the removal, the entry has an empty text. It is neither dropped
    // nor treated as missing.
    QTest::newRow("only full-width comma and full stop")
        << voiceEntries(1) << QList<SegmentText>{{0, QStringLiteral("，。，，。")}} << QStringList{QString()};
    // The full-width comma and full stop are the two characters taken out. The ASCII comma, the 、
    // and the blank before the removed ，stay, so "a, b、c ，d。" becomes "a, b、c d".
    QTest::newRow("other punctuation stays")
        << voiceEntries(2)
        << QList<SegmentText>{{1, QStringLiteral("好吗？是的！")}, {0, QStringLiteral("a, b、c ，d。")}}
        << QStringList{QStringLiteral("a, b、c d"), QStringLiteral("好吗？是的！")};
    // One entry makes one slot, so segments 1 and 2 lie past the slots and keep their empty texts
    // without an error. mergetextsFailsOnEmptySlot() has the other case, a slot that exists but
    // was not filled.
    QTest::newRow("fewer entries than voice entries")
        << voiceEntries(3) << QList<SegmentText>{{0, QStringLiteral("一")}} << QStringList{QStringLiteral("一"), QString(), QString()};
    // The gap entry has index 0 like the first voice entry, so the index alone does not decide:
    // ifvoice has to be looked at too, or the gap would get the text 甲.
    QTest::newRow("gap entries keep their blank")
        << Timeline{{QStringLiteral("true"), 0, 0, 2, QString()},
                    {QStringLiteral("false"), 0, 2, 5, QStringLiteral(" ")},
                    {QStringLiteral("true"), 1, 5, 6, QString()}}
        << QList<SegmentText>{{0, QStringLiteral("甲")}, {1, QStringLiteral("乙")}}
        << QStringList{QStringLiteral("甲"), QStringLiteral(" "), QStringLiteral("乙")};
    // Both characters take two QChars each. Removing the comma between them must not separate or
    // drop half of a pair.
    QTest::newRow("text outside the BMP") << voiceEntries(1) << QList<SegmentText>{{0, QStringLiteral("😀，𠀀。")}}
                                          << QStringList{QStringLiteral("😀𠀀")};
}

void TestTimeline::mergetexts()
{
    QFETCH(Timeline, timeline);
    QFETCH(QList<SegmentText>, entries);
    QFETCH(QStringList, texts);

    const Timeline before = timeline;
    ::mergetexts(timeline, entries);
    QStringList merged;
    for (const TimelineEntry &entry : timeline)
        merged << entry.text;
    QCOMPARE(merged, texts);
    // Only texts change.
    for (int i = 0; i < timeline.size(); ++i) {
        // The old text is put back into a copy of each entry. If the copy then equals the old
        // entry, the flag, the index and the times were left alone.
        TimelineEntry unchanged = timeline.at(i);
        unchanged.text = before.at(i).text;
        QVERIFY(unchanged == before.at(i));
    }
}

void TestTimeline::mergetextsFailsOnEmptySlot()
{
    // Two entries for segment 0 and none for segment 1: slot 1 stays empty
    // while voice entry 1 needs it.
    Timeline timeline = voiceEntries(2);
    const Timeline before = timeline;
    // Two entries make slots 0 and 1. Both carry index 0, so slot 1 exists but stays empty, and
    // voice entry 1 falls within the slots and asks for it.
    const QList<SegmentText> entries = {{0, QStringLiteral("a")}, {0, QStringLiteral("b")}};
    try {
        ::mergetexts(timeline, entries);
        QFAIL("mergetexts accepted an empty slot");
    } catch (const SubtitlesError &error) {
        // The message has to name the segment that lacks a text; the rest of its wording is left
        // open.
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("segment 1")), error.what());
    }
    // Slot 0 was filled, so entry 0 could have taken its text before the error. The timeline must
    // be untouched all the same: a failed merge leaves nothing half done.
    QVERIFY(timeline == before);
}

void TestTimeline::mergetextsTakesAnyTranscriptRecord()
{
    // The type is local to this test, so the call compiles only if mergetexts() is a template over
    // the record type. A record needs index and voicetext under these names.
    struct Transcript {
        int index;
        QString voicetext;
    };
    Timeline timeline = voiceEntries(2);
    ::mergetexts(timeline, QList<Transcript>{{1, QStringLiteral("乙。")}, {0, QStringLiteral("甲，")}});
    QCOMPARE(timeline.at(0).text, QStringLiteral("甲"));
    QCOMPARE(timeline.at(1).text, QStringLiteral("乙"));
}

void TestTimeline::preciseWorkedExample()
{
    // The detector's times to the hundredth, the starts down and the ends
    // up; each row lasts 0.3 s or more, so no rule but the rounding acts.
    Timeline timeline = ::precisetimeline(exampleTimes);
    // Times are brought to whole milliseconds before they go to hundredths. 5.970000000000005 is
    // 5970 ms and gives 597; rounding it up directly would give 598. In the same way
    // 2.7899999999999965 gives 279 and not 278.
    QCOMPARE(describe(timeline), (QStringList{QStringLiteral("true 0 [27, 243] \"\""),
                                              QStringLiteral("true 1 [279, 597] \"\""),
                                              QStringLiteral("true 2 [810, 1005] \"\""),
                                              QStringLiteral("true 3 [1020, 1080] \"\""),
                                              QStringLiteral("true 4 [1230, 1410] \"\"")}));

    // The texts go where they go in the whole-second timeline; there are no
    // gap entries to pass over.
    ::mergetexts(timeline, exampleTexts);
    QStringList texts;
    for (const TimelineEntry &entry : timeline)
        texts << entry.text;
    // Without gap entries the position of an entry is its segment index, so the texts stand in the
    // order 0 to 4.
    QCOMPARE(texts, (QStringList{QStringLiteral("大家好"), QStringLiteral("今天天气很好"),
                                 QStringLiteral("我们去公园吧好不好"), QStringLiteral("嗯"), QString()}));
}

void TestTimeline::precisetimeline_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<int>("trackEnd"); // hundredths; -1: not known
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("no times") << QList<double>{} << -1 << QStringList{};
    QTest::newRow("a last odd time is dropped")
        << QList<double>{1.0, 2.0, 3.0} << -1 << QStringList{QStringLiteral("[100, 200]")};
    // The start 1004 ms goes down to 100 and the end 2001 ms up to 201, so the row covers the
    // whole segment.
    QTest::newRow("milliseconds round outwards")
        << QList<double>{1.004, 2.001} << -1 << QStringList{QStringLiteral("[100, 201]")};
    QTest::newRow("drift below a whole second is no fraction")
        << QList<double>{2.999999999999995, 4.000000000000001} << -1 << QStringList{QStringLiteral("[300, 400]")};
    // 130 - 100 is 30 hundredths, exactly the minimum, so nothing is added. The next row starts at
    // the same 130, which is touching and not overlapping.
    QTest::newRow("exactly 0.3 s stays")
        << QList<double>{1.0, 1.3, 1.3, 2.0} << -1 << QStringList{QStringLiteral("[100, 130]"), QStringLiteral("[130, 200]")};
    // The segment rounds to [820, 822], 2 hundredths long. Its end moves to 820 + 30 = 850, well
    // before the next start at 1000.
    QTest::newRow("a short reply is held on into the silence")
        << QList<double>{8.2, 8.22, 10.0, 11.0} << -1
        << QStringList{QStringLiteral("[820, 850]"), QStringLiteral("[1000, 1100]")};
    QTest::newRow("a segment of no length")
        << QList<double>{10.199999999999974, 10.199999999999974, 12.29999999999993, 14.099999999999891} << -1
        << QStringList{QStringLiteral("[1020, 1050]"), QStringLiteral("[1230, 1410]")};
    // The row would need to last until 130, but the next one starts at 120, and not overlapping
    // counts for more than the minimum length. In the row below the next start is 110, which
    // leaves no room to lengthen at all.
    QTest::newRow("too little room: up to the next start")
        << QList<double>{1.0, 1.1, 1.2, 2.0} << -1 << QStringList{QStringLiteral("[100, 120]"), QStringLiteral("[120, 200]")};
    QTest::newRow("no room at all")
        << QList<double>{1.0, 1.1, 1.1, 2.0} << -1 << QStringList{QStringLiteral("[100, 110]"), QStringLiteral("[110, 200]")};
    // The end 2425 ms rounds up to 243 while the next start 2428 ms rounds down to 242. The end
    // gives way and becomes 242; starts are not moved.
    QTest::newRow("neighbours within one hundredth do not overlap")
        << QList<double>{0.5, 2.425, 2.428, 4.0} << -1
        << QStringList{QStringLiteral("[50, 242]"), QStringLiteral("[242, 400]")};
    QTest::newRow("the last short row, the end of the track not known")
        << QList<double>{5.0, 5.1} << -1 << QStringList{QStringLiteral("[500, 530]")};
    // The minimum would take the row to 530, but the track ends at 520. The end of the track
    // limits lengthening only: in the row below the segment's own end of 550 stands although the
    // track is said to end at 530.
    QTest::newRow("the last short row stops at the end of the track")
        << QList<double>{5.0, 5.1} << 520 << QStringList{QStringLiteral("[500, 520]")};
    QTest::newRow("the end of the track never shortens a row")
        << QList<double>{5.0, 5.5} << 530 << QStringList{QStringLiteral("[500, 550]")};
    // At this size the drift still has to vanish: 36001.519999999 s is 36001520 ms and gives
    // 3600152, not 3600151.
    QTest::newRow("ten hours in")
        << QList<double>{36000.0, 36001.519999999} << -1 << QStringList{QStringLiteral("[3600000, 3600152]")};
}

void TestTimeline::precisetimeline()
{
    QFETCH(QList<double>, times);
    QFETCH(int, trackEnd);
    QFETCH(QStringList, rows);

    // The table marks an unknown track end with -1, but the function takes an optional, so the
    // marker is translated here and never handed on.
    const Timeline timeline =
        ::precisetimeline(times, trackEnd < 0 ? std::nullopt : std::optional<int>(trackEnd));
    QStringList spans;
    for (int k = 0; k < timeline.size(); ++k) {
        // Each entry must be a voice entry numbered by its position. A gap entry slipped in
        // between would break one of these three checks before the times are compared.
        const TimelineEntry &entry = timeline.at(k);
        QCOMPARE(entry.ifvoice, QStringLiteral("true"));
        QCOMPARE(entry.index, k);
        QCOMPARE(entry.text, QString());
        spans << QStringLiteral("[%1, %2]").arg(entry.start_time).arg(entry.end_time);
    }
    QCOMPARE(spans, rows);
}

// Segments as a detector leaves them, any lengths and pauses: every row
// starts at its segment's start rounded down, ends no earlier than its
// segment's end rounded up unless the next row starts first, never after
// the next start, and lasts 0.3 s or more unless the next row leaves no room.
void TestTimeline::preciseRowsNeverOverlapNorFlash()
{
    // The seed is fixed, so each execution tests the same 300 lists and a failure can be repeated.
    QRandomGenerator random(23);
    for (int run = 0; run < 300; ++run) {
        QList<double> times;
        double at = random.bounded(100) * 0.03;
        const int segments = 1 + random.bounded(12);
        // Steps of 0.011 and 0.0007 s bring the times off whole hundredths. Both lengths can be 0,
        // and pauses under 0.03 s mean that short rows often meet the next start, where the rules
        // compete.
        for (int k = 0; k < segments; ++k) {
            times << at;
            at += random.bounded(60) * 0.011;  // 0 to 0.65 s of speech
            times << at;
            at += random.bounded(40) * 0.0007; // 0 to 27 ms of silence
        }
        const Timeline timeline = ::precisetimeline(times);
        QCOMPARE(timeline.size(), segments);
        for (int k = 0; k < segments; ++k) {
            // Rounding to milliseconds comes first, as in the tested function. Going from the
            // double to hundredths directly would let tiny drift decide and give false failures.
            const qint64 startMillis = std::llround(times.at(2 * k) * 1000);
            const qint64 endMillis = std::llround(times.at(2 * k + 1) * 1000);
            const int start = timeline.at(k).start_time;
            const int end = timeline.at(k).end_time;
            // 17 significant digits identify a double exactly, so the values in a failure message
            // can be copied into a data row to repeat the case.
            const QString where = QStringLiteral("run %1, row %2: [%3, %4] from %5 to %6")
                                      .arg(run)
                                      .arg(k)
                                      .arg(start)
                                      .arg(end)
                                      .arg(times.at(2 * k), 0, 'g', 17)
                                      .arg(times.at(2 * k + 1), 0, 'g', 17);
            QVERIFY2(start == startMillis / 10, qPrintable(where));
            // Adding 9 before the integer division rounds up: 2430 ms gives 2439 / 10 = 243, 2431
            // ms gives 2440 / 10 = 244.
            const int roundedEnd = int((endMillis + 9) / 10);
            if (k + 1 < segments) {
                const int next = timeline.at(k + 1).start_time;
                QVERIFY2(end <= next, qPrintable(where));
                // The row covers its segment to the rounded end, unless the next row starts
                // earlier; then it has to reach exactly that start, since the line above allows no
                // more.
                QVERIFY2(end >= std::min(roundedEnd, next), qPrintable(where));
                // A row shorter than the minimum is accepted in one case, when it runs right up to
                // the next start and so used all the room there was.
                QVERIFY2(end - start >= minimumCentis || end == next, qPrintable(where));
            } else {
                // Nothing follows the last row and no track end is passed, so here the rounded end
                // and the minimum length hold without exception.
                QVERIFY2(end >= roundedEnd, qPrintable(where));
                QVERIFY2(end - start >= minimumCentis, qPrintable(where));
            }
        }
    }
}

void TestTimeline::preciseRefusesUnusableTimes_data()
{
    QTest::addColumn<QList<double>>("times");

    QTest::newRow("not a number") << QList<double>{0.0, std::nan("")};
    QTest::newRow("infinite") << QList<double>{std::numeric_limits<double>::infinity(), 1.0};
    QTest::newRow("negative") << QList<double>{-1.0, 1.0};
    // 3e7 seconds would fit an int, but as hundredths they are 3e9, above the limit of 2147483647.
    // The check has to be made on the scaled value.
    QTest::newRow("beyond the hundredths of an int") << QList<double>{0.0, 3e7};
}

void TestTimeline::preciseRefusesUnusableTimes()
{
    QFETCH(QList<double>, times);
    try {
        ::precisetimeline(times);
        QFAIL("an unusable time was taken");
    } catch (const SubtitlesError &error) {
        // The message must say at which position of the list the bad time stands; nothing else of
        // its wording is fixed.
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("position ")), error.what());
    }
}

void TestTimeline::trackendcentis_data()
{
    QTest::addColumn<double>("seconds"); // NaN: not known
    QTest::addColumn<int>("centis");     // -1: nothing

    QTest::newRow("not known") << std::nan("") << -1;
    QTest::newRow("whole hundredths") << 5.2 << 520;
    // The track end is rounded down, 5209 ms to 520, so a row held on to it does not run past the
    // real end. The ends of segments are rounded up.
    QTest::newRow("rounded down") << 5.209 << 520;
    // 4.9999999999 s lies within drift of 5 s and gives 500, where plain cutting would give 499.
    QTest::newRow("drift") << 4.9999999999 << 500;
    QTest::newRow("negative") << -1.0 << -1;
    // 1e14 hundredths do not fit an int. A length that cannot be used gives nothing instead of an
    // exception, unlike the unusable times given to precisetimeline(): the track end is optional
    // there, and rows can be made without it.
    QTest::newRow("too long") << 1e12 << -1;
}

void TestTimeline::trackendcentis()
{
    QFETCH(double, seconds);
    QFETCH(int, centis);
    // NaN in the table stands for an empty optional, so the call here covers "not known". The
    // check at the end passes a real NaN inside the optional, which must also come out as nothing.
    const std::optional<double> given = std::isnan(seconds) ? std::nullopt : std::optional<double>(seconds);
    const std::optional<int> end = ::trackendcentis(given);
    QCOMPARE(end.value_or(-1), centis);
    if (std::isnan(seconds))
        QCOMPARE(::trackendcentis(std::optional<double>(seconds)).value_or(-1), -1);
}

QTEST_GUILESS_MAIN(TestTimeline)
#include "tst_timeline.moc"
