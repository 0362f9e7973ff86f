/*
 * Checks how a subtitle text is cut into pieces of at most ten characters and how its time in
 * whole seconds is shared among them. The text cut and the time cut are tested apart, then
 * together through finalcutmain(), which returns pieces with both. Characters are code points, so
 * a surrogate pair counts once and stays in one piece. Spans follow each other without gaps, and
 * seconds left over by the division go one each to the earliest pieces. The sums from listplus()
 * serve as a second way to work out the same spans.
 */
#include "linesplit.h"
#include "subtitleserror.h"

#include <QtTest>

namespace {

// A character outside the Basic Multilingual Plane: two UTF-16 units.
QString extB(int n)
{
    const char32_t codepoint = U'\U00020000' + static_cast<char32_t>(n); // CJK Extension B
    // One code point is passed, but the resulting string has a size of 2.
    return QString::fromUcs4(&codepoint, 1);
}

QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The digits repeat after ten, so each full piece reads 0123456789 and the next one starts at 0
// again. Each character is one UTF-16 unit, so positions in the string equal character counts.
QString digits(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'0' + i % 10);
    return text;
}

// Lists of strings let a failed QCOMPARE print the first differing entry readably. The text is
// filled in last, so a percent sign in it cannot be taken for a place marker.
QStringList describe(const QList<TimedPiece> &pieces)
{
    QStringList lines;
    for (const TimedPiece &piece : pieces)
        lines << QStringLiteral("[%1, %2] \"%3\"").arg(piece.start_time).arg(piece.end_time).arg(piece.text);
    return lines;
}

} // namespace

// Several slots share their name with the free function they test. Inside the class the plain name
// would find the slot, so those calls need the leading ::.
class TestLineSplit : public QObject {
    Q_OBJECT

private slots:
    void charcount_data();
    void charcount();
    void finalcuttext_data();
    void finalcuttext();
    void finalcuttime_data();
    void finalcuttime();
    void finalcuttimeNeedsAPiece();
    void finalcutmainExample();
    void finalcutmainOutsideBmp();
    void finalcutmainNeedsText();
    void finalcutmainAsTheSumsOfListplus_data();
    void finalcutmainAsTheSumsOfListplus();
    void listplus_data();
    void listplus();
};

void TestLineSplit::charcount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << QStringLiteral("hello") << 5;
    QTest::newRow("chinese") << QStringLiteral("欢迎来到我的频道今天来聊聊字幕") << 15;
    QTest::newRow("extension B") << repeated(extB(1), 3) << 3;
    // Four UTF-16 units but three characters, since the emoji is a pair.
    QTest::newRow("emoji and text") << QStringLiteral("a😀b") << 3;
    // A surrogate without its partner counts as one character and does not swallow the x after it.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << 2;
    QTest::newRow("lone low surrogate") << QStringLiteral("x") + QChar(0xDC00) << 2;
}

void TestLineSplit::charcount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(::charcount(text), count);
}

void TestLineSplit::finalcuttext_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("23 characters") << QStringLiteral("今天下午我们一起去公园散步然后再去超市买点水果")
                                   << QStringList{QStringLiteral("今天下午我们一起去公"), QStringLiteral("园散步然后再去超市买"),
                                                  QStringLiteral("点水果")};
    QTest::newRow("10 characters") << digits(10) << QStringList{digits(10)};
    QTest::newRow("11 characters") << digits(11) << QStringList{digits(10), QStringLiteral("0")};
    // An exact multiple of ten must not leave an empty last piece.
    QTest::newRow("20 characters") << digits(20) << QStringList{digits(10), digits(10)};
    QTest::newRow("21 characters") << digits(21) << QStringList{digits(10), digits(10), QStringLiteral("0")};
    // No text gives no pieces at all, not one empty piece.
    QTest::newRow("empty") << QString() << QStringList{};

    // Twelve characters of two UTF-16 units each: the cut falls after the
    // tenth character, at unit 20, never inside a pair.
    QString ext;
    // The characters differ from each other, so a piece cut or ordered wrongly would not compare
    // equal.
    for (int i = 0; i < 12; ++i)
        ext += extB(i);
    QTest::newRow("extension B") << ext << QStringList{ext.left(20), ext.mid(20)};

    // The tenth character is an emoji: it stays whole in the first piece.
    const QString mixed = QStringLiteral("一二三四五六七八九😀十🎉");
    // Nine characters of one unit and an emoji of two put this cut at unit 11, not at 10.
    QTest::newRow("emoji at the cut") << mixed
                                      << QStringList{QStringLiteral("一二三四五六七八九😀"), QStringLiteral("十🎉")};
    // Blanks and punctuation count like other characters. The cut falls after the d, the tenth,
    // and does not move to a nearby blank.
    QTest::newRow("blanks and punctuation") << QStringLiteral("a, b. c! d? e") << QStringList{QStringLiteral("a, b. c! d"), QStringLiteral("? e")};
}

