// Readable cutting: where a text is cut (punctuation, pauses in the speech,
// never inside a Latin word or a number, short tails joined), what a row
// shows of the punctuation, how two texts are joined, and how the pieces of
// a segment are timed by where they are spoken.

#include "codepoints.h"
#include "linecut.h"
#include "punctuation.h"

#include <QtTest>

// Checks the functions that cut a subtitle text into readable rows and give the rows their times.
// cuttext chooses the places by line length and punctuation mode, shownpunctuation decides which
// marks a row shows, jointexts puts two texts together, and cutnear finds one place near a
// position. cutsegment does the cutting for a span of time and uses pauses in the speech to choose
// and time the cuts. Fixed examples stand beside general rules, such as that no text is lost and
// that times follow on without gaps. The metatype declarations let the two types be columns of the
// test tables.
Q_DECLARE_METATYPE(Punctuation)
Q_DECLARE_METATYPE(QList<SpeechPause>)

namespace {

// Turns each cut into one line such as "270-2430 大家好", so that a failed comparison shows times and
// text together.
QStringList describe(const QList<TimedCut> &cuts)
{
    QStringList lines;
    // The text is filled in by the last arg(), so a percent sign with a digit in it is not taken
    // for a place marker.
    for (const TimedCut &cut : cuts)
        lines << QStringLiteral("%1-%2 %3").arg(cut.startMs).arg(cut.endMs).arg(cut.text);
    return lines;
}

// The text with its blanks and the marks a row may leave out taken away:
// what cutting must never change.
QString essence(QString text)
{
    // The five marks dropped are the full-width ones that can vanish from a row. Question marks,
    // exclamation marks, quotes and ASCII marks are kept, so losing one of those still shows as a
    // difference.
    QString out;
    for (const QChar c : text)
        if (!c.isSpace() && !QStringLiteral("，。、；：").contains(c))
            out += c;
    return out;
}

// A character outside the Basic Multilingual Plane: two UTF-16 units.
QString extB(int n)
{
    // Adding n to the start of the block gives different characters, so a swap of two neighbours
    // would be noticed.
    const char32_t codepoint = U'\U00020000' + static_cast<char32_t>(n);
    return QString::fromUcs4(&codepoint, 1);
}

} // namespace

class TestLineCut : public QObject {
    Q_OBJECT

private slots:
    void cuttext_data();
    void cuttext();
    void cutsKeepTheText_data();
    void cutsKeepTheText();
    void shownpunctuation_data();
    void shownpunctuation();
    void jointexts_data();
    void jointexts();
    void cutsegment_data();
    void cutsegment();
    void workedExample();
    void cutnear_data();
    void cutnear();
    void codePoints();
    void longTexts();
};

