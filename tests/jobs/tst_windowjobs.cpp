// Both jobs through the real window, as a user drives them: choose a spoken
// video, generate its subtitles over the real ffmpeg, the real detector and a
// scripted recognition server on 127.0.0.1 whose certificate the client
// verifies, correct a line in the table, pick a style and burn the table into
// a new video; then generate again. The job bodies are the program's own, with
// its real waits.

#include "../app/screenkeeper.h"
#include "httpstestserver.h"
#include "jobharness.h"
#include "jobwiring.h"
#include "mymainwindow.h"

#include "assdocument.h"
#include "fixtures.h"
#include "readinglimits.h"
#include "subtitlemodel.h"
#include "settings.h"
#include "timeline.h"
#include "speechrecord.h"
#include "workspace.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include "tablecells.h"
#include "subtitletable.h"
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

using testsupport::HttpsTestServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

namespace {

constexpr int kPatience = 120000; // generous: nothing here depends on the machine's speed

const QString appKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString secretKey = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString fontName = QStringLiteral("WenQuanYi Zen Hei");
const QString red = QStringLiteral("字幕颜色-红色");
const QString top = QStringLiteral("字幕位置-上");

// What the scripted service answers for segment k, and what the table shows
// for it: the full-width comma and full stop go, and the second text, still
// longer than ten characters without them, is split in two.
const QStringList replies = {
    QStringLiteral("大家好。"),
    QStringLiteral("今天我们来聊聊字幕，怎么做。"),
    QStringLiteral("谢谢，再见。"),
};
const QStringList shown = {
    QStringLiteral("大家好"),
    QStringLiteral("今天我们来聊聊字幕怎么做"),
    QStringLiteral("谢谢再见"),
};
const QString edited = QStringLiteral("欢迎各位朋友");

QByteArray textReply(const QString &text)
{
    return R"({"code":"10000","result":{"content":[{"text":")" + text.toUtf8() + R"(","confidence":0.9}]}})";
}

// The segment whose file holds exactly these bytes, or -1.
int segmentOf(const QByteArray &body)
{
    const QString folder = Workspace::newWavName();
    for (const QString &name : jobtest::folderEntries(folder)) {
        if (testsupport::readAll(folder + QLatin1Char('/') + name) == body)
            return QFileInfo(name).completeBaseName().toInt();
    }
    return -1;
}

// The scripted service: segment k's text, the request's segment found by its bytes.
ScriptedReply replyForSegment(const RecordedRequest &request)
{
    const int k = segmentOf(request.body);
    if (k < 0)
        return ScriptedReply::page(400, "no such segment");
    return ScriptedReply::json(textReply(replies.value(k, QStringLiteral("第%1段。").arg(k))));
}

bool buttonsEnabled(const MyMainWindow &window)
{
    return window.pushButton_3->isEnabled() && window.pushButton_4->isEnabled();
}

bool buttonsDisabled(const MyMainWindow &window)
{
    return !window.pushButton_3->isEnabled() && !window.pushButton_4->isEnabled();
}

SubtitleRows tableRows(const QTableView *table)
{
    SubtitleRows rows;
    for (int row = 0; row < tablecells::rows(table); ++row) {
        rows << SubtitleRow{tablecells::text(table, row, 0), tablecells::text(table, row, 1),
                            tablecells::text(table, row, 2)};
    }
    return rows;
}

// "hh:mm:ss.00" as whole seconds, -1 for anything else.
int secondsOf(const QString &time)
{
    const QStringList parts = time.chopped(3).split(QLatin1Char(':'));
    if (parts.size() != 3 || !time.endsWith(QStringLiteral(".00")))
        return -1;
    return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
}

// What reaches the window's progress bar, in the order the GUI thread takes
// it, and whether the job buttons were off at each value.
class ProgressLog : public QObject {
public:
    explicit ProgressLog(MyMainWindow &window)
    {
        connect(
            &window, &MyMainWindow::_signal1, this,
            [this, &window](const QString &value) {
                values << value;
                offThroughout = offThroughout && buttonsDisabled(window);
            },
            Qt::QueuedConnection);
    }
    void clear()
    {
        values.clear();
        offThroughout = true;
    }

