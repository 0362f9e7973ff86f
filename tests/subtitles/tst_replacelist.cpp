// Replace lists and the rules under them: plain words and regular
// expressions with references, in the order of the file, and every bad
// rule named with its file and line before any text is touched.

#include "fixtures.h"
#include "replacelist.h"
#include "subtitlerows.h"
#include "subtitleserror.h"
#include "textreplace.h"

#include <QtTest>

using subtitlerows::errorText;

// The tests climb from a single TextReplacer, through ReplaceList::parse() on bytes, to readfile()
// on a path. The three _data slots feed the tests of the same name, one run for each row.
class TestReplaceList : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void lists_data();
    void lists();
    void badRules_data();
    void badRules();
    void anyEncodingTheImportReads();
    void fileNamed();
    void rows();
    void findsForTheDialog();
    void rulesThatGrowWithoutEndStop();
};

// Each case is one rule, the text it works on, the text it leaves and the number of replacements.
// The patterns are C++ literals, so "\\1" here is \1 in the rule.
void TestReplaceList::rules_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<int>("count");

    QTest::newRow("plain, every match") << QStringLiteral("京动") << QStringLiteral("京东") << false << true
                                        << QStringLiteral("京动的京动云") << QStringLiteral("京东的京东云") << 2;
    QTest::newRow("plain, no match") << QStringLiteral("x") << QStringLiteral("y") << false << true << QStringLiteral("abc")
                                     << QStringLiteral("abc") << 0;
    // The search goes on behind each match: "aaaaa" gives two pairs and a single "a" left over,
    // not four overlapping pairs.
    QTest::newRow("plain, matches never overlap") << QStringLiteral("aa") << QStringLiteral("b") << false << true
                                                  << QStringLiteral("aaaaa") << QStringLiteral("bba") << 2;
    // Searching inside the text just put in would find "a" again and again and never end. Each of
    // the two original letters is replaced once.
    QTest::newRow("plain, a replacement holding the word is not searched again")
        << QStringLiteral("a") << QStringLiteral("aa") << false << true << QStringLiteral("aba") << QStringLiteral("aabaa") << 2;
    // In a plain rule the dot matches just a dot, so "axb" stays, and neither $1 nor \1 in the
    // replacement is taken as a reference.
    QTest::newRow("plain, special characters are text") << QStringLiteral("a.b\\1") << QStringLiteral("$1\\1") << false << true
                                                        << QStringLiteral("axb a.b\\1") << QStringLiteral("axb $1\\1") << 1;
    QTest::newRow("plain, case matched") << QStringLiteral("Qt") << QStringLiteral("Qt5") << false << true
                                         << QStringLiteral("qt QT Qt") << QStringLiteral("qt QT Qt5") << 1;
    // Ignoring case affects only the finding. The replacement goes in as written, so all three
    // spellings become "Qt5".
    QTest::newRow("plain, case ignored") << QStringLiteral("Qt") << QStringLiteral("Qt5") << false << false
                                         << QStringLiteral("qt QT Qt") << QStringLiteral("Qt5 Qt5 Qt5") << 3;
    // An empty replacement removes just the match; the comma after the first one stays.
    QTest::newRow("plain, deleted") << QStringLiteral("嗯") << QString() << false << true << QStringLiteral("嗯，我嗯觉得")
                                    << QStringLiteral("，我觉得") << 2;
    QTest::newRow("regex, references swap") << QStringLiteral("(\\d+)年(\\d+)月") << QStringLiteral("\\2/\\1") << true << true
                                            << QStringLiteral("2024年5月和1999年12月") << QStringLiteral("5/2024和12/1999") << 2;
    // \0 stands for the whole match, and a doubled backslash in the replacement gives one
    // backslash.
    QTest::newRow("regex, the whole match and a backslash") << QStringLiteral("[A-Z]+") << QStringLiteral("<\\0>\\\\")
                                                            << true << true << QStringLiteral("a BC d")
                                                            << QStringLiteral("a <BC>\\ d") << 1;
    // With 11 groups in the pattern, \11 and \10 are read as two-digit references, giving k and j,
    // and \1 gives a.
    QTest::newRow("regex, two-digit group")
        << QStringLiteral("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)") << QStringLiteral("\\11\\10\\1") << true << true
        << QStringLiteral("abcdefghijk") << QStringLiteral("kja") << 1;
    // The pattern has a single group, so \12 cannot mean group 12. It is read as \1 followed by
    // the digit 2, and "a" becomes "a2".
    QTest::newRow("regex, a digit after a one-digit group") << QStringLiteral("(a)") << QStringLiteral("\\12") << true << true
                                                            << QStringLiteral("xa") << QStringLiteral("xa2") << 1;
    // In "ab" the optional group takes no part in the match. Its reference becomes empty text and
    // is not an error.
    QTest::newRow("regex, an unmatched group is empty") << QStringLiteral("a(x)?b") << QStringLiteral("[\\1]") << true << true
                                                        << QStringLiteral("ab axb") << QStringLiteral("[] [x]") << 2;
    // A run of Han characters is one match, so 中文 becomes a single 汉 and the count is 2, not 3.
    QTest::newRow("regex, Unicode classes") << QStringLiteral("\\p{Han}+") << QStringLiteral("汉") << true << true
                                            << QStringLiteral("ab中文cd字") << QStringLiteral("ab汉cd汉") << 2;
    // If é did not count as a word character, there would be no boundary beside the lone é and
    // nothing would match. In "café" the f before it rules out the first boundary.
    QTest::newRow("regex, word boundaries in Unicode") << QStringLiteral("\\bé\\b") << QStringLiteral("e") << true << true
                                                       << QStringLiteral("é café") << QStringLiteral("e café") << 1;
    QTest::newRow("regex, case ignored") << QStringLiteral("ai") << QStringLiteral("AI") << true << false
                                         << QStringLiteral("Ai ai aI") << QStringLiteral("AI AI AI") << 3;
    // x* also matches emptily before "a", before "b" and at the end. Those are skipped and not
    // counted, which leaves "xx" and "x".
    QTest::newRow("regex, empty matches passed over") << QStringLiteral("x*") << QStringLiteral("-") << true << true
                                                      << QStringLiteral("axxbx") << QStringLiteral("a-b-") << 2;
    // A text may hold several lines, and a pattern can match the breaks between them.
    QTest::newRow("regex, across lines") << QStringLiteral("\\n") << QStringLiteral(" ") << true << true
                                         << QStringLiteral("a\nb\nc") << QStringLiteral("a b c") << 2;
}

