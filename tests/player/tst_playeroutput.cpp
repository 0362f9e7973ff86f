// The real mpv drawing into a window of ours with the video output the
// program chooses, on X servers with no accelerated OpenGL: Xvfb with its
// software renderer, and Xvfb without GLX at all (run twice by CTest). The
// frame and its subtitle must reach the window.

#include "assdocument.h"
#include "fixtures.h"
#include "mpvplayer.h"
#include "shownsubtitles.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace {

// Milliseconds that one wait may last. The QTRY macros go on as soon as their condition holds, so
// the large value costs time only when something fails.
constexpr int kPatience = 60000;
// Must stay equal to the colour given to ffmpeg in initTestCase(), 0x2050d0, or look() finds no
// video.
const QRgb background = qRgb(0x20, 0x50, 0xd0);

// One row from 0 to 4 seconds, as long as the clip, so the subtitle is up at the 2.0 the test
// seeks to. The colours are written blue first: 00ffff is no blue, full green and full red.
QString documentWith(const QString &text)
{
    SubtitleStyle style;
    style.font = QStringLiteral("DejaVu Sans");
    style.fontsize = QStringLiteral("40");
    style.PrimaryColour = QStringLiteral("&H00ffff"); // yellow
    style.SecondaryColour = QStringLiteral("&H00ffff");
    style.alignment = QStringLiteral("2");
    style.ifkaraok = QStringLiteral("普通模式");
    return AssDocument::burnindocument(style, {{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:04.00"), text}});
}

// The colour may come back from yuv420p slightly changed, hence the margin. Red 0x20 is 32, so 0
// to 71 passes; blue 0xd0 is 208, so 169 and up passes.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

// How much of the picture is the video's colour, and how much the yellow
// of the subtitle.
struct Seen {
    int video = 0;
    int subtitle = 0;
};

// Reads the pixels from the screen, since another process draws them and Qt's own rendering of the
// widget would not have them. Smoothed edges of letters may count as neither colour.
Seen look(QWidget &window)
{
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    Seen seen;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            if (near(pixel, background))
                ++seen.video;
            else if (qRed(pixel) > 180 && qGreen(pixel) > 180 && qBlue(pixel) < 90)
                ++seen.subtitle;
        }
    }
    return seen;
}

} // namespace

class PlayerOutputTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void frameAndSubtitleReachTheWindow();

private:
    QTemporaryDir m_fixtures;
    QString m_video;
};

void PlayerOutputTest::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    QVERIFY2(qEnvironmentVariableIsEmpty("ORVENDEL_PLAYER_VO"), "the program's own choice of output is what is tested");
    // The window id handed to mpv has to be an X11 one.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_video = m_fixtures.filePath(QStringLiteral("蓝色.mp4"));
    // The frame is as large as the window, 320 by 180, so the video can fill it without scaling.
    const testsupport::ProgramResult made = testsupport::runProgram(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=0x2050d0:size=320x180:rate=25:duration=4"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), m_video});
    QVERIFY2(made.started && made.exitCode == 0, made.output.constData());
}

void PlayerOutputTest::frameAndSubtitleReachTheWindow()
{
    QWidget window;
    window.setAttribute(Qt::WA_NativeWindow);
    window.setAttribute(Qt::WA_DontCreateNativeAncestors);
    window.resize(320, 180);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ShownSubtitles subtitles;
    QVERIFY(subtitles.write(documentWith(QStringLiteral("Subtitle"))));
    MpvPlayer player;
    // Listening starts before mpv does, so an early failure is counted too.
    QSignalSpy failed(&player, &MpvPlayer::failed);
    player.start(PlayerOptions{QStringLiteral("mpv"), quint64(window.winId()), playervideooutput()});
    player.load(m_video, subtitles.path());
    player.seek(2.0);
    // A failure ends the wait as well; the next check then reports its text instead of a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(player.isloaded() || !failed.isEmpty(), kPatience);
    QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.at(0).at(0).toString()));

    QString output;
    // The reply arrives later, while the wait below runs the event loop.
    player.command({QStringLiteral("get_property"), QStringLiteral("current-vo")},
                   [&output](const MpvMessage &reply) { output = reply.data.toString(); });
    QTRY_VERIFY_WITH_TIMEOUT(!output.isEmpty(), kPatience);
    qDebug("mpv draws with its %s output", qPrintable(output));
    QVERIFY2(output == QLatin1String("gpu") || output == QLatin1String("x11"), qPrintable(output));

    // Most of the window is the video, and the subtitle is on it.
    Seen seen;
    // The window has 57600 pixels, so more than 28800 must be video. The grab is stored inside the
    // condition, which is tried repeatedly, so the message gives the counts of the last try.
    QTRY_VERIFY2_WITH_TIMEOUT((seen = look(window)).video > 320 * 180 / 2 && seen.subtitle > 100,
                              qPrintable(QStringLiteral("%1 pixels of the video, %2 of the subtitle")
                                             .arg(seen.video)
                                             .arg(seen.subtitle)),
                              kPatience);
    QVERIFY(failed.isEmpty());
}

QTEST_MAIN(PlayerOutputTest)
#include "tst_playeroutput.moc"
