// 更多样式… through the window offscreen: the action in the table's menu
// opens the dialog over the window; what it accepts is the look every
// document of the window takes (the snapshot of the jobs, the preview, the
// player) and is written into the settings file whole, its other lines,
// comments and order kept; a cancel, a colour that does not read and a
// settings file that cannot be written change nothing they should not.

#include "screenkeeper.h"
#include "windowfixture.h"

#include "fulldisk.h"
#include "morestyles.h"
#include "noticebar.h"
#include "settings.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

namespace {

constexpr int kPatience = 20000;

template <typename Widget>
Widget *part(QWidget *dialog, const char *name)
{
    return dialog->findChild<Widget *>(QString::fromLatin1(name));
}

} // namespace

class TestMoreStyles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theActionOpensTheDialog();
    void acceptedLookReachesTheJobsAndTheFile();
    void cancelAndWrongColoursChangeNothing();
    void onlyTheChangedValuesReachTheFile();
    void aRefusedLookNeverReachesTheFile();
    void anUnwritableFileKeepsTheLookForTheRun();

private:
    // A window over the settings file `text` in the work folder.
    std::unique_ptr<MyMainWindow> windowOver(const QByteArray &text);
    MoreStylesDialog *openDialog(MyMainWindow &window);

    apptest::WindowTestFolder m_folder;
    QString m_settings;
};

void TestMoreStyles::init()
{
    QVERIFY(m_folder.begin());
    m_settings = m_folder.work().filePath(QStringLiteral("subtitler.ini"));
    qputenv("ORVENDEL_SETTINGS", QFile::encodeName(m_settings));
}

void TestMoreStyles::cleanup()
{
    qunsetenv("ORVENDEL_SETTINGS");
    m_folder.end();
}

std::unique_ptr<MyMainWindow> TestMoreStyles::windowOver(const QByteArray &text)
{
    if (!testsupport::writeAll(m_settings, text))
        return {};
    AppSettings settings = Settings::load(m_settings);
    settings.font_directory = m_folder.work().filePath(QStringLiteral("no-fonts"));
    QDir().mkpath(settings.font_directory);
    auto window = std::make_unique<MyMainWindow>(settings, apptest::idleBody(), apptest::idleBody());
    window->show();
    return window;
}

MoreStylesDialog *TestMoreStyles::openDialog(MyMainWindow &window)
{
    auto *action = window.findChild<QAction *>(QStringLiteral("actionMoreStyles"));
    if (!action)
        return nullptr;
    action->trigger();
    for (MoreStylesDialog *dialog : window.findChildren<MoreStylesDialog *>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

void TestMoreStyles::theActionOpensTheDialog()
{
    const auto window = windowOver("[General]\n");
    QVERIFY(window);
    auto *action = window->findChild<QAction *>(QStringLiteral("actionMoreStyles"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("更多样式…"));
    QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+T"));
    emit window->tableWidget->customContextMenuRequested(QPoint(5, 5));
    QMenu *menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = window->tableWidget->findChild<QMenu *>()) != nullptr, kPatience);
    QVERIFY(menu->actions().contains(action));
    menu->close();

    // Over the window, without an event loop of its own; a second trigger
    // brings the same dialog forward.
    MoreStylesDialog *dialog = openDialog(*window);
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->parentWidget(), window.get());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("更多样式"));
    action->trigger();
    QCOMPARE(window->findChildren<MoreStylesDialog *>().size(), 1);

    // The controls show the look of the file, with their ranges.
    QCOMPARE(part<QSpinBox>(dialog, "outlineWidth")->value(), 1);
    QCOMPARE(part<QSpinBox>(dialog, "outlineWidth")->maximum(), 4);
    QCOMPARE(part<QLineEdit>(dialog, "outlineColour")->text(), QStringLiteral("#FFFFFF"));
    QCOMPARE(part<QSpinBox>(dialog, "shadowDepth")->maximum(), 4);
    QVERIFY(!part<QCheckBox>(dialog, "boxEnabled")->isChecked());
    QVERIFY(!part<QLineEdit>(dialog, "boxColour")->isEnabled()); // only with the box
    QCOMPARE(part<QSpinBox>(dialog, "boxOpacity")->maximum(), 100);
    QCOMPARE(part<QSpinBox>(dialog, "verticalMargin")->value(), 10);
    QCOMPARE(part<QSpinBox>(dialog, "verticalMargin")->maximum(), 200);
    part<QCheckBox>(dialog, "boxEnabled")->setChecked(true);
    QVERIFY(part<QLineEdit>(dialog, "boxColour")->isEnabled());
    QVERIFY(!part<QLineEdit>(dialog, "outlineColour")->isEnabled());
    dialog->reject();
}