    QStringList values;
    bool offThroughout = true;
};

// The bar's own changes: a value equal to the one before is no change.
QList<int> barChanges(QSignalSpy &spy)
{
    QList<int> changes;
    for (const QList<QVariant> &arguments : spy)
        changes << arguments.at(0).toInt();
    spy.clear();
    return changes;
}

QList<int> withoutRepeats(const QStringList &values, int before)
{
    QList<int> out;
    int last = before;
    for (const QString &value : values) {
        if (value.toInt() != last)
            out << value.toInt();
        last = value.toInt();
    }
    return out;
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

} // namespace

class TestWindowJobs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void generateEditBurnAndGenerateAgain();
    void preciseTimingFromTheSettings();
    void correctionsFromTheSettings();

private:
    // A settings file of the font folder and the scripted service, then `more`.
    QByteArray settingsWith(const HttpsTestServer &server, const QByteArray &more) const;
    // Offers the spoken video to 选择视频 and shows the window.
    void offerTalkVideo(MyMainWindow &window) const;

    QTemporaryDir m_fixtures;
    QTemporaryDir m_pki;
    testsupport::TestCertificates m_certificates;
    jobtest::SpokenVideo m_talk;
    QString m_fonts;
};

QByteArray TestWindowJobs::settingsWith(const HttpsTestServer &server, const QByteArray &more) const
{
    return "[General]\nfont_directory=" + m_fonts.toUtf8() + "\nasr_host=" + server.hostAndPort().toUtf8()
        + "\nasr_credentials=" + (appKey + QLatin1Char(':') + secretKey).toUtf8()
        + "\nasr_ca_file=" + m_certificates.caFile.toUtf8() + '\n' + more;
}

void TestWindowJobs::offerTalkVideo(MyMainWindow &window) const
{
    window.launcher = [](const QUrl &) { return true; };
    window.fileDialog = [this](QWidget *, const QString &, const QString &, const QString &) { return m_talk.video; };
    window.show();
}

void TestWindowJobs::initTestCase()
{
    jobtest::keepClientOnLoopback();

    QVERIFY(m_fixtures.isValid() && m_pki.isValid());
    // Paths in the user's language, read from a real settings file below.
    const QString pki = m_pki.filePath(QStringLiteral("张三的证书"));
    QVERIFY(QDir().mkpath(pki));
    m_certificates = testsupport::makeTestCertificates(pki, QStringLiteral("Subtitler Window Test Authority"));
    QVERIFY(m_certificates.isValid());
    m_talk = jobtest::makeTalkVideo(m_fixtures.path());
    QVERIFY(m_talk.ok);

    // The font list offers what the font folder holds; the font itself comes
    // from the system when the subtitles are drawn.
    m_fonts = m_fixtures.filePath(QStringLiteral("字体"));
    QVERIFY(QDir().mkpath(m_fonts));
    QVERIFY(testsupport::writeAll(m_fonts + QLatin1Char('/') + fontName + QStringLiteral(".ttf"), {}));
}

