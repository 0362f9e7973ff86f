// The table is the user's work: export and import through Qt's own file
// dialogs, rows inserted and deleted from the keyboard, the question before
// new rows or a close would discard edits, and the recovery file that
// survives a killed program. The real window, offscreen, driven by its keys.
#include "apptesthelpers.h"
#include "dialogdriving.h"
#include "assdocument.h"
#include "burninjob.h"
#include "joberror.h"
#include "recoveryfile.h"
#include "screenkeeper.h"
#include "subtitlerows.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include "tablecells.h"
#include "jobrunner.h"
#include "subtitletable.h"
#include "tablekeeper.h"
#include <QThread>
#include <QtTest>
#include <atomic>
#include <csignal>

namespace {

using apptest::acceptDialog;
using apptest::answerFileDialog;
using apptest::buttonOf;
using apptest::pressOn;
using apptest::typeText;
using apptest::visibleDialog;
using subtitlerows::describe;

// Milliseconds, an upper limit for each wait; the test with a child process allows twice as much
// for its start.
constexpr int kPatience = 30000;

// The texts are picked for the file formats: a comma, which separates fields in ASS, a line break
// inside a text, and a text of one blank. The last end passes a minute, so minutes are written
// too.
const SubtitleRows sample = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("大家好")},
    {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:05.50"), QStringLiteral("第二行, 带逗号\n和换行")},
    {QStringLiteral("00:00:05.50"), QStringLiteral("00:01:07.25"), QStringLiteral(" ")},
};

} // namespace

class TableKeepingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void actionsHaveTheirTextsAndKeys();
    void exportThenImportGivesTheSameRows_data();
    void exportThenImportGivesTheSameRows();
    void exportAsksBeforeReplacing();
    void exportLeavesOutRowsItCannotRead();
    void brokenImportLeavesTheTable();
    void importSaysWhatTheReadingDid_data();
    void importSaysWhatTheReadingDid();
    void insertAndDeleteRows();
    void questionBeforeGenerating_data();
    void questionBeforeGenerating();
    void questionBeforeClosing_data();
    void questionBeforeClosing();
    void closingDuringAJobAsksAboutEditsToo();
    void nothingIsAskedWithoutEdits();
    void killedProgramLeavesItsEditsBehind();
    void rowsLeftByAnotherWindowAreSaid();

private:
    // The window gets a generation body that only counts its calls. A test can thus tell whether
    // generating began without a real job, and the rows stay as the test left them.
    std::unique_ptr<MyMainWindow> makeWindow()
    {
        return m_folder.makeWindow([this](const ControlSnapshot &, const JobOutlet &) { ++m_generations; });
    }
    apptest::WindowTestFolder m_folder;
    // Atomic because the job body raises it away from the test's own thread, while the test polls
    // it.
    std::atomic<int> m_generations{0};
};

void TableKeepingTest::init()
{
    QVERIFY(m_folder.begin());
    // The test object lives through the whole class, so a count left by the test before would
    // spoil the next one.
    m_generations = 0;
}

void TableKeepingTest::cleanup()
{
    m_folder.end();
}

