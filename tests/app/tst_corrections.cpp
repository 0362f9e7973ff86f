// Corrections of many rows in the real window, offscreen, driven as a user
// would: 查找 and 替换 in their dialog, 应用替换表…, 转为繁体 and 转为简体,
// 平移时间…; each change one step of 撤销 that holds the changed rows alone,
// and every change refused while a generation runs.
#include "apptesthelpers.h"
#include "dialogdriving.h"
#include "findreplacedialog.h"
#include "screenkeeper.h"
#include "windowfixture.h"
#include "jobrunner.h"
#include "subtitletable.h"

#include <QAction>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>
#include <latch>

using apptest::answerFileDialog;
using apptest::pressOn;
using apptest::visibleDialog;

namespace {

// Milliseconds, the limit for each wait. No real recognition runs in these tests, so the waits are
// for dialogs, menus and the end of a job that does nothing.
constexpr int kPatience = 30000;

// The expected texts and counts below depend on these rows. 京动 is once in row 0 and twice in row
// 3, 软件 once each in rows 1 and 3, and row 2 has one word in three casings. The first row starts
// at 1.50 s, which limits how far the whole table can be moved back.
SubtitleRows sample()
{
    return {
        {QStringLiteral("00:00:01.50"), QStringLiteral("00:00:03.00"), QStringLiteral("欢迎使用京动云")},
        {QStringLiteral("00:00:03.00"), QStringLiteral("00:00:05.00"), QStringLiteral("这个软件很好用")},
        {QStringLiteral("00:00:05.00"), QStringLiteral("00:00:07.25"), QStringLiteral("Qt and qt and QT")},
        {QStringLiteral("00:00:08.00"), QStringLiteral("00:00:09.00"), QStringLiteral("京动的软件，京动的鼠标")},
    };
}

// The text column alone, for checks where the times do not matter or are compared separately.
QStringList texts(const SubtitleRows &rows)
{
    QStringList out;
    for (const SubtitleRow &row : rows)
        out << row.text;
    return out;
}

// One string per row, such as 00:00:01.50-00:00:03.00, so that a failed comparison shows start and
// end together.
QStringList times(const SubtitleRows &rows)
{
    QStringList out;
    for (const SubtitleRow &row : rows)
        out << row.start_time + QLatin1Char('-') + row.end_time;
    return out;
}

// Null when the window has no action of that object name. Apart from actionsAndMenus(), callers
// use the result unchecked.
QAction *action(MyMainWindow *window, const char *name)
{
    return window->findChild<QAction *>(QString::fromLatin1(name));
}

// Counts from 0, while the dialog's status counts from 1; -1 when there is no current cell.
int currentRow(MyMainWindow *window)
{
    return window->tableWidget->currentIndex().row();
}

// Column 2 is the text. The current row is where a search starts from, so tests set it to make the
// next match predictable.
void setCurrentRow(MyMainWindow *window, int row)
{
    window->tableWidget->setCurrentIndex(window->tableWidget->model()->index(row, 2));
}

// One step of 撤销 takes the table back to `before`, and the step before it
// (the fill) is still there.
void oneStepBack(MyMainWindow *window, const SubtitleRows &before)
{
    pressOn(window, Qt::Key_Z);
    // A failed comparison here returns from this helper alone: Qt Test records the failure, but
    // the calling test goes on.
    QCOMPARE(window->context().table->rows(), before);
}

// Goes through the selection model with the Rows flag, so whole rows are added one after the
// other. The current cell stays where it was, unlike with setCurrentRow().
void selectRows(QTableView *table, const QList<int> &rows)
{
    table->clearSelection();
    for (const int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The window leaves its message in the progress bar's tool tip, where it stays until replaced. A
// test that expects the same text twice has to clear it in between.
QString notice(MyMainWindow *window)
{
    return window->progressBar->toolTip();
}

} // namespace

// Each test makes its own window filled with the sample rows and compares the table with sample()
// afterwards. The folder is the one thing kept in the object, and init() and cleanup() renew it
// around each test.
class CorrectionsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void actionsAndMenus();
    void findNextMovesTheCurrentRow();
    void replaceAllIsOneStep_data();
    void replaceAllIsOneStep();
    void replaceOneAndSelectedRows();
    void badExpressionChangesNothing();
    void replaceListFromItsDialog();
    void badReplaceListChangesNothing();
    void scriptConversions();
    void shiftTimesFromItsDialog();
    void shiftBeforeZeroMovesNothing();
    void refusedWhileGenerating();

private:
    // Fills the table before handing the window over. The fill leaves the table unedited, which is
    // why tests can take edited() as a sign of a correction. The default body does nothing;
    // refusedWhileGenerating() passes one that blocks.
    std::unique_ptr<MyMainWindow> makeWindow(JobBody generation = apptest::idleBody())
    {
        auto window = m_folder.makeWindow(std::move(generation));
        if (window)
            window->filltable(sample());
        return window;
    }
    // Opens the dialog by its key, H for replacing and F for finding, and waits until it is
    // visible. On a timeout it returns null and leaves the failing to the caller's QVERIFY, as
    // this function returns a value.
    FindReplaceDialog *openDialog(MyMainWindow *window, Qt::Key key = Qt::Key_H)
    {
        pressOn(window, key);
        FindReplaceDialog *dialog = nullptr;
        // The assignment inside the condition repeats the search at each poll and keeps the dialog
        // found by the last one.
        if (!QTest::qWaitFor([&] { return (dialog = visibleDialog<FindReplaceDialog>(QStringLiteral("查找替换"))) != nullptr; },
                             kPatience))
            return nullptr;
        return dialog;
    }
    // begin() and end() frame each test; replace lists are written into its work folder.
    apptest::WindowTestFolder m_folder;
};

void CorrectionsTest::init()
{
    QVERIFY(m_folder.begin());
}

void CorrectionsTest::cleanup()
{
    m_folder.end();
}

void CorrectionsTest::actionsAndMenus()
{
    auto window = makeWindow();
    // Object name, label and shortcut of each action. An empty shortcut is checked too: it means
    // that the action must have none.
    const struct {
        const char *name;
        const char *text;
        const char *keys;
    } expected[] = {
        {"actionFind", "查找", "Ctrl+F"},         {"actionReplace", "替换", "Ctrl+H"},
        {"actionApplyReplaceList", "应用替换表…", ""}, {"actionToTraditional", "转为繁体", ""},
        {"actionToSimplified", "转为简体", ""},     {"actionShiftTimes", "平移时间…", ""},
    };
    for (const auto &each : expected) {
        QAction *found = action(window.get(), each.name);
        QVERIFY2(found, each.name);
        QCOMPARE(found->text(), QString::fromUtf8(each.text));
        // The portable form reads Ctrl+F on each platform and in each language, where the native
        // form could differ.
        QCOMPARE(found->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(each.keys));
    }
    // The regional choices, each an OpenCC conversion.
    QStringList traditional;
    // Each choice carries the name of its conversion as data. The comparison covers the order in
    // the menu as well as the names.
    for (QAction *choice : action(window.get(), "actionToTraditional")->menu()->actions())
        traditional << choice->data().toString();
    QCOMPARE(traditional, (QStringList{"s2t", "s2tw", "s2twp", "s2hk"}));
    QStringList simplified;
    for (QAction *choice : action(window.get(), "actionToSimplified")->menu()->actions())
        simplified << choice->data().toString();
    QCOMPARE(simplified, (QStringList{"t2s", "tw2s", "tw2sp", "hk2s"}));

    // In the table's context menu, 转为繁体 with its choices under it.
    emit window->tableWidget->customContextMenuRequested(QPoint(5, 5));
    QMenu *menu = nullptr;
    // The menu is looked for among the table's children after the request, and polled for because
    // it need not be there when the signal returns.
    QTRY_VERIFY_WITH_TIMEOUT((menu = window->tableWidget->findChild<QMenu *>()) != nullptr, kPatience);
    QStringList shown;
    for (QAction *item : menu->actions())
        shown << item->text();
    // Checks presence alone, so other entries and a different order in the menu are fine.
    for (const char *text : {"查找", "替换", "应用替换表…", "转为繁体", "转为简体", "平移时间…"})
        QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
    menu->close();
}

// A search starts behind the current row and wraps at the end. From row 0 the next 京动 is in row 3,
// shown as 第 4 行; the one after it is row 0 again, and the status then says that the search began
// anew.
void CorrectionsTest::findNextMovesTheCurrentRow()
{
    auto window = makeWindow();
    setCurrentRow(window.get(), 0);
    FindReplaceDialog *dialog = openDialog(window.get(), Qt::Key_F);
    QVERIFY(dialog);
    // The dialog must not block the window, since the user goes on working in the table while it
    // is open.
    QVERIFY(!dialog->isModal());
    dialog->findText->setText(QStringLiteral("京动"));

    QTest::mouseClick(dialog->findNext, Qt::LeftButton);
    QCOMPARE(currentRow(window.get()), 3);
    QCOMPARE(dialog->status->text(), QStringLiteral("第 4 行"));
    QTest::mouseClick(dialog->findNext, Qt::LeftButton);
    QCOMPARE(currentRow(window.get()), 0);
    QCOMPARE(dialog->status->text(), QStringLiteral("第 1 行（已从头开始）"));

    // Enter in the field is 下一个; case matters only when asked.
    dialog->findText->setText(QStringLiteral("QT"));
    // Without the case option QT matches Qt, qt and QT alike, so the search goes from row 0 to row
    // 2.
    QTest::keyClick(dialog->findText, Qt::Key_Return);
    QCOMPARE(currentRow(window.get()), 2);
    dialog->matchCase->setChecked(true);
    // This casing is in none of the rows. With case respected nothing is found, and the current
    // row has to stay at 2.
    dialog->findText->setText(QStringLiteral("qT"));
    QTest::mouseClick(dialog->findNext, Qt::LeftButton);
    QCOMPARE(dialog->status->text(), QStringLiteral("找不到“qT”"));
    QCOMPARE(currentRow(window.get()), 2);
    // A regular expression over Unicode classes.
    dialog->matchCase->setChecked(false);
    dialog->regex->setChecked(true);
    // The expression is 软件\p{P}, the word followed by punctuation. Row 1 has 很 after the word and
    // does not match; row 3 has a full-width comma there and does.
    dialog->findText->setText(QStringLiteral("软件\\p{P}"));
    QTest::mouseClick(dialog->findNext, Qt::LeftButton);
    QCOMPARE(currentRow(window.get()), 3);
    // Finding changes nothing.
    QCOMPARE(window->context().table->rows(), sample());
    // Moving through matches must not mark the table as changed, or the user would be asked about
    // saving after a mere search.
    QVERIFY(!window->context().table->edited());
}

// replaced holds the texts of the whole table after the change and rows the changed ones, counted
// from 0. said gives both numbers: rows changed, then single matches.
void CorrectionsTest::replaceAllIsOneStep_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QStringList>("replaced");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("said");

