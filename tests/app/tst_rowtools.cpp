// 拆分行, 合并行 and 整理字幕 through the window's keys and menu, each one step
// of 撤销 and refused while a generation runs; the markers of the rows that
// break a reading limit in the row header, and the bar's count of them; the
// split at the playhead with the collaborators alone.

#include "apptesthelpers.h"
#include "dialogdriving.h"
#include "noticebar.h"
#include "rowtools.h"
#include "screenkeeper.h"
#include "jobrunner.h"
#include "subtitletable.h"
#include "windowfixture.h"
#include "windowparts.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include "tablecells.h"
#include <QtTest>

using apptest::pressOn;
using apptest::typeText;

namespace {

// In milliseconds, and only an upper bound: the waits that use it return as soon as their
// condition holds, so just a failing run takes this long.
constexpr int kPatience = 30000;

// The expected times below are derived from these rows. The first lasts 4 s and holds twelve
// characters besides its comma, six on either side. The first two rows are Chinese and the last
// two Latin, which decides whether a merge puts a space between the texts.
const SubtitleRows sample = {
    {QStringLiteral("00:00:10.00"), QStringLiteral("00:00:14.00"), QStringLiteral("今天天气很好，我们去公园吧")},
    {QStringLiteral("00:00:14.50"), QStringLiteral("00:00:16.00"), QStringLiteral("好啊")},
    {QStringLiteral("00:00:17.00"), QStringLiteral("00:00:19.00"), QStringLiteral("Hello")},
    {QStringLiteral("00:00:19.50"), QStringLiteral("00:00:21.00"), QStringLiteral("world")},
};

// One line a row, start, end and text parted by a space, so that a comparison covers times and
// text together and a failure prints readable rows.
QStringList describe(const SubtitleRows &rows)
{
    QStringList lines;
    for (const SubtitleRow &row : rows)
        lines << row.start_time + QLatin1Char(' ') + row.end_time + QLatin1Char(' ') + row.text;
    return lines;
}

// The texts of the table's context menu, as a right click shows it.
QStringList contextMenu(QTableView *table)
{
    // The signal is emitted directly, with no mouse event. The search below relies on the handler
    // returning while its menu is still open; a handler that waited for the menu to close would
    // hang the test here.
    emit table->customContextMenuRequested(QPoint(5, 5));
    QStringList texts;
    QMenu *menu = nullptr;
    for (QMenu *candidate : table->findChildren<QMenu *>())
        if (candidate->isVisible())
            menu = candidate;
    // An empty list makes the caller's check of the texts fail, so a menu that never opened is
    // reported there.
    if (!menu)
        return texts;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    // Closed by hand, since nothing is chosen from it and an open popup would take the input that
    // follows.
    menu->close();
    return texts;
}

} // namespace

class RowToolsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row; when its check fails, Qt Test does not run
    // the function that would follow.
    void init();
    void cleanup();

    void actionsKeysAndMenu();
    void splitWithTheKey();
    void splitAtTheTypingCursor();
    void mergeWithTheKey();
    void tidyFromTheMenu();
    void refusedWhileGenerating();
    void markersFollowTheRows();
    void splitAtThePlayhead_data();
    void splitAtThePlayhead();

private:
    // The window's generation is idle unless a test passes a body of its own, as the one about
    // refusals does to keep a job running.
    std::unique_ptr<MyMainWindow> makeWindow(JobBody generation = apptest::idleBody())
    {
        return m_folder.makeWindow(std::move(generation));
    }
    apptest::WindowTestFolder m_folder;
};

void RowToolsTest::init()
{
    QVERIFY(m_folder.begin());
}

void RowToolsTest::cleanup()
{
    m_folder.end();
}

void RowToolsTest::actionsKeysAndMenu()
{
    auto window = makeWindow();
    // An empty key string stands for an action without a shortcut: 整理字幕 is reached through the
    // menu alone, and giving it a key would fail the comparison.
    const struct {
        const char *name;
        QString text;
        QString keys;
    } expected[] = {
        {"actionSplitRow", QStringLiteral("拆分行"), QStringLiteral("Ctrl+B")},
        {"actionMergeRows", QStringLiteral("合并行"), QStringLiteral("Ctrl+M")},
        {"actionTidy", QStringLiteral("整理字幕"), QString()},
    };
    for (const auto &action : expected) {
        auto *found = window->findChild<QAction *>(QString::fromLatin1(action.name));
        QVERIFY2(found, action.name);
        QCOMPARE(found->text(), action.text);
        // The portable form gives the same "Ctrl+B" on each platform and in each language, where
        // the native form would differ.
        QCOMPARE(found->shortcut().toString(QKeySequence::PortableText), action.keys);
        // A shortcut fires only through a widget its action was added to, so an action that exists
        // but is not added to the window would have a key that does nothing.
        QVERIFY(window->actions().contains(found));
    }
    const QStringList menu = contextMenu(window->tableWidget);
    for (const QString &text : {QStringLiteral("拆分行"), QStringLiteral("合并行"), QStringLiteral("整理字幕")})
        QVERIFY2(menu.contains(text), qPrintable(menu.join(QLatin1Char(','))));
}

