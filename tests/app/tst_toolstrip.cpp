// The tool strip in row 0 beside the logo, offscreen: its buttons show the
// window's actions (icon, keys in the tooltip, the text as accessible name),
// follow their enabled state as one place decides it (a job, a generation,
// no rows, no video, the history), and take no room from the form: the
// window, the rows and every other widget stay exactly where they were.
#include "apptesthelpers.h"
#include "jobrunner.h"
#include "subtitletable.h"
#include "tablekeeper.h"
#include "dialogdriving.h"
#include "mylabel.h"
#include "screenkeeper.h"
#include "settingsdialog.h"
#include "tablecells.h"
#include "toolstrip.h"
#include "windowfixture.h"

#include <QAction>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using apptest::Cell;

namespace {

// Milliseconds, as the QTRY macros take them: 30 s at most. A wait ends as soon as its condition
// holds, so a passing run doesn't spend this time.
constexpr int kPatience = 30000;

// Serves both as the table's filling and as the rows the generation hands back. The text is column
// 2, the cell the tests edit to get a further undo step.
const SubtitleRows sample{{"00:00:01.00", "00:00:02.00", QStringLiteral("第一行")},
                          {"00:00:03.00", "00:00:04.00", QStringLiteral("第二行")}};

// Goes by the naming rule that the button of "actionUndo" is called "actionUndoButton" and lives
// under "toolStrip". Null when either is missing, which buttonsShowTheirActions relies on for
// entries without an action.
QToolButton *stripButton(MyMainWindow &window, const QString &action)
{
    auto *strip = window.findChild<QWidget *>(QStringLiteral("toolStrip"));
    return strip ? strip->findChild<QToolButton *>(action + QStringLiteral("Button")) : nullptr;
}

QAction *actionOf(MyMainWindow &window, const QString &name)
{
    return window.findChild<QAction *>(name);
}

// Where every widget of the form is, and how high each row is.
struct Layout {
    // Keyed by name, so two widgets of the same name would fall into one entry. The count in
    // formKeepsEveryGeometry would notice that.
    QMap<QString, QRect> widgets;
    QList<int> rowHeights;
    friend bool operator==(const Layout &, const Layout &) = default;
};

Layout layoutOf(MyMainWindow &window)
{
    // Hiding or showing a widget only schedules a new layout. Without this call the geometries
    // read below could still be the old ones, and a comparison after hiding the strip would prove
    // nothing.
    window.gridLayout->activate();
    Layout layout;
    for (QWidget *widget : window.gridLayoutWidget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Left out so that the layouts with and without the strip hold the same keys. Its buttons
        // don't turn up either, as only direct children are searched.
        if (widget->objectName() == QLatin1String("toolStrip"))
            continue;
        // The logo gets a fixed key of its own, whatever its object name is.
        const QString name = widget == window.label ? QStringLiteral("<logo>") : widget->objectName();
        layout.widgets.insert(name, widget->geometry());
    }
    for (int row = 0; row < window.gridLayout->rowCount(); ++row)
        layout.rowHeights << window.gridLayout->cellRect(row, 0).height();
    return layout;
}

} // namespace

// QtTest runs each private slot as a test, with init() before and cleanup() after it.
class ToolStripTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void buttonsShowTheirActions();
    void ownIconsAreThere();
    void stripIsInRowZeroBesideTheLogo();
    void formKeepsEveryGeometry();
    void statesFollowTheSituation();
    void statesDuringAGeneration();
    void statesDuringABurnIn();
    void buttonsDoWhatTheirActionsDo();

private:
    // Begun in init() and ended in cleanup(), so a test may make windows only in between. Each
    // window is a local of its test and is gone before the folder ends.
    apptest::WindowTestFolder m_folder;
};