    const QStringList before = texts(sample());
    QStringList plain = before;
    // One match in row 0 and two in row 3: 2 rows, 3 places.
    plain[0] = QStringLiteral("欢迎使用京东云");
    plain[3] = QStringLiteral("京东的软件，京东的鼠标");
    QTest::newRow("plain") << QStringLiteral("京动") << QStringLiteral("京东") << false << false << plain << QList<int>{0, 3}
                           << QStringLiteral("全部替换：2 行已修改（3 处）");
    QStringList references = before;
    // \1 puts back the captured 软, so 软件 becomes 软体. One match each in rows 1 and 3 gives 2 rows
    // and 2 places.
    references[1] = QStringLiteral("这个软体很好用");
    references[3] = QStringLiteral("京动的软体，京动的鼠标");
    QTest::newRow("regular expression with a reference")
        << QStringLiteral("(软)件") << QStringLiteral("\\1体") << true << false << references << QList<int>{1, 3}
        << QStringLiteral("全部替换：2 行已修改（2 处）");
    QStringList anyCase = before;
    // All three casings match, and each becomes exactly the replacement text, not a version in its
    // own casing.
    anyCase[2] = QStringLiteral("Qt5 and Qt5 and Qt5");
    QTest::newRow("case ignored") << QStringLiteral("qt") << QStringLiteral("Qt5") << false << false << anyCase << QList<int>{2}
                                  << QStringLiteral("全部替换：1 行已修改（3 处）");
    QStringList oneCase = before;
    // Same row, but with case respected the first word alone matches, so the count falls from 3
    // places to 1.
    oneCase[2] = QStringLiteral("Qt5 and qt and QT");
    QTest::newRow("case matched") << QStringLiteral("Qt") << QStringLiteral("Qt5") << false << true << oneCase << QList<int>{2}
                                  << QStringLiteral("全部替换：1 行已修改（1 处）");
}