// Without a player, the row is cut at the best place near the middle of its
// text and timed by the characters before it; 撤销 takes back both rows.
void RowToolsTest::splitWithTheKey()
{
    auto window = makeWindow();
    window->filltable(sample);
    // Column 2 is the text; columns 0 and 1 are the start and the end.
    tablecells::setCurrent(window->tableWidget, 0, 2);
    pressOn(window.get(), Qt::Key_B);
    // The comma is not counted in the timing: six of twelve characters lie before the cut, so the
    // time is 10 s + 4 s × 6 / 12 = 12.00 s. Counting it would give 7 / 13 and 12.15 s. It stays
    // at the end of the first row, and the row after the split is untouched.
    QCOMPARE(describe(window->context().table->rows()).mid(0, 3),
             (QStringList{QStringLiteral("00:00:10.00 00:00:12.00 今天天气很好，"), QStringLiteral("00:00:12.00 00:00:14.00 我们去公园吧"),
                          QStringLiteral("00:00:14.50 00:00:16.00 好啊")}));
    // The second half becomes the current row, so a further key press acts on what follows the
    // cut.
    QCOMPARE(tablecells::currentRow(window->tableWidget), 1);
    QVERIFY(window->context().table->edited());
    pressOn(window.get(), Qt::Key_Z);
    QCOMPARE(window->context().table->rows(), sample);
    // A filled table counts as unedited, and undoing the only change returns it to that state
    // instead of leaving the edited mark set.
    QVERIFY(!window->context().table->edited());
    // Redo brings the split back as one step too: five rows again from four.
    pressOn(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window->context().table->rows().size(), sample.size() + 1);

    // A row that cannot be split says why.
    window->filltable({{QStringLiteral("00:00:01.00"), QStringLiteral("00:00:01.01"), QStringLiteral("短")}});
    // One character shown for 0.01 s leaves nothing to divide, neither in the text nor in the
    // time.
    tablecells::setCurrent(window->tableWidget, 0, 2);
    pressOn(window.get(), Qt::Key_B);
    QCOMPARE(window->context().table->rows().size(), 1);
    QVERIFY2(window->progressBar->toolTip().contains(QStringLiteral("不能拆分")), qPrintable(window->progressBar->toolTip()));
}

// Ctrl+B while the text is typed into: the text is cut at the cursor, what
// was typed goes into the two rows, and one 撤销 gives back the row as it
// was before the typing.
void RowToolsTest::splitAtTheTypingCursor()
{
    auto window = makeWindow();
    window->filltable(sample);
    QTableView *table = window->tableWidget;
    tablecells::setCurrent(table, 0, 2);
    // Opens the cell's own editor; it is then looked up by focus, which works only when the window
    // can hold the keyboard focus.
    table->edit(tablecells::cell(table, 0, 2));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor != nullptr);
    // The typed text then replaces the old one instead of being added to it.
    editor->selectAll();
    typeText(editor, QStringLiteral("大家好欢迎收看"));
    editor->setCursorPosition(3);
    // The key goes to the editor and not to the window, because the split has to work while the
    // line edit has the focus and the typed text is not yet in the table.
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);

    // Three of seven characters: 10 s + 4 s × 3 / 7 = 11.71 s.
    QCOMPARE(describe(window->context().table->rows()).mid(0, 2),
             (QStringList{QStringLiteral("00:00:10.00 00:00:11.71 大家好"), QStringLiteral("00:00:11.71 00:00:14.00 欢迎收看")}));
    // An open editor would be found here as the cell's widget, so null means that the split has
    // closed it.
    QVERIFY(table->indexWidget(table->currentIndex()) == nullptr);
    QCOMPARE(windowparts::action(*window, "actionUndo")->isEnabled(), true);
    pressOn(window.get(), Qt::Key_Z);
    QCOMPARE(window->context().table->rows(), sample);
}