// Each row gives the text, the most characters a row may hold, the punctuation mode and the pieces
// expected. The lengths are chosen close to the limit, so a count that is off by one changes the
// result.
void TestLineCut::cuttext_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<Punctuation>("punctuation");
    QTest::addColumn<QStringList>("pieces");

    const Punctuation spaces = Punctuation::Spaces;
    QTest::newRow("fits: one row, marks inside become spaces")
        << QStringLiteral("大家好，欢迎来到我的频道。") << 16 << spaces << QStringList{QStringLiteral("大家好 欢迎来到我的频道")};
    // The first two parts and the blank between them make 4 + 1 + 9 = 14 characters and fit in 16.
    // The third part has 10 more, so the cut falls at the second comma.
    QTest::newRow("the latest pause mark within the line")
        << QStringLiteral("今天下午，我们一起去公园散步，然后再去超市买点水果。") << 16 << spaces
        << QStringList{QStringLiteral("今天下午 我们一起去公园散步"), QStringLiteral("然后再去超市买点水果")};
    // 4 + 1 + 9 = 14 is over 10, so both commas become cuts. The last piece has exactly 10
    // characters; its full stop is not shown and does not count.
    QTest::newRow("every pause mark when the line is short")
        << QStringLiteral("今天下午，我们一起去公园散步，然后再去超市买点水果。") << 10 << spaces
        << QStringList{QStringLiteral("今天下午"), QStringLiteral("我们一起去公园散步"), QStringLiteral("然后再去超市买点水果")};
    // The later comma would still fit, as 5 + 1 + 4 = 10 is within 12, but the end of a sentence
    // is preferred. The next piece takes 4 + 1 + 4 = 9; the question with its mark would make it
    // 14.
    QTest::newRow("a sentence end before a later pause mark")
        << QStringLiteral("我们出发吧。路上小心，早点回来，好不好？") << 12 << spaces
        << QStringList{QStringLiteral("我们出发吧"), QStringLiteral("路上小心 早点回来"), QStringLiteral("好不好？")};
    // 23 characters are cut into 12 and 11, not 16 and 7. Any place between two CJK characters
    // will do, so the cut may fall inside a word such as 散步.
    QTest::newRow("no punctuation: shared evenly")
        << QStringLiteral("今天下午我们一起去公园散步然后再去超市买点水果") << 16 << spaces
        << QStringList{QStringLiteral("今天下午我们一起去公园散"), QStringLiteral("步然后再去超市买点水果")};
    // Filling the first row would leave 16 and 1; sharing gives 9 and 8.
    QTest::newRow("17 characters: never a tail of one")
        << QStringLiteral("一二三四五六七八九十一二三四五六七") << 16 << spaces
        << QStringList{QStringLiteral("一二三四五六七八九"), QStringLiteral("十一二三四五六七")};
    QTest::newRow("a Latin word stays whole")
        << QStringLiteral("我用iPhone拍了一张照片然后发给了我的朋友小明看看") << 16 << spaces
        << QStringList{QStringLiteral("我用iPhone拍了一张照片"), QStringLiteral("然后发给了我的朋友小明看看")};
    // The part after the comma has 20 characters. Its middle, 10, lies inside the number, so the
    // cut moves to the end of the number, after 12.
    QTest::newRow("numbers stay whole, their points and commas too")
        << QStringLiteral("价格是3.1415926元，一共12,345,678件商品全部卖完了") << 16 << spaces
        << QStringList{QStringLiteral("价格是3.1415926元"), QStringLiteral("一共12,345,678"), QStringLiteral("件商品全部卖完了")};
    QTest::newRow("English between words")
        << QStringLiteral("The quick brown fox jumps over the lazy dog again and again") << 16 << spaces
        << QStringList{QStringLiteral("The quick brown"), QStringLiteral("fox jumps over"), QStringLiteral("the lazy dog"),
                       QStringLiteral("again and again")};
    // The second sentence has 29 characters, over the limit of 20, and is cut again at its comma.
    QTest::newRow("English after its sentence end")
        << QStringLiteral("Hello there. How are you today, my friend?") << 20 << spaces
        << QStringList{QStringLiteral("Hello there."), QStringLiteral("How are you today,"), QStringLiteral("my friend?")};
    // The middle piece is a single word of 36 characters. It is the one case where a row may be
    // longer than the limit.
    QTest::newRow("a word longer than a line stays whole")
        << QStringLiteral("see https://example.com/a/very/long/path now") << 16 << spaces
        << QStringList{QStringLiteral("see"), QStringLiteral("https://example.com/a/very/long/path"), QStringLiteral("now")};
    // The cut goes after the closing quote, not after the full stop before it, or the next row
    // would begin with a lone quote. The full stop itself is dropped although the quote follows
    // it.
    QTest::newRow("the closing quote goes with its sentence")
        << QStringLiteral("他说：“今天天气很好。”我们就出去玩了一整天没有回家") << 16 << spaces
        << QStringList{QStringLiteral("他说：“今天天气很好”"), QStringLiteral("我们就出去玩了一整天没有回家")};
    // The single character joins the piece after it, as 1 + 1 + 10 = 12 fits in 16.
    QTest::newRow("a one-character sentence joins the next piece")
        << QStringLiteral("好。今天我们去公园散步吧，然后去超市买东西") << 16 << spaces
        << QStringList{QStringLiteral("好 今天我们去公园散步吧"), QStringLiteral("然后去超市买东西")};
    // Here joining would make 1 + 1 + 15 = 17 characters, one too many, so the short piece stays
    // alone.
    QTest::newRow("a one-character sentence that fits nowhere stays")
        << QStringLiteral("好。今天我们去公园散步吧然后去超市") << 16 << spaces
        << QStringList{QStringLiteral("好"), QStringLiteral("今天我们去公园散步吧然后去超市")};
    // The same limit at the other end: 14 + 1 + 2 = 17.
    QTest::newRow("a two-character tail that does not fit stays")
        << QStringLiteral("今天天气很好我们去公园散步吧。好的") << 16 << spaces
        << QStringList{QStringLiteral("今天天气很好我们去公园散步吧"), QStringLiteral("好的")};
    // With the marks shown, the first piece is 4 + 1 + 9 + 1 = 15 characters long and still fits.
    // The commas stay at the end of the piece before the cut.
    QTest::newRow("keep: the marks count and stay")
        << QStringLiteral("今天下午，我们一起去公园散步，然后再去超市买点水果。") << 16 << Punctuation::Keep
        << QStringList{QStringLiteral("今天下午，我们一起去公园散步，"), QStringLiteral("然后再去超市买点水果。")};
    QTest::newRow("remove: as the whole-second rows have it")
        << QStringLiteral("今天下午，我们一起去公园散步，然后再去超市买点水果。") << 16 << Punctuation::Remove
        << QStringList{QStringLiteral("今天下午我们一起去公园散步"), QStringLiteral("然后再去超市买点水果")};
    // The old line end is used as the first cut. The second line still has 15 characters, over 12,
    // and is shared into 8 and 7.
    QTest::newRow("a line too long: cut first where the lines met")
        << QStringLiteral("今天下午我们一起\n去公园散步然后再去超市买点水果") << 12 << spaces
        << QStringList{QStringLiteral("今天下午我们一起"), QStringLiteral("去公园散步然后再"), QStringLiteral("去超市买点水果")};
    // CR LF counts as one line end, and no CR may be left in a piece.
    QTest::newRow("Latin lines joined with a space")
        << QStringLiteral("The quick brown fox\r\njumps over the lazy dog") << 20 << spaces
        << QStringList{QStringLiteral("The quick brown fox"), QStringLiteral("jumps over the"), QStringLiteral("lazy dog")};
    // The limit holds for each line and not for the sum: 9 and 13 characters are both within 16,
    // so the text keeps its line break.
    QTest::newRow("lines that fit stay as they are")
        << QStringLiteral("今天下午我们一起去\nThe afternoon") << 16 << spaces
        << QStringList{QStringLiteral("今天下午我们一起去\nThe afternoon")};
    // 16 characters but 18 UTF-16 units. Counting with QString::size() would cut this text.
    QTest::newRow("characters outside the BMP count one")
        << QStringLiteral("一二三四五六七") + extB(1) + extB(2) + QStringLiteral("八九十一二三四") << 16 << spaces
        << QStringList{QStringLiteral("一二三四五六七") + extB(1) + extB(2) + QStringLiteral("八九十一二三四")};
    // An empty text gives one empty piece, not an empty list.
    QTest::newRow("empty") << QString() << 16 << spaces << QStringList{QString()};
}