void CorrectionsTest::replaceAllIsOneStep()
{
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, regex);
    QFETCH(bool, matchCase);
    QFETCH(QStringList, replaced);
    QFETCH(QList<int>, rows);
    QFETCH(QString, said);
    auto window = makeWindow();
    FindReplaceDialog *dialog = openDialog(window.get());
    QVERIFY(dialog);
    dialog->findText->setText(find);
    dialog->replaceText->setText(replacement);
    dialog->regex->setChecked(regex);
    dialog->matchCase->setChecked(matchCase);

    // The replacement is finished when the click returns, so the checks that follow do not wait.
    QTest::mouseClick(dialog->replaceAll, Qt::LeftButton);
    QCOMPARE(texts(window->context().table->rows()), replaced);
    // Replacing works on the text column; start and end of each row must come through unchanged.
    QCOMPARE(times(window->context().table->rows()), times(sample()));
    QCOMPARE(dialog->status->text(), said);
    // The result is told twice, in the dialog and in the window, with the same words.
    QCOMPARE(notice(window.get()), said);
    QVERIFY(window->context().table->edited());
    // Compares each row's change with the expected list in both directions, so a row changed too
    // many fails as surely as one left out.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(window->context().table->rows().at(row).text != sample().at(row).text, rows.contains(row));

    // One step of 撤销.
    oneStepBack(window.get(), sample());
    // Undoing the single step returns to the state after the fill, which counts as unedited.
    QVERIFY(!window->context().table->edited());
    // Redo brings back all replaced rows at once, as the undo took them away.
    pressOn(window.get(), Qt::Key_Y);
    QCOMPARE(texts(window->context().table->rows()), replaced);
}