void TableKeepingTest::actionsHaveTheirTextsAndKeys()
{
    auto window = makeWindow();
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("导入字幕…"), QStringLiteral("Ctrl+O")},
        {QStringLiteral("导出字幕…"), QStringLiteral("Ctrl+S")},
        {QStringLiteral("插入行"), QStringLiteral("Ctrl+Ins")},
        {QStringLiteral("删除行"), QStringLiteral("Ctrl+Del")},
    };
    for (const auto &[text, keys] : expected) {
        QAction *found = nullptr;
        // actions() lists what was added to the window itself, which is what makes the keys work
        // there; a mere child action would not be found.
        for (QAction *action : window->actions())
            if (action->text() == text)
                found = action;
        QVERIFY2(found, qPrintable(text));
        // The portable form reads the same on each platform and in each language, unlike the
        // native text.
        QCOMPARE(found->shortcut().toString(QKeySequence::PortableText), keys);
    }

    // The same actions in the table's context menu.
    emit window->tableWidget->customContextMenuRequested(QPoint(5, 5));
    QMenu *menu = nullptr;
    // The assignment sits inside the macro, so the search is repeated until the menu is there.
    QTRY_VERIFY_WITH_TIMEOUT((menu = window->tableWidget->findChild<QMenu *>()) != nullptr, kPatience);
    QStringList shown;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            shown << action->text();
    // The whole list is compared, order included, so an action added to the menu or moved in it
    // has to be entered here as well.
    QCOMPARE(shown, (QStringList{QStringLiteral("插入行"), QStringLiteral("删除行"), QStringLiteral("预览字幕效果"),
                                 QStringLiteral("更多样式…"), QStringLiteral("播放/暂停"), QStringLiteral("播放当前行"),
                                 QStringLiteral("后退 1 秒"), QStringLiteral("前进 1 秒"), QStringLiteral("设为开始时间"),
                                 QStringLiteral("设为结束时间"), QStringLiteral("查找"), QStringLiteral("替换"),
                                 QStringLiteral("应用替换表…"), QStringLiteral("转为繁体"), QStringLiteral("转为简体"),
                                 QStringLiteral("平移时间…"), QStringLiteral("导入字幕…"), QStringLiteral("导出字幕…"),
                                 QStringLiteral("封装字幕"), QStringLiteral("批量生成…"), QStringLiteral("撤销"), QStringLiteral("重做"),
                                 QStringLiteral("拆分行"), QStringLiteral("合并行"), QStringLiteral("整理字幕")}));
    menu->close();
}

void TableKeepingTest::exportThenImportGivesTheSameRows_data()
{
    // The name's suffix picks the format. The names hold a blank and Chinese characters, so the
    // paths are tested along with the formats.
    QTest::addColumn<QString>("name");
    QTest::newRow("SubRip") << QStringLiteral("会议 记录.srt");
    QTest::newRow("ASS") << QStringLiteral("会议 记录.ass");
    QTest::newRow("WebVTT") << QStringLiteral("会议 记录.vtt");
}

void TableKeepingTest::exportThenImportGivesTheSameRows()
{
    QFETCH(QString, name);
    auto window = makeWindow();
    const QString videos = m_folder.work().filePath(QStringLiteral("我的 视频"));
    QVERIFY(QDir().mkpath(videos));
    // The export dialog takes its folder and its proposed base name from the video: 会议 记录.mp4
    // leads to 会议 记录.srt beside it.
    window->filename = videos + QStringLiteral("/会议 记录.mp4");
    window->filltable(sample);
    // Sets the style through its controls. The ASS file below is compared with a document made
    // from a snapshot of the same controls, so the file must carry these settings.
    window->comboBox_3->setCurrentIndex(1);
    window->horizontalSlider_1->setValue(33);

    pressOn(window.get(), Qt::Key_S);
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<QFileDialog>(QStringLiteral("导出字幕"))) != nullptr, kPatience);
    // The test works on the dialog's widgets, which a native dialog does not have.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(videos).absolutePath());
    QCOMPARE(dialog->selectedFiles().value(0), videos + QStringLiteral("/会议 记录.srt"));
    const QString path = videos + QLatin1Char('/') + name;
    dialog->selectFile(path);
    acceptDialog(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), kPatience);
    QVERIFY(!window->context().table->edited());

    const QByteArray written = testsupport::readAll(path);
    // The ASS file is compared as a whole with the styled document. In WebVTT the times gain a
    // third digit, 5.50 to 5.500, and the blank text of the last row leaves its cue with no text
    // line.
    if (name.endsWith(QLatin1String(".ass")))
        QCOMPARE(QString::fromUtf8(written),
                 AssDocument::styleddocument(burninstyle(window->snapshot(true)), sample));
    else if (name.endsWith(QLatin1String(".vtt")))
        QCOMPARE(QString::fromUtf8(written),
                 QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:02.000\n大家好\n\n00:00:02.000 --> 00:00:05.500\n第二行, 带逗号\n和换行\n\n"
                                "00:00:05.500 --> 00:01:07.250\n"));
    else
        QVERIFY(written.startsWith("1\n00:00:00,000 --> 00:00:02,000\n大家好\n\n2\n00:00:02,000 --> 00:00:05,500\n"));

    // Other rows, then the file back through 导入字幕.
    window->filltable({{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}});
    pressOn(window.get(), Qt::Key_O);
    answerFileDialog(QStringLiteral("导入字幕"), path);
    // A failed check inside a helper returns from the helper alone. Without this test the function
    // would go on and report follow-up failures that hide the first one.
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(window->context().table->rows().size(), sample.size(), kPatience);
    SubtitleRows back = sample;
    if (name.endsWith(QLatin1String(".vtt")))
        back[2].text.clear(); // a cue holds no blank line
    // describe() gives a line per row, such as 00:00:05.50|00:00:07.50| for an empty text, so a
    // failure can be read in the log.
    QCOMPARE(describe(window->context().table->rows()), describe(back));
    // Rows just read from a file exist in that file, so they do not count as unexported work.
    QVERIFY(!window->context().table->edited());

    // The next export proposes the file last written.
    pressOn(window.get(), Qt::Key_S);
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<QFileDialog>(QStringLiteral("导出字幕"))) != nullptr, kPatience);
    // For the ASS and WebVTT cases this differs from the first proposal, which ended in .srt: the
    // path last written wins over the video's name.
    QCOMPARE(dialog->selectedFiles().value(0), path);
    dialog->reject();
}