void TestMoreStyles::acceptedLookReachesTheJobsAndTheFile()
{
    const QByteArray before = "; my own notes\n[General]\nasr_host=a.test\r\n# keys below\nbox=false\nfont_directory=/f\n";
    const auto window = windowOver(before);
    QVERIFY(window);
    QCOMPARE(window->snapshot(true).look, SubtitleLook());
    auto *styles = window->findChild<QAction *>(QStringLiteral("actionMoreStyles"));
    QVERIFY(styles);
    MoreStylesDialog *dialog = openDialog(*window);
    QVERIFY(dialog);
    part<QSpinBox>(dialog, "outlineWidth")->setValue(3);
    part<QLineEdit>(dialog, "outlineColour")->setText(QStringLiteral("green"));
    part<QSpinBox>(dialog, "shadowDepth")->setValue(2);
    part<QCheckBox>(dialog, "boxEnabled")->setChecked(true);
    part<QLineEdit>(dialog, "boxColour")->setText(QStringLiteral("#102030"));
    part<QSpinBox>(dialog, "boxOpacity")->setValue(60);
    part<QSpinBox>(dialog, "verticalMargin")->setValue(120);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<MoreStylesDialog *>() == nullptr, kPatience); // gone once closed

    SubtitleLook look;
    look.outline_width = 3;
    look.outline_colour = QStringLiteral("#00FF00");
    look.shadow_depth = 2;
    look.box = true;
    look.box_colour = QStringLiteral("#102030");
    look.box_opacity = 60;
    look.vertical_margin = 120;
    // What every job and the preview draw with.
    QCOMPARE(window->snapshot(true).look, look);
    QCOMPARE(window->snapshot(false).look, look);

    // The file: the box line changed in place, the rest after the last key,
    // every other line as it was; still the owner's alone.
    const QByteArray after = testsupport::readAll(m_settings);
    QCOMPARE(after, QByteArray("; my own notes\n[General]\nasr_host=a.test\r\n# keys below\nbox=true\nfont_directory=/f\n"
                               "outline_width=3\noutline_colour=#00FF00\nshadow_depth=2\nbox_colour=#102030\n"
                               "box_opacity=60\nvertical_margin=120\n"));
    QCOMPARE(Settings::load(m_settings).look, look);

    // The next window starts with it.
    const auto next = std::make_unique<MyMainWindow>(Settings::load(m_settings), apptest::idleBody(), apptest::idleBody());
    QCOMPARE(next->snapshot(false).look, look);
    // Back to the defaults: the burn-in's document is the one it always was.
    MoreStylesDialog *again = openDialog(*window);
    QVERIFY(again);
    QCOMPARE(part<QSpinBox>(again, "verticalMargin")->value(), 120);
    QTest::mouseClick(part<QPushButton>(again, "restoreDefaults"), Qt::LeftButton);
    again->accept();
    QCOMPARE(window->snapshot(true).look, SubtitleLook());
    QCOMPARE(Settings::load(m_settings).look, SubtitleLook());
}

void TestMoreStyles::cancelAndWrongColoursChangeNothing()
{
    const QByteArray before = "[General]\nshadow_depth=1\n";
    const auto window = windowOver(before);
    QVERIFY(window);
    SubtitleLook start;
    start.shadow_depth = 1;
    QCOMPARE(window->snapshot(false).look, start);

    MoreStylesDialog *dialog = openDialog(*window);
    QVERIFY(dialog);
    part<QSpinBox>(dialog, "verticalMargin")->setValue(50);
    dialog->reject();
    QCOMPARE(window->snapshot(false).look, start);
    QCOMPARE(testsupport::readAll(m_settings), before);

    dialog = openDialog(*window);
    QVERIFY(dialog);
    part<QSpinBox>(dialog, "verticalMargin")->setValue(50);
    part<QLineEdit>(dialog, "outlineColour")->setText(QStringLiteral("#12345"));
    dialog->accept();
    QVERIFY(dialog->isVisible()); // not taken: the colour is named
    auto *problem = part<QLabel>(dialog, "problemLabel");
    QVERIFY(problem->isVisibleTo(dialog));
    QVERIFY2(problem->text().contains(QStringLiteral("#12345")), qPrintable(problem->text()));
    QCOMPARE(window->snapshot(false).look, start);
    QCOMPARE(testsupport::readAll(m_settings), before);
    part<QLineEdit>(dialog, "outlineColour")->setText(QStringLiteral("#123456"));
    dialog->accept();
    QCOMPARE(window->snapshot(false).look.vertical_margin, 50);
    QCOMPARE(window->snapshot(false).look.outline_colour, QStringLiteral("#123456"));
    // Only the two values that changed are written, in the default file's order.
    QCOMPARE(testsupport::readAll(m_settings),
             QByteArray("[General]\nshadow_depth=1\noutline_colour=#123456\nvertical_margin=50\n"));
}