// 替换 changes the current row's matches and moves on; 选中的行 keeps to
// the rows the user selected, whatever 下一个 selects meanwhile.
void CorrectionsTest::replaceOneAndSelectedRows()
{
    auto window = makeWindow();
    // Row 3 is the last one and has two matches. Replacing changes both, and the move to the next
    // match has to wrap around to row 0.
    setCurrentRow(window.get(), 3);
    FindReplaceDialog *dialog = openDialog(window.get());
    QVERIFY(dialog);
    dialog->findText->setText(QStringLiteral("京动"));
    dialog->replaceText->setText(QStringLiteral("京东"));
    QTest::mouseClick(dialog->replaceOne, Qt::LeftButton);
    QCOMPARE(window->context().table->rows().at(3).text, QStringLiteral("京东的软件，京东的鼠标"));
    QCOMPARE(window->context().table->rows().at(0).text, sample().at(0).text);
    QCOMPARE(currentRow(window.get()), 0); // the next match
    oneStepBack(window.get(), sample());
    // Closed before the second part, which checks what a dialog takes from the selection when it
    // is opened.
    dialog->close();

    window->filltable(sample());
    // Rows 1 to 3 counted from 0, which leaves out row 0 although it contains a match. The tests
    // below depend on that match staying untouched.
    selectRows(window->tableWidget, {1, 2, 3});
    dialog = openDialog(window.get());
    QVERIFY(dialog);
    // With several rows selected the dialog opens limited to them, without the user ticking
    // anything.
    QVERIFY(dialog->selectedRows->isChecked());
    QCOMPARE(dialog->selectedRows->text(), QStringLiteral("选中的行（3 行）"));
    dialog->findText->setText(QStringLiteral("京动"));
    dialog->replaceText->setText(QStringLiteral("京东"));
    QTest::mouseClick(dialog->findNext, Qt::LeftButton); // selects row 4 alone
    QCOMPARE(currentRow(window.get()), 3);
    QTest::mouseClick(dialog->findNext, Qt::LeftButton); // row 1 is out of reach
    QCOMPARE(currentRow(window.get()), 3);
    QTest::mouseClick(dialog->replaceAll, Qt::LeftButton);
    // Row 0 keeps its 京动. Had the dialog read the selection again after 下一个 changed it, the result
    // would be the same for row 3, so the earlier search that stayed at row 3 is what shows the
    // remembered range.
    QCOMPARE(texts(window->context().table->rows()),
             (QStringList{sample().at(0).text, sample().at(1).text, sample().at(2).text, QStringLiteral("京东的软件，京东的鼠标")}));
    dialog->wholeTable->setChecked(true);
    // The match in row 0 is the one still left in the table, hence 1 row and 1 place.
    QTest::mouseClick(dialog->replaceAll, Qt::LeftButton);
    QCOMPARE(window->context().table->rows().at(0).text, QStringLiteral("欢迎使用京东云"));
    QCOMPARE(dialog->status->text(), QStringLiteral("全部替换：1 行已修改（1 处）"));
}