void TestLineCut::cuttext()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(Punctuation, punctuation);
    QFETCH(QStringList, pieces);

    // The leading :: is needed: inside the class the plain name means the test slot, which hides
    // the function under test. The same holds for the other slots named after their function.
    QCOMPARE(::cuttext(text, LineRules{max, punctuation}), pieces);
}

// Whatever the text, the pieces hold it all in order (up to blanks and the
// marks a row may leave out), and each fits on a line unless a word alone
// does not.
void TestLineCut::cutsKeepTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");

    const QStringList texts = {
        QStringLiteral("今天下午，我们一起去公园散步，然后再去超市买点水果。"),
        QStringLiteral("“你好！”“你好……”他们说，然后——走了；"),
        QStringLiteral("。。，，、、：：；；！！？？"),
        QStringLiteral("A，B。C、D：E；F"),
        QStringLiteral("Mr. Smith paid $3.50 (cash) for 2,000 e-mails — don't ask why!"),
        QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"),
        QStringLiteral("   前后的空白   中间的空白   "),
        QStringLiteral("「引号」『书名』（括号）【方括号】《书名号》〈小书名号〉"),
    };
    // Eight texts at three widths give 24 rows. The width is part of the row's name, which keeps
    // the names apart.
    for (const QString &text : texts)
        for (const int max : {8, 16, 40})
            QTest::addRow("%d: %s", max, qPrintable(text)) << text << max;
}

