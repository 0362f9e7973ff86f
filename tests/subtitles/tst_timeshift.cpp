// Shifting rows in time: amounts to the hundredth, rows that reach zero
// exactly, and a shift that would put any row before zero refused whole.

#include "subtitlerows.h"
#include "subtitleserror.h"
#include "timeshift.h"

#include <QtTest>

namespace {

// The bytes are taken as UTF-8, so the default text and the literals in the tables come through as
// Chinese. The default shows up again in the expected lines of the rows that give no text.
SubtitleRow row(const char *start, const char *end, const char *text = "字幕")
{
    return {QString::fromUtf8(start), QString::fromUtf8(end), QString::fromUtf8(text)};
}

using subtitlerows::describe;

} // namespace

class TestTimeShift : public QObject {
    Q_OBJECT

private slots:
    void amounts_data();
    void amounts();
    void badAmounts_data();
    void badAmounts();
    void shifts_data();
    void shifts();
    void refusals_data();
    void refusals();
};

void TestTimeShift::amounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("millis");
    QTest::addColumn<QString>("shown");

    // Each line is checked in both directions: the typed form to milliseconds, and these to the
    // shown form, which has a sign, two decimals and the unit whatever was typed.
    QTest::newRow("negative with one decimal") << QStringLiteral("-1.5") << qint64(-1500) << QStringLiteral("-1.50 s");
    QTest::newRow("positive with a sign") << QStringLiteral("+2") << qint64(2000) << QStringLiteral("+2.00 s");
    QTest::newRow("two decimals") << QStringLiteral("0.25") << qint64(250) << QStringLiteral("+0.25 s");
    QTest::newRow("a hundredth") << QStringLiteral("-0.01") << qint64(-10) << QStringLiteral("-0.01 s");
    QTest::newRow("no leading digit") << QStringLiteral(".5") << qint64(500) << QStringLiteral("+0.50 s");
    QTest::newRow("blanks around") << QStringLiteral(" 3 ") << qint64(3000) << QStringLiteral("+3.00 s");
    // Zero is shown with a plus, the sign of a shift that does not move rows earlier.
    QTest::newRow("zero") << QStringLiteral("0") << qint64(0) << QStringLiteral("+0.00 s");
    // 3725.07 s is over an hour, but the amount stays in seconds. The value has to come out as
    // exactly 3725070, with no millisecond lost to rounding.
    QTest::newRow("an hour and more") << QStringLiteral("-3725.07") << qint64(-3725070) << QStringLiteral("-3725.07 s");
}

void TestTimeShift::amounts()
{
    QFETCH(QString, typed);
    QFETCH(qint64, millis);
    QFETCH(QString, shown);
    QCOMPARE(shiftmillis(typed), millis);
    QCOMPARE(shifttext(millis), shown);
}

void TestTimeShift::badAmounts_data()
{
    QTest::addColumn<QString>("typed");
    // Refused are a sign or point without a digit, a third decimal, a comma, a unit, a doubled
    // sign, exponent and hex forms, a blank inside, and ten digits in a row.
    for (const char *typed : {"", "-", ".", "1.234", "1,5", "1.5s", "--1", "1e3", "0x10", "1 5", "1234567890"})
        QTest::newRow(typed) << QString::fromLatin1(typed);
}

void TestTimeShift::badAmounts()
{
    QFETCH(QString, typed);
    try {
        // An amount that reads without an exception goes on to QFAIL, so a silent default such as
        // 0 cannot pass the test.
        shiftmillis(typed);
        QFAIL("an amount was read");
    } catch (const SubtitlesError &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("\"%1\" is not an amount of seconds to the hundredth, such as -1.5 or 2.25").arg(typed));
    }
}