void TestReplaceList::rules()
{
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, regex);
    QFETCH(bool, matchCase);
    QFETCH(QString, text);
    QFETCH(QString, replaced);
    QFETCH(int, count);

    // TextRule is filled by position: find, replacement, regex, matchCase. Swapping the two
    // strings or the two bools would still compile.
    const TextReplacer rule(TextRule{find, replacement, regex, matchCase});
    // matches() has to agree with apply(): true exactly when at least one replacement would be
    // made.
    QCOMPARE(rule.matches(text), count > 0);
    // apply() changes the string it is given and returns the number of replacements, so it works
    // on a copy.
    QString changed = text;
    QCOMPARE(rule.apply(changed), count);
    QCOMPARE(changed, replaced);
}

void TestReplaceList::lists_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("rules");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<int>("count");

    QTest::newRow("one rule") << QByteArray("京动=>京东\n") << 1 << QStringLiteral("京动云") << QStringLiteral("京东云") << 1;
    // The first rule turns 苹果 into 香蕉 (1), and the second then finds two 香蕉 (2), so the count is
    // 3.
    QTest::newRow("rules in order, each on what the ones before left")
        << QByteArray("苹果=>香蕉\n香蕉=>橙子\n") << 2 << QStringLiteral("苹果和香蕉") << QStringLiteral("橙子和橙子") << 3;
    // Now 香蕉 is replaced before the other rule makes a new one, so that new one stays and the
    // count is 2. The order of the lines is part of what a list means.
    QTest::newRow("the same rules the other way round")
        << QByteArray("香蕉=>橙子\n苹果=>香蕉\n") << 2 << QStringLiteral("苹果和香蕉") << QStringLiteral("香蕉和橙子") << 2;
    // Blanks are cut from the ends of each side but kept inside, so 米 家 is found with its space.
    // An indented # still starts a comment, and the CR does not end up in the replacement.
    QTest::newRow("comments, blank lines, blanks around the sides, CR LF")
        << QByteArray("# 常见错词\r\n\r\n   \r\n  # 缩进的注释\r\n 米 家 => 小米 \r\n\t阿里运=>阿里云\t\r\n") << 2
        << QStringLiteral("米 家和阿里运") << QStringLiteral("小米和阿里云") << 2;
    // If the mark were kept it would become part of the first word, which would then match
    // nothing. The literal is split in two because the "a" would otherwise be read as a further
    // hex digit of the last escape.
    QTest::newRow("a byte-order mark, no final line end") << QByteArray("\xEF\xBB\xBF" "a=>b") << 1 << QStringLiteral("aa")
                                                          << QStringLiteral("bb") << 2;
    QTest::newRow("regular expression with references")
        << QByteArray("re:(\\d+)点(\\d+)分=>\\1:\\2\n") << 1 << QStringLiteral("3点15分开会") << QStringLiteral("3:15开会") << 1;
    // The first rule deletes 3 spaces, leaving AI和AI. The second replaces 2, and the third matches
    // once at the start of the text: 3 + 2 + 1 = 6.
    QTest::newRow("plain and regular rules mixed")
        << QByteArray("re:\\s+=>\nAI=>人工智能\nre:^(.)=>【\\1】\n") << 3 << QStringLiteral("A I 和 AI")
        << QStringLiteral("【人】工智能和人工智能") << 6;
    // A replacement may thus hold an arrow itself, while the part to be found cannot.
    QTest::newRow("the first => divides") << QByteArray("a=>b=>c\n") << 1 << QStringLiteral("a") << QStringLiteral("b=>c") << 1;
    // The blanks after the second arrow are trimmed away, so this side is empty too and the match
    // is not replaced by spaces.
    QTest::newRow("an empty right side deletes") << QByteArray("嗯=>\n啊 =>  \n") << 2 << QStringLiteral("嗯啊好")
                                                 << QStringLiteral("好") << 2;
    // The prefix is "re:" with its colon; the letters alone do not make a rule a regular
    // expression.
    QTest::newRow("a plain rule starting with re is plain") << QByteArray("rex=>king\n") << 1 << QStringLiteral("rex.")
                                                            << QStringLiteral("king.") << 1;
    // A list without rules is valid: it parses, leaves the text alone and counts 0.
    QTest::newRow("comments only") << QByteArray("# nothing yet\n") << 0 << QStringLiteral("字幕") << QStringLiteral("字幕") << 0;
    QTest::newRow("empty file") << QByteArray() << 0 << QStringLiteral("字幕") << QStringLiteral("字幕") << 0;
}

