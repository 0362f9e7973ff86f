// 快捷键 (F1): every action of the window with its keys and where they work,
// read from the actions themselves, and the link to the user's guide.
#include "apptesthelpers.h"
#include "jobrunner.h"
#include "subtitletable.h"
#include "tablekeeper.h"
#include "dialogdriving.h"
#include "screenkeeper.h"
#include "shortcutsdialog.h"
#include "windowfixture.h"

#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

namespace {

// Milliseconds for the waiting macro. It goes on as soon as its condition holds, so the length
// costs time when something fails and not otherwise.
constexpr int kPatience = 30000;

// Linear search by the action's text: the first match wins and null means none. The pointer leads
// into the caller's list, so that list must be a variable that outlives it, not a temporary.
const ShortcutRow *rowOf(const QList<ShortcutRow> &rows, const QString &action)
{
    for (const ShortcutRow &row : rows)
        if (row.action == action)
            return &row;
    return nullptr;
}

} // namespace

class ShortcutsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void f1ListsEveryAction();
    void whereEachKeyWorks_data();
    void whereEachKeyWorks();
    void neverStale();
    void linksToTheGuide();
    void guideIsFoundWhereThePackagePutsIt();
    void guideCoversWhatUsersAsk();

private:
    apptest::WindowTestFolder m_folder;
};

void ShortcutsDialogTest::init()
{
    // A failed check in init() makes Qt Test skip the test function, so the bodies below can count
    // on the folder.
    QVERIFY(m_folder.begin());
}

void ShortcutsDialogTest::cleanup()
{
    m_folder.end();
}

void ShortcutsDialogTest::f1ListsEveryAction()
{
    auto window = m_folder.makeWindow();
    auto *action = window->findChild<QAction *>(QStringLiteral("actionShortcuts"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("快捷键"));
    QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F1));
    // The key goes to the window instead of the action being triggered, so the binding itself is
    // tested.
    apptest::pressOn(window.get(), Qt::Key_F1, Qt::NoModifier);
    ShortcutsDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = apptest::visibleDialog<ShortcutsDialog>(QStringLiteral("快捷键"))) != nullptr,
                             kPatience);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("shortcutTable"));
    QVERIFY(table);

    QStringList listed;
    for (int row = 0; row < table->rowCount(); ++row)
        listed << table->item(row, 0)->text();
    // Actions owned by widgets inside the window are left out by the direct-children option.
    for (QAction *each : window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (each->text().isEmpty())
            continue;
        const int row = int(listed.indexOf(each->text()));
        QVERIFY2(row >= 0, qPrintable(each->text()));
        // Column 1 may hold several keys in one text, so each is looked for inside it; an action
        // without keys passes with its name alone.
        for (const QKeySequence &key : each->shortcuts())
            QVERIFY2(table->item(row, 1)->text().contains(key.toString(QKeySequence::NativeText)),
                     qPrintable(each->text()));
    }
    // Named outright, because the loop above would also pass if the window had no actions at all.
    for (const QString &text : {QStringLiteral("设置"), QStringLiteral("快捷键"), QStringLiteral("导入字幕…"),
                                QStringLiteral("撤销"), QStringLiteral("播放/暂停")})
        QVERIFY2(listed.contains(text), qPrintable(text));
    const int settings = int(listed.indexOf(QStringLiteral("设置")));
    QCOMPARE(table->item(settings, 1)->text(), QKeySequence(QStringLiteral("Ctrl+,")).toString(QKeySequence::NativeText));
    // F1 again brings the same one forward.
    apptest::pressOn(window.get(), Qt::Key_F1, Qt::NoModifier);
    QCOMPARE(window->findChildren<ShortcutsDialog *>().size(), 1);
}

// mainWindow has no column: the test expects it to be true for each of these actions.
void ShortcutsDialogTest::whereEachKeyWorks_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("previewWindow");
    QTest::addColumn<bool>("typing");

    QTest::newRow("导入字幕") << "导入字幕…" << false << true;
    QTest::newRow("撤销: the cell undoes its typing") << "撤销" << true << false;
    QTest::newRow("取消任务: Esc leaves the cell") << "取消任务" << false << false;
    QTest::newRow("播放/暂停") << "播放/暂停" << true << true;
    QTest::newRow("设为开始时间") << "设为开始时间" << true << true;
    QTest::newRow("设置") << "设置" << false << true;
}

void ShortcutsDialogTest::whereEachKeyWorks()
{
    QFETCH(QString, action);
    QFETCH(bool, previewWindow);
    QFETCH(bool, typing);
    auto window = m_folder.makeWindow();
    const QList<ShortcutRow> rows = shortcutrows(window.get(), window->tableWidget);
    const ShortcutRow *row = rowOf(rows, action);
    QVERIFY2(row, qPrintable(action));
    QVERIFY(row->mainWindow);
    QCOMPARE(row->previewWindow, previewWindow);
    QCOMPARE(row->typing, typing);
}