void TestTimeShift::shifts_data()
{
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<qint64>("millis");
    QTest::addColumn<QStringList>("shifted");

    // The second row carries over the hour: 00:59:59.50 + 1.50 s = 01:00:01.00.
    QTest::newRow("later") << SubtitleRows{row("00:00:01.00", "00:00:02.50"), row("00:59:59.50", "01:00:00.00", "末")}
                           << qint64(1500)
                           << QStringList{QStringLiteral("00:00:02.50|00:00:04.00|字幕"), QStringLiteral("01:00:01.00|01:00:01.50|末")};
    // 1.50 - 1.50 = 0 is still allowed; the limit is passed only below zero.
    QTest::newRow("earlier, the first row to zero exactly")
        << SubtitleRows{row("00:00:01.50", "00:00:03.00"), row("00:00:04.00", "00:00:05.25")} << qint64(-1500)
        << QStringList{QStringLiteral("00:00:00.00|00:00:01.50|字幕"), QStringLiteral("00:00:02.50|00:00:03.75|字幕")};
    // The times come back in the full form even when typed short: 0:0:9,5 is 9.50 s, and 10 ms
    // earlier gives 00:00:09.49.
    QTest::newRow("times as typed in other forms") << SubtitleRows{row("0:0:5", "0:0:9,5")} << qint64(-10)
                                                   << QStringList{QStringLiteral("00:00:04.99|00:00:09.49|字幕")};
    // Here the end is the earlier time, and it is the one that reaches zero: 3.00 - 3.00. The
    // reversed order itself is no reason to refuse.
    QTest::newRow("a row that ends before it starts keeps its order")
        << SubtitleRows{row("00:00:05.00", "00:00:03.00")} << qint64(-3000) << QStringList{QStringLiteral("00:00:02.00|00:00:00.00|字幕")};
    QTest::newRow("nothing") << SubtitleRows{} << qint64(-1000) << QStringList{};
}

void TestTimeShift::shifts()
{
    QFETCH(SubtitleRows, rows);
    QFETCH(qint64, millis);
    QFETCH(QStringList, shifted);
    QCOMPARE(describe(shiftedrows(rows, millis)), shifted);
    // The same rows in their timed form go through shiftrefusal(), so the check and the move have
    // to agree on what is allowed.
    QVector<TimedRow> timed;
    for (const SubtitleRow &each : rows)
        timed << timedrow(each);
    QVERIFY(!shiftrefusal(timed, millis));
}

void TestTimeShift::refusals_data()
{
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<qint64>("millis");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("message");

    // 1.49 - 1.50 = -0.01 s. The first row alone could move to 1.50, but one row below zero stops
    // the whole shift. The index counts from 0, the message from 1.
    QTest::newRow("a hundredth before zero")
        << SubtitleRows{row("00:00:03.00", "00:00:04.00"), row("00:00:01.49", "00:00:02.00")} << qint64(-1500) << 1 << false
        << QStringLiteral("a shift of -1.50 s would move row 2 (00:00:01.49 --> 00:00:02.00) to -00:00:00.01, before the start of "
                          "the video, so no row was moved");
    QTest::newRow("a row at zero moved earlier") << SubtitleRows{row("00:00:00.00", "00:00:01.00")} << qint64(-10) << 0 << false
                                                << QStringLiteral("a shift of -0.01 s would move row 1 (00:00:00.00 --> 00:00:01.00) "
                                                                  "to -00:00:00.01, before the start of the video, so no row was moved");
    // The start would go to 3.00 and the end to -1.00; the message names the time that falls below
    // zero, not the start.
    QTest::newRow("the end of a row that ends before it starts")
        << SubtitleRows{row("00:00:05.00", "00:00:01.00")} << qint64(-2000) << 0 << false
        << QStringLiteral("a shift of -2.00 s would move row 1 (00:00:05.00 --> 00:00:01.00) to -00:00:01.00, before the start of "
                          "the video, so no row was moved");
    // The shift is to later, so no time could fall below zero; the unread time alone stops it. The
    // message quotes the time as typed.
    QTest::newRow("a time that cannot be read") << SubtitleRows{row("00:00:05.00", "00:00:06.00"), row("1:xx", "00:00:08.00")}
                                                << qint64(1000) << 1 << true
                                                << QStringLiteral("row 2 (1:xx --> 00:00:08.00): its times cannot be read, so no row "
                                                                  "was moved");
}

void TestTimeShift::refusals()
{
    QFETCH(SubtitleRows, rows);
    QFETCH(qint64, millis);
    QFETCH(int, index);
    QFETCH(bool, unreadable);
    QFETCH(QString, message);
    QVector<TimedRow> timed;
    for (const SubtitleRow &each : rows)
        timed << timedrow(each);
    const std::optional<ShiftRefusal> refusal = shiftrefusal(timed, millis);
    // Checked before the refusal is read, since the lines below dereference the optional.
    QVERIFY(refusal);
    QCOMPARE(refusal->index, index);
    QCOMPARE(refusal->unreadable, unreadable);
    try {
        // The same case through shiftedrows(), which reports the refusal by an exception with the
        // full message instead of a value.
        shiftedrows(rows, millis);
        QFAIL("the rows were moved");
    } catch (const SubtitlesError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

QTEST_GUILESS_MAIN(TestTimeShift)
#include "tst_timeshift.moc"