void TestLineCut::cutsKeepTheText()
{
    QFETCH(QString, text);
    QFETCH(int, max);

    // All three modes are checked against the same text, so a rule that holds in one mode alone is
    // noticed.
    for (const Punctuation punctuation : {Punctuation::Spaces, Punctuation::Keep, Punctuation::Remove}) {
        const QStringList pieces = ::cuttext(text, LineRules{max, punctuation});
        // Pieces are joined with nothing between them; a blank lost at a cut does not matter,
        // since essence() drops blanks on both sides.
        QCOMPARE(essence(pieces.join(QString())), essence(text));
        for (const QString &piece : pieces) {
            // A piece without a blank inside counts as one word and may be longer than the limit.
            const bool oneWord = !piece.trimmed().contains(QLatin1Char(' '));
            QVERIFY2(longestline(piece) <= max || oneWord, qPrintable(piece));
            // A blank piece is allowed only when it is the sole piece; among others it would be an
            // empty row on the screen.
            QVERIFY2(pieces.size() == 1 || !piece.trimmed().isEmpty(), qPrintable(pieces.join(QLatin1Char('|'))));
        }
        // This mode drops no mark, so a stricter rule applies: apart from blanks, the pieces must
        // give back the text exactly, with all five marks that essence() ignores.
        if (punctuation == Punctuation::Keep)
            QCOMPARE(pieces.join(QString()).remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
    }
}

// The columns hold what is shown with Spaces and with Remove. Keep needs no column, as it must
// return the text itself.
void TestLineCut::shownpunctuation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spaces");
    QTest::addColumn<QString>("removed");

    QTest::newRow("inside and at the end") << QStringLiteral("你好，世界。") << QStringLiteral("你好 世界") << QStringLiteral("你好世界");
    QTest::newRow("other marks stay") << QStringLiteral("真的吗？太好了！还有……") << QStringLiteral("真的吗？太好了！还有……")
                                      << QStringLiteral("真的吗？太好了！还有……");
    // The two modes treat these marks differently. Spaces drops the semicolon because it is the
    // last character, while Remove acts only on the comma and the full stop and leaves this text
    // alone.
    QTest::newRow("pause marks inside stay, at the end go")
        << QStringLiteral("苹果、香蕉：都要；") << QStringLiteral("苹果、香蕉：都要") << QStringLiteral("苹果、香蕉：都要；");
    // The full stop stands before a closing quote, so it vanishes without leaving a blank inside
    // the quotes.
    QTest::newRow("before a closing quote") << QStringLiteral("“你好。”他说，") << QStringLiteral("“你好”他说")
                                            << QStringLiteral("“你好”他说");
    QTest::newRow("quotes at the end stay") << QStringLiteral("说：“好的，”") << QStringLiteral("说：“好的”")
                                            << QStringLiteral("说：“好的”");
    // A mark at the start leaves no blank in front of the text.
    QTest::newRow("at the start") << QStringLiteral("，开头") << QStringLiteral("开头") << QStringLiteral("开头");
    // Three marks in a row leave one blank, not three.
    QTest::newRow("a run is one space") << QStringLiteral("a，，。b") << QStringLiteral("a b") << QStringLiteral("ab");
    // The text already has a blank before the comma, so none is added. Remove keeps that blank,
    // because it belongs to the text.
    QTest::newRow("no second space beside one") << QStringLiteral("你好 ，世界") << QStringLiteral("你好 世界")
                                                << QStringLiteral("你好 世界");
    QTest::newRow("ASCII marks are English") << QStringLiteral("Hello, world.") << QStringLiteral("Hello, world.")
                                             << QStringLiteral("Hello, world.");
    // The end of a line counts like the end of the text, so no blank is left before the break, and
    // the CR LF itself is kept.
    QTest::newRow("each line on its own") << QStringLiteral("第一行，\r\n第二行。") << QStringLiteral("第一行\r\n第二行")
                                          << QStringLiteral("第一行\r\n第二行");
    QTest::newRow("only marks") << QStringLiteral("，。") << QString() << QString();
}