void TableKeepingTest::exportAsksBeforeReplacing()
{
    auto window = makeWindow();
    window->filltable(sample);
    const QString path = m_folder.work().filePath(QStringLiteral("old.srt"));
    QVERIFY(testsupport::writeAll(path, "earlier export\n"));

    // Refusing comes first, while the earlier file is still there to be checked; the second round
    // replaces it.
    for (const bool replace : {false, true}) {
        pressOn(window.get(), Qt::Key_S);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<QFileDialog>(QStringLiteral("导出字幕"))) != nullptr, kPatience);
        dialog->selectFile(path);
        // Qt's own dialog asks, in a box of its own, before it accepts.
        bool asked = false;
        // Queued before the dialog is accepted, because the box runs an event loop of its own and
        // holds up the caller. The timer fires inside that loop and presses the button.
        QTimer::singleShot(0, [&asked, replace] {
            // With some other window on top, or none, the answer is not given and asked stays
            // false, so the wait below fails instead of a null pointer being used.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = true;
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        acceptDialog(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(asked, kPatience);
        // After No the file dialog stays open with the file untouched; it must be closed before
        // the next round opens another.
        if (!replace) {
            QCOMPARE(testsupport::readAll(path), QByteArray("earlier export\n"));
            dialog->reject();
        }
    }
    // The file existed all along, so waiting for it to exist would prove nothing; its new
    // beginning is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::readAll(path).startsWith("1\n00:00:00,000"), kPatience);
}

// A time typed so that it cannot be read keeps its row out of the file, but
// not the other rows; the table still holds work that no file has.
void TableKeepingTest::exportLeavesOutRowsItCannotRead()
{
    auto window = makeWindow();
    SubtitleRows rows = sample;
    // The index counts from 0, the message below from 1: this is the one it calls row 2.
    rows[1].end_time = QStringLiteral("00:00:0x");
    window->filltable(rows);
    const QString path = m_folder.work().filePath(QStringLiteral("part.srt"));

    pressOn(window.get(), Qt::Key_S);
    answerFileDialog(QStringLiteral("导出字幕"), path);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), kPatience);
    // The entries are numbered anew, so the third row of the table becomes entry 2 and the file
    // has no gap. The row with a blank text is written, since its times can be read.
    QCOMPARE(testsupport::readAll(path), QByteArray("1\n00:00:00,000 --> 00:00:02,000\n大家好\n\n"
                                                    "2\n00:00:05,500 --> 00:01:07,250\n \n\n"));
    // The notice still says that the export was made, and then how many rows are missing from it.
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->toolTip().startsWith(QStringLiteral("已导出：part.srt，但有 1 行")),
                             kPatience);
    QVERIFY2(window->progressBar->toolTip().contains(QStringLiteral("row 2 of the table: invalid time text \"00:00:0x\"")),
             qPrintable(window->progressBar->toolTip()));
}