// Three replacements that cannot be done, each with a message of its own. The table is compared
// once at the end, which covers all three.
void CorrectionsTest::badExpressionChangesNothing()
{
    auto window = makeWindow();
    FindReplaceDialog *dialog = openDialog(window.get());
    QVERIFY(dialog);
    dialog->regex->setChecked(true);
    // The group is never closed. The check covers the start of the message, as what follows is the
    // reason for the expression being invalid.
    dialog->findText->setText(QStringLiteral("(京动"));
    dialog->replaceText->setText(QStringLiteral("x"));
    QTest::mouseClick(dialog->replaceAll, Qt::LeftButton);
    QVERIFY2(dialog->status->text().startsWith(QStringLiteral("无法查找：the regular expression \"(京动\" is invalid")),
             qPrintable(dialog->status->text()));
    dialog->findText->setText(QStringLiteral("(京动)"));
    // The expression is valid now but has one group, so \2 refers to nothing. This is reported as
    // an error rather than replaced by an empty text.
    dialog->replaceText->setText(QStringLiteral("\\2"));
    QTest::mouseClick(dialog->replaceAll, Qt::LeftButton);
    QCOMPARE(dialog->status->text(), QStringLiteral("无法查找：\\2 names no group of \"(京动)\", which has 1 group"));
    // The expression option is still on, but this text has no special characters and so matches
    // just itself. It is in none of the rows.
    dialog->findText->setText(QStringLiteral("不在表里"));
    dialog->replaceText->setText(QStringLiteral("x"));
    QTest::mouseClick(dialog->replaceAll, Qt::LeftButton);
    QCOMPARE(dialog->status->text(), QStringLiteral("找不到“不在表里”，没有修改"));
    QCOMPARE(window->context().table->rows(), sample());
    QVERIFY(!window->context().table->edited());
}