void RowToolsTest::mergeWithTheKey()
{
    auto window = makeWindow();
    window->filltable(sample);
    tablecells::setCurrent(window->tableWidget, 2, 2);
    pressOn(window.get(), Qt::Key_M);
    // The merged row runs from the first start to the second end, across the gap between 19.00 and
    // 19.50. Two Latin words get a space between them, while the Chinese texts merged next are
    // joined without one.
    QCOMPARE(describe(window->context().table->rows()),
             (QStringList{describe(sample).at(0), describe(sample).at(1), QStringLiteral("00:00:17.00 00:00:21.00 Hello world")}));
    tablecells::setCurrent(window->tableWidget, 0, 2);
    pressOn(window.get(), Qt::Key_M);
    QCOMPARE(window->context().table->rows().first().text, QStringLiteral("今天天气很好，我们去公园吧好啊"));
    QCOMPARE(window->context().table->rows().first().end_time, QStringLiteral("00:00:16.00"));
    // The last row has no next one.
    tablecells::setCurrent(window->tableWidget, 1, 2);
    // By now two rows are left of four, so row 1 is the last and the merge is refused with a
    // notice that names the action.
    pressOn(window.get(), Qt::Key_M);
    QCOMPARE(window->context().table->rows().size(), 2);
    QVERIFY(window->progressBar->toolTip().contains(QStringLiteral("合并行")));

    // Two merges took effect, so two undo steps lead back to the sample. The refused merge must
    // not have left a step of its own, or the rows would still differ.
    windowparts::action(*window, "actionUndo")->trigger();
    windowparts::action(*window, "actionUndo")->trigger();
    QCOMPARE(window->context().table->rows(), sample);
}

void RowToolsTest::tidyFromTheMenu()
{
    auto window = makeWindow();
    const SubtitleRows untidy = {
        {QStringLiteral("00:00:01.00"), QStringLiteral("00:00:07.00"), QStringLiteral("今天下午，我们一起去公园散步，然后再去超市买点水果。")},
        {QStringLiteral("00:00:07.00"), QStringLiteral("00:00:07.30"), QStringLiteral("好")},
        {QStringLiteral("00:00:09.00"), QStringLiteral("00:00:11.00"), QStringLiteral("谢谢")},
    };
    window->filltable(untidy);
    QVERIFY2(window->progressBar->toolTip().contains(QStringLiteral("2 行超出阅读限制")), qPrintable(window->progressBar->toolTip()));
    window->findChild<QAction *>(QStringLiteral("actionTidy"))->trigger();
    // The long row is cut after 13 of its 23 characters, punctuation not counted: 1 s + 6 s × 13 /
    // 23 = 4.39 s. Ends are pulled back to leave 0.08 s before the next start, giving 4.31 and
    // 6.92. 好 is lengthened from 0.30 s to 0.80 s. An inner comma becomes a space and the marks at
    // the ends are dropped.
    QCOMPARE(describe(window->context().table->rows()),
             (QStringList{QStringLiteral("00:00:01.00 00:00:04.31 今天下午 我们一起去公园散步"),
                          QStringLiteral("00:00:04.39 00:00:06.92 然后再去超市买点水果"), QStringLiteral("00:00:07.00 00:00:07.80 好"),
                          QStringLiteral("00:00:09.00 00:00:11.00 谢谢")}));
    // Compared whole, so the report must have replaced the earlier count of rows over the limits
    // and not been added to it.
    QCOMPARE(window->progressBar->toolTip(), QStringLiteral("整理：拆分 1 行，合并 0 行，调整 1 处时间"));
    QVERIFY(window->progressBar->format().contains(QStringLiteral("整理：")));
    // The split and the changed times are undone together, in one step.
    windowparts::action(*window, "actionUndo")->trigger();
    QCOMPARE(window->context().table->rows(), untidy);
    QVERIFY(!window->context().table->edited());
}

