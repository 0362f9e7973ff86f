// Time texts of the table and of the documents: whole seconds written,
// typed texts read strictly, milliseconds read and shown.

#include "assdocument.h"
#include "subtitlerows.h"
#include "subtitleserror.h"

#include <QtTest>

using subtitlerows::errorText;

// Checks the four functions of AssDocument that turn times into text and back. timetext writes
// whole seconds and centitext writes milliseconds rounded to hundredths; timech reads a text as
// whole seconds and timemillis reads it as milliseconds. Both readers must accept and refuse the
// same texts, so one table of bad texts is run through both, and each good text for timemillis is
// read by timech as well. What centitext writes is read back by timemillis, which ties the two
// directions together. Refused input is reported by a SubtitlesError.
class TestAssTime : public QObject {
    Q_OBJECT

private slots:
    void timetext_data();
    void timetext();
    void timetextRefusesNegative();
    void timech_data();
    void timech();
    void timechInvalid_data();
    void timechInvalid();
    void timemillis_data();
    void timemillis();
    void centitext_data();
    void centitext();
    void centitextRefusesNegative();
};

// The input is whole seconds, so the hundredths are 00 in each row.
void TestAssTime::timetext_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0 << QStringLiteral("00:00:00.00");
    QTest::newRow("65") << 65 << QStringLiteral("00:01:05.00");
    // 3725 = 1 × 3600 + 2 × 60 + 5.
    QTest::newRow("3 725") << 3725 << QStringLiteral("01:02:05.00");
    QTest::newRow("last second of a day") << 86399 << QStringLiteral("23:59:59.00");
    // 90000 s are 25 hours, and 25 modulo 24 is 1, so the text starts again after 86399. centitext
    // differs here: it keeps the 25.
    QTest::newRow("90 000, hours modulo 24") << 90000 << QStringLiteral("01:00:00.00");
}

void TestAssTime::timetext()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(AssDocument::timetext(seconds), text);
}

// Zero is the lowest value accepted, so -1 is the nearest one that must throw.
void TestAssTime::timetextRefusesNegative()
{
    QVERIFY_EXCEPTION_THROWN(AssDocument::timetext(-1), SubtitlesError);
}

void TestAssTime::timech_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds");

    // The fraction is cut off, not rounded: 65.99 s give 65.
    QTest::newRow("fraction dropped") << QStringLiteral("00:01:05.99") << qint64(65);
    QTest::newRow("one digit each") << QStringLiteral("1:2:3") << qint64(3723);
    QTest::newRow("leading blank") << QStringLiteral(" 00:00:07.00") << qint64(7);
    QTest::newRow("blanks around the whole text") << QStringLiteral("\t 00:00:07.00 \t") << qint64(7);
    QTest::newRow("no fraction") << QStringLiteral("0:0:5") << qint64(5);
    // Minutes and seconds have no upper limit of 59; they are simply multiplied and added, here 75
    // × 60 = 4500.
    QTest::newRow("minutes past 59") << QStringLiteral("00:75:00.00") << qint64(4500);
    QTest::newRow("seconds past 59") << QStringLiteral("0:0:125") << qint64(125);
    QTest::newRow("long fraction") << QStringLiteral("0:0:9.999999") << qint64(9);
    // Twelve digits are the most a part may have. The product is about 3.6e15, far beyond 32 bits,
    // so the seconds are qint64.
    QTest::newRow("twelve digits") << QStringLiteral("999999999999:0:0") << qint64(999999999999) * 3600;
    // The limit counts digits after the leading zeros, so this long part is just 1 hour.
    QTest::newRow("leading zeros do not count as digits") << QStringLiteral("0000000000000001:0:0") << qint64(3600);
}

void TestAssTime::timech()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(AssDocument::timech(text), seconds);
}

