// Subtitle files as they come from anywhere: every common encoding (made
// with iconv from UTF-8 texts), what an import says it did, the rows that end
// before they start, and the files written from the table.

#include "assdocument.h"
#include "fixtures.h"
#include "subrip.h"
#include "subtitlefile.h"
#include "subtitleimport.h"
#include "subtitlerows.h"
#include "subtitleserror.h"

#include <QtTest>

// Feeds subtitle text to the import in many encodings and damaged forms, then compares the rows,
// the encoding name, the counts and the report lines with expected values. The expected rows are
// built from the same texts as the input, so a decoding slip shows up as a differing row. Each
// test with a matching _data function runs once per row of that table, while the other tests carry
// their input themselves. Refused input must raise SubtitlesError with an exact message, and the
// last test writes files and imports them again.
Q_DECLARE_METATYPE(SubtitleRows)
Q_DECLARE_METATYPE(SubtitleImport)

namespace {

using subtitlerows::describe;
using subtitlerows::errorText;

// A SubRip document of three entries with these texts, CR LF line ends as
// Windows editors write them.
QString subrip(const QStringList &texts)
{
    // Entry i runs from second 2i to 2i+1.5, so entry 1 reads 00:00:02,000 --> 00:00:03,500. The
    // template has room for one digit of seconds, which limits the list to five texts. The text is
    // filled in last, so a percent sign in it can't be taken for a placeholder.
    QString document;
    for (int i = 0; i < texts.size(); ++i)
        document += QStringLiteral("%1\r\n00:00:0%2,000 --> 00:00:0%3,500\r\n%4\r\n\r\n").arg(i + 1).arg(2 * i).arg(2 * i + 1).arg(texts.at(i));
    return document;
}

// Builds what describe() must give for the document subrip() makes of the same texts. The two
// share their time arithmetic and have to change together: ,500 there is .50 here.
QStringList rowsOf(const QStringList &texts)
{
    QStringList rows;
    for (int i = 0; i < texts.size(); ++i) {
        // A copy, because replace() below changes the string in place and the list is const.
        QString text = texts.at(i);
        // Line breaks inside a row are a bare \n, whatever line ends the file had.
        rows << QStringLiteral("00:00:0%1.00|00:00:0%2.50|").arg(2 * i).arg(2 * i + 1) + text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    return rows;
}

// The first text has two lines, so it also checks breaks within an entry. brokenUtf8ReadsThrough()
// counts on 我们 standing exactly once in each of the first two texts and not in the third.
const QStringList simplified = {
    QStringLiteral("大家好，欢迎来到我们的频道。\r\nHello everyone, welcome to our channel."),
    QStringLiteral("今天我们来聊一聊字幕文件的编码问题。"),
    QStringLiteral("很多中文字幕文件使用的是国标编码，也有很多是繁体的。"),
};
// Traditional characters, since Big5 has no codes for many of the simplified ones above.
const QStringList traditional = {
    QStringLiteral("大家好，歡迎來到我們的頻道。"),
    QStringLiteral("今天我們來聊一聊字幕檔案的編碼問題。"),
    QStringLiteral("很多中文字幕檔案使用的是大五碼，也有很多是簡體的。"),
};
// Cantonese characters that only the Hong Kong supplement holds.
const QStringList hongKong = {
    traditional.at(0),
    traditional.at(1),
    QStringLiteral("我哋一齊去飲茶啦，佢講嘅嘢好啱。"),
};
const QStringList japanese = {
    QStringLiteral("皆さん、こんにちは。字幕のテストです。"),
    QStringLiteral("今日は文字コードについて話しましょう。"),
    QStringLiteral("日本語の字幕ファイルはシフトJISが多いです。"),
};
const QStringList korean = {
    QStringLiteral("안녕하세요, 여러분. 자막 시험입니다."),
    QStringLiteral("오늘은 문자 인코딩에 대해 이야기합시다."),
    QStringLiteral("한국어 자막 파일은 완성형 코드가 많습니다."),
};
// The curly apostrophe, the long dash and the euro sign are at 0x92, 0x97 and 0x80 in
// windows-1252, where ISO-8859-1 has only control codes. They tell the two apart.
const QStringList western = {
    QStringLiteral("Bonjour à tous, voilà l’été déjà."),
    QStringLiteral("« Très bien », dit-il — ça coûte 5 €."),
    QStringLiteral("Grüße aus Köln, señor Núñez!"),
};

} // namespace

// QtTest runs the private slots as tests and calls a slot named like a test plus _data first, to
// fill its table. Renaming one of such a pair without the other leaves the test with no rows to
// fetch.
class TestSubtitleImport : public QObject {
    Q_OBJECT

private slots:
    void encodings_data();
    void encodings();
    void brokenUtf8ReadsThrough();
    void undecodable_data();
    void undecodable();
    void report_data();
    void report();
    void reportOfAFile();
    void reversedRows_data();
    void reversedRows();
    void writeSubtitleFiles();
};

void TestSubtitleImport::encodings_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("iconv");    // the encoding iconv writes
    QTest::addColumn<QByteArray>("mark");  // put in front of what iconv wrote
    // Empty for UTF-8, with or without a mark; the report then has no "read as" line.
    QTest::addColumn<QString>("encoding"); // what the import says