void TestLineCut::shownpunctuation()
{
    QFETCH(QString, text);
    QFETCH(QString, spaces);
    QFETCH(QString, removed);

    QCOMPARE(::shownpunctuation(text, Punctuation::Spaces), spaces);
    QCOMPARE(::shownpunctuation(text, Punctuation::Remove), removed);
    // Keep must not even trim, so the comparison is with the unchanged input.
    QCOMPARE(::shownpunctuation(text, Punctuation::Keep), text);
}

// Whether a blank is put in depends on the two characters that meet: none if one of them is CJK,
// one between Latin words.
void TestLineCut::jointexts_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("joined");

    QTest::newRow("CJK: no space") << QStringLiteral("今天下午") << QStringLiteral("我们去公园") << QStringLiteral("今天下午我们去公园");
    QTest::newRow("Latin words: one space") << QStringLiteral("Hello") << QStringLiteral("world") << QStringLiteral("Hello world");
    // Four blanks meet here. They are taken away first and a single one is put in, so the result
    // does not depend on how the texts were padded.
    QTest::newRow("blanks where they meet go") << QStringLiteral("Hello  ") << QStringLiteral("  world")
                                               << QStringLiteral("Hello world");
    QTest::newRow("CJK after Latin") << QStringLiteral("用iPhone") << QStringLiteral("拍照") << QStringLiteral("用iPhone拍照");
    // The full-width comma already has its own space, so it counts as CJK and no blank follows,
    // unlike the ASCII comma in the next row.
    QTest::newRow("a full-width mark is CJK") << QStringLiteral("你好，") << QStringLiteral("OK") << QStringLiteral("你好，OK");
    QTest::newRow("ASCII punctuation then a word") << QStringLiteral("Wait,") << QStringLiteral("what?")
                                                   << QStringLiteral("Wait, what?");
    // With one side empty there is nothing to separate, and the other side is still trimmed.
    QTest::newRow("an empty side") << QString() << QStringLiteral(" 你好") << QStringLiteral("你好");
    QTest::newRow("both empty") << QStringLiteral(" ") << QString() << QString();
}

void TestLineCut::jointexts()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, joined);

    QCOMPARE(::jointexts(first, second), joined);
}

// Times are in milliseconds. A cut is first placed in proportion to the characters read before it
// and may then be moved to the end of a pause nearby.
void TestLineCut::cutsegment_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<int>("max");
    QTest::addColumn<QList<SpeechPause>>("pauses");
    QTest::addColumn<QStringList>("rows");

    // 23 characters without punctuation, so in the rows that use it only the length and the pauses
    // decide where to cut.
    const QString park = QStringLiteral("今天下午我们一起去公园散步然后再去超市买点水果");
    QTest::newRow("short: the whole span")
        << QStringLiteral("大家好。") << qint64(270) << qint64(2430) << 16 << QList<SpeechPause>{}
        << QStringList{QStringLiteral("270-2430 大家好")};
    // 23 characters over 7 s, cut after 12: 7000 × 12 / 23 = 3652.
    QTest::newRow("by the characters read")
        << park << qint64(12000) << qint64(19000) << 16 << QList<SpeechPause>{}
        << QStringList{QStringLiteral("12000-15652 今天下午我们一起去公园散"), QStringLiteral("15652-19000 步然后再去超市买点水果")};
    // A pause between 散步 and 然后 moves the cut there, and its time to the
    // pause's end: 7000 × 13 / 23 = 3957, within the pause.
    QTest::newRow("a pause inside the segment is a place to cut")
        << park << qint64(12000) << qint64(19000) << 16 << QList<SpeechPause>{{15810, 16050}}
        << QStringList{QStringLiteral("12000-16050 今天下午我们一起去公园散步"), QStringLiteral("16050-19000 然后再去超市买点水果")};
    // After 11 characters the time is 12000 + 7000 × 11 / 23 = 15348, which lies inside the pause.
    // The cut therefore moves from 12 characters to 11, and its time moves to the end of the pause
    // at 15400.
    QTest::newRow("a pause within 300 ms moves the time")
        << park << qint64(12000) << qint64(19000) << 16 << QList<SpeechPause>{{15100, 15400}}
        << QStringList{QStringLiteral("12000-15400 今天下午我们一起去公园"), QStringLiteral("15400-19000 散步然后再去超市买点水果")};
    // The second comma comes after 13 characters read, at 12000 + 3957 = 15957. The pause begins
    // 543 ms later, too far away, so the time stays. The commas are not counted as read: the text
    // has 26 characters, but the sum uses 23.
    QTest::newRow("a pause farther than 300 ms does not")
        << QStringLiteral("今天下午，我们一起去公园散步，然后再去超市买点水果。") << qint64(12000) << qint64(19000) << 16
        << QList<SpeechPause>{{16500, 16700}}
        << QStringList{QStringLiteral("12000-15957 今天下午 我们一起去公园散步"), QStringLiteral("15957-19000 然后再去超市买点水果")};
    // An end before the start is treated as a span of no length. The text is still cut, and all
    // times equal the start, so no row ends before it begins.
    QTest::newRow("a span that runs backwards")
        << park << qint64(5000) << qint64(4000) << 16 << QList<SpeechPause>{}
        << QStringList{QStringLiteral("5000-5000 今天下午我们一起去公园散"), QStringLiteral("5000-5000 步然后再去超市买点水果")};
    // None of the 18 marks counts as read, so sharing by characters read would divide by zero.
    // Code points take their place: 1800 × 9 / 18 = 900.
    QTest::newRow("marks only: code points share the time")
        << QStringLiteral("？！？！？！？！？！？！？！？！？！") << qint64(0) << qint64(1800) << 16 << QList<SpeechPause>{}
        << QStringList{QStringLiteral("0-900 ？！？！？！？！？"), QStringLiteral("900-1800 ！？！？！？！？！")};
}

