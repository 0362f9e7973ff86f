// The styled document goes through the real ffmpeg and libass: it must be
// read without complaint and its text must be drawn where its style says.

#include "assdocument.h"
#include "fixtures.h"

#include <QImage>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QString font = QStringLiteral("WenQuanYi Zen Hei");

// With -nostdin ffmpeg cannot ask whether to overwrite a file, so -y answers beforehand. The
// level+ prefix makes each log line carry its level in brackets, which complaints() searches for.
QStringList ffmpegArgs()
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
            QStringLiteral("level+warning"), QStringLiteral("-y")};
}

// Lines in which libass (through the ass filter) or ffmpeg reports a
// warning or an error.
QStringList complaints(const QByteArray &output)
{
    QStringList found;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Parsed_ass is part of the name ffmpeg gives the filter in its log. At the warning level
        // its ordinary progress lines are not printed, so a line with that name is a complaint. A
        // line that matches several marks is still added once.
        if (line.contains(QLatin1String("Parsed_ass")) || line.contains(QLatin1String("libass"))
            || line.contains(QLatin1String("[warning]")) || line.contains(QLatin1String("[error]"))
            || line.contains(QLatin1String("[fatal]")))
            found << line;
    }
    return found;
}

// Burns f-final.ass of the current folder into clip.mp4 losslessly, so that
// only the subtitles can make the frames differ.
testsupport::ProgramResult burn()
{
    // The plain names resolve in the current folder, so the clip and the copied document must
    // already be there. The filter argument holds no character that a filter graph treats as
    // special, so it needs no escaping.
    return testsupport::runProgram(QStringLiteral("ffmpeg"),
                                   ffmpegArgs() << QStringLiteral("-i") << QStringLiteral("clip.mp4") << QStringLiteral("-vf")
                                                << QStringLiteral("ass=f-final.ass") << QStringLiteral("-c:v")
                                                << QStringLiteral("ffv1") << QStringLiteral("burned.mkv"));
}

// With -ss ahead of -i the input itself is positioned at second 1, and one frame is written from
// there. On failure ffmpeg's own output is logged, since the QVERIFY around the call would show
// only the expression.
bool frameAtOneSecond(const QString &video, const QString &png)
{
    const testsupport::ProgramResult result = testsupport::runProgram(
        QStringLiteral("ffmpeg"), ffmpegArgs() << QStringLiteral("-ss") << QStringLiteral("1") << QStringLiteral("-i") << video
                                               << QStringLiteral("-frames:v") << QStringLiteral("1") << png);
    if (result.exitCode != 0)
        qWarning("%s", result.output.constData());
    return result.exitCode == 0;
}

} // namespace

class TestAssBurn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void burnsText_data();
    void burnsText();
    void complaintsAreSeen();
};

// Qt Test runs this first and skips the test functions if it fails, so a missing ffmpeg is
// reported once.
void TestAssBurn::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(), "ffmpeg is not on the search path");
}

void TestAssBurn::burnsText_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("alignment");
    QTest::addColumn<bool>("bottom");

    // Alignments follow the numeric keypad: 2 is bottom centre and 8 is top centre. The last
    // column says which half of the picture must hold all the text.
    QTest::newRow("karaoke, bottom centre") << QStringLiteral("卡拉OK模式") << QStringLiteral("2") << true;
    QTest::newRow("plain, top centre") << QStringLiteral("普通模式") << QStringLiteral("8") << false;
}