void TestReplaceList::lists()
{
    QFETCH(QByteArray, file);
    QFETCH(int, rules);
    QFETCH(QString, text);
    QFETCH(QString, replaced);
    QFETCH(int, count);

    // parse() takes the bytes and a name for its messages; no file of that name is needed.
    const ReplaceList list = ReplaceList::parse(file, QStringLiteral("fixes.txt"));
    QCOMPARE(list.size(), rules);
    QString changed = text;
    // The count is the sum over all rules of the list, not the number of rules that matched.
    QCOMPARE(list.apply(changed), count);
    QCOMPARE(changed, replaced);
}

void TestReplaceList::badRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("no arrow") << QByteArray("# 错词\na=>b\n\n错词 正词\n")
                              << QStringLiteral("fixes.txt, line 4: no \"=>\" in \"错词 正词\": write a rule as 错词=>正词");
    QTest::newRow("a single =") << QByteArray("a=b\n") << QStringLiteral("fixes.txt, line 1: no \"=>\" in \"a=b\": write a rule as 错词=>正词");
    QTest::newRow("nothing before the arrow") << QByteArray("a=>b\r\n  =>c\r\n")
                                              << QStringLiteral("fixes.txt, line 2: nothing stands before \"=>\"");
    QTest::newRow("an empty regular expression") << QByteArray("re:=>c\n")
                                                 << QStringLiteral("fixes.txt, line 1: the regular expression after \"re:\" is empty");
    // The pattern has four characters, so character 5 is the place just past its end, where the
    // parenthesis is missing.
    QTest::newRow("an invalid regular expression")
        << QByteArray("a=>b\nre:(\\d+=>x\n")
        << QStringLiteral("fixes.txt, line 2: the regular expression \"(\\d+\" is invalid: missing closing parenthesis (at character 5)");
    // Unlike \12 with one group, \3 has no shorter reading to fall back on. It is refused when the
    // list is read, not when a text happens to match.
    QTest::newRow("a reference to a group it lacks")
        << QByteArray("re:(a)(b)=>\\3\n") << QStringLiteral("fixes.txt, line 1: \\3 names no group of \"(a)(b)\", which has 2 groups");
    QTest::newRow("a reference without any group")
        << QByteArray("re:ab=>\\1\n") << QStringLiteral("fixes.txt, line 1: \\1 names no group of \"ab\", which has 0 groups");
    QTest::newRow("the first bad rule is named")
        << QByteArray("x\nre:[=>y\n") << QStringLiteral("fixes.txt, line 1: no \"=>\" in \"x\": write a rule as 错词=>正词");
}

