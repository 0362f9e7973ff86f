// 预览字幕效果 below the window: the moment a preview shows, the document it
// hands to ffmpeg (the burn-in's own, byte for byte, in a private folder of
// its own), and the frame the real ffmpeg and libass draw from it, compared
// pixel by pixel with the bare frame of the same moment.

#include "preview.h"

#include "assdocument.h"
#include "burninjob.h"
#include "fixtures.h"
#include "jobharness.h"
#include "subtitleserror.h"
#include "transcoder.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QString font = QStringLiteral("WenQuanYi Zen Hei");
const QString plainMode = QStringLiteral("普通模式");
const QString karaokeMode = QStringLiteral("卡拉OK模式");
const QString red = QStringLiteral("字幕颜色-红色");
const QString blue = QStringLiteral("字幕颜色-蓝色");
const QString gold = QStringLiteral("字幕颜色-金黄色");
const QString top = QStringLiteral("字幕位置-上");
const QString bottom = QStringLiteral("字幕位置-下");

const SubtitleRows middleRow = {
    {QStringLiteral("00:00:01.00"), QStringLiteral("00:00:03.00"), QStringLiteral("字幕预览测试")},
};

// Rows as a user leaves them: a time without its fraction, half seconds,
// commas, braces and a line break in the text.
const SubtitleRows editedRows = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("大家好")},
    {QStringLiteral("00:00:02"), QStringLiteral("00:00:05.50"), QStringLiteral("第二行, {带} 逗号\n和换行")},
    {QStringLiteral("00:00:05.50"), QStringLiteral("00:01:07.25"), QStringLiteral(" ")},
};

SubtitleStyle styleFor(const QString &colour, const QString &position, const QString &mode = plainMode,
                       int size = 40, int spacing = 0)
{
    ControlSnapshot snapshot;
    snapshot.fontx = font;
    snapshot.ifkaraok = mode;
    snapshot.pricolor0 = colour;
    snapshot.alignment0 = position;
    snapshot.zitisize = size;
    snapshot.zijianju = spacing;
    return burninstyle(snapshot);
}

bool nearColour(QRgb pixel, const QString &colour)
{
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    if (colour == red)
        return r > 150 && g < 100 && b < 100;
    if (colour == blue)
        return b > 150 && r < 100 && g < 100;
    return false;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QImage decoded(const QByteArray &png)
{
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// The box around every pixel that differs from the bare frame.
QRect inkBox(const QImage &bare, const QImage &drawn)
{
    QRect box;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != bare.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

Q_DECLARE_METATYPE(SubtitleStyle)

class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void previewMoment_data();
    void previewMoment();
    void unreadableTimesAreRefused_data();
    void unreadableTimesAreRefused();
    void reversedRowIsRefused();
    void documentIsTheBurnInsOwn_data();
    void documentIsTheBurnInsOwn();
    void subtitleChangesOnlyItsOwnHalf_data();
    void subtitleChangesOnlyItsOwnHalf();
    void textIsDrawnAsTyped_data();
    void textIsDrawnAsTyped();
    void failuresSayWhy_data();
    void failuresSayWhy();

private:
    QTemporaryDir m_fixtures;
    QString m_video; // 640x360, plain grey, four seconds
    std::unique_ptr<testsupport::WorkDir> m_work;
    QString m_temp; // the temporary folder previews are made in
    QByteArray m_savedTmpdir;
};

void PreviewTest::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    m_video = m_fixtures.filePath(QStringLiteral("灰色 画面.mp4"));
    const testsupport::ProgramResult made = testsupport::runProgram(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=gray:size=640x360:rate=25:duration=4"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), m_video});
    QVERIFY2(made.started && made.exitCode == 0, made.output.constData());
}

// Every preview's folder goes under a temporary folder of the test's own,
// which is checked to be empty afterwards.
void PreviewTest::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    QVERIFY(m_work->isValid());
    m_temp = m_work->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_temp));
    m_savedTmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_temp));
    QCOMPARE(QDir::tempPath(), QDir::cleanPath(m_temp));
}

void PreviewTest::cleanup()
{
    if (m_savedTmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_savedTmpdir);
    m_work.reset();
}

void PreviewTest::previewMoment_data()
{
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<double>("seconds");

    QTest::newRow("empty table") << SubtitleRows{} << -1 << 0.0;
    QTest::newRow("no current row: the first") << editedRows << -1 << 1.0;
    QTest::newRow("second row, without fraction") << editedRows << 1 << 3.75;
    QTest::newRow("third row, half seconds") << editedRows << 2 << 36.375;
    QTest::newRow("row past the table: the first") << editedRows << 3 << 1.0;
    QTest::newRow("hours, milliseconds") << SubtitleRows{{QStringLiteral("01:00:00.001"), QStringLiteral("01:00:00.5"),
                                                          QString()}}
                                         << 0 << 3600.2505;
}

void PreviewTest::previewMoment()
{
    QFETCH(SubtitleRows, rows);
    QFETCH(int, current);
    QFETCH(double, seconds);
    QCOMPARE(previewseconds(rows, current), seconds);
}