void CorrectionsTest::replaceListFromItsDialog()
{
    auto window = makeWindow();
    const QString list = m_folder.work().filePath(QStringLiteral("常见错词.txt"));
    // One rule a line: a comment after #, a plain rule with =>, and an expression marked by re:.
    // The doubled backslash is C++ escaping, so the file contains \1.
    QVERIFY(testsupport::writeAll(list, "# 识别常错的词\n京动=>京东\nre:(软)件=>\\1体\n"));
    action(window.get(), "actionApplyReplaceList")->trigger();
    answerFileDialog(QStringLiteral("应用替换表"), list);
    // Waits for the first row to change, as the list is applied after the file dialog has been
    // answered. The other rows belong to the same step and are compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(window->context().table->rows().at(0).text, QStringLiteral("欢迎使用京东云"), kPatience);
    QCOMPARE(texts(window->context().table->rows()),
             (QStringList{QStringLiteral("欢迎使用京东云"), QStringLiteral("这个软体很好用"), sample().at(2).text,
                          QStringLiteral("京东的软体，京东的鼠标")}));
    // Three places from 京动 and two from 软件 make 5; rows 0, 1 and 3 were touched. Row 3 is changed
    // by both rules but counts as one row.
    QCOMPARE(notice(window.get()), QStringLiteral("替换表 常见错词.txt：替换了 5 处（3 行）"));
    oneStepBack(window.get(), sample());
}

// A list is taken as a whole or not at all. Its first line is valid and would change rows 0 and 3,
// yet the mistake in the second must keep it from being applied.
void CorrectionsTest::badReplaceListChangesNothing()
{
    auto window = makeWindow();
    const QString list = m_folder.work().filePath(QStringLiteral("fixes.txt"));
    QVERIFY(testsupport::writeAll(list, "京动=>京东\nre:[软=>x\n"));
    action(window.get(), "actionApplyReplaceList")->trigger();
    answerFileDialog(QStringLiteral("应用替换表"), list);
    QTRY_VERIFY_WITH_TIMEOUT(notice(window.get()).startsWith(QStringLiteral("替换表有误，没有修改：")), kPatience);
    // The message names the file and the line, so the user can find the mistake in a long list.
    QVERIFY2(notice(window.get()).contains(list + QStringLiteral(", line 2: the regular expression \"[软\" is invalid")),
             qPrintable(notice(window.get())));
    QCOMPARE(window->context().table->rows(), sample());
    QVERIFY(!window->context().table->edited());
}

// Several selected rows limit a conversion to themselves; with one row selected the whole table is
// converted. The three conversions build on each other, and undo then goes back through them.
void CorrectionsTest::scriptConversions()
{
    auto window = makeWindow();
    // Two rows selected: those alone, with Taiwan's words.
    selectRows(window->tableWidget, {1, 3});
    // The choices are found by object name, actionScript_ followed by the conversion's name. This
    // one also changes words: 软件 becomes 軟體 and 鼠标 becomes 滑鼠.
    window->findChild<QAction *>(QStringLiteral("actionScript_s2twp"))->trigger();
    QCOMPARE(texts(window->context().table->rows()),
             (QStringList{sample().at(0).text, QStringLiteral("這個軟體很好用"), sample().at(2).text,
                          QStringLiteral("京動的軟體，京動的滑鼠")}));
    QCOMPARE(notice(window.get()), QStringLiteral("转为繁体（简体 → 台湾正体（转换台湾用语））：2 行已转换"));
    const SubtitleRows taiwan = window->context().table->rows();

    // One row selected: every row; 转为繁体 itself is OpenCC's Traditional.
    selectRows(window->tableWidget, {0});
    // Triggering the action itself, without a choice from its menu, does the plain conversion from
    // simplified to traditional.
    action(window.get(), "actionToTraditional")->trigger();
    QCOMPARE(window->context().table->rows().at(0).text, QStringLiteral("歡迎使用京動雲"));
    QCOMPARE(notice(window.get()), QStringLiteral("转为繁体（简体 → 繁体）：1 行已转换")); // the others were already
    const SubtitleRows traditional = window->context().table->rows();
    // And back, with the mainland's words.
    window->findChild<QAction *>(QStringLiteral("actionScript_tw2sp"))->trigger();
    // Row 0 is still the one row selected, so all rows are converted. 軟體 and 滑鼠 become 软件 and 鼠标
    // again, and the table reads as it did at first. Row 2 has no Chinese text, hence 3 converted
    // rows.
    QCOMPARE(texts(window->context().table->rows()), texts(sample()));
    QCOMPARE(notice(window.get()), QStringLiteral("转为简体（台湾正体 → 简体（转换大陆用语））：3 行已转换"));
    // Undone newest first. Each state was recorded after its conversion, so a conversion that took
    // more than one step would show here.
    oneStepBack(window.get(), traditional);
    oneStepBack(window.get(), taiwan);
    oneStepBack(window.get(), sample());
}