void TestLineSplit::finalcuttext()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);

    const TextPieces cut = ::finalcuttext(text);
    QCOMPARE(cut.pieces, pieces);
    QCOMPARE(cut.count, pieces.size());
    // Joined again, the pieces must give the text back, with nothing trimmed, lost or doubled.
    QCOMPARE(cut.pieces.join(QString()), text);
}

void TestLineSplit::finalcuttime_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // finalcuttime() knows no text, so the expected entries end in empty quotes.
    QTest::addColumn<QStringList>("spans");

    // 7 seconds over 3 pieces are 2 each with 1 left over, which goes to the first: lengths 3, 2,
    // 2.
    QTest::newRow("remainder 1 of 7 over 3") << 3 << 12 << 19
                                             << QStringList{QStringLiteral("[12, 15] \"\""), QStringLiteral("[15, 17] \"\""),
                                                            QStringLiteral("[17, 19] \"\"")};
    QTest::newRow("even span") << 2 << 5 << 9 << QStringList{QStringLiteral("[5, 7] \"\""), QStringLiteral("[7, 9] \"\"")};
    // 10 over 4 is 2 each with 2 left over, so the first two pieces get 3 seconds.
    QTest::newRow("remainder of two") << 4 << 0 << 10
                                      << QStringList{QStringLiteral("[0, 3] \"\""), QStringLiteral("[3, 6] \"\""),
                                                     QStringLiteral("[6, 8] \"\""), QStringLiteral("[8, 10] \"\"")};
    // 2 seconds over 3 pieces give lengths 1, 1, 0. The last piece starts and ends at 7.
    QTest::newRow("span shorter than the pieces") << 3 << 5 << 7
                                                  << QStringList{QStringLiteral("[5, 6] \"\""), QStringLiteral("[6, 7] \"\""),
                                                                 QStringLiteral("[7, 7] \"\"")};
    QTest::newRow("zero span") << 3 << 10 << 10
                               << QStringList{QStringLiteral("[10, 10] \"\""), QStringLiteral("[10, 10] \"\""),
                                              QStringLiteral("[10, 10] \"\"")};
    // An end before the start counts as a span of zero: both pieces stay at 9, and none ends
    // before it begins.
    QTest::newRow("backwards span") << 2 << 9 << 5 << QStringList{QStringLiteral("[9, 9] \"\""), QStringLiteral("[9, 9] \"\"")};
    QTest::newRow("one piece") << 1 << 3 << 8 << QStringList{QStringLiteral("[3, 8] \"\"")};
    QTest::newRow("large times") << 2 << 90000 << 90003
                                 << QStringList{QStringLiteral("[90000, 90002] \"\""), QStringLiteral("[90002, 90003] \"\"")};
}

void TestLineSplit::finalcuttime()
{
    QFETCH(int, k);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QStringList, spans);
    QCOMPARE(describe(::finalcuttime(k, start, end)), spans);
}

void TestLineSplit::finalcuttimeNeedsAPiece()
{
    // Sharing the time divides by the number of pieces, so zero has to be refused before that.
    QVERIFY_EXCEPTION_THROWN(::finalcuttime(0, 0, 5), SubtitlesError);
    QVERIFY_EXCEPTION_THROWN(::finalcuttime(-1, 0, 5), SubtitlesError);
}

void TestLineSplit::finalcutmainExample()
{
    const QList<TimedPiece> pieces = ::finalcutmain(QStringLiteral("今天下午我们一起去公园散步然后再去超市买点水果"), 12, 19);
    const QList<TimedPiece> expected = {
        {12, 15, QStringLiteral("今天下午我们一起去公")},
        {15, 17, QStringLiteral("园散步然后再去超市买")},
        {17, 19, QStringLiteral("点水果")},
    };
    QCOMPARE(describe(pieces), describe(expected));
    // The lines above give a readable failure; this one also exercises the comparison of the
    // pieces themselves.
    QVERIFY(pieces == expected);
}