void TestLineCut::cutsegment()
{
    QFETCH(QString, text);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(int, max);
    QFETCH(QList<SpeechPause>, pauses);
    QFETCH(QStringList, rows);

    const QList<TimedCut> cuts = ::cutsegment(text, start, end, LineRules{max, Punctuation::Spaces}, pauses);
    QCOMPARE(describe(cuts), rows);
    // One after the other, from the start to the end.
    QCOMPARE(cuts.first().startMs, start);
    // For the span that runs backwards the last end is the start, 5000, and not the given 4000;
    // max() covers both cases.
    QCOMPARE(cuts.last().endMs, std::max(start, end));
    // Each row begins exactly where the one before it ends, so no gap or overlap can arise from
    // rounding or from a move to a pause.
    for (int i = 1; i < cuts.size(); ++i)
        QCOMPARE(cuts.at(i).startMs, cuts.at(i - 1).endMs);
}

// The README's example: the segment from 12.00 to 19.00 with the detector's
// two pauses inside it, at the commas.
void TestLineCut::workedExample()
{
    const QString text = QStringLiteral("今天下午，我们一起去公园散步，然后再去超市买点水果。");
    const QList<SpeechPause> pauses = {{13170, 13440}, {15960, 16200}};

    // The cut after 13 characters falls at 15957, only 3 ms before the second pause, and moves to
    // that pause's end at 16200.
    QCOMPARE(describe(::cutsegment(text, 12000, 19000, LineRules{16, Punctuation::Spaces}, pauses)),
             (QStringList{QStringLiteral("12000-16200 今天下午 我们一起去公园散步"),
                          QStringLiteral("16200-19000 然后再去超市买点水果")}));
    // The shorter line adds a cut after 4 characters: 12000 + 7000 × 4 / 23 = 13217, inside the
    // first pause, so it moves to 13440.
    QCOMPARE(describe(::cutsegment(text, 12000, 19000, LineRules{10, Punctuation::Spaces}, pauses)),
             (QStringList{QStringLiteral("12000-13440 今天下午"), QStringLiteral("13440-16200 我们一起去公园散步"),
                          QStringLiteral("16200-19000 然后再去超市买点水果")}));
    // The marks are shown now, but the times are those of the first case, since marks do not count
    // as characters read.
    QCOMPARE(describe(::cutsegment(text, 12000, 19000, LineRules{16, Punctuation::Keep}, pauses)),
             (QStringList{QStringLiteral("12000-16200 今天下午，我们一起去公园散步，"),
                          QStringLiteral("16200-19000 然后再去超市买点水果。")}));
}