void TestWindowJobs::generateEditBurnAndGenerateAgain()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    HttpsTestServer server(m_certificates);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.setResponder(replyForSegment);

    const QString settingsFile = m_fixtures.filePath(QStringLiteral("subtitler.ini"));
    QVERIFY(testsupport::writeAll(settingsFile, "\xEF\xBB\xBF[General]\r\nfont_directory=" + m_fonts.toUtf8()
                                                    + "\r\nhome_page_url=https://home.example.test/start\r\nasr_host="
                                                    + server.hostAndPort().toUtf8() + "\r\nasr_credentials="
                                                    + (appKey + QLatin1Char(':') + secretKey).toUtf8()
                                                    + "\r\nasr_ca_file=" + m_certificates.caFile.toUtf8() + "\r\n"));
    const AppSettings settings = Settings::load(settingsFile);
    QCOMPARE(settings.asr_ca_file, m_certificates.caFile);
    const JobBodies bodies = wireJobs(settings);
    MyMainWindow window(settings, bodies.generation, bodies.burnin);
    window.launcher = [](const QUrl &) { return true; };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ProgressLog progress(window);
    QSignalSpy bar(window.progressBar, &QProgressBar::valueChanged);
    QTableView *table = window.tableWidget;

    // The video, through the file dialog; the font from the list.
    int dialogs = 0;
    window.fileDialog = [&](QWidget *, const QString &, const QString &, const QString &) {
        ++dialogs;
        return m_talk.video;
    };
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
    QCOMPARE(dialogs, 1);
    QCOMPARE(window.filename, QDir::toNativeSeparators(m_talk.video));
    QCOMPARE(window.filedir->text(), QDir::toNativeSeparators(m_talk.video));
    const int fontIndex = window.comboBox_1->findText(fontName);
    QVERIFY(fontIndex > 0);
    window.comboBox_1->setCurrentIndex(fontIndex);

    // 生成字幕.
    QTest::mouseClick(window.pushButton_4, Qt::LeftButton);
    QVERIFY(buttonsDisabled(window));
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(window), kPatience);

    // One segment per phrase, each sent once to the service.
    QCOMPARE(jobtest::folderEntries(Workspace::newWavName()),
             (QStringList{QStringLiteral("0.wav"), QStringLiteral("1.wav"), QStringLiteral("2.wav")}));
    QCOMPARE(server.requestCount(), 3);
    // What the detector heard is kept with the track for the waveform.
    const std::optional<SpeechRecord> heard = readspeechrecord(window.filename);
    QVERIFY(heard);
    QCOMPARE(int(heard->speech.size()), 3);
    QCOMPARE(heard->wav, QFileInfo(Workspace::wavname(m_talk.video)).absoluteFilePath());
    const QStringList generationProgress{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("33"),
                                         QStringLiteral("46"), QStringLiteral("59"), QStringLiteral("80"),
                                         QStringLiteral("100")};
    QCOMPARE(progress.values, generationProgress);
    QCOMPARE(barChanges(bar), withoutRepeats(generationProgress, 0));
    QVERIFY(progress.offThroughout);
    QCOMPARE(window.progressBar->value(), 100);
    QVERIFY(!QFileInfo::exists(Workspace::timestampsPath()));

    const QList<double> times = jobtest::segmentTimes(Workspace::wavname(m_talk.video));
    QCOMPARE(times.size(), 6);
    const jobtest::GeneratedDocument generated = jobtest::expectedGeneration(times, shown, fontName, 0, true);
    QCOMPARE(QString::fromUtf8(testsupport::readAll(Workspace::finalAssPath())), generated.document);
    const SubtitleRows rows = AssDocument::readassfile(Workspace::finalAssPath());
    QCOMPARE(rows, generated.rows);
    QCOMPARE(tableRows(table), rows);
    QCOMPARE(rows.first().text, shown.first());

    // Correct the first line in the table as a user types it: the editor
    // opened with F2, its text replaced, Return to keep it.
    tablecells::setCurrent(table, 0, 2);
    QTest::keyClick(table, Qt::Key_F2);
    auto *editor = table->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), shown.first());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, edited, Qt::NoModifier);
    QCOMPARE(editor->text(), edited);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate keeps the text and closes its editor on a queued call.
    QTRY_COMPARE_WITH_TIMEOUT(tablecells::text(table, 0, 2), edited, kPatience);
    SubtitleRows editedRows = rows;
    editedRows[0].text = edited;
    QCOMPARE(tableRows(table), editedRows);

    // Red, on top, a larger size: two page steps up from 15.
    window.comboBox_3->setCurrentIndex(window.comboBox_3->findText(red));
    window.comboBox_4->setCurrentIndex(window.comboBox_4->findText(top));
    QCOMPARE(window.comboBox_3->currentText(), red);
    QCOMPARE(window.comboBox_4->currentText(), top);
    QTest::keyClick(window.horizontalSlider_1, Qt::Key_PageUp);
    QTest::keyClick(window.horizontalSlider_1, Qt::Key_PageUp);
    QCOMPARE(window.zitisize, 35);
    QCOMPARE(window.label_21->text(), QStringLiteral("选择字体大小：35"));

    // 转换视频.
    progress.clear();
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    QVERIFY(buttonsDisabled(window));
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(window), kPatience);

    const QString burnProgress = progress.values.join(QLatin1Char(' '));
    QVERIFY2(jobtest::changedSamplesIn(progress.values) >= 1, qPrintable(burnProgress));
    QCOMPARE(barChanges(bar), withoutRepeats(progress.values, 100));
    QVERIFY(progress.offThroughout);
    QCOMPARE(window.progressBar->value(), 100);
    QCOMPARE(window.progressBar->format(), QStringLiteral("%p%"));
    QCOMPARE(window.progressBar->toolTip(), QString());

    // The styled document: the table as edited, in the chosen style.
    QString styled = jobtest::documentHeader(fontName, QStringLiteral("35"), QStringLiteral("&H0000FF"),
                                             QStringLiteral("&Hffffff"), 0, QStringLiteral("8"));
    for (const SubtitleRow &row : editedRows)
        styled += jobtest::dialogueLine(row.start_time, row.end_time,
                                        secondsOf(row.end_time) - secondsOf(row.start_time), row.text, true);
    QCOMPARE(QString::fromUtf8(testsupport::readAll(Workspace::styledAssPath())), styled);
    QCOMPARE(jobtest::folderEntries(Workspace::newAssName()), QStringList{QStringLiteral("f-final.ass")});
    QVERIFY(!QFileInfo::exists(Workspace::styledAssCopyPath()));
    QVERIFY(jobtest::folderEntries(Workspace::newDirName()).isEmpty());
    QVERIFY(jobtest::folderEntries(Workspace::newWavName()).isEmpty());

    // The new video: named after the chosen one, whole, as long as it.
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QStringLiteral("talk.mp4")});
    const QString burned = Workspace::ffvideopath(m_talk.video);
    QCOMPARE(jobtest::decodeProblems(burned), QString());
    const double sourceLength = jobtest::videoStreamDuration(m_talk.video);
    const double burnedLength = jobtest::videoStreamDuration(burned);
    QVERIFY(sourceLength > 5);
    QVERIFY2(std::abs(burnedLength - sourceLength) < 0.1,
             qPrintable(QStringLiteral("%1 s against %2 s").arg(burnedLength).arg(sourceLength)));

    // Late in the edited line's span its karaoke fill has turned red, drawn
    // in the upper half.
    const int start = secondsOf(editedRows[0].start_time);
    const int end = secondsOf(editedRows[0].end_time);
    QVERIFY2(start >= 0 && end > start, qPrintable(editedRows[0].end_time));
    const double inside = start + 0.8 * (end - start);
    const QImage before = jobtest::frameAt(m_talk.video, inside, dir.filePath(QStringLiteral("source.png")));
    const QImage after = jobtest::frameAt(burned, inside, dir.filePath(QStringLiteral("burned.png")));
    QVERIFY(!before.isNull() && !after.isNull());
    const jobtest::FrameDifference drawn = jobtest::compareFrames(before, after, isRed);
    const QString figures = QStringLiteral("at %1 s: %2 changed (%3 top, %4 bottom), %5 red")
                                .arg(inside)
                                .arg(drawn.changed)
                                .arg(drawn.changedTop)
                                .arg(drawn.changedBottom)
                                .arg(drawn.matching);
    QVERIFY2(drawn.changed >= 300, qPrintable(figures));
    QVERIFY2(drawn.changedTop > 10 * drawn.changedBottom, qPrintable(figures));
    QVERIFY2(drawn.matching >= 100, qPrintable(figures));
    qDebug("burn-in progress %s; %s", qPrintable(burnProgress), qPrintable(figures));
    QVERIFY(QDir().remove(dir.filePath(QStringLiteral("source.png"))));
    QVERIFY(QDir().remove(dir.filePath(QStringLiteral("burned.png"))));
    const QByteArray burnedBytes = testsupport::readAll(burned);
    QVERIFY(!burnedBytes.isEmpty());

    // 生成字幕 again on the same video: the edit was never exported, so the
    // window asks first; given up, the texts come back from the service, and
    // the burned video stays where it is.
    progress.clear();
    QVERIFY(window.context().table->edited());
    QTest::mouseClick(window.pushButton_4, Qt::LeftButton);
    QMessageBox *question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = window.findChild<QMessageBox *>()) != nullptr && question->isVisible(),
                             kPatience);
    QAbstractButton *discard = nullptr;
    for (QAbstractButton *button : question->buttons())
        if (button->text() == QStringLiteral("放弃修改"))
            discard = button;
    QVERIFY(discard);
    discard->click();
    QVERIFY(buttonsDisabled(window));
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(window), kPatience);

    QCOMPARE(progress.values, generationProgress);
    QVERIFY(progress.offThroughout);
    QCOMPARE(server.requestCount(), 6);
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QStringLiteral("talk.mp4")});
    QCOMPARE(testsupport::readAll(burned), burnedBytes);
    QCOMPARE(jobtest::folderEntries(Workspace::newAssName()), QStringList{QStringLiteral("final.ass")});
    QCOMPARE(QString::fromUtf8(testsupport::readAll(Workspace::finalAssPath())), generated.document);
    QCOMPARE(tableRows(table), rows);
    // The bar counts the rows that break a reading limit: the two pieces of
    // the long text touch, closer than the least gap.
    QVector<TimedRow> timed;
    for (const SubtitleRow &row : rows)
        timed.append(timedrow(row));
    int marked = 0;
    for (int i = 0; i < timed.size(); ++i)
        marked += breachesat(timed, i, ReadingLimits{}) ? 1 : 0;
    QCOMPARE(marked, 1);
    QCOMPARE(window.progressBar->format(), QStringLiteral("%p%  1 行超出阅读限制"));
}