// Texts that both readers must refuse. The grammar these rows fix is three parts of plain ASCII
// digits with colons between them, then perhaps a dot or comma with at least one digit; blanks are
// allowed only around the whole text.
void TestAssTime::timechInvalid_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("one colon") << QStringLiteral("00:05");
    QTest::newRow("letters") << QStringLiteral("00:aa:05");
    QTest::newRow("empty") << QString();
    QTest::newRow("empty parts") << QStringLiteral("::");
    QTest::newRow("empty seconds") << QStringLiteral("00:00:");
    QTest::newRow("fraction only") << QStringLiteral("00:00:.5");
    QTest::newRow("blank seconds") << QStringLiteral("00:00: ");
    QTest::newRow("sign only") << QStringLiteral("00:-:00");
    QTest::newRow("two signs") << QStringLiteral("+-1:00:00");
    QTest::newRow("blank after the sign") << QStringLiteral("- 1:00:00");
    QTest::newRow("blank inside") << QStringLiteral("1 0:00:00");
    QTest::newRow("exponent") << QStringLiteral("1e2:00:00");
    QTest::newRow("hexadecimal") << QStringLiteral("0x1:00:00");
    QTest::newRow("underscore") << QStringLiteral("1_0:00:00");
    // This character is a digit to Unicode, and QChar::isDigit would say so too. The reader has to
    // compare with '0' to '9'.
    QTest::newRow("full-width digit") << QStringLiteral("１:00:00");
    QTest::newRow("fraction in the minutes") << QStringLiteral("00:01.5:00");
    QTest::newRow("comma for a colon") << QStringLiteral("00,00,05");
    // The smallest number with thirteen digits, one past the largest part accepted.
    QTest::newRow("thirteen digits") << QStringLiteral("1000000000000:00:00");
    // The text looks like the place markers of QString::arg. An error message built with chained
    // arg() calls could replace them, and the check for the quoted text would then fail.
    QTest::newRow("percent signs") << QStringLiteral("%1:%2:%3");
    QTest::newRow("a further field") << QStringLiteral("00:00:05.00:99:xx");
    QTest::newRow("a fourth part") << QStringLiteral("0:0:0:5");
    // Any sign is refused, even a plus or the sign of a zero, so a result can never be negative.
    QTest::newRow("signs") << QStringLiteral("+1:-1:+0");
    QTest::newRow("negative hours") << QStringLiteral("-1:00:00.00");
    QTest::newRow("negative zero") << QStringLiteral("-0:00:00");
    // A blank next to a colon is refused, while the same blank at either end of the whole text is
    // accepted.
    QTest::newRow("blanks around every part") << QStringLiteral(" 1 : 2 :\t3 .5");
    QTest::newRow("blank before the fraction") << QStringLiteral("0:0:9 .5");
    QTest::newRow("dot right after the seconds") << QStringLiteral("0:0:9.");
    QTest::newRow("two dots") << QStringLiteral("0:0:9.5.5");
    QTest::newRow("comma after the fraction") << QStringLiteral("00:00:05.5,");
    QTest::newRow("comma and dot") << QStringLiteral("00:00:05,.5");
    QTest::newRow("letter after the fraction") << QStringLiteral("00:00:05.00x");
    // A line break in a time would split the line it is written into.
    QTest::newRow("line break inside") << QStringLiteral("00:00:05.00\n00:00:06.00");
    // Would become further fields of the event line it is written into.
    QTest::newRow("event fields smuggled in") << QStringLiteral("00:00:01.5,99:00:00.00,x,,0,0,0,,injected");
}

void TestAssTime::timechInvalid()
{
    QFETCH(QString, text);
    // Both readers have the same signature, so they can share a list of function pointers; the
    // name is kept for the failure text.
    const QList<std::pair<const char *, qint64 (*)(const QString &)>> readers = {
        {"timech", AssDocument::timech},
        {"timemillis", AssDocument::timemillis},
    };
    for (const auto &[name, read] : readers) {
        // QFAIL does not throw by default but records the failure and returns from the slot, so
        // the catch below sees only errors from the reader.
        try {
            const qint64 value = read(text);
            QFAIL(qPrintable(QStringLiteral("%1 accepted it as %2").arg(QLatin1String(name)).arg(value)));
        } catch (const SubtitlesError &error) {
            // The message must quote the refused text unchanged. The expected part is joined with
            // + and not with arg(), so percent signs in the text stay as they are. For the empty
            // text it is just two quotes.
            QVERIFY2(errorText(error).contains(QLatin1Char('"') + text + QLatin1Char('"')), error.what());
        }
    }
}