    QTest::newRow("UTF-8") << simplified << QStringLiteral("UTF-8") << QByteArray() << QString();
    // The rows must come out as without the mark, so it may not end up in front of the first
    // entry's number.
    QTest::newRow("UTF-8 with a byte-order mark") << simplified << QStringLiteral("UTF-8") << QByteArray("\xEF\xBB\xBF") << QString();
    QTest::newRow("GB18030") << simplified << QStringLiteral("GB18030") << QByteArray() << QStringLiteral("GB18030");
    // GB18030 extends GBK, so one decoder serves both and the name reported differs from the one
    // iconv was given.
    QTest::newRow("GBK, read as GB18030") << simplified << QStringLiteral("GBK") << QByteArray() << QStringLiteral("GB18030");
    // The same with Big5, which is reported under the name of its Hong Kong extension.
    QTest::newRow("Big5, read as Big5-HKSCS") << traditional << QStringLiteral("BIG5") << QByteArray() << QStringLiteral("Big5-HKSCS");
    QTest::newRow("Big5-HKSCS") << hongKong << QStringLiteral("BIG5-HKSCS") << QByteArray() << QStringLiteral("Big5-HKSCS");
    // iconv writes no mark when the byte order is part of the name, so the mark is put in front by
    // hand.
    QTest::newRow("UTF-16 LE") << simplified << QStringLiteral("UTF-16LE") << QByteArray("\xFF\xFE") << QStringLiteral("UTF-16LE");
    QTest::newRow("UTF-16 BE") << simplified << QStringLiteral("UTF-16BE") << QByteArray("\xFE\xFF") << QStringLiteral("UTF-16BE");
    // This mark begins with the two bytes of the UTF-16 LE mark, so the longer one has to win. The
    // size 4 is needed because the literal holds NULs: without it the array would stop after FF FE
    // and be the UTF-16 mark.
    QTest::newRow("UTF-32 LE") << simplified << QStringLiteral("UTF-32LE") << QByteArray("\xFF\xFE\0\0", 4)
                               << QStringLiteral("UTF-32LE");
    // Without the size this mark would be an empty array, as its first byte is NUL.
    QTest::newRow("UTF-32 BE") << simplified << QStringLiteral("UTF-32BE") << QByteArray("\0\0\xFE\xFF", 4)
                               << QStringLiteral("UTF-32BE");
    // From here on no mark helps: the encoding has to be told from the bytes alone.
    QTest::newRow("Shift_JIS") << japanese << QStringLiteral("SHIFT_JIS") << QByteArray() << QStringLiteral("Shift_JIS");
    QTest::newRow("EUC-KR") << korean << QStringLiteral("EUC-KR") << QByteArray() << QStringLiteral("EUC-KR");
    QTest::newRow("windows-1252") << western << QStringLiteral("WINDOWS-1252") << QByteArray() << QStringLiteral("windows-1252");
}