void TableKeepingTest::brokenImportLeavesTheTable()
{
    auto window = makeWindow();
    window->filltable(sample);
    const QString path = m_folder.work().filePath(QStringLiteral("broken.srt"));
    // The first entry has no milliseconds in its times and the second no times at all, so no row
    // is left to import.
    QVERIFY(testsupport::writeAll(path, "1\n00:00:01 --> 00:00:02\nno entry reads\n\n2\nnot a timing line\ntext\n"));

    pressOn(window.get(), Qt::Key_O);
    answerFileDialog(QStringLiteral("导入字幕"), path);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->toolTip().contains(QStringLiteral("导入失败")), kPatience);
    QVERIFY2(window->progressBar->toolTip().contains(path + QStringLiteral(": no subtitle entry could be read (line 2")),
             qPrintable(window->progressBar->toolTip()));
    // A failed reading must not clear the table first: the old rows are all still there.
    QCOMPARE(describe(window->context().table->rows()), describe(sample));
}

// The bar says in Chinese what the reading had to do, fact by fact, and its
// tooltip has the same facts in the command line's words.
void TableKeepingTest::importSaysWhatTheReadingDid_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("detail"); // each line after the path and ": "

    // The rows that break a reading limit are counted last: the reversed
    // row is too short, the 17 characters of the third too long and fast.
    const QString chinese = QStringLiteral("1\r\n00:00:01,000 --> 00:00:03,000\r\n大家好，欢迎来到我们的频道。\r\n\r\n"
                                           "2\r\n00:00:05,000 --> 00:00:04,000\r\n今天我们来聊一聊字幕。\r\n\r\n"
                                           "3\r\n00:00:06,000 --> 00:00:07,000\r\n很多中文字幕文件使用的是国标编码。\r\n");
    // The bytes are encoded as GBK and reported as GB18030, which contains GBK. The reversed row
    // is imported and marked, not dropped, so three rows arrive.
    QTest::newRow("GBK, a reversed row")
        << QStringLiteral("talk.srt") << testsupport::encodeText(chinese, QStringLiteral("GBK")) << 3
        << QStringLiteral("talk.srt：按 GB18030 编码读入；1 行的结束时间早于开始时间（标红）；2 行超出阅读限制")
        << QStringList{QStringLiteral("read as GB18030"), QStringLiteral("row 2 ends before it starts"),
                       QStringLiteral("2 行超出阅读限制")};
    QTest::newRow("a bad byte, an entry skipped")
        << QStringLiteral("talk.srt")
        << (QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n大家好，欢迎来到我们的频道。\n\n2\nnot a timing\ntext\n\n"
                          "3\n00:00:03,000 --> 00:00:04,000\n今天我们来聊一聊字幕。")
                .toUtf8()
            + "\xFF\n")
        << 2 << QStringLiteral("talk.srt：1 个字符无法识别；跳过 1 条无法读取的字幕（第一条在第 5 行）；2 行超出阅读限制")
        << QStringList{QStringLiteral("1 character could not be decoded and shows as \uFFFD"),
                       QStringLiteral("1 entry could not be read and was skipped (line 5)"), QStringLiteral("2 行超出阅读限制")};
    // Four events, one row. The second repeats the times and visible text of the first, differing
    // in layer and override tags, so it is the duplicate; the third is a drawing after \p1; the
    // fourth has nothing but a tag.
    QTest::newRow("events left out")
        << QStringLiteral("sign.ass")
        << QByteArray("[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                      "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\pos(10,10)}Welcome\n"
                      "Dialogue: 1,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\bord0}Welcome\n"
                      "Dialogue: 0,0:00:01.00,0:00:03.00,Sign,,0,0,0,,{\\p1}m 0 0 l 100 0 100 100 0 100\n"
                      "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,{\\b1}\n")
        << 1 << QStringLiteral("sign.ass：略去 3 个事件（绘图 1，空白 1，重复 1）")
        << QStringList{QStringLiteral("3 events left out (1 drawing, 1 empty, 1 duplicate)")};
}