void PreviewTest::unreadableTimesAreRefused_data()
{
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("quoted");

    SubtitleRows badStart = editedRows;
    badStart[1].start_time = QStringLiteral("00:00:2x");
    SubtitleRows emptyEnd = editedRows;
    emptyEnd[0].end_time = QString();
    QTest::newRow("letters in the start") << badStart << 1 << QStringLiteral("00:00:2x");
    QTest::newRow("empty end of the first row") << emptyEnd << -1 << QStringLiteral("\"\"");
}

// The moment is refused, and so is the document: the burn-in would refuse it.
void PreviewTest::unreadableTimesAreRefused()
{
    QFETCH(SubtitleRows, rows);
    QFETCH(int, current);
    QFETCH(QString, quoted);
    try {
        previewseconds(rows, current);
        QFAIL("an unreadable time gave a moment");
    } catch (const SubtitlesError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(quoted), error.what());
    }
    QVERIFY_EXCEPTION_THROWN(previewdocument(styleFor(red, bottom), rows), SubtitlesError);
}

// A row that ends before it starts would never be drawn: the burn-in refuses
// it, and so does the preview, naming the row.
void PreviewTest::reversedRowIsRefused()
{
    SubtitleRows rows = editedRows;
    rows.append({QStringLiteral("00:01:00.00"), QStringLiteral("00:00:59.99"), QStringLiteral("倒")});
    try {
        previewdocument(styleFor(red, bottom), rows);
        QFAIL("a row that ends before it starts was drawn");
    } catch (const SubtitlesError &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("row %1 of the table: the end time \"00:00:59.99\" lies before the start time \"00:01:00.00\"")
                     .arg(rows.size()));
    }
}

void PreviewTest::documentIsTheBurnInsOwn_data()
{
    QTest::addColumn<SubtitleStyle>("style");
    QTest::addColumn<SubtitleRows>("rows");

    QTest::newRow("plain, red, bottom") << styleFor(red, bottom) << middleRow;
    QTest::newRow("karaoke, gold, top, edited rows") << styleFor(gold, top, karaokeMode, 50, 7) << editedRows;
    QTest::newRow("empty table") << styleFor(blue, top) << SubtitleRows{};
}

// A stand-in for ffmpeg keeps what it finds in the folder it runs in; the
// burn-in writes its document into the working folders as it always does.
void PreviewTest::documentIsTheBurnInsOwn()
{
    QFETCH(SubtitleStyle, style);
    QFETCH(SubtitleRows, rows);

    const QString seen = m_work->filePath(QStringLiteral("seen"));
    QVERIFY(QDir().mkpath(seen));
    const QString png = m_work->filePath(QStringLiteral("any.png"));
    QImage any(16, 9, QImage::Format_RGB32);
    any.fill(Qt::green);
    QVERIFY(any.save(png, "PNG"));
    const QString fake = m_work->filePath(QStringLiteral("fake-ffmpeg"));
    QVERIFY(jobtest::writeFakeFfmpeg(
        fake, QStringLiteral("cp f-final.ass '%1/document.ass' && pwd > '%1/folder.txt' && stat -c %a . > "
                             "'%1/mode.txt' && cp '%2' \"$out\"")
                  .arg(seen, png)
                  .toUtf8()));

    Transcoder transcoder(fake);
    const PreviewRequest request{m_video, previewdocument(style, rows), previewseconds(rows, -1)};
    const QByteArray frame = renderpreview(transcoder, request);
    QCOMPARE(frame, testsupport::readAll(png));

    Workspace::resetworkspace();
    AssDocument::writenewass(style, rows);
    const QByteArray burnIns = testsupport::readAll(Workspace::styledAssPath());
    QVERIFY(!burnIns.isEmpty());
    QCOMPARE(testsupport::readAll(seen + QStringLiteral("/document.ass")), burnIns);

    // A folder readable by us only, inside the temporary folder, gone after.
    const QString folder = QString::fromUtf8(testsupport::readAll(seen + QStringLiteral("/folder.txt"))).trimmed();
    QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(m_temp).canonicalFilePath());
    QCOMPARE(testsupport::readAll(seen + QStringLiteral("/mode.txt")).trimmed(), QByteArray("700"));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(entriesOf(m_temp), QStringList());
}

void PreviewTest::subtitleChangesOnlyItsOwnHalf_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("position");

    QTest::newRow("red at the bottom") << red << bottom;
    QTest::newRow("blue at the bottom") << blue << bottom;
    QTest::newRow("red at the top") << red << top;
    QTest::newRow("blue at the top") << blue << top;
}