// The look goes through the one writer of the settings file: the lines of
// the changed values get their new values, blanks around them kept; an
// unknown key, comments and the other lines stay byte for byte.
void TestMoreStyles::onlyTheChangedValuesReachTheFile()
{
    const QByteArray before = "\xEF\xBB\xBF; mine\r\n[General]\r\nasr_credential = typo:kept\r\n"
                              "shadow_depth = 0   \r\n# the box:\r\nbox\t=\tfalse\r\n\r\n[Other]\r\n";
    QVERIFY(testsupport::writeAll(m_settings, before));
    QProgressBar bar;
    NoticeBar notices(&bar);
    MoreStyles styles(nullptr, &notices, Settings::load(m_settings).look, m_settings);
    QSignalSpy changed(&styles, &MoreStyles::changed);

    SubtitleLook look = styles.look();
    look.shadow_depth = 3;
    look.box = true;
    look.vertical_margin = 40;
    styles.setlook(look);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(bar.toolTip(), QString()); // nothing went wrong
    QCOMPARE(testsupport::readAll(m_settings),
             QByteArray("\xEF\xBB\xBF; mine\r\n[General]\r\nasr_credential = typo:kept\r\n"
                        "shadow_depth = 3   \r\n# the box:\r\nbox\t=\ttrue\r\nvertical_margin=40\r\n\r\n[Other]\r\n"));
    QCOMPARE(Settings::load(m_settings).look, look);
    // The same look again writes nothing and tells nobody.
    const QByteArray written = testsupport::readAll(m_settings);
    styles.setlook(look);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(testsupport::readAll(m_settings), written);
}

// A look start-up would refuse (no dialog makes one, but the look may come
// from elsewhere): the file stays as it was, the bar says why in start-up's
// words, and the look holds for this run.
void TestMoreStyles::aRefusedLookNeverReachesTheFile()
{
    const QByteArray before = "[General]\n; mine\nasr_credential=typo:kept\noutline_width=1\n";
    QVERIFY(testsupport::writeAll(m_settings, before));
    QProgressBar bar;
    NoticeBar notices(&bar);
    MoreStyles styles(nullptr, &notices, Settings::load(m_settings).look, m_settings);
    SubtitleLook look;
    look.outline_width = SubtitleLooks::maxOutline + 1;
    look.shadow_depth = 2; // taken with it, and kept out of the file with it
    styles.setlook(look);
    QCOMPARE(styles.look(), look);
    QCOMPARE(testsupport::readAll(m_settings), before);
    QVERIFY2(bar.toolTip().contains(QStringLiteral("outline_width is a whole number from 0 to 4")), qPrintable(bar.toolTip()));
}

// A full disk: the file stays as it was, the bar says so, and the look
// holds for this run.
void TestMoreStyles::anUnwritableFileKeepsTheLookForTheRun()
{
    testsupport::FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    m_settings = disk.filePath(QStringLiteral("subtitler.ini"));
    const QByteArray before = "[General]\n";
    const auto window = windowOver(before);
    QVERIFY(window);
    QVERIFY(disk.fill());
    MoreStylesDialog *dialog = openDialog(*window);
    QVERIFY(dialog);
    part<QSpinBox>(dialog, "shadowDepth")->setValue(4);
    dialog->accept();
    QCOMPARE(window->snapshot(false).look.shadow_depth, 4);
    disk.release();
    QCOMPARE(testsupport::readAll(m_settings), before);
    QVERIFY2(window->progressBar->toolTip().contains(m_settings), qPrintable(window->progressBar->toolTip()));
    QVERIFY2(window->progressBar->toolTip().contains(QStringLiteral("No space left on device")),
             qPrintable(window->progressBar->toolTip()));
}

APPTEST_MAIN(TestMoreStyles)
#include "tst_morestyles.moc"