// While a generation runs the three change nothing and the bar says why.
void RowToolsTest::refusedWhileGenerating()
{
    // Declared before the window, whose job holds a reference to it: locals are destroyed in
    // reverse order, so the gate outlives the window.
    apptest::Gate gate;
    auto window = makeWindow([&gate](const ControlSnapshot &, const JobOutlet &) { gate.wait(); });
    window->filltable(sample);
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    // The job starts asynchronously; without this wait the keys could arrive before it runs and
    // change the table.
    QTRY_VERIFY_WITH_TIMEOUT(window->context().jobs->running(), kPatience);
    const QString why = QStringLiteral("正在生成字幕，表格在任务结束后才能修改");
    tablecells::setCurrent(window->tableWidget, 0, 2);
    for (const Qt::Key key : {Qt::Key_B, Qt::Key_M}) {
        // Cleared before each attempt, since the reason left by the one before would otherwise
        // satisfy the comparison even if this key said nothing.
        window->progressBar->setToolTip(QString());
        pressOn(window.get(), key);
        QCOMPARE(window->progressBar->toolTip(), why);
    }
    window->progressBar->setToolTip(QString());
    window->findChild<QAction *>(QStringLiteral("actionTidy"))->trigger();
    QCOMPARE(window->progressBar->toolTip(), why);
    QCOMPARE(window->context().table->rows(), sample);
    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(!window->context().jobs->running(), kPatience);
    // The same key works once the job has ended, on the row selected while it ran, so the refusal
    // came from the running job and not from the row.
    pressOn(window.get(), Qt::Key_B);
    QCOMPARE(window->context().table->rows().size(), sample.size() + 1);
}

// The row header shows a marker and a tooltip for each row that breaks a
// limit, following each change; the bar counts them after a fill and an
// import.
void RowToolsTest::markersFollowTheRows()
{
    auto window = makeWindow();
    QTableView *table = window->tableWidget;
    window->filltable(sample);
    QAbstractItemModel *model = table->model();
    // Asks the model for the header's decoration, not the view. A row without a marker yields an
    // invalid value, which converts to a null pixmap.
    const auto marked = [model](int row) {
        return !model->headerData(row, Qt::Vertical, Qt::DecorationRole).value<QPixmap>().isNull();
    };
    // 好啊 is shown 1.5 s: within the limits; nothing marked.
    for (int row = 0; row < 4; ++row)
        QVERIFY(!marked(row));
    QVERIFY(!window->progressBar->toolTip().contains(QStringLiteral("超出阅读限制")));

    // 14.50 to 14.90 is 0.40 s, half of the least time a row may be shown. The marker must be
    // there right after the edit, with no wait.
    tablecells::settext(table, 1, 1, QStringLiteral("00:00:14.90"));
    QVERIFY(marked(1));
    QCOMPARE(model->headerData(1, Qt::Vertical, Qt::ToolTipRole).toString(), QStringLiteral("显示 0.40 秒（至少 0.8 秒）"));
    QVERIFY(model->headerData(1, Qt::Vertical, Qt::BackgroundRole).isValid());
    // The marked row's section is painted in the tint, the others as before.
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QHeaderView *header = table->verticalHeader();
        // The colour is sampled 4 pixels in from the right edge, so the header needs its real
        // width first.
        QTRY_VERIFY(header->width() > 4);
        const QImage painted = header->grab().toImage();
        // Takes one pixel at half the row's height near the right edge of the header, where the
        // section's background is to be expected instead of its number.
        const auto sectionColour = [&](int row) {
            return painted.pixelColor(header->width() - 4,
                                      header->sectionViewportPosition(row) + header->sectionSize(row) / 2);
        };
        const QColor marked1 = sectionColour(1);
        const QColor plain0 = sectionColour(0);
        // The tint is told by its warmth and not by an exact colour: red well above blue in the
        // marked section, nearly equal in a plain grey one.
        QVERIFY2(marked1.red() - marked1.blue() > 40, qPrintable(marked1.name()));
        QVERIFY2(std::abs(plain0.red() - plain0.blue()) < 20, qPrintable(plain0.name()));
    }
    // The next row now starts at 14.93, 0.03 s after this one ends at 14.90. The edit is made in
    // row 2, yet the marker belongs to row 1, so a change has to update the row before it as well.
    tablecells::settext(table, 2, 0, QStringLiteral("00:00:14.93"));
    QVERIFY(marked(1)); // now also too close to the next
    QVERIFY(model->headerData(1, Qt::Vertical, Qt::ToolTipRole).toString().contains(QStringLiteral("与下一行间隔 0.03 秒")));
    // One step for each of the two edited cells. With both gone, row 1 ends at 16.00 again and is
    // within the limits.
    windowparts::action(*window, "actionUndo")->trigger();
    windowparts::action(*window, "actionUndo")->trigger();
    QVERIFY(!marked(1));
    // The header shows the marker where it is drawn.
    QVERIFY(table->verticalHeader()->isVisible());

    // One row has twenty characters in a second, which is too fast to read; the other is shown 0.2
    // s, less than the 0.8 s required. Both should be marked for different reasons.
    const QString file = m_folder.work().filePath(QStringLiteral("fast.srt"));
    QVERIFY(testsupport::writeAll(file, "1\n00:00:01,000 --> 00:00:02,000\n一二三四五六七八九十一二三四五六七八九十\n\n"
                                        "2\n00:00:03,000 --> 00:00:03,200\n好\n"));
    pressOn(window.get(), Qt::Key_O);
    QMessageBox *box = nullptr;
    // The generated rows were never exported: discarding them is asked.
    QTRY_VERIFY_WITH_TIMEOUT((box = apptest::visibleDialog<QMessageBox>(QString())) != nullptr || apptest::visibleDialog<QFileDialog>(QStringLiteral("导入字幕")) != nullptr, kPatience);
    if (box)
        apptest::buttonOf(box, QStringLiteral("放弃修改"))->click();
    apptest::answerFileDialog(QStringLiteral("导入字幕"), file);
    // The table held four rows before, so a count of two shows that the import has replaced them.
    QTRY_COMPARE_WITH_TIMEOUT(window->context().table->rows().size(), 2, kPatience);
    QVERIFY(marked(0) && marked(1));
    QVERIFY2(window->progressBar->toolTip().contains(QStringLiteral("2 行超出阅读限制")), qPrintable(window->progressBar->toolTip()));
}