void TestSubtitleImport::encodings()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, iconv);
    QFETCH(QByteArray, mark);
    QFETCH(QString, encoding);

    const QByteArray converted = testsupport::encodeText(subrip(texts), iconv);
    // An empty result would leave nothing but the mark to import, so the test stops here.
    QVERIFY(!converted.isEmpty());
    // Made before the first file is written, since the file names below are relative.
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(testsupport::writeAll(QStringLiteral("talk.srt"), mark + converted));

    const SubtitleImport read = importSubtitleFile(QStringLiteral("talk.srt"));
    QCOMPARE(describe(read.rows), rowsOf(texts));
    QCOMPARE(read.encoding, encoding);
    QCOMPARE(read.undecodable, 0);
    QCOMPARE(importReport(read, QStringLiteral("talk.srt")),
             encoding.isEmpty() ? QStringList() : QStringList{QStringLiteral("talk.srt: read as ") + encoding});

    // An ASS document the same way.
    QString events = QStringLiteral("[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n");
    // The ASS form of the same entries: one-digit hours, hundredths instead of milliseconds, and
    // \N for a line break within the text. The expected rows are therefore the same as for SubRip.
    for (int i = 0; i < texts.size(); ++i)
        events += QStringLiteral("Dialogue: 0,0:00:0%1.00,0:00:0%2.50,Default,,0,0,0,,%3\r\n")
                      .arg(2 * i)
                      .arg(2 * i + 1)
                      .arg(QString(texts.at(i)).replace(QStringLiteral("\r\n"), QStringLiteral("\\N")));
    // Goes in as bytes with a name and no file, so both ways into the import are covered.
    const SubtitleImport ass = importSubtitleBytes(mark + testsupport::encodeText(events, iconv), QStringLiteral("talk.ass"));
    QCOMPARE(describe(ass.rows), rowsOf(texts));
    QCOMPARE(ass.encoding, encoding);
}

// Valid UTF-8 with a few bad bytes stays UTF-8, whatever a detector would
// make of it; the bad bytes are shown and counted.
void TestSubtitleImport::brokenUtf8ReadsThrough()
{
    QByteArray bytes = subrip(simplified).toUtf8();
    // FF and FE occur nowhere in valid UTF-8, so each is a bad byte by itself.
    bytes.replace("我们", "我\xFF\xFE们");
    const SubtitleImport read = importSubtitleBytes(bytes, QStringLiteral("talk.srt"));
    // Each bad byte shows as one U+FFFD. The word is in the first two rows only, which makes 2
    // rows x 2 bytes = 4 undecodable.
    QStringList rows = rowsOf(simplified);
    rows[0].replace(QStringLiteral("我们"), QStringLiteral("我\uFFFD\uFFFD们"));
    rows[1].replace(QStringLiteral("我们"), QStringLiteral("我\uFFFD\uFFFD们"));
    QCOMPARE(describe(read.rows), rows);
    QCOMPARE(read.encoding, QString());
    QCOMPARE(read.undecodable, 4);
    QCOMPARE(importReport(read, QStringLiteral("talk.srt")),
             QStringList{QStringLiteral("talk.srt: 4 characters could not be decoded and show as \uFFFD")});

    // The same at the very start, and a character cut short at the very end.
    bytes = "\xE5" + subrip(simplified).toUtf8() + "\xE5\xA4";
    // E5 opens a three-byte character. At the start the digit 1 follows, so E5 alone is bad; at
    // the end only E5 A4 is left, and both bytes count. That makes 1 + 2 = 3.
    const SubtitleImport cut = importSubtitleBytes(bytes, QStringLiteral("cut.srt"));
    QCOMPARE(cut.encoding, QString());
    // No row is lost: the first timing line still gives its row although the number line above it
    // counts as skipped.
    QCOMPARE(cut.rows.size(), 3);
    QCOMPARE(cut.skippedEntries, 1); // the first line no longer reads as a number
    QCOMPARE(cut.undecodable, 3);
}

