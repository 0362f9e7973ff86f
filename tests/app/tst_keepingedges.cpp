// The table at the edges: a full disk under an export and under the
// recovery file, edits while a generation runs, an import over edits,
// exports aimed at the program's own files, a stray recovery.ass, and the
// copies an earlier session leaves. The real window, offscreen.
#include "apptesthelpers.h"
#include "dialogdriving.h"
#include "fulldisk.h"
#include "recoveryfile.h"
#include "screenkeeper.h"
#include "windowfixture.h"
#include "workspace.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableView>
#include "tablecells.h"
#include "jobrunner.h"
#include "subtitletable.h"
#include "tablekeeper.h"
#include <QtTest>
#include <atomic>

using apptest::acceptDialog;
using apptest::answerFileDialog;
using apptest::buttonOf;
using apptest::pressOn;
using apptest::visibleDialog;

namespace {

// Milliseconds a QTRY check below keeps polling before it fails. Polling stops as soon as the
// condition holds, so a large value costs time only in a failing test.
constexpr int kPatience = 30000;

// Two rows of start, end and text in the table's own time form, with a point and hundredths. The
// last check of exportRefusesTheProgramsFiles() expects the first row's 00:00:02.00 as
// 00:00:02,000 in SubRip.
const SubtitleRows sample = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("大家好")},
    {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:05.50"), QStringLiteral("第二行")},
};

// Exports through the dialog to `path`, replacing a file there without the
// dialog's own question.
void exportTo(MyMainWindow *window, const QString &path)
{
    // The dialog need not be up when the key press returns, so it is polled for by its caption.
    pressOn(window, Qt::Key_S);
    QFileDialog *dialog = nullptr;
    // The assignment sits inside the polled expression, so each try looks again and the pointer is
    // set once a dialog is found. On a timeout the macro returns from this helper, not from the
    // test that called it.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<QFileDialog>(QStringLiteral("导出字幕"))) != nullptr, kPatience);
    // Has to be set before the dialog is accepted: exportOnAFullDisk() exports twice to one path,
    // and the second time would otherwise stop at a confirmation.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(path);
    acceptDialog(dialog);
}

} // namespace

// QtTest runs the private slots as tests and takes rows from a slot's _data twin. It calls init()
// and cleanup() around each row too, so m_folder is begun and ended once per row.
class KeepingEdgesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportOnAFullDisk();
    void recoveryFileOnAFullDisk();
    void autosaveOnAFullDisk();
    void tableLockedWhileGenerating_data();
    void tableLockedWhileGenerating();
    void importAsksBeforeDiscarding();
    void exportRefusesTheProgramsFiles_data();
    void exportRefusesTheProgramsFiles();
    void strayRecoveryFileIsAnOrdinaryFile();
    void setAsideCopiesWithoutRepeats();

private:
    // The body passed in is what the window runs when a generation is started; tests that start
    // none leave the default.
    std::unique_ptr<MyMainWindow> makeWindow(JobBody generation = apptest::idleBody())
    {
        return m_folder.makeWindow(std::move(generation));
    }
    // A member rather than a local, so that init(), the test and cleanup() act on the same folder.
    // Tests put their own files under work().
    apptest::WindowTestFolder m_folder;
};

void KeepingEdgesTest::init()
{
    // When this check fails, QtTest does not run the test function, so no test works in a folder
    // that was not set up.
    QVERIFY(m_folder.begin());
}

void KeepingEdgesTest::cleanup()
{
    // The full-disk tests point Workspace at their disk, and a failed check returns from a test at
    // once. Resetting the base here, not at the end of those tests, keeps it from reaching the
    // next one.
    Workspace::setBase(QString());
    m_folder.end();
}