// A list with a bad rule is refused whole, naming the file, the line and
// the reason.
void TestReplaceList::badRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);

    try {
        const ReplaceList list = ReplaceList::parse(file, QStringLiteral("fixes.txt"));
        // Reached only if parse() did not throw. The number of rules it accepted goes into the
        // failure message.
        QFAIL(qPrintable(QStringLiteral("read %1 rules").arg(list.size())));
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error), message);
    }
}

void TestReplaceList::anyEncodingTheImportReads()
{
    // Each case has the same two rules in another script and encoding, and each rule matches its
    // text once.
    const struct {
        const char *encoding;
        QString file;
        QString text;
        QString replaced;
    } cases[] = {
        {"GB18030", QStringLiteral("# 语音识别常见的错误，按出现的顺序改正\n京动=>京东\n阿里运=>阿里云\n"), QStringLiteral("京动和阿里运"),
         QStringLiteral("京东和阿里云")},
        {"BIG5", QStringLiteral("# 語音識別常見的錯誤，按出現的順序改正\n京動=>京東\n阿里運=>阿里雲\n"), QStringLiteral("京動和阿里運"),
         QStringLiteral("京東和阿里雲")},
    };
    for (const auto &each : cases) {
        const QByteArray bytes = testsupport::encodeText(each.file, QString::fromLatin1(each.encoding));
        // An empty result would parse as a list without rules, so a failed conversion is caught
        // here and not later as a wrong count.
        QVERIFY(!bytes.isEmpty());
        // parse() is not told the encoding and has to find it from the bytes alone.
        const ReplaceList list = ReplaceList::parse(bytes, QStringLiteral("fixes.txt"));
        QString changed = each.text;
        QCOMPARE(list.apply(changed), 2);
        QCOMPARE(changed, each.replaced);
    }
    // The two bytes in front are the byte-order mark of little-endian UTF-16, added by hand so
    // that the list starts as such a file does.
    const QByteArray utf16 = QByteArray("\xFF\xFE") + testsupport::encodeText(cases[0].file, QStringLiteral("UTF-16LE"));
    QCOMPARE(ReplaceList::parse(utf16, QStringLiteral("fixes.txt")).size(), 2);
}

void TestReplaceList::fileNamed()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    // The name is not ASCII, so both the reading and the message must carry it through unharmed.
    const QString path = dir.filePath(QStringLiteral("替换表.txt"));
    QVERIFY(testsupport::writeAll(path, "a=>b\nbad\n"));
    try {
        ReplaceList::readfile(path);
        QFAIL("a bad list was read");
    } catch (const SubtitlesError &error) {
        // readfile() names the full path where parse() names whatever it was handed; the rest of
        // the message is the same.
        QCOMPARE(errorText(error), path + QStringLiteral(", line 2: no \"=>\" in \"bad\": write a rule as 错词=>正词"));
    }
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    try {
        ReplaceList::readfile(missing);
        QFAIL("a missing list was read");
    } catch (const SubtitlesError &error) {
        // Only the start of the message is compared, as the reason after the path can differ
        // between systems.
        QVERIFY2(errorText(error).startsWith(QStringLiteral("cannot read ") + missing), error.what());
    }
}