void TestLineSplit::finalcutmainOutsideBmp()
{
    // 21 emoji over [0, 3]: pieces of 10, 10 and 1, one second each.
    const QString text = repeated(QStringLiteral("😀"), 21);
    const QList<TimedPiece> pieces = ::finalcutmain(text, 0, 3);
    const QString ten = repeated(QStringLiteral("😀"), 10);
    QCOMPARE(describe(pieces), describe({{0, 1, ten}, {1, 2, ten}, {2, 3, QStringLiteral("😀")}}));
    // A cut through a pair would leave a low half at the front of one piece or a high half at the
    // back of another.
    for (const TimedPiece &piece : pieces) {
        QVERIFY(!piece.text.front().isLowSurrogate());
        QVERIFY(!piece.text.back().isHighSurrogate());
    }
}

void TestLineSplit::finalcutmainNeedsText()
{
    // An empty text has no pieces to carry the time, so it is an error here, while finalcuttext()
    // returns an empty list for it.
    QVERIFY_EXCEPTION_THROWN(::finalcutmain(QString(), 0, 5), SubtitlesError);
}

void TestLineSplit::finalcutmainAsTheSumsOfListplus_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // The lengths lie around multiples of ten, where the number of pieces changes. The spans
    // include an empty one, a backwards one and one of length / 10 seconds: for 1234 characters
    // that is 123 seconds over 124 pieces, so the last gets none.
    for (const int length : {11, 19, 20, 21, 99, 100, 101, 1234, 5001})
        for (const auto &[start, end] : {std::pair{0, 0}, {5, 7}, {12, 19}, {0, 10}, {3, 3000}, {100, 99}, {7, 7 + length / 10}})
            QTest::addRow("%d characters over [%d, %d]", length, start, end) << length << start << end;
}

// Piece p runs from start plus the lengths before it to start plus the
// lengths up to it: the definition, summed afresh for every piece.
void TestLineSplit::finalcutmainAsTheSumsOfListplus()
{
    QFETCH(int, length);
    QFETCH(int, start);
    QFETCH(int, end);
    const QString text = digits(length);
    // Rounds up to whole pieces: 11 characters give 2, 20 give 2 and 21 give 3.
    const int k = (length + 9) / 10;
    // The lengths stay zero for an empty or backwards span. Without that guard, 100 to 99 would
    // give negative lengths.
    QVector<int> lengths(k, 0);
    if (end > start)
        for (int p = 0; p < k; ++p)
            lengths[p] = (end - start) / k + (p < (end - start) % k ? 1 : 0);

    const QList<TimedPiece> pieces = finalcutmain(text, start, end);
    // Checked before the loop, because at() must not be called past the end.
    QCOMPARE(pieces.size(), k);
    for (int p = 0; p < k; ++p) {
        // For lengths 3, 2, 2 from second 12, piece 1 starts at 12 + 3 = 15 and ends at 12 + 5 =
        // 17. For piece 0 the first sum is empty, which leaves the start itself.
        const TimedPiece expected{start + ::listplus(lengths, 0, p), start + ::listplus(lengths, 0, p + 1),
                                  text.mid(p * 10, 10)};
        QCOMPARE(pieces.at(p), expected);
    }
}

void TestLineSplit::listplus_data()
{
    QTest::addColumn<QVector<int>>("values");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("sum");

    const QVector<int> lengths = {3, 2, 2};
    QTest::newRow("none before the first") << lengths << 0 << 0 << 0;
    QTest::newRow("first only") << lengths << 0 << 1 << 3;
    QTest::newRow("all") << lengths << 0 << 3 << 7;
    // The position b is not included: 1 to 3 adds the entries at 1 and 2, which is 2 + 2.
    QTest::newRow("middle") << lengths << 1 << 3 << 4;
    QTest::newRow("a after b") << lengths << 2 << 1 << 0;
    // A bound past the end stops at the last entry.
    QTest::newRow("b past the end") << lengths << 1 << 9 << 4;
    // A negative a means the beginning and is not counted from the end: 3 + 2 gives 5.
    QTest::newRow("negative a") << lengths << -4 << 2 << 5;
    QTest::newRow("empty list") << QVector<int>{} << 0 << 2 << 0;
}

void TestLineSplit::listplus()
{
    QFETCH(QVector<int>, values);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, sum);
    QCOMPARE(::listplus(values, a, b), sum);
}

QTEST_GUILESS_MAIN(TestLineSplit)
#include "tst_linesplit.moc"