// The earlier export stays byte for byte, and the bar says why the new one
// failed, with the path.
void KeepingEdgesTest::exportOnAFullDisk()
{
    // Declared before the window, so it is destroyed after it: the window never outlives the disk
    // it writes to.
    testsupport::FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    auto window = makeWindow();
    window->filltable(sample);
    const QString path = disk.filePath(QStringLiteral("talk.srt"));
    exportTo(window.get(), path);
    // Waits for content, not mere existence; a file just created could otherwise be read back
    // empty as the good copy.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, kPatience);
    const QByteArray good = testsupport::readAll(path);

    // In UTF-8 the old text of this cell takes 9 bytes and the new one 51, so the second export
    // differs from the first and is larger.
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("改过的一行，比原来长得多，写不下了"));
    QVERIFY(disk.fill());
    exportTo(window.get(), path);
    // Only the prefix is waited for and the whole text is compared afterwards, so a wrong reason
    // or path fails at once with both texts printed instead of running into the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->toolTip().startsWith(QStringLiteral("导出失败")), kPatience);
    QCOMPARE(window->progressBar->toolTip(),
             QStringLiteral("导出失败：cannot write %1: No space left on device").arg(path));
    QCOMPARE(testsupport::readAll(path), good);
    // A failed export must not count as a save: the rows stay edited, and
    // importAsksBeforeDiscarding() shows that an import asks about edited rows.
    QVERIFY(window->context().table->edited());
}

// The recovery file that cannot be written is said in the bar, an earlier
// one stays whole, closing asks, and the next change tries again.
void KeepingEdgesTest::recoveryFileOnAFullDisk()
{
    testsupport::FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    // Comes before makeWindow(), because the window's keeper takes its recovery path from this
    // base.
    Workspace::setBase(disk.path());
    const QString recovery = disk.filePath(QStringLiteral("recovery.ass"));
    // Written while there is still room; the disk is filled only after the good bytes have been
    // read back.
    RecoveryFile::write(recovery, sample, true);
    const QByteArray good = testsupport::readAll(recovery);
    QVERIFY(disk.fill());

    auto window = makeWindow();
    // Guards the rest of the test: if the keeper wrote somewhere else, the later check that this
    // file is unchanged would prove nothing.
    QCOMPARE(window->context().keeper->recoveryPath(), recovery);
    window->filltable(sample);
    tablecells::settext(window->tableWidget, 1, 2, QStringLiteral("磁盘满时的修改"));
    // Called directly instead of waiting for the autosave. The next checks do not poll, so the
    // write and its message must be done when this returns.
    window->context().keeper->keeptable();
    QCOMPARE(window->progressBar->toolTip(),
             QStringLiteral("自动保存失败：cannot write %1: No space left on device").arg(recovery));
    QCOMPARE(testsupport::readAll(recovery), good);

    // The refusal comes back from close() itself, while the question box is polled for afterwards.
    QVERIFY(!window->close());
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = visibleDialog<QMessageBox>(QString())) != nullptr, kPatience);
    // Cancelling keeps the window and its edited rows for the second half of the test.
    buttonOf(box, QStringLiteral("取消"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), kPatience);

    disk.release();
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("有空间了"));
    window->context().keeper->keeptable();
    // The next write that succeeds must also take the old failure message away.
    QVERIFY(window->progressBar->toolTip().isEmpty());
    // Row 1 was changed while the disk was full and row 0 after it was released. Finding both
    // shows that the whole table is written, not just the latest change.
    const SubtitleRows kept = RecoveryFile::load(recovery);
    QCOMPARE(kept.at(0).text, QStringLiteral("有空间了"));
    QCOMPARE(kept.at(1).text, QStringLiteral("磁盘满时的修改"));
}

// The autosave writes on a thread of its own: its failure is said all the
// same, closing asks, and the next autosave after a change mends it.
void KeepingEdgesTest::autosaveOnAFullDisk()
{
    testsupport::FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    Workspace::setBase(disk.path());
    const QString recovery = disk.filePath(QStringLiteral("recovery.ass"));
    // Filled before any recovery file exists, unlike in recoveryFileOnAFullDisk(), so the failed
    // write must leave no file at all, not even an empty one.
    QVERIFY(disk.fill());

    auto window = makeWindow();
    window->filltable(sample);
    tablecells::settext(window->tableWidget, 1, 2, QStringLiteral("磁盘满时的修改"));
    // No keeptable() here: the edit alone must lead to the write, and the polling covers both the
    // delay before it and the thread it runs on.
    QTRY_COMPARE_WITH_TIMEOUT(window->progressBar->toolTip(),
                              QStringLiteral("自动保存失败：cannot write %1: No space left on device").arg(recovery), kPatience);
    QVERIFY(!QFileInfo::exists(recovery));
    QVERIFY(!window->close());
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = visibleDialog<QMessageBox>(QString())) != nullptr, kPatience);
    buttonOf(box, QStringLiteral("取消"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), kPatience);

    disk.release();
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("有空间了"));
    // The cleared message is the sign that the write has finished; loading the file sooner could
    // find nothing there.
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->toolTip().isEmpty(), kPatience);
    const SubtitleRows kept = RecoveryFile::load(recovery);
    QCOMPARE(kept.at(0).text, QStringLiteral("有空间了"));
    QCOMPARE(kept.at(1).text, QStringLiteral("磁盘满时的修改"));
}

