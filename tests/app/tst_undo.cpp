// 撤销 and 重做 through the window's keys: every kind of change to the rows is
// one step that comes back exactly, the edit flag follows the history, and a
// cell being typed into keeps the keys for itself.
#include "apptesthelpers.h"
#include "dialogdriving.h"
#include "screenkeeper.h"
#include "windowfixture.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include "tablecells.h"
#include "subtitletable.h"
#include "windowparts.h"
#include <QtTest>

using apptest::answerFileDialog;
using apptest::pressOn;
using apptest::typeText;

namespace {

// Longest wait in milliseconds for the import and the export. The waiting macros go on as soon as
// their condition holds, so a high value costs time only when a test fails.
constexpr int kPatience = 30000;

// The rows the tests fill the table with. Having three of them matters to the import case, which
// knows it is done when the row count falls to 1.
const SubtitleRows sample = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("大家好")},
    {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:05.50"), QStringLiteral("第二行")},
    {QStringLiteral("00:00:05.50"), QStringLiteral("00:00:07.00"), QStringLiteral("第三行")},
};

// Leaves the modifiers to pressOn's default; redoKey has to name both because it adds Shift.
void undoKey(MyMainWindow *window) { pressOn(window, Qt::Key_Z); }
void redoKey(MyMainWindow *window) { pressOn(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

} // namespace

// Each test makes its window as a local, so the window is gone before cleanup() ends the folder it
// was made from.
class UndoTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void actionsAndKeys();
    void eachChangeComesBack_data();
    void eachChangeComesBack();
    void editFlagFollowsTheHistory();
    void typingKeepsTheKeys();
    void manySteps();

private:
    std::unique_ptr<MyMainWindow> makeWindow() { return m_folder.makeWindow(); }
    apptest::WindowTestFolder m_folder;
};

void UndoTest::init()
{
    // When this fails, Qt Test skips the test function, so no window is made from a folder that
    // did not begin.
    QVERIFY(m_folder.begin());
}

void UndoTest::cleanup()
{
    m_folder.end();
}