void ToolStripTest::init()
{
    // When a check fails here, QtTest skips the test function.
    QVERIFY(m_folder.begin());
    // The window's pictures, as beside the program.
    QVERIFY(QFile::link(QStringLiteral(SUBTITLER_SYSTEM_DIR), m_folder.work().filePath(QStringLiteral("system"))));
}

void ToolStripTest::cleanup()
{
    m_folder.end();
}

void ToolStripTest::buttonsShowTheirActions()
{
    auto window = m_folder.makeWindow();
    // The loop below accepts an entry whose action the window lacks, so these eight are asked for
    // by name afterwards.
    const QStringList wanted{"actionImport", "actionExport",   "actionUndo",     "actionRedo",     "actionPreview",
                             "actionMux",    "actionSettings", "actionShortcuts"};
    QStringList shown;
    for (const StripButton &entry : ToolStrip::buttons()) {
        QAction *action = actionOf(*window, entry.action);
        QToolButton *button = stripButton(*window, entry.action);
        // An entry without an action must leave no button behind, not a dead one.
        if (action == nullptr) {
            QVERIFY2(button == nullptr, qPrintable(entry.action));
            continue;
        }
        QVERIFY2(button, qPrintable(entry.action));
        shown << entry.action;
        QCOMPARE(button->defaultAction(), action);
        QVERIFY(button->autoRaise());
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(button->accessibleName(), action->text());
        // A null pixmap means that no picture was found for the icon at all.
        QVERIFY2(!button->icon().pixmap(24, 24).isNull(), qPrintable(entry.action));
        QCOMPARE(button->isEnabled(), action->isEnabled());
        for (const QKeySequence &key : action->shortcuts())
            QVERIFY2(button->toolTip().contains(key.toString(QKeySequence::NativeText)), qPrintable(button->toolTip()));
    }
    for (const QString &name : wanted)
        QVERIFY2(shown.contains(name), qPrintable(name));
    // The loop only compares a button with its action; these pin the wording itself. Two keys
    // share one pair of brackets, split by a comma, and the "…" of the action's text is dropped in
    // the tooltip but kept in the accessible name.
    QCOMPARE(stripButton(*window, "actionImport")->toolTip(), QStringLiteral("导入字幕 (Ctrl+O)"));
    QCOMPARE(stripButton(*window, "actionRedo")->toolTip(), QStringLiteral("重做 (Ctrl+Shift+Z, Ctrl+Y)"));
    QCOMPARE(stripButton(*window, "actionSettings")->accessibleName(), QStringLiteral("设置"));
    QCOMPARE(stripButton(*window, "actionShortcuts")->accessibleName(), QStringLiteral("快捷键"));
    QCOMPARE(stripButton(*window, "actionImport")->accessibleName(), QStringLiteral("导入字幕…"));
}

void ToolStripTest::ownIconsAreThere()
{
    for (const StripButton &entry : ToolStrip::buttons()) {
        QImageReader reader(QStringLiteral(SUBTITLER_SYSTEM_DIR "/icons/%1.png").arg(entry.fallback));
        // Has to come before read(): once the image is read, format() returns an empty array. A
        // missing file gives an empty one too and so fails here first.
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(entry.fallback));
        // Twice the 24 pixels that buttonsShowTheirActions asks the icons for.
        QCOMPARE(image.size(), QSize(48, 48));
        QVERIFY(image.hasAlphaChannel());
    }
}

void ToolStripTest::stripIsInRowZeroBesideTheLogo()
{
    auto window = m_folder.makeWindow();
    auto *strip = window->findChild<QWidget *>(QStringLiteral("toolStrip"));
    QVERIFY(strip);
    QCOMPARE(apptest::cellOf(*window, strip), (Cell{0, 1, 1, 3}));
    QCOMPARE(apptest::cellOf(*window, window->label), (Cell{0, 0, 1, 1}));
    QVERIFY(strip->isVisible());
    // Inside row 0, right of the logo, every button whole.
    const QRect row = window->gridLayout->cellRect(0, 1).united(window->gridLayout->cellRect(0, 3));
    // The union of the cells in columns 1 and 3 covers column 2 as well, which makes the whole
    // span of the strip.
    QVERIFY(row.contains(strip->geometry()));
    QVERIFY(strip->geometry().left() >= window->label->geometry().right());
    for (QToolButton *button : strip->findChildren<QToolButton *>()) {
        // A child's geometry is relative to its parent, so it is held against the strip's own
        // rect(), not against its geometry().
        QVERIFY2(strip->rect().contains(button->geometry()), qPrintable(button->objectName()));
        QVERIFY(button->height() >= 24);
    }
}