void TestSubtitleImport::undecodable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray entry = QByteArray("1\n00:00:01,000 --> 00:00:02,000\nx\n");
    // fromRawData() copies nothing, which is fine for a literal as it lives as long as the
    // program. The bytes are "1" and a line feed in UTF-16 LE.
    const QByteArray utf16 = QByteArray::fromRawData("1\0\n\0", 4);
    // Four bytes and the x make 5, and UTF-16 needs an even number. The mark is not counted.
    QTest::newRow("UTF-16 cut in the middle of a character")
        << QByteArray("\xFF\xFE") + utf16 + "x"
        << QStringLiteral("talk.srt is UTF-16LE text (it starts with its byte-order mark) cut short: 5 bytes after the mark are no "
                          "whole number of characters");
    QTest::newRow("UTF-16 with half a character")
        << QByteArray("\xFE\xFF\0a\0\n\xDC\0\0b", 10)
        << QStringLiteral("talk.srt is not valid UTF-16BE (it starts with its byte-order mark): line 2 holds half a character");
    // The last four bytes are 0x110000, one past the highest code point. The message counts bytes
    // from 0 with the mark included: 4 for the mark and 4 for the a give byte 8.
    QTest::newRow("UTF-32 past U+10FFFF")
        << QByteArray("\xFF\xFE\0\0a\0\0\0\0\0\x11\0", 12)
        << QStringLiteral("talk.srt is not valid UTF-32LE (it starts with its byte-order mark): byte 8 starts no character");
    // D800 is half of a UTF-16 pair and no character in UTF-32, even though it is below the upper
    // limit.
    QTest::newRow("UTF-32 surrogate") << QByteArray("\0\0\xFE\xFF\0\0\xD8\0", 8)
                                      << QStringLiteral("talk.srt is not valid UTF-32BE (it starts with its byte-order mark): byte 4 "
                                                        "starts no character");
    // The literal is split because E is a hex digit and would be read as part of \x7F. Seven bytes
    // come before the first NUL, hence byte 7.
    QTest::newRow("binary file") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10)
                                 << QStringLiteral("talk.srt line 1 holds a NUL byte (byte 7): it is no text file, or UTF-16 or UTF-32 "
                                                   "text without a byte-order mark; a subtitle document is text");
    QTest::newRow("UTF-16 without a byte-order mark")
        << testsupport::encodeText(QString::fromUtf8(entry), QStringLiteral("UTF-16LE"))
        << QStringLiteral("talk.srt line 1 holds a NUL byte (byte 1): it is no text file, or UTF-16 or UTF-32 text without a "
                          "byte-order mark; a subtitle document is text");
    // One byte over the limit, 67108864 + 1. Line feeds only, so no NUL gets it refused for
    // another reason.
    QTest::newRow("too large") << QByteArray(64 * 1024 * 1024 + 1, '\n')
                               << QStringLiteral("talk.srt holds 67108865 bytes; subtitle documents of more than 67108864 bytes "
                                                 "(64 MB) are not read");
}

void TestSubtitleImport::undecodable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    // Both formats must refuse the bytes with the same words, apart from the file's name.
    for (const QString &name : {QStringLiteral("talk.srt"), QStringLiteral("talk.ass")}) {
        try {
            importSubtitleBytes(bytes, name);
            // QFAIL records the failure and returns, so an import that doesn't throw can't pass
            // unnoticed.
            QFAIL(qPrintable(name + QStringLiteral(" was read")));
        } catch (const SubtitlesError &error) {
            // Replaces in a copy, as the second name needs the message with talk.srt still in it.
            QCOMPARE(errorText(error), QString(message).replace(QStringLiteral("talk.srt"), name));
        }
    }
}