// The selection decides what moves: two rows selected move alone, one selected row means the whole
// table. The label names the number of rows before the user confirms.
void CorrectionsTest::shiftTimesFromItsDialog()
{
    auto window = makeWindow();
    selectRows(window->tableWidget, {1, 2});
    action(window.get(), "actionShiftTimes")->trigger();
    QInputDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<QInputDialog>(QStringLiteral("平移时间"))) != nullptr, kPatience);
    QCOMPARE(dialog->labelText(), QStringLiteral("选中的 2 行平移多少秒（负数为提前）："));
    // Two decimals match the hundredths in the table's times, so a shift the user types is not
    // rounded.
    QCOMPARE(dialog->doubleDecimals(), 2);
    // Row 1 goes from 3.00-5.00 to 1.75-3.75 and row 2 from 5.00-7.25 to 3.75-6.00. Row 1 now
    // starts before row 0 ends, and the shift does not object to such an overlap.
    dialog->setDoubleValue(-1.25);
    dialog->accept();
    QCOMPARE(times(window->context().table->rows()),
             (QStringList{QStringLiteral("00:00:01.50-00:00:03.00"), QStringLiteral("00:00:01.75-00:00:03.75"),
                          QStringLiteral("00:00:03.75-00:00:06.00"), QStringLiteral("00:00:08.00-00:00:09.00")}));
    QCOMPARE(texts(window->context().table->rows()), texts(sample()));
    QCOMPARE(notice(window.get()), QStringLiteral("已平移 2 行：-1.25 秒"));

    // One row selected: every row, the first down to zero exactly.
    oneStepBack(window.get(), sample());
    selectRows(window->tableWidget, {2});
    action(window.get(), "actionShiftTimes")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<QInputDialog>(QStringLiteral("平移时间"))) != nullptr, kPatience);
    QCOMPARE(dialog->labelText(), QStringLiteral("全部 4 行平移多少秒（负数为提前）："));
    // The largest shift back that the table allows: row 0 starts at 1.50 and lands on 0.00, which
    // is still accepted. shiftBeforeZeroMovesNothing() tries one hundredth more.
    dialog->setDoubleValue(-1.5);
    dialog->accept();
    QCOMPARE(times(window->context().table->rows()),
             (QStringList{QStringLiteral("00:00:00.00-00:00:01.50"), QStringLiteral("00:00:01.50-00:00:03.50"),
                          QStringLiteral("00:00:03.50-00:00:05.75"), QStringLiteral("00:00:06.50-00:00:07.50")}));
    QCOMPARE(notice(window.get()), QStringLiteral("已平移 4 行：-1.50 秒"));
    oneStepBack(window.get(), sample());
}