void TestReplaceList::rows()
{
    const ReplaceList list = ReplaceList::parse("软件=>軟體\n", QStringLiteral("fixes.txt"));
    SubtitleRows rows{{QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.00"), QStringLiteral("软件和软件")},
                      {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:03.00"), QStringLiteral("硬件")}};
    // Both matches are in the first row, and the count adds up over the rows. Only the text of a
    // row is searched, and its times stay as they were.
    QCOMPARE(list.apply(rows), 2);
    QCOMPARE(rows.at(0).text, QStringLiteral("軟體和軟體"));
    QCOMPARE(rows.at(0).start_time, QStringLiteral("00:00:01.00"));
    QCOMPARE(rows.at(1).text, QStringLiteral("硬件"));
}

// 查找's 下一个 walks the matches of a text.
void TestReplaceList::findsForTheDialog()
{
    const TextReplacer plain(TextRule{QStringLiteral("ab"), QString(), false, false});
    qsizetype start = 0;
    qsizetype length = 0;
    // find() searches from the given position and returns the place and length of the match
    // through its last two arguments. With case ignored, "Ab" at 1 is the first.
    QVERIFY(plain.find(QStringLiteral("xAbyab"), 0, start, length));
    QCOMPARE(start, 1);
    QCOMPARE(length, 2);
    // Position 2 lies inside the first match, so the next one found is at 4. From 5 just "b" is
    // left, and find() returns false.
    QVERIFY(plain.find(QStringLiteral("xAbyab"), 2, start, length));
    QCOMPARE(start, 4);
    QVERIFY(!plain.find(QStringLiteral("xAbyab"), 5, start, length));

    // \d* matches emptily at 0 and 1. As in apply(), such matches are passed over, so the first
    // hit is "12" at 2, and a text without digits has no match at all.
    const TextReplacer regex(TextRule{QStringLiteral("\\d*"), QString(), true, true});
    QVERIFY(regex.find(QStringLiteral("ab12"), 0, start, length));
    QCOMPARE(start, 2);
    QCOMPARE(length, 2);
    QVERIFY(!regex.matches(QStringLiteral("abc")));

    // A plain rule with nothing to find and a pattern with nothing to repeat. The constructor
    // throws for both, so a TextReplacer that exists has a usable rule.
    for (const TextRule &bad : {TextRule{QString(), QStringLiteral("x"), false, true}, TextRule{QStringLiteral("*"), QString(), true, true}}) {
        try {
            const TextReplacer replacer(bad);
            QFAIL("a rule that cannot be used was made");
        } catch (const SubtitlesError &) {
        }
    }
}

// "a=>aa" again and again doubles the text at each rule: it stops, naming
// the rule, before it takes all the memory.
void TestReplaceList::rulesThatGrowWithoutEndStop()
{
    QByteArray file = "# 每条规则让文字加倍\n";
    for (int i = 0; i < 40; ++i)
        file += "a=>aa\n";
    // Outside the try block, since each rule is valid by itself and the list must be read. The
    // limit shows only when the rules are applied.
    const ReplaceList list = ReplaceList::parse(file, QStringLiteral("grow.txt"));
    QString text(1000, QLatin1Char('a'));
    try {
        list.apply(text);
        QFAIL("the text grew past the limit");
    } catch (const SubtitlesError &error) {
        QCOMPARE(errorText(error), QStringLiteral("grow.txt, line 8: replacing \"a\" would make a text longer than 100000 characters"));
    }
    // A long text that only shrinks is fine.
    QString longText(TextReplacer::maxTextLength + 10, QLatin1Char('b'));
    QCOMPARE(TextReplacer(TextRule{QStringLiteral("bb"), QStringLiteral("b"), false, true}).apply(longText), 50005);
}

// Runs the tests with a QCoreApplication and no GUI, so nothing here may need a window or a font.
QTEST_GUILESS_MAIN(TestReplaceList)
#include "tst_replacelist.moc"