void ShortcutsDialogTest::neverStale()
{
    auto window = m_folder.makeWindow();
    auto *added = new QAction(QStringLiteral("新的操作"), window.get());
    added->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+N")));
    // The parent given above settles ownership; addAction is what makes the shortcut work in the
    // window.
    window->addAction(added);
    const ShortcutRow *row = nullptr;
    const QList<ShortcutRow> rows = shortcutrows(window.get(), window->tableWidget);
    QVERIFY((row = rowOf(rows, QStringLiteral("新的操作"))) != nullptr);
    QCOMPARE(row->keys, QKeySequence(QStringLiteral("Ctrl+Alt+N")).toString(QKeySequence::NativeText));
    // The new action keeps Qt's default shortcut context, the window: it works in the main window
    // and while a cell is typed in, but not in the preview window.
    QVERIFY(row->mainWindow && !row->previewWindow && row->typing);

    // A key changed shows as changed.
    added->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Alt+M")), QKeySequence(Qt::Key_F9)});
    // The earlier list does not follow the action, so the rows are asked for again. Two keys come
    // out in the order they were set, joined by a full-width comma.
    const QList<ShortcutRow> again = shortcutrows(window.get(), window->tableWidget);
    QCOMPARE(rowOf(again, QStringLiteral("新的操作"))->keys,
             QKeySequence(QStringLiteral("Ctrl+Alt+M")).toString(QKeySequence::NativeText) + QStringLiteral("，F9"));
}

void ShortcutsDialogTest::linksToTheGuide()
{
    const QString guide = m_folder.work().filePath(QStringLiteral("使用说明.md"));
    QVERIFY(testsupport::writeAll(guide, "# 使用说明\n"));
    QList<QUrl> opened;
    // The opener is passed in and records the address, so no viewer starts. The row list can be
    // empty, as the rows play no part here.
    ShortcutsDialog dialog({}, guide, [&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    auto *link = dialog.findChild<QLabel *>(QStringLiteral("guideLink"));
    QVERIFY(link);
    // The href holds the encoded form: the first character of the file name becomes %E4%BD%BF.
    const QString href = QUrl::fromLocalFile(guide).toString(QUrl::FullyEncoded);
    QVERIFY2(link->text().contains(QStringLiteral("href=\"%1\"").arg(href)), qPrintable(link->text()));
    // Emitted directly, which spares finding the link's place on the label. The address opened
    // must equal the plain file address, although the encoded text was sent.
    emit link->linkActivated(href);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(guide)});
}

void ShortcutsDialogTest::guideIsFoundWhereThePackagePutsIt()
{
    const QString root = m_folder.work().path();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/usr/bin")));
    // Asked before the file exists: the answer is an empty string, not a path that leads nowhere.
    QCOMPARE(userguidepath(root + QStringLiteral("/usr/bin")), QString());
    QVERIFY(QDir().mkpath(root + QStringLiteral("/usr/share/doc/orvendel-subtitler")));
    const QString installed = root + QStringLiteral("/usr/share/doc/orvendel-subtitler/使用说明.md");
    QVERIFY(testsupport::writeAll(installed, "# 使用说明\n"));
    QCOMPARE(userguidepath(root + QStringLiteral("/usr/bin")), installed);

    QVERIFY(QDir().mkpath(root + QStringLiteral("/build/docs")));
    const QString built = root + QStringLiteral("/build/docs/使用说明.md");
    QVERIFY(testsupport::writeAll(built, "# 使用说明\n"));
    // In the build layout docs lies below the directory passed in, not beside it. The installed
    // guide still exists under usr, yet the one of the build is returned.
    QCOMPARE(userguidepath(root + QStringLiteral("/build")), built);
}

void ShortcutsDialogTest::guideCoversWhatUsersAsk()
{
    // Read from the source tree whose path is compiled in, so the test needs that tree at run
    // time.
    const QString text = QString::fromUtf8(testsupport::readAll(QStringLiteral(SUBTITLER_SOURCE_DIR "/docs/使用说明.md")));
    for (const QString &topic : {QStringLiteral("设置"), QStringLiteral("检查连接"), QStringLiteral("生成字幕"),
                                 QStringLiteral("转换视频"), QStringLiteral("字幕预览"), QStringLiteral("波形"),
                                 QStringLiteral("快捷键"), QStringLiteral("orvendel-subtitler generate"),
                                 QStringLiteral("未检测到语音"), QStringLiteral("任务失败")})
        QVERIFY2(text.contains(topic), qPrintable(topic));
}

// The .moc included after this holds the meta-object code of the Q_OBJECT class declared in this
// source file; without it the test would not link.
APPTEST_MAIN(ShortcutsDialogTest)
#include "tst_shortcutsdialog.moc"