// One row for each way out of a generation, by result or by exception, since the lock has to lift
// after both.
void KeepingEdgesTest::tableLockedWhileGenerating_data()
{
    QTest::addColumn<QString>("end"); // how the generation ends
    QTest::newRow("rows come") << QStringLiteral("rows");
    QTest::newRow("it fails") << QStringLiteral("failure");
}

// Nothing typed while a generation runs can be lost: the table takes no
// edit, insert, delete or import then, and says why; afterwards it does.
void KeepingEdgesTest::tableLockedWhileGenerating()
{
    QFETCH(QString, end);
    // The generation body holds a reference to the gate, so the gate is declared first and
    // outlives the window.
    apptest::Gate gate;
    // The body waits at the gate while the test goes on driving the window, which holds the
    // generation in its running state for as long as the checks need.
    auto window = makeWindow([&gate, end](const ControlSnapshot &, const JobOutlet &out) {
        gate.wait();
        if (end == QLatin1String("failure"))
            throw std::runtime_error("the video went away");
        out.rowsready({{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:03.00"), QStringLiteral("新的")}});
    });
    window->filltable(sample);
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    // The lock is tested only once the job is known to run; an edit tried earlier could still be
    // accepted.
    QTRY_VERIFY_WITH_TIMEOUT(window->context().jobs->running(), kPatience);

    const QString why = QStringLiteral("正在生成字幕，表格在任务结束后才能修改");
    QTableView *table = window->tableWidget;
    tablecells::setCurrent(table, 0, 2);
    table->edit(tablecells::cell(table, 0, 2));
    // A line edit may exist without being shown, so none at all and a hidden one both count as
    // refused.
    QVERIFY(table->viewport()->findChild<QLineEdit *>() == nullptr || !table->viewport()->findChild<QLineEdit *>()->isVisible());
    QCOMPARE(window->progressBar->toolTip(), why);
    // Cleared after each check, so that the next action has to put the message there itself; a
    // message left over would satisfy the comparisons that follow.
    window->progressBar->setToolTip(QString());
    pressOn(window.get(), Qt::Key_Insert);
    QCOMPARE(window->progressBar->toolTip(), why);
    window->progressBar->setToolTip(QString());
    // Gives Delete a row to remove, so that the unchanged rows further down mean it was refused.
    table->selectRow(1);
    pressOn(window.get(), Qt::Key_Delete);
    QCOMPARE(window->progressBar->toolTip(), why);
    window->progressBar->setToolTip(QString());
    pressOn(window.get(), Qt::Key_O);
    QCOMPARE(window->progressBar->toolTip(), why);
    QVERIFY(visibleDialog<QFileDialog>(QStringLiteral("导入字幕")) == nullptr);
    QCOMPARE(window->context().table->rows(), sample);
    QVERIFY(!window->context().table->edited());

    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(!window->context().jobs->running(), kPatience);
    // Row 0 exists however the job ended: the sample has two rows and the generated result has
    // one.
    tablecells::setCurrent(table, 0, 2);
    table->edit(tablecells::cell(table, 0, 2));
    QLineEdit *editor = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((editor = table->viewport()->findChild<QLineEdit *>()) != nullptr && editor->isVisible(),
                             kPatience);
    apptest::typeText(editor, QStringLiteral("任务之后的修改"));
    QVERIFY(window->context().table->edited());
}

// Presses the import key twice over the same edited table, answering first with cancel and then
// with discard.
void KeepingEdgesTest::importAsksBeforeDiscarding()
{
    auto window = makeWindow();
    window->filltable(sample);
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("改过的"));
    const QString other = m_folder.work().filePath(QStringLiteral("other.srt"));
    QVERIFY(testsupport::writeAll(other, "1\n00:00:01,000 --> 00:00:02,000\n另一个文件\n"));

    // The order matters: cancel leaves the edited table in place for the second round, while
    // discard goes on to the file dialog.
    for (const QString &answer : {QStringLiteral("取消"), QStringLiteral("放弃修改")}) {
        pressOn(window.get(), Qt::Key_O);
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = visibleDialog<QMessageBox>(QString())) != nullptr, kPatience);
        for (const QString &text : {QStringLiteral("导出"), QStringLiteral("放弃修改"), QStringLiteral("取消")})
            QVERIFY2(buttonOf(box, text), qPrintable(text));
        // The question comes before the file dialog, not beside it.
        QVERIFY(visibleDialog<QFileDialog>(QStringLiteral("导入字幕")) == nullptr);
        buttonOf(box, answer)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), kPatience);
        if (answer == QStringLiteral("取消")) {
            QVERIFY(visibleDialog<QFileDialog>(QStringLiteral("导入字幕")) == nullptr);
            QCOMPARE(window->context().table->rows().at(0).text, QStringLiteral("改过的"));
        }
    }
    // Only the discard answer leads here; the dialog it opened is answered after the loop.
    answerFileDialog(QStringLiteral("导入字幕"), other);
    // The table held two rows and the file holds one, so the row count shows when the import has
    // landed.
    QTRY_COMPARE_WITH_TIMEOUT(window->context().table->rows().size(), 1, kPatience);
    QCOMPARE(window->context().table->rows().at(0).text, QStringLiteral("另一个文件"));
}