// Positions are indexes into the string; a cut of 7 means the first part has 7 characters. The
// result is -1 where there is no place to cut.
void TestLineCut::cutnear_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("near");
    QTest::addColumn<int>("cut");

    // The comma has index 6 and stays with the first part, so the cut is at 7.
    QTest::newRow("a comma near the middle") << QStringLiteral("今天天气很好，我们去公园吧") << 6 << 7;
    // Places after a comma are 4 and 12; from 11 the second is nearer.
    QTest::newRow("the nearer of two commas") << QStringLiteral("一二三，四五六七八九十，一二三") << 11 << 12;
    QTest::newRow("between characters where nothing better is near") << QStringLiteral("一二三四五六七八九十") << 4 << 4;
    // Position 9 is inside the second word, which begins at 6 and is followed by a blank at 15.
    // The near side is 3 away and the far side 7, so the cut goes to 6.
    QTest::newRow("never inside a word") << QStringLiteral("hello wonderful world") << 9 << 6;
    QTest::newRow("one word: nowhere") << QStringLiteral("wonderful") << 4 << -1;
    QTest::newRow("blank") << QStringLiteral("   ") << 1 << -1;
}

void TestLineCut::cutnear()
{
    QFETCH(QString, text);
    QFETCH(int, near);
    QFETCH(int, cut);

    QCOMPARE(::cutnear(text, near), cut);
}

void TestLineCut::codePoints()
{
    // Half of a surrogate pair, as broken input may contain. It must count as one character and
    // must not swallow the one after it.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("好");
    // Two characters in four UTF-16 units on the longer line. Only the longest line counts, so the
    // second line adds nothing.
    QCOMPARE(longestline(extB(1) + extB(2) + QStringLiteral("\n一")), 2);
    QCOMPARE(longestline(lone), 2);
    // Two Chinese characters and five letters are read; the comma, the blank and the exclamation
    // mark are not.
    QCOMPARE(readcount(QStringLiteral("你好， world！")), 7);
    // A lone surrogate is kept as it is, never replaced.
    QCOMPARE(::cuttext(lone, LineRules{8, Punctuation::Spaces}), QStringList{lone});
}

// Texts far longer than a row (a pasted document, a file's one long entry):
// every character is looked at a bounded number of times, so these finish
// at once; a quadratic cutter would take minutes.
void TestLineCut::longTexts()
{
    QString marks;
    QString words;
    QString lines;
    // Builds 40000 marks, 20000 short words and 20000 short lines, so each kind of place to cut
    // occurs in great number.
    for (int i = 0; i < 20000; ++i) {
        marks += QStringLiteral("，。");
        words += QStringLiteral("word ");
        lines += QStringLiteral("一二\n");
    }
    // One word of 60020 characters with no place to cut; looking for one again from each position
    // would be quadratic.
    const QString url = QStringLiteral("https://example.com/") + QString(60000, QLatin1Char('a'));
    // The first text has a single character read among all its marks, and the last puts the long
    // word before a long run of marks. Both force a long search in one direction.
    for (const QString &text : {marks + QStringLiteral("好"), words, lines, url, url + QStringLiteral(" 好") + marks}) {
        const QStringList pieces = ::cuttext(text, LineRules{16, Punctuation::Spaces});
        QCOMPARE(essence(pieces.join(QString())), essence(text));
        // Timing runs over the same texts, as sharing the time and looking for pauses could be
        // slow on their own.
        const QList<TimedCut> cuts = ::cutsegment(text, 0, 3600000, LineRules{16, Punctuation::Spaces},
                                                  {SpeechPause{1000, 1300}, SpeechPause{5000, 5200}});
        QCOMPARE(cuts.last().endMs, qint64(3600000));
    }
    // Three words with their blanks take 14 characters, and a fourth would make 19, over 16. The
    // division rounds up: 20002 / 3 = 6667, the last row holding the two words left over.
    QCOMPARE(::cuttext(words, LineRules{16, Punctuation::Spaces}).size(), (20000 + 2) / 3); // three words a row
}

// No application object is made: the functions under test work on strings and numbers and need no
// event loop.
QTEST_APPLESS_MAIN(TestLineCut)
#include "tst_linecut.moc"