void TableKeepingTest::importSaysWhatTheReadingDid()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(QString, said);
    QFETCH(QStringList, detail);
    auto window = makeWindow();
    // Room in the bar for the whole notice: a tiny font.
    QFont tiny = window->progressBar->font();
    // A text too long for the bar would not be shown in full, and the comparison below is with the
    // whole notice.
    tiny.setPixelSize(2);
    window->progressBar->setFont(tiny);
    const QString path = m_folder.work().filePath(name);
    QVERIFY(testsupport::writeAll(path, bytes));

    pressOn(window.get(), Qt::Key_O);
    answerFileDialog(QStringLiteral("导入字幕"), path);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(tablecells::rows(window->tableWidget), rows, kPatience);
    // format() and not text(): %p% is the progress bar's place for the percentage, and it must
    // still stand before the notice.
    QCOMPARE(window->progressBar->format(), QStringLiteral("%p%  ") + said);
    // By reference, so the path is put before the lines of the fetched list itself, which is then
    // joined one fact to a line, as in the tooltip.
    for (QString &line : detail)
        line.prepend(path + QStringLiteral(": "));
    QCOMPARE(window->progressBar->toolTip(), detail.join(QLatin1Char('\n')));
}

void TableKeepingTest::insertAndDeleteRows()
{
    auto window = makeWindow();
    window->filltable(sample);
    QTableView *table = window->tableWidget;

    // Below the current row, from its end, two seconds, empty, being edited.
    tablecells::setCurrent(table, 1, 0);
    pressOn(window.get(), Qt::Key_Insert);
    QCOMPARE(tablecells::rows(table), 4);
    // Row 1 ends at 5.50, so the new row runs from 5.50 to 7.50.
    QCOMPARE(describe(window->context().table->rows()).at(2), QStringLiteral("00:00:05.50|00:00:07.50|"));
    QCOMPARE(tablecells::currentRow(table), 2);
    QCOMPARE(table->currentIndex().column(), 2);
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget())); // the cell's editor is open
    typeText(QApplication::focusWidget(), QStringLiteral("新的一行"));
    // Return commits the cell through the event loop, hence the wait that follows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(tablecells::text(table, 2, 2), QStringLiteral("新的一行"), kPatience); // committed queued
    QVERIFY(window->context().table->edited());

    // With no current row, at the end; in an empty table, from zero.
    tablecells::setCurrent(table, -1, -1);
    pressOn(window.get(), Qt::Key_Insert);
    // Leaves the cell editor that inserting opened, so that the next key goes to the window and
    // not into the cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The last row ends at 1:07.25, and two seconds more make 1:09.25.
    QCOMPARE(describe(window->context().table->rows()).last(), QStringLiteral("00:01:07.25|00:01:09.25|"));

    // The selected rows go, whichever cells of them are selected.
    table->clearSelection();
    // In this mode moving the current cell adds to the selection instead of replacing it, so rows
    // 0 and 2 end up selected through one cell each, in different columns.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    tablecells::setCurrent(table, 0, 1);
    tablecells::setCurrent(table, 2, 0);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pressOn(window.get(), Qt::Key_Delete);
    // Five rows stood here: the three of the sample, the typed one at 2 and the appended one at 4.
    // Without 0 and 2 the other three remain, in their order.
    QCOMPARE(describe(window->context().table->rows()),
             (QStringList{describe(sample).at(1), describe(sample).at(2), QStringLiteral("00:01:07.25|00:01:09.25|")}));

    window->filltable({});
    pressOn(window.get(), Qt::Key_Insert);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // There is no row to start from, so the new one starts at zero.
    QCOMPARE(describe(window->context().table->rows()), QStringList{QStringLiteral("00:00:00.00|00:00:02.00|")});
}