void UndoTest::actionsAndKeys()
{
    auto window = makeWindow();
    QCOMPARE(windowparts::action(*window, "actionUndo")->text(), QStringLiteral("撤销"));
    QCOMPARE(windowparts::action(*window, "actionUndo")->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Z"));
    QCOMPARE(windowparts::action(*window, "actionRedo")->text(), QStringLiteral("重做"));
    QStringList keys;
    // All shortcuts are compared, in order: Ctrl+Shift+Z has to stay first, as the first one is
    // the action's primary shortcut.
    for (const QKeySequence &key : windowparts::action(*window, "actionRedo")->shortcuts())
        keys << key.toString(QKeySequence::PortableText);
    QCOMPARE(keys, (QStringList{QStringLiteral("Ctrl+Shift+Z"), QStringLiteral("Ctrl+Y")}));
    // An action's shortcut works only through a widget the action was added to, so both have to be
    // in the window's own list.
    QVERIFY(window->actions().contains(windowparts::action(*window, "actionUndo")) && window->actions().contains(windowparts::action(*window, "actionRedo")));
}

void UndoTest::eachChangeComesBack_data()
{
    // Names the branch eachChangeComesBack() takes. Its last else takes whatever the other
    // branches don't name, so a new kind of change needs its own branch as well as a row here.
    QTest::addColumn<QString>("change");
    QTest::newRow("a typed cell") << QStringLiteral("typed");
    QTest::newRow("插入行") << QStringLiteral("insert");
    QTest::newRow("删除行") << QStringLiteral("delete");
    QTest::newRow("导入字幕") << QStringLiteral("import");
    QTest::newRow("a generation's rows") << QStringLiteral("generation");
}

// The change, 撤销 (the rows exactly as before), 重做 (exactly as after), by
// the keys, and again by Ctrl+Y.
void UndoTest::eachChangeComesBack()
{
    QFETCH(QString, change);
    auto window = makeWindow();
    window->filltable(sample);
    QTableView *table = window->tableWidget;
    // Read back from the table, so that later comparisons are between rows in the form the table
    // itself holds.
    const SubtitleRows before = window->context().table->rows();

    if (change == QLatin1String("typed")) {
        tablecells::settext(table, 1, 2, QStringLiteral("改过的第二行"));
    } else if (change == QLatin1String("insert")) {
        tablecells::setCurrent(table, 0, 0);
        pressOn(window.get(), Qt::Key_Insert);
        // Escape goes to whatever has the focus after the insert. A cell editor left open there
        // would take the Ctrl+Z below for itself, as typingKeepsTheKeys() shows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else if (change == QLatin1String("delete")) {
        table->clearSelection();
        // The middle row, so 撤销 has to put it back between the other two and not merely at an end.
        table->selectRow(1);
        pressOn(window.get(), Qt::Key_Delete);
    } else if (change == QLatin1String("import")) {
        const QString file = m_folder.work().filePath(QStringLiteral("other.srt"));
        QVERIFY(testsupport::writeAll(file, "1\n00:00:01,000 --> 00:00:02,000\n另一个\n"));
        pressOn(window.get(), Qt::Key_O);
        answerFileDialog(QStringLiteral("导入字幕"), file);
        // The rows may be read only once the import has landed: three rows become the file's
        // single one.
        QTRY_COMPARE_WITH_TIMEOUT(window->context().table->rows().size(), 1, kPatience);
    } else {
        window->filltable({{QStringLiteral("00:00:09.00"), QStringLiteral("00:00:10.00"), QStringLiteral("新")}});
    }
    const SubtitleRows after = window->context().table->rows();
    // Without a real change the comparisons below would hold even if the keys did nothing.
    QVERIFY(after != before);

    // One press has to bring back everything, even where three rows were replaced by one.
    undoKey(window.get());
    QCOMPARE(window->context().table->rows(), before);
    redoKey(window.get());
    QCOMPARE(window->context().table->rows(), after);
    undoKey(window.get());
    QCOMPARE(window->context().table->rows(), before);
    pressOn(window.get(), Qt::Key_Y);
    QCOMPARE(window->context().table->rows(), after);
}

// Undoing back to the rows as filled or exported is no edit: closing asks
// nothing then; any step away from them is one.
void UndoTest::editFlagFollowsTheHistory()
{
    auto window = makeWindow();
    window->filltable(sample);
    QVERIFY(!window->context().table->edited());
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("一"));
    // A second edit of the same cell must be a step of its own. Were the two merged, the first 撤销
    // would already reach the filled rows and the flag would be off too early.
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("二"));
    QVERIFY(window->context().table->edited());
    undoKey(window.get());
    QVERIFY(window->context().table->edited());
    undoKey(window.get());
    QVERIFY(!window->context().table->edited());
    QCOMPARE(window->context().table->rows(), sample);
    redoKey(window.get());
    QVERIFY(window->context().table->edited());

    // Exported here: the export is the new unchanged state.
    pressOn(window.get(), Qt::Key_S);
    answerFileDialog(QStringLiteral("导出字幕"), m_folder.work().filePath(QStringLiteral("saved.srt")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->context().table->edited(), kPatience);
    // The export was made with "一" in the cell, so going back to the rows as filled now leads away
    // from the unchanged state, and 重做 returns to it.
    undoKey(window.get());
    QVERIFY(window->context().table->edited());
    redoKey(window.get());
    QVERIFY(!window->context().table->edited());
    QVERIFY(window->close());
}

// In a cell being typed into, Ctrl+Z undoes the typing in that cell alone.
void UndoTest::typingKeepsTheKeys()
{
    auto window = makeWindow();
    window->filltable(sample);
    // Puts a step on the table's history first. If the Ctrl+Z below reached the table, this text
    // would be the one to go.
    tablecells::settext(window->tableWidget, 2, 2, QStringLiteral("先改了这一行"));
    QTableView *table = window->tableWidget;
    tablecells::setCurrent(table, 0, 2);
    table->edit(tablecells::cell(table, 0, 2));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor != nullptr);
    // With everything selected the typing replaces the old text, and a single Ctrl+Z in the line
    // edit brings all of it back.
    editor->selectAll();
    typeText(editor, QStringLiteral("正在输入"));
    QCOMPARE(editor->text(), QStringLiteral("正在输入"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->text(), QStringLiteral("大家好"));
    QCOMPARE(window->context().table->rows().at(2).text, QStringLiteral("先改了这一行")); // the table's step stays
    QTest::keyClick(editor, Qt::Key_Escape);
}

// At least 200 steps back.
void UndoTest::manySteps()
{
    auto window = makeWindow();
    window->filltable(sample);
    // The number makes each text new, so each pass is a real change, going round the three rows. A
    // history holding only 200 steps would stop with the texts up to number 49 still in place, and
    // the comparison with the sample would fail.
    for (int i = 0; i < 250; ++i)
        tablecells::settext(window->tableWidget, i % 3, 2, QStringLiteral("第 %1 次").arg(i));
    for (int i = 0; i < 250; ++i)
        windowparts::action(*window, "actionUndo")->trigger();
    QCOMPARE(window->context().table->rows(), sample);
    QVERIFY(!window->context().table->edited());
}

APPTEST_MAIN(UndoTest)
#include "tst_undo.moc"
