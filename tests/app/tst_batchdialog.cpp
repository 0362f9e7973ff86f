// 批量生成 through the real window, offscreen: spoken videos generated one
// after the other by the window's own job over the real ffmpeg and detector
// and a scripted recognition service on 127.0.0.1; a broken video in the
// middle, a video whose subtitles exist already, 取消 during a video, the
// list's editing, and a finished video opened in the window.

#include "screenkeeper.h"
#include "batchdialog.h"
#include "dialogdriving.h"
#include "httpstestserver.h"
#include "jobharness.h"
#include "jobrunner.h"
#include "jobwiring.h"
#include "mymainwindow.h"
#include "subtitletable.h"
#include "tablecells.h"
#include "windowcontext.h"

#include "fixtures.h"
#include "settings.h"
#include "subtitlefile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <memory>

using testsupport::HttpsTestServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

namespace {

// Milliseconds, an upper bound for each QTRY wait. A wait ends as soon as its condition holds, so
// the large value costs time just when something fails, while a slow machine still has room for
// the real ffmpeg and detector.
constexpr int kPatience = 120000;
// makeWindow() makes this the single entry of the settings' credentials list. The responders in
// these tests ignore the request they are given, so no scripted reply depends on it.
const QString credentials = QStringLiteral("0123456789abcdef0123456789abcdef:fedcba9876543210fedcba9876543210");

// The same text for whatever segment is asked about. Since the videos are copies of one talk as
// well, a.mp4 and c.mp4 must end with equal rows, which generatesEachInTurn() checks by comparing
// their files.
ScriptedReply textReply()
{
    return ScriptedReply::json(R"({"code":"10000","result":{"content":[{"text":"大家好。","confidence":0.9}]}})");
}

// True when both buttons are off. Its negation therefore says that at least one of them is on
// again, not that both are.
bool buttonsDisabled(const MyMainWindow &window)
{
    return !window.pushButton_3->isEnabled() && !window.pushButton_4->isEnabled();
}

// Rebuilds rows from the table's cells, columns 0, 1 and 2 being start, end and text, so that the
// table can be compared directly with what readSubtitleFile() returns.
SubtitleRows tableRows(const QTableView *table)
{
    SubtitleRows rows;
    for (int row = 0; row < tablecells::rows(table); ++row)
        rows << SubtitleRow{tablecells::text(table, row, 0), tablecells::text(table, row, 1),
                            tablecells::text(table, row, 2)};
    return rows;
}

// The first column of the list, top to bottom. The view is found by its object name and used
// unchecked, so renaming batchList in the dialog breaks the tests here with a crash, not with a
// message.
QStringList names(const BatchDialog &dialog)
{
    QStringList shown;
    const auto *view = dialog.findChild<QTreeWidget *>(QStringLiteral("batchList"));
    for (int row = 0; row < view->topLevelItemCount(); ++row)
        shown << view->topLevelItem(row)->text(0);
    return shown;
}

// Null when the dialog has no push button of that object name. Callers use the result at once, so
// the names passed in must match the dialog's own.
QPushButton *buttonNamed(const BatchDialog &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QString::fromLatin1(name));
}

// Clears first, so that exactly the given rows are selected afterwards. The rows count from 0 and
// must exist, because topLevelItem() gives null for an index outside the list.
void selectRows(BatchDialog &dialog, const QList<int> &rows)
{
    auto *view = dialog.findChild<QTreeWidget *>(QStringLiteral("batchList"));
    view->clearSelection();
    for (int row : rows)
        view->topLevelItem(row)->setSelected(true);
}

// Every state text a video's line showed, in order, and whether the window's
// job buttons were off each time a line changed while the batch ran.
struct StateLog {
    // Indexed by the video's row in the list at the time of watch(); the inner list grows by one
    // text per statechanged.
    QList<QStringList> perRow;
    // Starts true and is combined with AND, so a single moment with the buttons on leaves it false
    // for good.
    bool buttonsOff = true;
};

} // namespace