void ToolStripTest::formKeepsEveryGeometry()
{
    auto window = m_folder.makeWindow();
    QCOMPARE(window->size(), QSize(981, 841));
    // The margin is 10 on every side: 10 + 961 + 10 = 981 across, 10 + 821 + 10 = 841 down.
    QCOMPARE(window->gridLayoutWidget->geometry(), QRect(10, 10, 961, 821));
    const Layout withStrip = layoutOf(*window);
    auto *strip = window->findChild<QWidget *>(QStringLiteral("toolStrip"));
    strip->hide(); // as if it were not in the grid at all
    const Layout without = layoutOf(*window);
    // Keeps the loop below from passing on an empty or shortened map.
    QCOMPARE(withStrip.widgets.size(), 16);
    QCOMPARE(withStrip.rowHeights, without.rowHeights);
    for (auto it = without.widgets.cbegin(); it != without.widgets.cend(); ++it)
        QCOMPARE(withStrip.widgets.value(it.key()), it.value());
    QCOMPARE(window->size(), QSize(981, 841));
}

void ToolStripTest::statesFollowTheSituation()
{
    auto window = m_folder.makeWindow();
    // Asks the button, not the action, so the link between the two is tested as well. The checks
    // don't wait: a state has to be right when the call that changed it returns.
    const auto enabled = [&window](const char *name) { return stripButton(*window, name)->isEnabled(); };
    // Nothing yet: what needs rows, a history or a video waits.
    QVERIFY(enabled("actionImport"));
    QVERIFY(!enabled("actionExport"));
    QVERIFY(!enabled("actionUndo"));
    QVERIFY(!enabled("actionRedo"));
    QVERIFY(!enabled("actionPreview"));
    QVERIFY(enabled("actionSettings"));
    QVERIFY(enabled("actionShortcuts"));
    QVERIFY(!actionOf(*window, "actionCancel")->isEnabled());

    window->filltable(sample);
    QVERIFY(enabled("actionExport"));
    QVERIFY(enabled("actionUndo")); // the fill is a step
    // A second step on top of the fill. Undo takes it back and gives redo something to do; redo
    // puts it back and leaves nothing to redo.
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("改过"));
    actionOf(*window, "actionUndo")->trigger();
    QVERIFY(enabled("actionRedo"));
    actionOf(*window, "actionRedo")->trigger();
    QVERIFY(!enabled("actionRedo"));

    window->choosevideo(m_folder.work().filePath(QStringLiteral("talk.mp4")));
    QVERIFY(enabled("actionPreview"));

    // Every row deleted: nothing to export.
    window->tableWidget->selectAll();
    actionOf(*window, "actionDeleteRow")->trigger();
    QCOMPARE(window->context().table->rows().size(), 0);
    QVERIFY(!enabled("actionExport"));
    QVERIFY(!actionOf(*window, "actionDeleteRow")->isEnabled());
}