void TestSubtitleImport::report_data()
{
    QTest::addColumn<SubtitleImport>("import");
    QTest::addColumn<QStringList>("lines");

    // Makes an import that differs from a default one only in the fields the lambda sets, so each
    // row shows which field causes which line.
    const auto with = [](auto change) {
        SubtitleImport import;
        change(import);
        return import;
    };
    QTest::newRow("nothing to say") << SubtitleImport{} << QStringList{};
    QTest::newRow("encoding") << with([](SubtitleImport &i) { i.encoding = QStringLiteral("GB18030"); })
                              << QStringList{QStringLiteral("talk.srt: read as GB18030")};
    QTest::newRow("one undecodable") << with([](SubtitleImport &i) { i.undecodable = 1; })
                                     << QStringList{QStringLiteral("talk.srt: 1 character could not be decoded and shows as \uFFFD")};
    QTest::newRow("one skipped") << with([](SubtitleImport &i) {
        i.skippedEntries = 1;
        i.firstSkippedLine = 17;
    }) << QStringList{QStringLiteral("talk.srt: 1 entry could not be read and was skipped (line 17)")};
    // From two entries on the wording changes to the plural and the line is called the first.
    QTest::newRow("skipped") << with([](SubtitleImport &i) {
        i.skippedEntries = 2;
        i.firstSkippedLine = 17;
    }) << QStringList{QStringLiteral("talk.srt: 2 entries could not be read and were skipped (first at line 17)")};
    QTest::newRow("one drawing") << with([](SubtitleImport &i) { i.drawingEvents = 1; })
                                 << QStringList{QStringLiteral("talk.srt: 1 event left out (1 drawing)")};
    // The total is the sum of the kinds, 3 + 1 + 2 = 6. Kinds with a count of zero are not named,
    // as the rows around this one show.
    QTest::newRow("events of every kind") << with([](SubtitleImport &i) {
        i.drawingEvents = 3;
        i.emptyEvents = 1;
        i.duplicateEvents = 2;
    }) << QStringList{QStringLiteral("talk.srt: 6 events left out (3 drawings, 1 empty, 2 duplicates)")};
    QTest::newRow("one duplicate") << with([](SubtitleImport &i) { i.duplicateEvents = 1; })
                                   << QStringList{QStringLiteral("talk.srt: 1 event left out (1 duplicate)")};
    // Indexes count from 0 and the report from 1, so index 3 is row 4.
    QTest::newRow("one reversed row") << with([](SubtitleImport &i) { i.reversedRows = {3}; })
                                      << QStringList{QStringLiteral("talk.srt: row 4 ends before it starts")};
    // All seven are counted but only the first five listed, with an ellipsis for the rest.
    QTest::newRow("many reversed rows") << with([](SubtitleImport &i) { i.reversedRows = {0, 4, 5, 9, 10, 11, 12}; })
                                        << QStringList{QStringLiteral("talk.srt: 7 rows end before they start (rows 1, 5, 6, 10, 11, …)")};
    // Fixes the order of the lines as well: encoding, undecodable characters, skipped entries,
    // events left out, reversed rows.
    QTest::newRow("all at once") << with([](SubtitleImport &i) {
        i.encoding = QStringLiteral("UTF-16LE");
        i.undecodable = 2;
        i.skippedEntries = 3;
        i.firstSkippedLine = 1;
        i.emptyEvents = 2;
        i.reversedRows = {1, 2};
    }) << QStringList{QStringLiteral("talk.srt: read as UTF-16LE"),
                      QStringLiteral("talk.srt: 2 characters could not be decoded and show as \uFFFD"),
                      QStringLiteral("talk.srt: 3 entries could not be read and were skipped (first at line 1)"),
                      QStringLiteral("talk.srt: 2 events left out (2 empty)"),
                      QStringLiteral("talk.srt: 2 rows end before they start (rows 2, 3)")};
}