void RowToolsTest::splitAtThePlayhead_data()
{
    QTest::addColumn<double>("playhead"); // seconds; negative: the player does not play
    QTest::addColumn<QStringList>("rows");

    // The playhead is at 2.34 s of 4 s, a share of 7.02 of the twelve characters. The comma after
    // the sixth is near enough to be preferred for the text, while the time stays exactly at the
    // playhead.
    QTest::newRow("inside the row: its time, the text at the comma near it")
        << 12.34 << QStringList{QStringLiteral("00:00:10.00 00:00:12.34 今天天气很好，"), QStringLiteral("00:00:12.34 00:00:14.00 我们去公园吧")};
    // 0.9 s of 4 s: about three of the twelve characters.
    QTest::newRow("early in the row: the text near its share")
        << 10.9 << QStringList{QStringLiteral("00:00:10.00 00:00:10.90 今天天"), QStringLiteral("00:00:10.90 00:00:14.00 气很好，我们去公园吧")};
    // 30 s is past the row's end at 14 s, so the playhead is ignored and the cut is chosen and
    // timed from the text alone.
    QTest::newRow("outside the row: as without a player")
        << 30.0 << QStringList{QStringLiteral("00:00:10.00 00:00:12.00 今天天气很好，"), QStringLiteral("00:00:12.00 00:00:14.00 我们去公园吧")};
    QTest::newRow("no player") << -1.0
                               << QStringList{QStringLiteral("00:00:10.00 00:00:12.00 今天天气很好，"), QStringLiteral("00:00:12.00 00:00:14.00 我们去公园吧")};
}

void RowToolsTest::splitAtThePlayhead()
{
    QFETCH(double, playhead);
    QFETCH(QStringList, rows);
    // The view and the bar come first because the objects after them keep pointers to them, and
    // locals are destroyed in reverse order.
    QTableView view;
    QProgressBar bar;
    SubtitleTable table(&view);
    NoticeBar notices(&bar);
    // A missing value says that no playhead is to be had. The expected rows keep their comma
    // although Punctuation::Spaces is passed: a split moves text without rewriting it, unlike
    // 整理字幕.
    RowTools tools(&table, &notices, Punctuation::Spaces, [playhead]() -> std::optional<double> {
        return playhead < 0 ? std::nullopt : std::optional<double>(playhead);
    });
    table.fill(sample);
    table.setcurrentrow(0);
    tools.splitrow();
    QCOMPARE(describe(table.rows()).mid(0, 2), rows);
    QCOMPARE(table.history()->count(), 2); // the fill, then the split
    // Takes back the split and leaves the fill, which is a step of its own.
    table.undo();
    QCOMPARE(table.rows(), sample);
}

// The moc include after it is needed because the Q_OBJECT class is declared in a source file and
// not in a header.
APPTEST_MAIN(RowToolsTest)
#include "tst_rowtools.moc"