// One talk video and one set of certificates serve the whole run; the work folder and the server
// are new for each test. Windows are local to the test functions, so a window is destroyed when
// its function returns, before cleanup() takes the server and the folder away.
class TestBatchDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listIsEditedAndDroppedOn();
    void generatesEachInTurn();
    void assIntoAFolderOverExistingFiles();
    void neverOverTheVideo();
    void cancelStopsAfterTheCurrentVideo_data();
    void cancelStopsAfterTheCurrentVideo();

private:
    std::unique_ptr<MyMainWindow> makeWindow();
    BatchDialog *openBatch(MyMainWindow &window);
    QString copyTalk(const QString &name) const;
    void watch(BatchDialog &dialog, const MyMainWindow &window, StateLog &log);

    // Holds the talk video that copyTalk() copies from, so it has to last as long as the test
    // object.
    QTemporaryDir m_fixtures;
    QTemporaryDir m_pki;
    testsupport::TestCertificates m_certificates;
    QString m_talk;
    std::unique_ptr<testsupport::WorkDir> m_work;
    std::unique_ptr<HttpsTestServer> m_server;
    // A member and not a local of makeWindow(), so that it is still there while the returned
    // window runs its jobs. Another makeWindow() assigns over it.
    JobBodies m_bodies;
};

// Makes the costly things once. When a check fails here, Qt Test skips the test functions, so
// these can use m_talk and the certificates without checking them again.
void TestBatchDialog::initTestCase()
{
    jobtest::keepClientOnLoopback();
    QVERIFY(m_fixtures.isValid() && m_pki.isValid());
    m_certificates = testsupport::makeTestCertificates(m_pki.path(), QStringLiteral("Subtitler Batch Dialog Authority"));
    QVERIFY(m_certificates.isValid());
    const jobtest::SpokenVideo talk = jobtest::makeTalkVideo(m_fixtures.path());
    QVERIFY(talk.ok);
    m_talk = talk.video;
}

// Runs before each test function and each data row. The server must be listening before
// makeWindow() asks for its address. The responder set here answers at once; a test that needs
// another one replaces it before starting the batch.
void TestBatchDialog::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    QVERIFY(m_work->isValid());
    // Some tests compare the exact entries of this subfolder, so whatever else a test makes, such
    // as the font folder or an output folder, goes beside it and not into it.
    QVERIFY(QDir().mkpath(m_work->filePath(QStringLiteral("videos"))));
    m_server = std::make_unique<HttpsTestServer>(m_certificates);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
    m_server->setResponder([](const RecordedRequest &) { return textReply(); });
}

// Runs after a failed test too, and closes dialogs still visible so that the next test's search
// for a visible dialog does not find them. Batch dialogs are passed over.
void TestBatchDialog::cleanup()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(widget) && widget->isVisible() && !qobject_cast<BatchDialog *>(widget))
            widget->close();
    m_server.reset();
    m_work.reset();
}

// Settings are completed before wireJobs() sees them, and the window is built from the same
// settings and the resulting bodies. A setting changed after that point would not be part of what
// either was given.
std::unique_ptr<MyMainWindow> TestBatchDialog::makeWindow()
{
    AppSettings settings = Settings::defaults();
    // The folder is created and left empty, so this setting brings no font files into the test.
    const QString fonts = m_work->filePath(QStringLiteral("no-fonts"));
    QDir().mkpath(fonts);
    settings.font_directory = fonts;
    // Each test has a server of its own, so the address is read here each time and cannot be kept
    // from an earlier window.
    settings.asr_host = m_server->hostAndPort();
    settings.asr_credentials = QStringList{credentials};
    // The server's certificate comes from the authority made in initTestCase(), which no system
    // store knows. The client needs this file to check it.
    settings.asr_ca_file = m_certificates.caFile;
    m_bodies = wireJobs(settings);
    auto window = std::make_unique<MyMainWindow>(settings, m_bodies.generation, m_bodies.burnin);
    // Ignores the URL and reports success, so nothing is opened outside the test through the
    // launcher.
    window->launcher = [](const QUrl &) { return true; };
    window->show();
    return window;
}