// Messages without %1 name just the file, the others the full path.
void KeepingEdgesTest::exportRefusesTheProgramsFiles_data()
{
    QTest::addColumn<QString>("target"); // under the working folder
    QTest::addColumn<QString>("said");   // the bar's words after 导出失败：, %1 the full path

    // The .mp4 suffix would be refused as well, yet the message expected is the one about the
    // video, so that reason has to win over the suffix.
    QTest::newRow("the chosen video") << QStringLiteral("videos/talk.mp4")
                                      << QStringLiteral("talk.mp4 是所选的视频，不能把字幕写进去");
    QTest::newRow("the recovery file") << QStringLiteral("recovery.ass")
                                       << QStringLiteral("%1 是程序自己的文件（工作文件夹或自动保存），请换一个位置");
    // An .ass file is a permitted kind; it is the folder that gets this one refused.
    QTest::newRow("a working folder") << QStringLiteral("字幕/final.ass")
                                      << QStringLiteral("%1 是程序自己的文件（工作文件夹或自动保存），请换一个位置");
    QTest::newRow("the videos' folder") << QStringLiteral("新视频/talk.srt")
                                        << QStringLiteral("%1 是程序自己的文件（工作文件夹或自动保存），请换一个位置");
    QTest::newRow("another suffix") << QStringLiteral("notes.txt")
                                    << QStringLiteral("只能导出为 .srt、.ass 或 .vtt 文件，notes.txt 不是");
}

void KeepingEdgesTest::exportRefusesTheProgramsFiles()
{
    QFETCH(QString, target);
    QFETCH(QString, said);
    // Runs before the test writes its files, so the reset cannot take them away.
    Workspace::resetworkspace();
    QVERIFY(QDir().mkpath(m_folder.work().filePath(QStringLiteral("videos"))));
    const QString video = m_folder.work().filePath(QStringLiteral("videos/talk.mp4"));
    QVERIFY(testsupport::writeAll(video, "a video"));
    const QString path = m_folder.work().filePath(target);
    const QByteArray before = "what was there\n";
    // For the chosen-video row this is the same path as the video, whose content is replaced here;
    // the final comparison with these bytes then fits all rows.
    QVERIFY(testsupport::writeAll(path, before));

    auto window = makeWindow();
    window->choosevideo(video);
    window->filltable(sample);
    exportTo(window.get(), path);
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->toolTip().startsWith(QStringLiteral("导出失败")), kPatience);
    // replace() changes the string in place, so it works on a copy. It is used instead of arg()
    // because some messages hold no %1, and arg() prints a warning for those.
    QCOMPARE(window->progressBar->toolTip(), QStringLiteral("导出失败：") + QString(said).replace(QStringLiteral("%1"), path));
    QCOMPARE(testsupport::readAll(path), before);

    // A name typed without a suffix is a SubRip file.
    const QString bare = m_folder.work().filePath(QStringLiteral("plain"));
    // Uses the same window, so this also shows that a refused export does not block the next one.
    exportTo(window.get(), bare);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(bare + QStringLiteral(".srt")), kPatience);
    // The first row's 00:00:02.00 appears as 00:00:02,000: SubRip has a comma and three digits.
    QVERIFY(testsupport::readAll(bare + QStringLiteral(".srt")).startsWith("1\n00:00:00,000 --> 00:00:02,000\n"));
}