void TestAssTime::timemillis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("millis");

    QTest::newRow("no fraction") << QStringLiteral("0:0:5") << qint64(5000);
    QTest::newRow("one digit") << QStringLiteral("00:00:01.5") << qint64(1500);
    // The fraction counts by place, not as a number of hundredths or milliseconds: .05 is 50 ms,
    // while .5 is 500 ms.
    QTest::newRow("two digits") << QStringLiteral("00:00:01.05") << qint64(1050);
    QTest::newRow("three digits") << QStringLiteral("00:00:01.123") << qint64(1123);
    // Digits after the third are cut off: .9999 gives 999 ms and no carry into the seconds.
    QTest::newRow("digits past the third dropped") << QStringLiteral("00:00:01.9999") << qint64(1999);
    QTest::newRow("table form") << QStringLiteral("01:02:03.45") << qint64(3723450);
    // The forms users type: a comma reads as the dot, the fraction as a
    // decimal fraction whatever its digits.
    QTest::newRow("one-digit hours") << QStringLiteral("0:00:07") << qint64(7000);
    QTest::newRow("one digit after a dot") << QStringLiteral("00:00:04.5") << qint64(4500);
    QTest::newRow("one digit after a comma") << QStringLiteral("00:00:04,5") << qint64(4500);
    QTest::newRow("two digits after a comma") << QStringLiteral("00:00:04,56") << qint64(4560);
    QTest::newRow("three digits after a comma") << QStringLiteral("00:00:04,560") << qint64(4560);
    QTest::newRow("minutes past 59") << QStringLiteral("00:75:00.00") << qint64(4500000);
    QTest::newRow("blanks around") << QStringLiteral(" 00:00:07.25 ") << qint64(7250);
    // The largest input the limit of twelve digits allows. The sum is about 3.66e18 and fits below
    // the qint64 maximum of about 9.22e18; with thirteen digits it would be ten times as large and
    // overflow.
    QTest::newRow("twelve digits of hours")
        << QStringLiteral("999999999999:999999999999:999999999999.999")
        << qint64(999999999999) * 3600000 + qint64(999999999999) * 60000 + qint64(999999999999) * 1000 + 999;
}

void TestAssTime::timemillis()
{
    QFETCH(QString, text);
    QFETCH(qint64, millis);
    QCOMPARE(AssDocument::timemillis(text), millis);
    // The same text in whole seconds is the milliseconds divided without rounding: 1999 / 1000 =
    // 1.
    QCOMPARE(AssDocument::timech(text), millis / 1000);
}

// Hundredths are rounded half up, which is (millis + 5) / 10: 1004 gives 100 and 1005 gives 101.
void TestAssTime::centitext_data()
{
    QTest::addColumn<qint64>("millis");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00:00.00");
    QTest::newRow("4 ms rounds down") << qint64(1004) << QStringLiteral("00:00:01.00");
    QTest::newRow("5 ms rounds up") << qint64(1005) << QStringLiteral("00:00:01.01");
    // 1995 ms round to 200 hundredths. Rounding must come before the split into parts, or the text
    // would show 100 hundredths after 1 second.
    QTest::newRow("carry into the seconds") << qint64(1995) << QStringLiteral("00:00:02.00");
    QTest::newRow("carry into the hours") << qint64(3599995) << QStringLiteral("01:00:00.00");
    QTest::newRow("table form") << qint64(3723450) << QStringLiteral("01:02:03.45");
    QTest::newRow("hours past a day are kept") << qint64(90000000) << QStringLiteral("25:00:00.00");
    // Two digits are the least width of the hours, not the most.
    QTest::newRow("three digits of hours") << qint64(100) * 3600000 + 10 << QStringLiteral("100:00:00.01");
}

void TestAssTime::centitext()
{
    QFETCH(qint64, millis);
    QFETCH(QString, text);
    QCOMPARE(AssDocument::centitext(millis), text);
    // What the table shows reads back as the same centiseconds.
    QCOMPARE(AssDocument::timemillis(text), (millis + 5) / 10 * 10);
}

// Rounding alone would hide this input, as (-1 + 5) / 10 is 0, so the sign has to be checked on
// the milliseconds as given.
void TestAssTime::centitextRefusesNegative()
{
    QVERIFY_EXCEPTION_THROWN(AssDocument::centitext(-1), SubtitlesError);
}

QTEST_GUILESS_MAIN(TestAssTime)
#include "tst_asstime.moc"