// 批量生成… from the table's context menu, as a user opens it.
BatchDialog *TestBatchDialog::openBatch(MyMainWindow &window)
{
    // Failures are reported as null rather than by QVERIFY, which cannot be used in a function
    // that returns a value. The caller's own QVERIFY then ends the test.
    auto *action = window.findChild<QAction *>(QStringLiteral("actionBatch"));
    if (action == nullptr || action->text() != QStringLiteral("批量生成…"))
        return nullptr;
    action->trigger();
    // Read after the trigger and without waiting: the dialog has to be there and visible by the
    // time trigger() returns. A dialog that exists but is hidden counts as not opened.
    BatchDialog *dialog = window.context().batch;
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Returns the copy's path, or an empty string on failure. QFile::copy() does not replace an
// existing file, so asking twice for the same name in one test fails.
QString TestBatchDialog::copyTalk(const QString &name) const
{
    const QString path = m_work->filePath(QStringLiteral("videos/") + name);
    return QFile::copy(m_talk, path) ? path : QString();
}

// Call it after addvideos() and before the start: the log gets one entry per video in the list at
// this moment, and a state change of a later row would be left out. The log is held by reference,
// so it must be there whenever a state changes.
void TestBatchDialog::watch(BatchDialog &dialog, const MyMainWindow &window, StateLog &log)
{
    log.perRow.clear();
    for (int row = 0; row < dialog.list().size(); ++row)
        log.perRow << QStringList();
    connect(&dialog, &BatchDialog::statechanged, this, [&log, &dialog, &window](int row, const QString &text) {
        if (row >= 0 && row < log.perRow.size())
            log.perRow[row] << text;
        // Changes outside a running batch say nothing about the job buttons, so they are not
        // sampled. Inside a batch each change is one sample.
        if (dialog.running())
            log.buttonsOff = log.buttonsOff && buttonsDisabled(window);
    });
}

// Editing of the list alone. No batch is started, so one byte per file is enough; the files just
// have to exist.
void TestBatchDialog::listIsEditedAndDroppedOn()
{
    auto window = makeWindow();
    BatchDialog *dialog = openBatch(*window);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("批量生成"));
    QVERIFY(!buttonNamed(*dialog, "batchStart")->isEnabled());

    const QString a = m_work->filePath(QStringLiteral("videos/a.mp4"));
    const QString b = m_work->filePath(QStringLiteral("videos/b.mp4"));
    const QString c = m_work->filePath(QStringLiteral("videos/c.mp4"));
    const QString d = m_work->filePath(QStringLiteral("videos/d.mp4"));
    for (const QString &path : {a, b, c, d})
        QVERIFY(testsupport::writeAll(path, "x"));
    int asked = 0;
    // Takes the place of the file dialog and answers before it returns, which is why the list can
    // be checked right after the click. Adding a, b, a, c has to give the three lines a, b, c.
    dialog->filesDialog = [&](QWidget *, const QString &caption, const QString &,
                              std::function<void(const QStringList &)> chosen) {
        ++asked;
        // In a lambda a failed QCOMPARE leaves just the lambda. The files are then never handed
        // over, and the check of the names after the click fails as well.
        QCOMPARE(caption, QStringLiteral("添加视频"));
        chosen({a, b, a, c}); // several at once; one twice
    };
    QTest::mouseClick(buttonNamed(*dialog, "batchAdd"), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QCOMPARE(names(*dialog), (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")}));
    QCOMPARE(dialog->states(), (QStringList{QStringLiteral("等待"), QStringLiteral("等待"), QStringLiteral("等待")}));
    QVERIFY(buttonNamed(*dialog, "batchStart")->isEnabled());

    // Dropped from a file manager: the files that are there, nothing twice.
    QMimeData data;
    // One new file, one already in the list and one that was never created: of the three, d.mp4
    // alone may be added.
    data.setUrls({QUrl::fromLocalFile(d), QUrl::fromLocalFile(b), QUrl::fromLocalFile(m_work->filePath(QStringLiteral("gone.mp4")))});
    // Sent to the dialog directly, without a platform drag. The enter event comes first and must
    // be accepted, as Qt delivers a drop just to a widget that accepted the drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &drop);
    QCOMPARE(names(*dialog), (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4"),
                                          QStringLiteral("d.mp4")}));

    // Reordered and removed; the selection moves with the rows.
    selectRows(*dialog, {2, 3});
    // From a, b, c, d with the last two selected, the first click gives a, c, d, b and the second
    // c, d, a, b. The second click works without selecting again because the selection followed
    // the rows.
    QTest::mouseClick(buttonNamed(*dialog, "batchUp"), Qt::LeftButton);
    QTest::mouseClick(buttonNamed(*dialog, "batchUp"), Qt::LeftButton);
    QCOMPARE(names(*dialog), (QStringList{QStringLiteral("c.mp4"), QStringLiteral("d.mp4"), QStringLiteral("a.mp4"),
                                          QStringLiteral("b.mp4")}));
    QTest::mouseClick(buttonNamed(*dialog, "batchUp"), Qt::LeftButton); // at the top already
    QCOMPARE(names(*dialog).first(), QStringLiteral("c.mp4"));
    selectRows(*dialog, {0});
    QTest::mouseClick(buttonNamed(*dialog, "batchDown"), Qt::LeftButton);
    QCOMPARE(names(*dialog), (QStringList{QStringLiteral("d.mp4"), QStringLiteral("c.mp4"), QStringLiteral("a.mp4"),
                                          QStringLiteral("b.mp4")}));
    // Rows that are not neighbours: d.mp4 at 0 and b.mp4 at 3. Removing the first shifts the
    // others up, so the dialog must not use the old index 3 on the shortened list.
    selectRows(*dialog, {0, 3});
    QTest::mouseClick(buttonNamed(*dialog, "batchRemove"), Qt::LeftButton);
    QCOMPARE(names(*dialog), (QStringList{QStringLiteral("c.mp4"), QStringLiteral("a.mp4")}));
    // The names above come from the view. This checks that the list behind it, which the batch
    // works from, has the same order.
    QCOMPARE(dialog->list().at(1).video, a);
    QVERIFY(!buttonNamed(*dialog, "batchRemove")->isEnabled()); // nothing chosen now
}

// a.mp4, a broken file, c.mp4 and d.mp4, whose subtitles exist: each in
// turn, the failure and the skip stop nothing; the window's job buttons stay
// off, its table takes edits; a finished video opens in the window.
void TestBatchDialog::generatesEachInTurn()
{
    const QString a = copyTalk(QStringLiteral("a.mp4"));
    const QString broken = m_work->filePath(QStringLiteral("videos/broken.mp4"));
    // Plain text under a video's name, so the file exists and can be added to the list, and the
    // failure comes when the batch reaches it.
    QVERIFY(testsupport::writeAll(broken, "not a video\n"));
    const QString c = copyTalk(QStringLiteral("c.mp4"));
    const QString d = copyTalk(QStringLiteral("d.mp4"));
    QVERIFY(!a.isEmpty() && !c.isEmpty() && !d.isEmpty());
    // Compared byte for byte after the batch, so even a rewrite with the same rows in another
    // layout would be noticed.
    const QByteArray mine = "1\n00:00:00,000 --> 00:00:01,000\nmy own work\n\n";
    const QString dSrt = m_work->filePath(QStringLiteral("videos/d.srt"));
    QVERIFY(testsupport::writeAll(dSrt, mine));

    auto window = makeWindow();
    BatchDialog *dialog = openBatch(*window);
    QVERIFY(dialog);
    // The order fixes the row numbers used below: 0 is a, 1 the broken file, 2 is c and 3 is d.
    dialog->addvideos({a, broken, c, d});
    StateLog log;
    watch(*dialog, *window, log);
    // Made before the start so that no signal is missed. It goes on counting, which is why the
    // second batch below waits for 2.
    QSignalSpy ended(dialog, &BatchDialog::batchended);

    QTest::mouseClick(buttonNamed(*dialog, "batchStart"), Qt::LeftButton);
    // The click has to start the batch before it returns. The states of the buttons are checked at
    // once for the same reason, without a wait.
    QVERIFY(dialog->running());
    QVERIFY(buttonsDisabled(*window));
    QVERIFY(!buttonNamed(*dialog, "batchStart")->isEnabled());
    QVERIFY(buttonNamed(*dialog, "batchCancel")->isEnabled());
    // The table is the user's meanwhile.
    window->insertrow();
    // One row in an otherwise empty table. It stays unsaved until the end of the batch and is what
    // later brings up the question about discarding changes.
    QCOMPARE(tablecells::rows(window->tableWidget), 1);
    QVERIFY(window->context().table->edited());

    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kPatience);
    QVERIFY(!dialog->running());
    QVERIFY(!buttonsDisabled(*window));
    QVERIFY(log.buttonsOff);
    // Three segments for each of the two good videos, 2 × 3 = 6. The broken file and the skipped
    // d.mp4 send nothing, and a repeated request would raise the number.
    QCOMPARE(m_server->requestCount(), 6); // a's and c's segments, once each

    const QString aSrt = m_work->filePath(QStringLiteral("videos/a.srt"));
    const QString cSrt = m_work->filePath(QStringLiteral("videos/c.srt"));
    const SubtitleRows written = readSubtitleFile(aSrt);
    QVERIFY(written.size() >= 3);
    QCOMPARE(readSubtitleFile(cSrt), written);
    QCOMPARE(testsupport::readAll(dSrt), mine);
    // Built from the rows read back from the file, so the count shown by the dialog is checked
    // against what was really written; three rows give 完成 3 行.
    const QString done = QStringLiteral("完成 %1 行").arg(written.size());
    QCOMPARE(dialog->states(),
             (QStringList{done, QStringLiteral("失败: \"%1\" is not a video or audio file").arg(broken), done,
                          QStringLiteral("已跳过: exists")}));
    // Each line went from 等待 through the job's percentages to its end.
    QCOMPARE(log.perRow.size(), 4);
    // The two videos that were recognised. The first and last states are fixed and 20 % and 100 %
    // must occur, but the percentages between them are left open.
    for (int row : {0, 2}) {
        const QStringList seen = log.perRow.at(row);
        QVERIFY2(seen.size() >= 3 && seen.first() == QStringLiteral("正在识别 0 %") && seen.last() == done,
                 qPrintable(seen.join(QStringLiteral(" | "))));
        QVERIFY2(seen.contains(QStringLiteral("正在识别 20 %")) && seen.contains(QStringLiteral("正在识别 100 %")),
                 qPrintable(seen.join(QStringLiteral(" | "))));
    }
    // A single entry: the video is skipped without ever showing a percentage.
    QCOMPARE(log.perRow.at(3), QStringList{QStringLiteral("已跳过: exists")});
    QCOMPARE(log.perRow.at(1).last(), dialog->states().at(1));
    QVERIFY(QFileInfo(m_work->filePath(QStringLiteral("videos"))).isDir());
    // The complete content of the folder. Two subtitle files are new, and a temporary file left
    // behind would make the comparison fail.
    QCOMPARE(jobtest::folderEntries(m_work->filePath(QStringLiteral("videos"))),
             (QStringList{QStringLiteral("a.mp4"), QStringLiteral("a.srt"), QStringLiteral("broken.mp4"),
                          QStringLiteral("c.mp4"), QStringLiteral("c.srt"), QStringLiteral("d.mp4"),
                          QStringLiteral("d.srt")}));

    // A failed video does not open; a finished one does, once the edit made
    // meanwhile is given up.
    dialog->openvideo(1);
    // Still the one row inserted during the batch, so asking for the failed video left the table
    // alone.
    QCOMPARE(tablecells::rows(window->tableWidget), 1);
    auto *view = dialog->findChild<QTreeWidget *>(QStringLiteral("batchList"));
    // Row 2 is c.mp4. The rectangle is in the viewport's coordinates, so the mouse events go to
    // the viewport and not to the view itself.
    const QRect place = view->visualItemRect(view->topLevelItem(2));
    // A double-click is a press, a release and a second press (QTest's
    // double-click alone has no first press for the view to match).
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    QMessageBox *question = nullptr;
    // The assignment is part of the condition, so each poll looks again and the pointer is set
    // once the box is visible.
    QTRY_VERIFY_WITH_TIMEOUT((question = apptest::visibleDialog<QMessageBox>(QString())) != nullptr, kPatience);
    QAbstractButton *discard = apptest::buttonOf(question, QStringLiteral("放弃修改"));
    QVERIFY(discard);
    discard->click();
    // The click on the button is not the end of it: the rows are waited for, and then have to
    // equal those of a.srt, which were shown above to equal c.srt's.
    QTRY_COMPARE_WITH_TIMEOUT(tableRows(window->tableWidget), written, kPatience);
    QCOMPARE(window->filename, QDir::toNativeSeparators(c));
    QCOMPARE(window->filedir->text(), QDir::toNativeSeparators(c));
    QVERIFY(!window->context().table->edited());

    // Again: everything is there now, so nothing is asked of the service.
    QTest::mouseClick(buttonNamed(*dialog, "batchStart"), Qt::LeftButton);
    // The subtitles written by the first batch now make a.mp4 and c.mp4 skipped as d.mp4 was. The
    // broken file is tried again and fails again, and the request count stays at 6.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, kPatience);
    QCOMPARE(dialog->states(),
             (QStringList{QStringLiteral("已跳过: exists"), QStringLiteral("失败: \"%1\" is not a video or audio file").arg(broken),
                          QStringLiteral("已跳过: exists"), QStringLiteral("已跳过: exists")}));
    QCOMPARE(m_server->requestCount(), 6);
}

// .ass in a folder of one's own, over a file there when asked: the
// document 导出字幕 would write from the rows, in the window's style.
void TestBatchDialog::assIntoAFolderOverExistingFiles()
{
    const QString a = copyTalk(QStringLiteral("a.mp4"));
    QVERIFY(!a.isEmpty());
    // The name has Chinese characters and a space in it, so the path has to survive both on its
    // way to the written file.
    const QString out = m_work->filePath(QStringLiteral("字幕 输出"));
    QVERIFY(QDir().mkpath(out));
    const QString ass = out + QStringLiteral("/a.ass");
    // Gives the overwrite box something to act on: the old content must be gone in the end.
    QVERIFY(testsupport::writeAll(ass, "old"));

    auto window = makeWindow();
    // Set before the batch starts, because the document's style comes from the window. The check
    // for {\K below shows that the choice arrived.
    window->comboBox_2->setCurrentIndex(window->comboBox_2->findText(QStringLiteral("普通模式")));
    BatchDialog *dialog = openBatch(*window);
    QVERIFY(dialog);
    dialog->addvideos({a});
    dialog->folderDialog = [&](QWidget *, const QString &, std::function<void(const QString &)> chosen) { chosen(out); };
    QTest::mouseClick(buttonNamed(*dialog, "batchChooseFolder"), Qt::LeftButton);
    QCOMPARE(dialog->outputfolder(), out);
    auto *format = dialog->findChild<QComboBox *>(QStringLiteral("batchFormat"));
    // Found by the item's data and not by its label, so rewording the label does not disturb the
    // test.
    format->setCurrentIndex(format->findData(QStringLiteral("ass")));
    // Without this the existing a.ass would be skipped, as d.srt is in generatesEachInTurn().
    dialog->findChild<QCheckBox *>(QStringLiteral("batchOverwrite"))->setChecked(true);
    QSignalSpy ended(dialog, &BatchDialog::batchended);
    QTest::mouseClick(buttonNamed(*dialog, "batchStart"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kPatience);

    // The finished entry keeps its generated rows, and reading the .ass file back must give these
    // same rows, times included.
    const SubtitleRows rows = dialog->list().at(0).rows;
    QVERIFY(rows.size() >= 3);
    QCOMPARE(dialog->states(), QStringList{QStringLiteral("完成 %1 行").arg(rows.size())});
    QCOMPARE(readSubtitleFile(ass), rows);
    const QByteArray document = testsupport::readAll(ass);
    QVERIFY(document.startsWith("[Script Info]"));
    QVERIFY(!document.contains("{\\K")); // 普通模式, as the window was set
    // With an output folder chosen, nothing may appear beside the video, in either format.
    QVERIFY(!QFileInfo::exists(m_work->filePath(QStringLiteral("videos/a.srt"))));
    QVERIFY(!QFileInfo::exists(m_work->filePath(QStringLiteral("videos/a.ass"))));
}

// Qt Test pairs this with the function of the same name without _data and runs that once per row,
// with init() and cleanup() around each run.
void TestBatchDialog::cancelStopsAfterTheCurrentVideo_data()
{
    QTest::addColumn<bool>("fromWindow"); // the window's 取消任务, else the dialog's 取消
    QTest::newRow("取消") << false;
    QTest::newRow("取消任务 in the window") << true;
}

// A video named like its own subtitle file is never written over, even when
// existing files may be replaced; nothing is sent to the service.
void TestBatchDialog::neverOverTheVideo()
{
    // A real video whose name ends in .srt. Replacing the suffix of lecture.srt by .srt gives
    // lecture.srt again, so the target is the video itself.
    const QString video = copyTalk(QStringLiteral("lecture.srt"));
    QVERIFY(!video.isEmpty());
    const QByteArray before = testsupport::readAll(video);
    auto window = makeWindow();
    BatchDialog *dialog = openBatch(*window);
    QVERIFY(dialog);
    dialog->addvideos({video});
    // Ticked so that the existing file is not simply skipped. What stops the batch must be the
    // comparison of the target with the video.
    dialog->findChild<QCheckBox *>(QStringLiteral("batchOverwrite"))->setChecked(true);
    QSignalSpy ended(dialog, &BatchDialog::batchended);
    QTest::mouseClick(buttonNamed(*dialog, "batchStart"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kPatience);
    QCOMPARE(dialog->states(),
             QStringList{QStringLiteral("失败: %1 就是视频本身，不能把字幕写进去").arg(QDir::toNativeSeparators(video))});
    QCOMPARE(testsupport::readAll(video), before);
    // Zero requests: the clash is found before recognition begins, not when the result is about to
    // be written.
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(!window->context().jobs->running());
}

// The service holds a.mp4's segments; 取消 ends a.mp4's job and the batch:
// b.mp4 is never started, nothing is written, the window can start jobs.
void TestBatchDialog::cancelStopsAfterTheCurrentVideo()
{
    QFETCH(bool, fromWindow);
    // No reply ever completes, so a.mp4's job stays in recognition until it is cancelled, however
    // fast the machine is.
    m_server->setResponder([](const RecordedRequest &) { return ScriptedReply::holdConnection(); });
    const QString a = copyTalk(QStringLiteral("a.mp4"));
    const QString b = copyTalk(QStringLiteral("b.mp4"));
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    auto window = makeWindow();
    BatchDialog *dialog = openBatch(*window);
    QVERIFY(dialog);
    dialog->addvideos({a, b});
    QSignalSpy ended(dialog, &BatchDialog::batchended);
    QTest::mouseClick(buttonNamed(*dialog, "batchStart"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount() > 0, kPatience);
    // The request count alone does not show that the dialog has caught up. Waiting for this state
    // as well puts the cancel at a known point of the job.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->states().first(), QStringLiteral("正在识别 20 %"), kPatience);

    // Both ways must have the same effect, so the checks after this branch are shared.
    if (fromWindow) {
        auto *cancel = window->findChild<QAction *>(QStringLiteral("actionCancel"));
        QVERIFY(cancel && cancel->isEnabled());
        cancel->trigger();
    } else {
        QTest::mouseClick(buttonNamed(*dialog, "batchCancel"), Qt::LeftButton);
    }
    // Checked without a wait: the button goes off with the request to cancel, while the job may
    // still be ending. The end itself is waited for on the next line.
    QVERIFY(!buttonNamed(*dialog, "batchCancel")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kPatience);
    QCOMPARE(dialog->states(), (QStringList{QStringLiteral("已取消"), QStringLiteral("等待")}));
    QVERIFY(!window->context().jobs->running());
    QVERIFY(!buttonsDisabled(*window));
    QVERIFY(buttonNamed(*dialog, "batchStart")->isEnabled());
    // Just the two videos: a cancelled job leaves no subtitle file and no temporary file behind.
    QCOMPARE(jobtest::folderEntries(m_work->filePath(QStringLiteral("videos"))),
             (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}));
    // The window's bar is not the batch's: nothing was said there.
    QCOMPARE(window->progressBar->value(), 0);
}

APPTEST_MAIN(TestBatchDialog)
#include "tst_batchdialog.moc"