// Only the working folder's own recovery file is read as one: a file of
// that name elsewhere is imported as any ASS file, tags gone, not edited.
void KeepingEdgesTest::strayRecoveryFileIsAnOrdinaryFile()
{
    const QString folder = m_folder.work().filePath(QStringLiteral("downloads"));
    QVERIFY(QDir().mkpath(folder));
    const QString stray = folder + QStringLiteral("/recovery.ass");
    QVERIFY(testsupport::writeAll(stray, "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
                                         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                                         "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\i1}斜体{\\i0}字幕\n"));
    auto window = makeWindow();
    // The table is still empty and unedited, so no question comes before the file dialog.
    pressOn(window.get(), Qt::Key_O);
    answerFileDialog(QStringLiteral("导入字幕"), stray);
    QTRY_COMPARE_WITH_TIMEOUT(window->context().table->rows().size(), 1, kPatience);
    // The file's one-digit hour is filled up, 0:00:02.50 becoming 00:00:02.50, and the text on
    // both sides of the closing tag is joined.
    QCOMPARE(window->context().table->rows().at(0),
             SubtitleRow({QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.50"), QStringLiteral("斜体字幕")}));
    QVERIFY(!window->context().table->edited());
    // Both paths end in recovery.ass, so the answer has to depend on the folder and not on the
    // name.
    QVERIFY(!RecoveryFile::isRecoveryFile(stray));
    QVERIFY(RecoveryFile::isRecoveryFile(window->context().keeper->recoveryPath()));
}

// A user who never exports does not gather a copy per start: the same rows
// are set aside once, and at most ten copies stay, the newest.
void KeepingEdgesTest::setAsideCopiesWithoutRepeats()
{
    // No window takes part here; the test calls RecoveryFile's functions directly.
    const QString recovery = RecoveryFile::path();
    RecoveryFile::write(recovery, sample, false);
    const QString first = RecoveryFile::setAside(recovery);
    QVERIFY(!first.isEmpty());
    QVERIFY(!QFileInfo::exists(recovery));
    // setAside() has moved the file away, so the same rows are written again to offer it a repeat.
    RecoveryFile::write(recovery, sample, false);
    QCOMPARE(RecoveryFile::setAside(recovery), first); // the same rows: kept once
    QCOMPARE(RecoveryFile::setAsideCopies(recovery), QStringList{first});

    QStringList made{first};
    // Each pass changes the first text, so none is a repeat. With the first copy that makes
    // twelve, two more than the limit of ten.
    for (int i = 0; i < 11; ++i) {
        SubtitleRows rows = sample;
        rows[0].text = QStringLiteral("第 %1 次").arg(i);
        RecoveryFile::write(recovery, rows, false);
        const QString aside = RecoveryFile::setAside(recovery);
        QVERIFY2(!aside.isEmpty(), qPrintable(aside));
        made << aside;
    }
    const QStringList kept = RecoveryFile::setAsideCopies(recovery);
    QCOMPARE(kept.size(), RecoveryFile::maxSetAside);
    // Expects the copies oldest first: with twelve made and ten kept this is made.mid(2), so the
    // first copy and the one from pass 0 are gone.
    QCOMPARE(kept, made.mid(made.size() - RecoveryFile::maxSetAside));
    // The last pass has i = 10, so the newest copy comes at the end of the list and still holds
    // its own rows.
    QCOMPARE(RecoveryFile::load(kept.last()).at(0).text, QStringLiteral("第 10 次"));
}

// The .moc include below is needed because the Q_OBJECT class is defined in a source file, not in
// a header.
APPTEST_MAIN(KeepingEdgesTest)
#include "tst_keepingedges.moc"