void TestAssBurn::burnsText()
{
    QFETCH(QString, mode);
    QFETCH(QString, alignment);
    QFETCH(bool, bottom);

    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkdir(QStringLiteral("字幕")));
    QVERIFY(testsupport::makeTestVideo(dir.filePath(QStringLiteral("clip.mp4")), 2, false));

    // ASS writes colours as blue, green, red, so &H0000FF is pure red.
    const SubtitleStyle style{font, QStringLiteral("28"), QStringLiteral("&H0000FF"), QStringLiteral("&Hffffff"), alignment, 2, mode};
    // The first event covers second 1, where the frames are taken. The second begins at 5 seconds
    // and must not be visible in them.
    const SubtitleRows rows = {
        {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("大家好欢迎来到我的频道")},
        {QStringLiteral("00:00:05.00"), QStringLiteral("00:00:06.00"), QStringLiteral("片尾")},
    };
    AssDocument::writenewass(style, rows);
    QVERIFY(QFile::copy(QStringLiteral("字幕/f-final.ass"), QStringLiteral("f-final.ass")));

    const testsupport::ProgramResult burned = burn();
    QVERIFY2(burned.started, "ffmpeg did not start");
    QVERIFY2(burned.exitCode == 0, burned.output.constData());
    // ffmpeg can exit with 0 although libass has warned, so the output is searched as well.
    const QStringList found = complaints(burned.output);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

    QVERIFY(frameAtOneSecond(QStringLiteral("burned.mkv"), QStringLiteral("with.png")));
    // Both frames go through the same conversion to PNG, so the conversion does not add a
    // difference of its own.
    QVERIFY(frameAtOneSecond(QStringLiteral("clip.mp4"), QStringLiteral("without.png")));
    const QImage with(dir.filePath(QStringLiteral("with.png")));
    const QImage without(dir.filePath(QStringLiteral("without.png")));
    // Two images that failed to load would have equal sizes and pass the next check.
    QVERIFY(!with.isNull() && !without.isNull());
    QCOMPARE(with.size(), without.size());

    int differing = 0;
    // The start values lie outside the picture on opposite sides, so the first changed pixel sets
    // both. If nothing changed they would satisfy either position check, which is why the number
    // of changed pixels is tested first.
    int top = with.height();
    int lowest = -1;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y);
            const QRgb b = without.pixel(x, y);
            // The largest change in one colour channel decides. Going from red 200 to 255 is a
            // change of 55 and counts, while small rounding differences from the video's colour
            // conversion stay below the limit.
            const int change = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                         std::abs(qBlue(a) - qBlue(b))});
            if (change > 40) {
                ++differing;
                top = std::min(top, y);
                lowest = std::max(lowest, y);
            }
        }
    }
    // Ten glyphs of about 22 pixels: far more than a few hundred pixels change.
    QVERIFY2(differing > 300, qPrintable(QStringLiteral("only %1 pixels differ").arg(differing)));
    // For a picture 240 rows high the middle is 120: bottom text may use rows 120 to 239, top text
    // rows 0 to 119.
    const int middle = with.height() / 2;
    if (bottom)
        QVERIFY2(top >= middle, qPrintable(QStringLiteral("text reaches up to row %1").arg(top)));
    else
        QVERIFY2(lowest < middle, qPrintable(QStringLiteral("text reaches down to row %1").arg(lowest)));
}

void TestAssBurn::complaintsAreSeen()
{
    // An event naming a style the document lacks makes libass warn: the
    // check above would see a complaint about our own documents too.
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkdir(QStringLiteral("字幕")));
    QVERIFY(testsupport::makeTestVideo(dir.filePath(QStringLiteral("clip.mp4")), 1, false));
    const SubtitleStyle style{font, QStringLiteral("28"), QStringLiteral("&Hffffff"), QStringLiteral("&H0"), QStringLiteral("2"), 0,
                              QStringLiteral("普通模式")};
    // No rows are passed, so the event under test is the handwritten line that follows. Its fourth
    // field, the style, is nosuch.
    AssDocument::writenewass(style, {});
    AssDocument::writefass(QStringLiteral("Dialogue: 0,00:00:00.00,00:00:01.00,nosuch,,0,0,0,,好\n"));
    QVERIFY(QFile::copy(QStringLiteral("字幕/f-final.ass"), QStringLiteral("f-final.ass")));

    const testsupport::ProgramResult burned = burn();
    // The exit code stays 0 despite the unknown style, so it could not replace the search of the
    // output.
    QVERIFY2(burned.exitCode == 0, burned.output.constData());
    QVERIFY2(!complaints(burned.output).isEmpty(), burned.output.constData());
}

QTEST_GUILESS_MAIN(TestAssBurn)
#include "tst_assburn.moc"