void TableKeepingTest::questionBeforeGenerating_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("取消") << QStringLiteral("取消");
    QTest::newRow("放弃修改") << QStringLiteral("放弃修改");
    QTest::newRow("导出") << QStringLiteral("导出");
}

void TableKeepingTest::questionBeforeGenerating()
{
    QFETCH(QString, answer);
    auto window = makeWindow();
    window->filltable(sample);
    // Written through the model like a committed edit, which raises the edited flag that the
    // question depends on.
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("改过的"));
    QVERIFY(window->context().table->edited());
    const QStringList edited = describe(window->context().table->rows());

    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = visibleDialog<QMessageBox>(QString())) != nullptr, kPatience);
    for (const QString &text : {QStringLiteral("导出"), QStringLiteral("放弃修改"), QStringLiteral("取消")})
        QVERIFY2(buttonOf(box, text), qPrintable(text));
    // The question is still open, so the generation must not have begun.
    QCOMPARE(m_generations.load(), 0);
    buttonOf(box, answer)->click();

    const QString exported = m_folder.work().filePath(QStringLiteral("kept.srt"));
    if (answer == QStringLiteral("导出"))
        answerFileDialog(QStringLiteral("导出字幕"), exported);
    if (QTest::currentTestFailed())
        return;
    if (answer == QStringLiteral("取消")) {
        QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), kPatience);
        QVERIFY(!window->context().jobs->running()); // a job is running from the moment it starts
        QCOMPARE(m_generations.load(), 0);
        QCOMPARE(describe(window->context().table->rows()), edited);
        QVERIFY(window->context().table->edited());
        return;
    }
    // Both other answers lead on to the generation by themselves: the button is not pressed a
    // second time.
    QTRY_COMPARE_WITH_TIMEOUT(m_generations.load(), 1, kPatience);
    // The export has to be complete before the generation begins, since new rows would replace the
    // edited ones; by now the file must hold the edit.
    if (answer == QStringLiteral("导出"))
        QVERIFY(testsupport::readAll(exported).contains("改过的"));
}

void TableKeepingTest::questionBeforeClosing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("取消") << QStringLiteral("取消");
    QTest::newRow("放弃修改") << QStringLiteral("放弃修改");
    QTest::newRow("导出") << QStringLiteral("导出");
}

void TableKeepingTest::questionBeforeClosing()
{
    QFETCH(QString, answer);
    auto window = makeWindow();
    window->filltable(sample);
    tablecells::settext(window->tableWidget, 1, 2, QStringLiteral("改过的"));

    // The question does not hold up the caller: close() is refused at once, and the box is
    // answered afterwards.
    QVERIFY(!window->close());
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = visibleDialog<QMessageBox>(QString())) != nullptr, kPatience);
    QVERIFY(window->isVisible());
    buttonOf(box, answer)->click();

    const QString exported = m_folder.work().filePath(QStringLiteral("kept.ass"));
    if (answer == QStringLiteral("导出"))
        answerFileDialog(QStringLiteral("导出字幕"), exported);
    if (QTest::currentTestFailed())
        return;
    if (answer == QStringLiteral("取消")) {
        QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), kPatience);
        QVERIFY(window->isVisible());
        QVERIFY(window->context().table->edited());
        return;
    }
    // The window goes by itself once the question is settled; the test does not call close()
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kPatience);
    // After an export the edit is in the file. After discarding, the recovery file must be gone
    // too, or the next start would offer rows the user gave up.
    if (answer == QStringLiteral("导出"))
        QVERIFY(testsupport::readAll(exported).contains("改过的"));
    else
        QVERIFY(!QFileInfo::exists(window->context().keeper->recoveryPath())); // discarded on purpose
}

