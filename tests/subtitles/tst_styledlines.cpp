// The player's document kept line by line: after every kind of change of
// the rows (a cell, rows inserted or removed anywhere, a reset, the karaoke
// mode or another style), its text is byte for byte the burn-in's document
// of the rows as the table shows them, a stretch of it the same header and
// lines of the rows in the stretch, and a row the burn-in refuses is
// refused with the same words, its number counted afresh.

#include "assdocument.h"
#include "styledlines.h"
#include "subtitlemodel.h"
#include "subtitleserror.h"

#include <QtTest>
#include <functional>
#include <variant>

namespace {

// Goes through timedrow, so the row carries the times in milliseconds, startMs and endMs, which
// the stretch check reads, as well as the three cell texts.
TimedRow row(const QString &start, const QString &end, const QString &text)
{
    return timedrow({start, end, text});
}

// Rows of every kind the table holds.
QVector<TimedRow> sampleRows()
{
    // The changes below address these rows by index, so their order matters: 3 is the path with
    // backslashes, 5 the empty text of no duration, and 7 the last row.
    return {
        row(QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.00"), QStringLiteral("整秒")),
        row(QStringLiteral("00:00:02.01"), QStringLiteral("00:00:02.99"), QStringLiteral("百分之一秒")),
        // Typed to the millisecond: the documents take the hundredths shown.
        row(QStringLiteral("00:00:03,567"), QStringLiteral("0:00:04.5"), QStringLiteral("A {hidden} B")),
        row(QStringLiteral("00:00:05.00"), QStringLiteral("00:00:06.00"), QStringLiteral("C:\\new\\Ngame")),
        row(QStringLiteral("00:00:06.00"), QStringLiteral("00:00:07.00"), QStringLiteral("两行\n第二行")),
        row(QStringLiteral("00:00:07.00"), QStringLiteral("00:00:07.00"), QString()),
        // Ends before it starts by less than a hundredth: equal as shown.
        row(QStringLiteral("00:00:08.004"), QStringLiteral("00:00:08.001"), QStringLiteral("几乎")),
        row(QStringLiteral("01:02:03.45"), QStringLiteral("01:02:04.00"), QStringLiteral("一小时后")),
    };
}

// The mode is chosen by the text in ifkaraok, not by a flag. The colour is a parameter so that a
// restyle can keep the mode and still change the document.
SubtitleStyle styleOf(bool karaoke, const QString &colour = QStringLiteral("&H0000ff"))
{
    SubtitleStyle style;
    style.font = QStringLiteral("WenQuanYi Zen Hei");
    style.fontsize = QStringLiteral("30");
    style.PrimaryColour = colour;
    style.SecondaryColour = QStringLiteral("&Hffffff");
    style.alignment = QStringLiteral("2");
    style.fontspace = 2;
    style.ifkaraok = karaoke ? QStringLiteral("卡拉OK模式") : QStringLiteral("普通模式");
    return style;
}

// The burn-in takes plain subtitle rows. Deriving them from the same timed rows that the lines
// work on keeps the two sides of the comparison on one table.
SubtitleRows textsOf(const QVector<TimedRow> &rows)
{
    SubtitleRows texts;
    for (const TimedRow &timed : rows)
        texts.append(subtitlerow(timed));
    return texts;
}

// The document, or the words it was refused with.
QString outcome(const std::function<QString()> &make)
{
    // Turning a refusal into text lets one string comparison cover both results, the document and
    // the wording of the error. Another type of exception would pass through and not count as a
    // refusal.
    try {
        return make();
    } catch (const SubtitlesError &error) {
        // The stretch check recognises a refused table by the start of this prefix, so the two
        // must change together.
        return QStringLiteral("refused: ") + QString::fromUtf8(error.what());
    }
}

// One change of the rows, made on them and told to the lines.
struct Change {
    // Names the step in the message when a comparison fails.
    QString what;
    // Each change alters the rows first and tells the lines afterwards. The calls on the lines
    // carry row numbers but no contents, so the new texts can come only from the vector the lines
    // were built on.
    std::function<void(QVector<TimedRow> &rows, StyledLines &lines, SubtitleStyle &style)> apply;
};

Change setRow(int at, TimedRow to)
{
    // The row is captured by value, since the change is run after the data function and its local
    // rows are gone.
    return {QStringLiteral("row %1 changed").arg(at), [at, to](QVector<TimedRow> &rows, StyledLines &lines, SubtitleStyle &) {
                rows[at] = to;
                lines.changed(at, at);
            }};
}

Change insertRows(int at, QVector<TimedRow> added)
{
    return {QStringLiteral("%1 rows inserted at %2").arg(added.size()).arg(at),
            [at, added](QVector<TimedRow> &rows, StyledLines &lines, SubtitleStyle &) {
                // Inserting at a growing index keeps the added rows in their given order.
                for (int i = 0; i < added.size(); ++i)
                    rows.insert(at + i, added.at(i));
                // The last index is inclusive: two rows inserted at 4 are told as 4 to 5.
                lines.inserted(at, at + int(added.size()) - 1);
            }};
}

Change removeRows(int at, int count)
{
    return {QStringLiteral("%1 rows removed at %2").arg(count).arg(at),
            [at, count](QVector<TimedRow> &rows, StyledLines &lines, SubtitleStyle &) {
                rows.remove(at, count);
                // The range holds the indices from before the removal, inclusive: three rows
                // removed at 2 are told as 2 to 4.
                lines.removed(at, at + count - 1);
            }};
}

Change resetTo(QVector<TimedRow> to)
{
    return {QStringLiteral("reset"), [to](QVector<TimedRow> &rows, StyledLines &lines, SubtitleStyle &) {
                // Assigns into the same vector object, so the lines still look at the right table
                // after the reset.
                rows = to;
                lines.reset();
            }};
}

Change restyle(SubtitleStyle to)
{
    return {QStringLiteral("style %1").arg(to.ifkaraok), [to](QVector<TimedRow> &, StyledLines &lines, SubtitleStyle &style) {
                // The expected document is built from this style and the kept one from the style
                // handed to the lines, so both have to be replaced.
                style = to;
                lines.setstyle(to);
            }};
}

} // namespace

// Lets a test column hold the changes. It has to stand outside the namespace and after the
// complete definition of Change.
Q_DECLARE_METATYPE(QList<Change>)

class StyledLinesTest : public QObject {
    Q_OBJECT
private slots:
    void followsEveryChangeAsTheBurnInWritesIt_data();
    void followsEveryChangeAsTheBurnInWritesIt();
};

void StyledLinesTest::followsEveryChangeAsTheBurnInWritesIt_data()
{
    QTest::addColumn<QVector<TimedRow>>("start");
    QTest::addColumn<bool>("karaoke");
    QTest::addColumn<QList<Change>>("changes");

    const QVector<TimedRow> rows = sampleRows();
    // Ends a whole second before it starts, unlike the sample row whose 3 ms disappear in the
    // hundredths.
    const TimedRow reversed = row(QStringLiteral("00:00:09.00"), QStringLiteral("00:00:08.00"), QStringLiteral("倒"));
    // The seconds begin with a letter O, not a zero.
    const TimedRow unread = row(QStringLiteral("00:00:O1.00"), QStringLiteral("00:00:02.00"), QStringLiteral("错"));
    const TimedRow plain = row(QStringLiteral("00:00:10.00"), QStringLiteral("00:00:11.50"), QStringLiteral("新的"));

    QTest::newRow("cells edited, karaoke") << rows << true
                                           << QList<Change>{setRow(0, plain), setRow(7, row(QStringLiteral("0:0:5"), QStringLiteral("0:0:6"), QStringLiteral("{\\K15}")))};
    // The second change puts the old row back, so the text must return to that of the start.
    QTest::newRow("cells edited, normal") << rows << false << QList<Change>{setRow(3, plain), setRow(3, rows.at(3))};
    // The table grows from 8 rows to 9 and then 11, so the last insertion at 11 appends.
    QTest::newRow("rows inserted at the start, middle and end")
        << rows << true
        << QList<Change>{insertRows(0, {plain}), insertRows(4, {plain, rows.at(2)}), insertRows(11, {plain})};
    // Leaves 7, 4, 3 and finally 0 rows; the third step removes the last row of four.
    QTest::newRow("rows removed anywhere") << rows << false
                                           << QList<Change>{removeRows(0, 1), removeRows(2, 3), removeRows(3, 1), removeRows(0, 3)};
    // The reversed row moves from index 5 to 7, then to 6. The unread row joins it at 7, so the
    // table stays refused until both have been replaced.
    QTest::newRow("a refused row: its number follows the rows around it")
        << rows << false
        << QList<Change>{setRow(5, reversed), insertRows(0, {plain, plain}), removeRows(0, 1), insertRows(7, {unread}),
                         setRow(7, plain), setRow(6, plain)};
    QTest::newRow("refused rows removed") << rows << true
                                          << QList<Change>{insertRows(2, {unread, reversed}), removeRows(2, 1), removeRows(2, 1)};
    QTest::newRow("the mode and the style changed")
        << rows << false
        << QList<Change>{restyle(styleOf(true)), setRow(1, plain), restyle(styleOf(true, QStringLiteral("&Hff0000"))),
                         restyle(styleOf(false)), insertRows(3, {plain})};
    QTest::newRow("reset, emptied, filled again")
        << rows << true << QList<Change>{resetTo({}), insertRows(0, {plain}), resetTo(rows), removeRows(0, int(rows.size()))};
    QTest::newRow("an empty table") << QVector<TimedRow>{} << false << QList<Change>{insertRows(0, {reversed}), setRow(0, plain)};
}

void StyledLinesTest::followsEveryChangeAsTheBurnInWritesIt()
{
    QFETCH(QVector<TimedRow>, start);
    QFETCH(bool, karaoke);
    QFETCH(QList<Change>, changes);

    QVector<TimedRow> rows = start;
    SubtitleStyle style = styleOf(karaoke);
    // Built on the local rows, which are declared earlier and so outlive it.
    StyledLines lines(rows, style);
    // A failed check in here returns from the lambda only, which is why the loop below asks
    // whether the test has failed.
    const auto same = [&](const QString &when) {
        const QString expected = outcome([&] { return AssDocument::burnindocument(style, textsOf(rows)); });
        const QString kept = outcome([&] { return lines.text(); });
        QVERIFY2(kept == expected, qPrintable(when + QStringLiteral(":\n") + kept + QStringLiteral("\nexpected:\n") + expected));
        // A stretch: the header and the lines of the rows overlapping it.
        const qint64 from = 2500;
        const qint64 to = 6000;
        QString stretch = outcome([&] { return lines.parts(from, to).text(); });
        if (!expected.startsWith(QLatin1String("refused"))) {
            const QString header = AssDocument::headertext(style);
            // Taking event i for row i needs exactly one line per row, also for an empty text or
            // one with a line break.
            const QStringList events = expected.mid(header.size()).split(QLatin1Char('\n'));
            QString wanted = header;
            for (int row = 0; row < rows.size(); ++row)
                if (rows.at(row).endMs >= from && rows.at(row).startMs < to)
                    wanted += events.at(row) + QLatin1Char('\n');
            QVERIFY2(stretch == wanted, qPrintable(when + QStringLiteral(", stretch:\n") + stretch + QStringLiteral("\nexpected:\n") + wanted));
        } else {
            // A refused row refuses the stretch too, even if it lies outside it, as the reversed
            // one at 9 seconds does.
            QVERIFY2(stretch == expected, qPrintable(when + QStringLiteral(", stretch: ") + stretch));
        }
    };
    // Asks for the text before the first change, so that later steps act on lines already in use.
    same(QStringLiteral("at the start"));
    for (const Change &change : changes) {
        if (QTest::currentTestFailed())
            return;
        change.apply(rows, lines, style);
        same(change.what);
    }
}

QTEST_GUILESS_MAIN(StyledLinesTest)
#include "tst_styledlines.moc"