void ToolStripTest::statesDuringAGeneration()
{
    // Declared before the window, so it is destroyed after it: the job's body holds a reference to
    // it.
    apptest::Gate gate;
    auto window = m_folder.makeWindow([&gate](const ControlSnapshot &, const JobOutlet &out) {
        // Keeps the job running until the test opens the gate, so the states can be checked at
        // leisure. The rows are delivered only after that.
        gate.wait();
        out.rowsready(sample);
    });
    window->filltable(sample);
    tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("改过"));
    // Leaves a step on either side, the fill to undo and the edit to redo. Without the job both
    // buttons would be enabled, so finding them disabled below is the job's doing.
    actionOf(*window, "actionUndo")->trigger();
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->context().jobs->running(), kPatience);

    // The rows are the job's to replace: nothing that changes them.
    for (const char *name : {"actionImport", "actionUndo", "actionRedo"})
        QVERIFY2(!stripButton(*window, name)->isEnabled(), name);
    for (const char *name : {"actionInsertRow", "actionDeleteRow"})
        QVERIFY2(!actionOf(*window, name)->isEnabled(), name);
    for (const char *name : {"actionExport", "actionSettings", "actionShortcuts"})
        QVERIFY2(stripButton(*window, name)->isEnabled(), name);
    QVERIFY(actionOf(*window, "actionCancel")->isEnabled());
    // Their keys say why.
    apptest::pressOn(window.get(), Qt::Key_Z);
    // A disabled QAction doesn't fire its shortcut, so the reason has to reach the progress bar's
    // tooltip by another way than the action.
    QCOMPARE(window->progressBar->toolTip(), QStringLiteral("正在生成字幕，表格在任务结束后才能修改"));

    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(!window->context().jobs->running(), kPatience);
    // A wait of its own, since the buttons may follow a moment after running() turns false.
    QTRY_VERIFY_WITH_TIMEOUT(stripButton(*window, "actionImport")->isEnabled(), kPatience);
    QVERIFY(stripButton(*window, "actionUndo")->isEnabled()); // the job's rows are a step
    QVERIFY(!actionOf(*window, "actionCancel")->isEnabled());
}

void ToolStripTest::statesDuringABurnIn()
{
    apptest::Gate gate;
    // The first body is for the generation, the second for the burn-in; only the second one is
    // held at the gate.
    auto window = m_folder.makeWindow(apptest::idleBody(), [&gate](const ControlSnapshot &, const JobOutlet &) { gate.wait(); });
    window->filltable(sample);
    QTest::mouseClick(window->pushButton_3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->context().jobs->running(), kPatience);
    // The burn-in took its rows: the table stays the user's.
    for (const char *name : {"actionImport", "actionExport", "actionUndo", "actionSettings"})
        QVERIFY2(stripButton(*window, name)->isEnabled(), name);
    QVERIFY(actionOf(*window, "actionCancel")->isEnabled());
    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(!window->context().jobs->running(), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(!actionOf(*window, "actionCancel")->isEnabled(), kPatience);
}

void ToolStripTest::buttonsDoWhatTheirActionsDo()
{
    auto window = m_folder.makeWindow();
    QTest::mouseClick(stripButton(*window, "actionSettings"), Qt::LeftButton);
    SettingsDialog *settings = nullptr;
    // The condition is evaluated again and again while events are processed, so the assignment
    // inside it picks the dialog up once it is visible. This needs a dialog that opens without
    // blocking, or the click above wouldn't return.
    QTRY_VERIFY_WITH_TIMEOUT((settings = apptest::visibleDialog<SettingsDialog>(QStringLiteral("设置"))) != nullptr,
                             kPatience);
    settings->reject();

    QTest::mouseClick(stripButton(*window, "actionImport"), Qt::LeftButton);
    QFileDialog *files = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((files = apptest::visibleDialog<QFileDialog>(QStringLiteral("导入字幕"))) != nullptr,
                             kPatience);
    files->reject();

    // A disabled one does nothing.
    QTest::mouseClick(stripButton(*window, "actionExport"), Qt::LeftButton);
    QVERIFY(apptest::visibleDialog<QFileDialog>(QStringLiteral("导出字幕")) == nullptr);
}

APPTEST_MAIN(ToolStripTest)
#include "tst_toolstrip.moc"