// subtitle_timing=precise in the settings file: 生成字幕 fills the table with
// the segments' own times to the hundredth, without gap rows.
void TestWindowJobs::preciseTimingFromTheSettings()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    HttpsTestServer server(m_certificates);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.setResponder(replyForSegment);
    const QString settingsFile = dir.filePath(QStringLiteral("subtitler.ini"));
    QVERIFY(testsupport::writeAll(settingsFile, settingsWith(server, "subtitle_timing=precise\n")));
    const AppSettings settings = Settings::load(settingsFile);
    QVERIFY(settings.precise_timing);
    const JobBodies bodies = wireJobs(settings);
    MyMainWindow window(settings, bodies.generation, bodies.burnin);
    offerTalkVideo(window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(window.pushButton, Qt::LeftButton);
    QTest::mouseClick(window.pushButton_4, Qt::LeftButton);
    QVERIFY(buttonsDisabled(window));
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(window), kPatience);
    QCOMPARE(window.progressBar->value(), 100);

    const QList<double> times = jobtest::segmentTimes(Workspace::wavname(m_talk.video));
    QCOMPARE(times.size(), 6);
    // Each text on one row, its comma a space, its last mark gone.
    const QStringList shownPrecise = {QStringLiteral("大家好"), QStringLiteral("今天我们来聊聊字幕 怎么做"),
                                      QStringLiteral("谢谢 再见")};
    const jobtest::GeneratedDocument generated =
        jobtest::expectedPreciseGeneration(times, shownPrecise, window.comboBox_1->currentText(), 0, true);
    QCOMPARE(QString::fromUtf8(testsupport::readAll(Workspace::finalAssPath())), generated.document);
    QCOMPARE(tableRows(window.tableWidget), generated.rows);
    QCOMPARE(generated.rows.size(), 3);
}