void TestSubtitleImport::report()
{
    QFETCH(SubtitleImport, import);
    QFETCH(QStringList, lines);

    QCOMPARE(importReport(import, QStringLiteral("talk.srt")), lines);
    // A line per fact: the window words the same facts.
    QCOMPARE(importNotes(import).size(), lines.size());
}

// A GBK file as found in the wild: one blank line too many, one too few, a
// timing that does not read and a row that ends before it starts.
void TestSubtitleImport::reportOfAFile()
{
    const QString document = QStringLiteral("1\r\n00:00:01,000 --> 00:00:03,000\r\n大家好，欢迎来到我们的频道。\r\n\r\n今天我们来聊一聊字幕。\r\n"
                                            "2\r\n00:00:03,000 --> 00:00:05,000\r\n很多中文字幕文件使用的是国标编码。\r\n\r\n"
                                            "3\r\n00:00:05,000 -> 00:00:07,000\r\n这一条读不出来。\r\n\r\n"
                                            "4\r\n00:00:09,000 --> 00:00:08,000\r\n<i>时间倒了</i>\r\n");
    const SubtitleImport read = importSubtitleBytes(testsupport::encodeText(document, QStringLiteral("GBK")), QStringLiteral("talk.srt"));
    // The text of the skipped entry is dropped and not added to the row before it, and the <i>
    // tags are gone from the last row.
    QCOMPARE(describe(read.rows),
             (QStringList{QStringLiteral("00:00:01.00|00:00:03.00|大家好，欢迎来到我们的频道。\n今天我们来聊一聊字幕。"),
                          QStringLiteral("00:00:03.00|00:00:05.00|很多中文字幕文件使用的是国标编码。"),
                          QStringLiteral("00:00:09.00|00:00:08.00|时间倒了")}));
    // Row 3 is the place in the table. The file numbers that entry 4, but the skipped one left no
    // row.
    QCOMPARE(importReport(read, QStringLiteral("talk.srt")),
             (QStringList{QStringLiteral("talk.srt: read as GB18030"),
                          QStringLiteral("talk.srt: 1 entry could not be read and was skipped (line 11)"),
                          QStringLiteral("talk.srt: row 3 ends before it starts")}));
}

void TestSubtitleImport::reversedRows_data()
{
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<QList<int>>("reversed");

    const auto row = [](const char *start, const char *end) {
        return SubtitleRow{QString::fromUtf8(start), QString::fromUtf8(end), QStringLiteral("x")};
    };
    // A row that ends at the moment it starts is not reversed.
    QTest::newRow("none") << SubtitleRows{row("00:00:01.00", "00:00:02.00"), row("00:00:02.00", "00:00:02.00")} << QList<int>{};
    QTest::newRow("by whole seconds") << SubtitleRows{row("00:00:01.00", "00:00:02.00"), row("00:00:05.00", "00:00:02.00")}
                                      << QList<int>{1};
    QTest::newRow("by a hundredth") << SubtitleRows{row("00:00:02.01", "00:00:02.00")} << QList<int>{0};
    // Times are compared by value: 59.5 seconds is before 0:1:0, and blanks around a time don't
    // matter. 0.9999 may not be rounded up to 1.00, or the last row would no longer count as
    // reversed.
    QTest::newRow("time texts as typed")
        << SubtitleRows{row("0:0:59.5", "0:1:0"), row(" 0:0:1 ", "0:0:1.000"), row("0:0:1", "0:0:0.9999")} << QList<int>{2};
    // Compared as text, "100" would sort before "99" and the second row would pass as being in
    // order.
    QTest::newRow("hours") << SubtitleRows{row("1:00:00", "0:59:59.99"), row("100:00:00.00", "99:59:59.99")} << QList<int>{0, 1};
    // With one time unreadable there is nothing to compare, so the row is not reported.
    QTest::newRow("invalid times are not reversed") << SubtitleRows{row("00:00:05.00", "oops"), row("", "00:00:01.00")}
                                                    << QList<int>{};
}