// Giving up a running job to close the window gives up nothing else: the
// question about unexported edits comes next, as at any close.
void TableKeepingTest::closingDuringAJobAsksAboutEditsToo()
{
    std::atomic<bool> started = false;
    // Runs until it is cancelled, so the job is sure to be going on when the window is asked to
    // close. It looks at the stop request every 5 ms.
    const JobBody untilCancelled = [&started](const ControlSnapshot &, const JobOutlet &out) {
        started = true;
        while (!out.cancel.stop_requested())
            QThread::msleep(5);
        throw JobCancelled();
    };
    // The first body is for generating and does nothing; the second is the one that 转换视频 runs.
    auto window = m_folder.makeWindow(apptest::idleBody(), untilCancelled);
    window->filltable(sample);
    tablecells::settext(window->tableWidget, 1, 2, QStringLiteral("改过的"));
    window->filename = m_folder.work().filePath(QStringLiteral("clip.mp4"));
    window->starting(); // 转换视频
    // Waits until the body has really been entered, not just until a start was asked for.
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), kPatience);

    QVERIFY(!window->close());
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = visibleDialog<QMessageBox>(QString())) != nullptr, kPatience);
    QCOMPARE(box->text(), QStringLiteral("任务正在进行，取消任务并退出？"));
    box->button(QMessageBox::Yes)->click();

    QMessageBox *edits = nullptr;
    // The first box may still be visible for a moment after its click. Comparing with it makes the
    // wait go on until a different box has come.
    QTRY_VERIFY_WITH_TIMEOUT((edits = visibleDialog<QMessageBox>(QString())) != nullptr && edits != box, kPatience);
    QCOMPARE(edits->text(), QStringLiteral("表格中有还没有导出的修改。"));
    QVERIFY(window->isVisible());
    // Cancelling this second question keeps the window and its edits, but the job given up in the
    // first one still ends.
    buttonOf(edits, QStringLiteral("取消"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window->context().jobs->running(), kPatience);
    QVERIFY(window->isVisible());
    QVERIFY(window->context().table->edited());
    QCOMPARE(window->context().table->rows().at(1).text, QStringLiteral("改过的"));
}

void TableKeepingTest::nothingIsAskedWithoutEdits()
{
    auto window = makeWindow();
    window->filltable(sample); // generated rows, not edited
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_generations.load(), 1, kPatience);
    // The counter rises while the job is still running. The button is enabled again once it has
    // ended; closing earlier would ask about the running job.
    QTRY_VERIFY_WITH_TIMEOUT(window->pushButton_4->isEnabled(), kPatience);
    // True at once, in contrast to the tests above: with no edits and no job, the close goes
    // through without a question.
    QVERIFY(window->close());
    QCOMPARE(visibleDialog<QMessageBox>(QString()), nullptr);
}