void CorrectionsTest::shiftBeforeZeroMovesNothing()
{
    auto window = makeWindow();
    // No selection at all also means the whole table, so the first row counts.
    window->tableWidget->clearSelection();
    action(window.get(), "actionShiftTimes")->trigger();
    QInputDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<QInputDialog>(QStringLiteral("平移时间"))) != nullptr, kPatience);
    // 1.50 - 1.51 is -0.01, the smallest step below zero. Rows 1 to 3 could move, but the shift is
    // refused for all so that their distances stay as they are.
    dialog->setDoubleValue(-1.51);
    dialog->accept();
    // The message names the first row that would fall below zero, counted from 1.
    QCOMPARE(notice(window.get()), QStringLiteral("平移 -1.51 秒会让第 1 行早于 0 秒，没有平移任何一行"));
    QCOMPARE(window->context().table->rows(), sample());
    QVERIFY(!window->context().table->edited());
}

// While a generation runs its rows will replace the table: every change is
// refused, and says why.
void CorrectionsTest::refusedWhileGenerating()
{
    // Holds the generation open for as long as the test needs, with no timing involved. Declared
    // before the window, so it is destroyed after it and the job body never refers to a latch that
    // is gone.
    std::latch release(1);
    // The body waits on a thread other than the GUI's, otherwise starting1() below could not
    // return while the job runs.
    auto window = makeWindow([&release](const ControlSnapshot &, const JobOutlet &) { release.wait(); });
    QVERIFY(window);
    FindReplaceDialog *dialog = openDialog(window.get());
    QVERIFY(dialog);
    dialog->findText->setText(QStringLiteral("京动"));
    dialog->replaceText->setText(QStringLiteral("京东"));
    window->tableWidget->clearSelection();
    window->starting1();
    QVERIFY(window->context().jobs->running());

    QTest::mouseClick(dialog->replaceAll, Qt::LeftButton);
    // The dialog gives its own short reason while the window's notice explains when editing is
    // possible again.
    QCOMPARE(dialog->status->text(), QStringLiteral("正在生成字幕，不能替换"));
    QCOMPARE(notice(window.get()), QStringLiteral("正在生成字幕，表格在任务结束后才能修改"));
    // The same notice is expected after the next action. Clearing it first makes sure that the
    // text seen then is new.
    window->progressBar->setToolTip(QString());
    action(window.get(), "actionToTraditional")->trigger();
    QCOMPARE(notice(window.get()), QStringLiteral("正在生成字幕，表格在任务结束后才能修改"));
    window->progressBar->setToolTip(QString());
    action(window.get(), "actionShiftTimes")->trigger();
    QCOMPARE(notice(window.get()), QStringLiteral("正在生成字幕，表格在任务结束后才能修改"));
    // The refusal comes before the question: no input dialog may open for a shift that cannot be
    // done. The same holds for the file dialog below.
    QVERIFY(!visibleDialog<QInputDialog>(QStringLiteral("平移时间")));
    window->progressBar->setToolTip(QString());
    action(window.get(), "actionApplyReplaceList")->trigger();
    QCOMPARE(notice(window.get()), QStringLiteral("正在生成字幕，表格在任务结束后才能修改"));
    QVERIFY(!visibleDialog<QFileDialog>(QStringLiteral("应用替换表")));
    QCOMPARE(window->context().table->rows(), sample());

    // Opening the latch lets the body return, and waitForJobs() waits for that. The job may still
    // count as running until the GUI thread has dealt with its end, so the next check polls.
    release.count_down();
    window->waitForJobs();
    // Once the job has ended the table is the user's again.
    QTRY_VERIFY_WITH_TIMEOUT(!window->context().jobs->running(), kPatience);
    // The dialog stayed open throughout and works again with the texts entered before the job,
    // without being reopened.
    QTest::mouseClick(dialog->replaceAll, Qt::LeftButton);
    QCOMPARE(window->context().table->rows().at(0).text, QStringLiteral("欢迎使用京东云"));
}

APPTEST_MAIN(CorrectionsTest)
#include "tst_corrections.moc"