// 生成字幕 with replace_list and output_script: the table gets the corrected
// texts in the chosen script, and the bar says how many replacements.
void TestWindowJobs::correctionsFromTheSettings()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    HttpsTestServer server(m_certificates);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.setResponder(replyForSegment);
    QVERIFY(testsupport::writeAll(dir.filePath(QStringLiteral("错词.txt")), "# 每行一条\n大家=>各位\nre:(字幕)=>【\\1】\n"));
    const QString settingsFile = dir.filePath(QStringLiteral("subtitler.ini"));
    QVERIFY(testsupport::writeAll(settingsFile, settingsWith(server, "replace_list=错词.txt\noutput_script=s2twp\n")));
    const AppSettings settings = Settings::load(settingsFile);
    const JobBodies bodies = wireJobs(settings);
    MyMainWindow window(settings, bodies.generation, bodies.burnin);
    offerTalkVideo(window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(window.pushButton, Qt::LeftButton);
    QTest::mouseClick(window.pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(window), kPatience);
    QCOMPARE(window.progressBar->value(), 100);
    const QList<double> times = jobtest::segmentTimes(Workspace::wavname(m_talk.video));
    const jobtest::GeneratedDocument generated = jobtest::expectedGeneration(
        times, {QStringLiteral("各位好"), QStringLiteral("今天我們來聊聊【字幕】怎麼做"), QStringLiteral("謝謝再見")},
        window.comboBox_1->currentText(), 0, true);
    QCOMPARE(tableRows(window.tableWidget), generated.rows);
    QTRY_COMPARE_WITH_TIMEOUT(window.progressBar->toolTip(), QStringLiteral("替换表 错词.txt：替换了 2 处"), kPatience);
}

APPTEST_MAIN(TestWindowJobs)
#include "tst_windowjobs.moc"