void TestSubtitleImport::reversedRows()
{
    QFETCH(SubtitleRows, rows);
    QFETCH(QList<int>, reversed);

    // The :: is needed because the test slot of the same name hides the function under test.
    QCOMPARE(::reversedRows(rows), reversed);
    // The check of a single row has to agree with the list for every row, reversed or not.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(endsBeforeStart(rows.at(i)), reversed.contains(i));
}

// SubRip or the styled ASS document by the suffix, written whole; rows that
// end before they start are the user's and stay.
void TestSubtitleImport::writeSubtitleFiles()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    // The second row ends two seconds before it starts, which the checks below rely on.
    const SubtitleRows rows = {{QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.50"), QStringLiteral("大家好")},
                               {QStringLiteral("00:00:05.00"), QStringLiteral("00:00:03.00"), QStringLiteral("倒")}};
    const SubtitleStyle style{QStringLiteral("Arial"), QStringLiteral("15"), QStringLiteral("&H0"), QStringLiteral("&Hffffff"),
                              QStringLiteral("2"), 0, QStringLiteral("卡拉OK模式")};

    // The capitals check that the case of the suffix doesn't matter.
    writeSubtitleFile(QStringLiteral("out.SRT"), rows, style);
    QCOMPARE(testsupport::readAll(QStringLiteral("out.SRT")), SubRip::document(rows));
    writeSubtitleFile(QStringLiteral("out.ass"), rows, style);
    QCOMPARE(testsupport::readAll(QStringLiteral("out.ass")), AssDocument::styleddocument(style, rows).toUtf8());
    // The \K length is end minus start in hundredths of a second: 300 - 500 = -200. It is written
    // as it is, neither cut to zero nor made positive.
    QVERIFY(testsupport::readAll(QStringLiteral("out.ass")).endsWith("Dialogue: 0,00:00:05.00,00:00:03.00,ok,,0,0,0,Karaoke,{\\K-200}倒\n"));
    // Reading back gives the rows as they were, so the karaoke tag in front of each text must not
    // become part of it.
    QCOMPARE(describe(importSubtitleFile(QStringLiteral("out.ass")).rows), describe(rows));
    QCOMPARE(importSubtitleFile(QStringLiteral("out.SRT")).reversedRows, QList<int>{1});

    for (const QString &name : {QStringLiteral("out.ssa"), QStringLiteral("out.txt")}) {
        try {
            writeSubtitleFile(name, rows, style);
            QFAIL(qPrintable(name + QStringLiteral(" was written")));
        } catch (const SubtitlesError &error) {
            QCOMPARE(errorText(error), QStringLiteral("cannot write %1: subtitles are written as SubRip (.srt), ASS (.ass) or WebVTT (.vtt)").arg(name));
        }
        // A refused name must not leave even an empty file behind.
        QVERIFY(!QFileInfo::exists(name));
    }
    // The folder "missing" is never made, so the suffix is accepted and the writing itself fails.
    const QString nowhere = dir.filePath(QStringLiteral("missing/out.ass"));
    try {
        writeSubtitleFile(nowhere, rows, style);
        QFAIL("written into a missing folder");
    } catch (const SubtitlesError &error) {
        // Only the start is compared; the reason after the colon is left open. The error's own
        // text is printed if the check fails.
        QVERIFY2(errorText(error).startsWith(QStringLiteral("cannot write ") + nowhere + QStringLiteral(": ")), error.what());
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The include below brings in the
// meta-object code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestSubtitleImport)
#include "tst_subtitleimport.moc"