// The same moment drawn with the row and with an empty table: the two frames
// differ only in the half where the subtitle stands, and there in its colour.
void PreviewTest::subtitleChangesOnlyItsOwnHalf()
{
    QFETCH(QString, colour);
    QFETCH(QString, position);
    const SubtitleStyle style = styleFor(colour, position);

    Transcoder transcoder;
    const double moment = previewseconds(middleRow, 0);
    QCOMPARE(moment, 2.0);
    const QImage bare = decoded(renderpreview(transcoder, {m_video, previewdocument(style, {}), moment}));
    const QImage drawn = decoded(renderpreview(transcoder, {m_video, previewdocument(style, middleRow), moment}));
    QCOMPARE(bare.size(), QSize(640, 360));
    QCOMPARE(drawn.size(), bare.size());

    const jobtest::FrameDifference difference =
        jobtest::compareFrames(bare, drawn, [&colour](QRgb pixel) { return nearColour(pixel, colour); });
    const int inside = position == top ? difference.changedTop : difference.changedBottom;
    const int outside = position == top ? difference.changedBottom : difference.changedTop;
    QVERIFY2(inside > 1000, qPrintable(QStringLiteral("%1 pixels changed").arg(inside)));
    QCOMPARE(outside, 0);
    QVERIFY2(difference.matching > 500, qPrintable(QStringLiteral("%1 of %2 changed pixels in the colour")
                                                       .arg(difference.matching)
                                                       .arg(difference.changed)));

    // The bare frame is the video's own frame at that moment.
    const QImage source = jobtest::frameAt(m_video, moment, m_work->filePath(QStringLiteral("source.png")));
    QCOMPARE(jobtest::compareFrames(source, bare).changed, 0);
    QCOMPARE(entriesOf(m_temp), QStringList());
}

void PreviewTest::textIsDrawnAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("lookalike"); // drawn alike, with nothing libass reads as markup

    // Braces would hide the word as an override block, \N and \n would break
    // the line: each must be drawn as the characters typed.
    QTest::newRow("braces") << QStringLiteral("A {hidden} B") << QStringLiteral("A (hidden) B");
    QTest::newRow("backslashes") << QStringLiteral("C:\\new\\Ngame") << QStringLiteral("C:/new/Ngame");
    QTest::newRow("escapes typed") << QStringLiteral("x\\h\\{y\\}") << QStringLiteral("x/h/(y/)");
}

// Drawn by the real ffmpeg and libass, a typed text takes the room of a
// look-alike text of the same characters' shapes: one line, as wide.
void PreviewTest::textIsDrawnAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, lookalike);
    const SubtitleStyle style = styleFor(red, bottom);
    const auto rowsOf = [](const QString &text) {
        return SubtitleRows{{QStringLiteral("00:00:01.00"), QStringLiteral("00:00:03.00"), text}};
    };

    Transcoder transcoder;
    const QImage bare = decoded(renderpreview(transcoder, {m_video, previewdocument(style, {}), 2.0}));
    const QRect drawn = inkBox(bare, decoded(renderpreview(transcoder, {m_video, previewdocument(style, rowsOf(typed)), 2.0})));
    const QRect expected =
        inkBox(bare, decoded(renderpreview(transcoder, {m_video, previewdocument(style, rowsOf(lookalike)), 2.0})));
    const QString figures = QStringLiteral("typed %1x%2, look-alike %3x%4")
                                .arg(drawn.width())
                                .arg(drawn.height())
                                .arg(expected.width())
                                .arg(expected.height());
    QVERIFY2(expected.width() > 100, qPrintable(figures));
    QVERIFY2(std::abs(drawn.width() - expected.width()) * 10 <= expected.width(), qPrintable(figures));
    QVERIFY2(std::abs(drawn.height() - expected.height()) * 4 <= expected.height(), qPrintable(figures));
}

void PreviewTest::failuresSayWhy_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("video");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("said");

    QTest::newRow("no such video") << QStringLiteral("ffmpeg") << QStringLiteral("missing.mp4") << 2.0
                                   << QStringLiteral("does not exist");
    QTest::newRow("past the end") << QStringLiteral("ffmpeg") << QString() << 60.0
                                  << QStringLiteral("drew no frame at 60.000 s");
    QTest::newRow("not a video") << QStringLiteral("ffmpeg") << QStringLiteral("notes.mp4") << 2.0
                                 << QStringLiteral("could not draw the frame at 2.000 s");
    QTest::newRow("no ffmpeg") << QStringLiteral("/nonexistent/ffmpeg") << QString() << 2.0
                               << QStringLiteral("cannot start");
}

void PreviewTest::failuresSayWhy()
{
    QFETCH(QString, program);
    QFETCH(QString, video);
    QFETCH(double, seconds);
    QFETCH(QString, said);

    if (video.isEmpty())
        video = m_video;
    else
        video = m_work->filePath(video);
    QVERIFY(testsupport::writeAll(m_work->filePath(QStringLiteral("notes.mp4")), "not a video\n"));

    Transcoder transcoder(program);
    try {
        renderpreview(transcoder, {video, previewdocument(styleFor(red, bottom), middleRow), seconds});
        QFAIL("the preview did not fail");
    } catch (const PreviewError &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(said), error.what());
        QVERIFY2(message.contains(video), error.what());
    }
    QCOMPARE(entriesOf(m_temp), QStringList());
}

QTEST_GUILESS_MAIN(PreviewTest)
#include "tst_preview.moc"