// A child process runs the window, fills and edits the table (one edit
// committed, one still being typed), and is killed without warning once the
// recovery file holds both; the file then still holds them, and the next
// start points at it.
void TableKeepingTest::killedProgramLeavesItsEditsBehind()
{
    // A process of its own, because SIGKILL gives a program no chance to save, and here it would
    // take the test along.
    QProcess child;
    child.setProgram(QStringLiteral(TABLE_PROBE_PATH));
    // The child works in the folder of this test, so its recovery file lies where the next window
    // looks for one.
    child.setArguments({m_folder.work().path()});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    QVERIFY(child.waitForStarted());
    // A failed check returns early from this function; the guard then ends the child, which would
    // otherwise go on running. After the normal kill below it finds nothing to do.
    const auto killChild = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning) {
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        }
    });
    QByteArray said;
    QDeadlineTimer patience(kPatience * 2);
    // Ends when the word has come, when the child has stopped or when time is up. The output is
    // gathered, since one read may bring half a word.
    while (!said.contains("edited") && child.state() == QProcess::Running && !patience.hasExpired()) {
        child.waitForReadyRead(1000);
        said += child.readAllStandardOutput();
    }
    QVERIFY2(said.contains("edited"), qPrintable(QStringLiteral("the window said \"%1\", state %2, exit %3")
                                                     .arg(QString::fromUtf8(said))
                                                     .arg(int(child.state()))
                                                     .arg(child.exitCode())));
    const QString recovery = m_folder.work().filePath(QStringLiteral("recovery.ass"));
    // The committed edit and the one still being typed must both be in the file before the kill.
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::readAll(recovery).contains("提交的修改")
                                 && testsupport::readAll(recovery).contains("正在输入"),
                             kPatience);
    // Still running, so the file was written while the program worked and not on its way out.
    QCOMPARE(child.state(), QProcess::Running);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());

    const SubtitleRows kept = RecoveryFile::load(recovery);
    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept.at(0).text, QStringLiteral("提交的修改"));
    QCOMPARE(kept.at(1).text, QStringLiteral("正在输入"));
    // The line break inside a text survives the recovery file as well.
    QCOMPARE(kept.at(2).text, QStringLiteral("第三行\n两行"));
    QVERIFY(RecoveryFile::read(recovery).needsAttention());

    // The next start says so, and 导入字幕 offers that file first.
    auto window = makeWindow();
    QVERIFY2(window->progressBar->text().contains(QStringLiteral("未导出")), qPrintable(window->progressBar->text()));
    pressOn(window.get(), Qt::Key_O);
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<QFileDialog>(QStringLiteral("导入字幕"))) != nullptr, kPatience);
    QCOMPARE(dialog->selectedFiles().value(0), recovery);
    acceptDialog(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(window->context().table->rows().size(), 3, kPatience);
    QCOMPARE(window->context().table->rows().at(1).text, QStringLiteral("正在输入"));
    // Unlike an ordinary import, rows from a recovery file count as edited, so closing now would
    // ask about them.
    QVERIFY(window->context().table->edited()); // still only in the recovery file
}

// A second window of the same folder (its slot .windows/2) was killed with
// rows never exported; the next window, in the folder's own slot, says where
// they are and offers them to 导入字幕. A window still running keeps its own.
void TableKeepingTest::rowsLeftByAnotherWindowAreSaid()
{
    const QString other = m_folder.work().filePath(QStringLiteral(".windows/2"));
    QVERIFY(QDir().mkpath(other));
    const QString left = other + QStringLiteral("/recovery.ass");
    // The last argument says whether the rows were exported. These were not, so the file needs
    // attention; the one in slot 3 below was, and must go unmentioned.
    RecoveryFile::write(left, sample, false);
    const QString exported = m_folder.work().filePath(QStringLiteral(".windows/3"));
    QVERIFY(QDir().mkpath(exported));
    RecoveryFile::write(exported + QStringLiteral("/recovery.ass"), sample, true);

    auto window = makeWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->toolTip().contains(left), kPatience);
    QVERIFY2(window->progressBar->toolTip().contains(QStringLiteral("另一个窗口有 3 行字幕未导出")),
             qPrintable(window->progressBar->toolTip()));
    // Shows that the notice goes by the exported mark and not by the mere presence of a recovery
    // file.
    QVERIFY(!window->progressBar->toolTip().contains(QStringLiteral(".windows/3")));
    QVERIFY(RecoveryFile::isRecoveryFile(left));

    pressOn(window.get(), Qt::Key_O);
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<QFileDialog>(QStringLiteral("导入字幕"))) != nullptr, kPatience);
    // The folder's own slot has no rows left behind, so the file of the other window is the one
    // proposed.
    QCOMPARE(dialog->selectedFiles().value(0), left);
    acceptDialog(dialog);
    // The rows themselves are waited for, as the import finishes some time after the dialog is
    // accepted.
    QTRY_COMPARE_WITH_TIMEOUT(describe(window->context().table->rows()), describe(sample), kPatience);
    QVERIFY(window->context().table->edited()); // still only in that recovery file
}

APPTEST_MAIN(TableKeepingTest)
#include "tst_tablekeeping.moc"
