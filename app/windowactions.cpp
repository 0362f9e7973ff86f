/*
 * Builds the window's actions, their keys and their two context menus, then ties the actions to
 * the objects that do the work. `create` has to run first: it fills the struct of pointers, marks
 * the actions that `previewwindowactions` lists, and captures copies of the action lists in the
 * right-click handlers. `connectto` later routes `triggered` signals to the collaborators in a
 * `WindowContext`, so actions can exist before their handlers do. The struct owns nothing: the
 * actions and submenus belong to the window through Qt's parent-child tree, and copies of the
 * struct point to the same objects.
 */
#include "windowactions.h"

#include "batchdialog.h"
#include "findreplace.h"
#include "jobrunner.h"
#include "morestyles.h"
#include "previewplayer.h"
#include "previewsession.h"
#include "rowcorrections.h"
#include "rowtools.h"
#include "settingskeeper.h"
#include "shortcutsdialog.h"
#include "subtitletable.h"
#include "tablekeeper.h"
#include "windowcontext.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>

namespace {

// The window is the action's parent and so deletes it. `name` is the handle `findChild` looks an
// action up by, as the benchmarks do with `actionUndo`, so renaming one breaks such lookups.
QAction *makeaction(QWidget *window, const QString &text, const QKeySequence &keys, const QString &name)
{
    auto *action = new QAction(text, window);
    action->setObjectName(name);
    // An empty `QKeySequence()` is allowed and leaves the action without a key, as for 整理字幕 and
    // 批量生成….
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action is attached to a widget. The context menus exist only
    // while open, so without this line the keys would have no lasting widget to work from.
    window->addAction(action);
    return action;
}

// An action whose menu offers the regional choices; triggered itself, it
// converts with the first.
QAction *scriptaction(QWidget *window, const QString &text, const QString &name,
                      const QList<QPair<QString, QString>> &choices, QList<QAction *> &all)
{
    auto *action = new QAction(text, window);
    action->setObjectName(name);
    // Takes the first choice, so `choices` must not be empty, and its order matters: with `s2t`
    // listed first, 转为繁体 itself carries `s2t`.
    action->setData(choices.first().first);
    // Parented to the window because `setMenu` does not take ownership. This submenu has to
    // outlive the popup that shows it, which is deleted at each close.
    auto *menu = new QMenu(text, window);
    for (const auto &[script, label] : choices) {
        QAction *choice = menu->addAction(label);
        // Gives names such as `actionScript_s2twp`, unique as long as no conversion is listed
        // twice.
        choice->setObjectName(QStringLiteral("actionScript_") + script);
        choice->setData(script);
        // Appends without clearing, so both calls in `create` gather in one list: four choices to
        // traditional, then four to simplified, eight in all.
        all.append(choice);
    }
    action->setMenu(menu);
    return action;
}

// Made afresh at each right click and gone once closed.
void popupmenu(QWidget *owner, const QList<QAction *> &actions, const QPoint &at)
{
    // On the heap because `popup` returns at once, while the menu is still open. Deleting the menu
    // leaves the listed actions alone, since they belong to the window.
    auto *menu = new QMenu(owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction *action : actions) {
        // A null entry in the list stands for a separator line.
        if (action == nullptr)
            menu->addSeparator();
        else
            menu->addAction(action);
    }
    menu->popup(at);
}

} // namespace

WindowActions WindowActions::create(QWidget *window, QTableView *table, QProgressBar *bar)
{
    WindowActions a;
    a.importRows = makeaction(window, QStringLiteral("导入字幕…"), QKeySequence(QStringLiteral("Ctrl+O")),
                              QStringLiteral("actionImport"));
    a.exportRows = makeaction(window, QStringLiteral("导出字幕…"), QKeySequence(QStringLiteral("Ctrl+S")),
                              QStringLiteral("actionExport"));
    a.insertRow = makeaction(window, QStringLiteral("插入行"), QKeySequence(QStringLiteral("Ctrl+Insert")),
                             QStringLiteral("actionInsertRow"));
    a.deleteRow = makeaction(window, QStringLiteral("删除行"), QKeySequence(QStringLiteral("Ctrl+Delete")),
                             QStringLiteral("actionDeleteRow"));
    a.cancel = makeaction(window, QStringLiteral("取消任务"), QKeySequence(Qt::Key_Escape), QStringLiteral("actionCancel"));
    // A disabled action's shortcut does not fire either, so Esc does not trigger it in the
    // meantime.
    a.cancel->setEnabled(false); // only while a job runs
    a.preview = makeaction(window, QStringLiteral("预览字幕效果"), QKeySequence(QStringLiteral("Ctrl+P")),
                           QStringLiteral("actionPreview"));

    a.playPause = makeaction(window, QStringLiteral("播放/暂停"), QKeySequence(Qt::Key_F5), QStringLiteral("actionPlayPause"));
    a.playRow = makeaction(window, QStringLiteral("播放当前行"), QKeySequence(QStringLiteral("Ctrl+R")),
                           QStringLiteral("actionPlayRow"));
    a.back = makeaction(window, QStringLiteral("后退 1 秒"), QKeySequence(QStringLiteral("Alt+Left")),
                        QStringLiteral("actionBack"));
    a.forward = makeaction(window, QStringLiteral("前进 1 秒"), QKeySequence(QStringLiteral("Alt+Right")),
                           QStringLiteral("actionForward"));
    a.setStart = makeaction(window, QStringLiteral("设为开始时间"), QKeySequence(QStringLiteral("Ctrl+[")),
                            QStringLiteral("actionSetStart"));
    a.setEnd = makeaction(window, QStringLiteral("设为结束时间"), QKeySequence(QStringLiteral("Ctrl+]")),
                          QStringLiteral("actionSetEnd"));

    a.mux = makeaction(window, QStringLiteral("封装字幕"), QKeySequence(QStringLiteral("Ctrl+Shift+M")), QStringLiteral("actionMux"));
    a.moreStyles = makeaction(window, QStringLiteral("更多样式…"), QKeySequence(QStringLiteral("Ctrl+T")),
                              QStringLiteral("actionMoreStyles"));
    a.tidy = makeaction(window, QStringLiteral("整理字幕"), QKeySequence(), QStringLiteral("actionTidy"));
    a.splitRow = makeaction(window, QStringLiteral("拆分行"), QKeySequence(QStringLiteral("Ctrl+B")),
                            QStringLiteral("actionSplitRow"));
    a.mergeRows = makeaction(window, QStringLiteral("合并行"), QKeySequence(QStringLiteral("Ctrl+M")),
                             QStringLiteral("actionMergeRows"));
    a.batch = makeaction(window, QStringLiteral("批量生成…"), QKeySequence(), QStringLiteral("actionBatch"));

    a.undo = makeaction(window, QStringLiteral("撤销"), QKeySequence(QStringLiteral("Ctrl+Z")), QStringLiteral("actionUndo"));
    a.redo = makeaction(window, QStringLiteral("重做"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                        QStringLiteral("actionRedo"));
    // `setShortcuts` replaces the key given to `makeaction` instead of adding to it, hence
    // Ctrl+Shift+Z is repeated here. It stays first and so remains the primary key, the one menus
    // show.
    a.redo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    a.settings = makeaction(window, QStringLiteral("设置"), QKeySequence(QStringLiteral("Ctrl+,")),
                            QStringLiteral("actionSettings"));
    a.shortcuts = makeaction(window, QStringLiteral("快捷键"), QKeySequence(Qt::Key_F1), QStringLiteral("actionShortcuts"));

    a.find = makeaction(window, QStringLiteral("查找"), QKeySequence(QStringLiteral("Ctrl+F")), QStringLiteral("actionFind"));
    a.replace = makeaction(window, QStringLiteral("替换"), QKeySequence(QStringLiteral("Ctrl+H")), QStringLiteral("actionReplace"));
    a.applyReplaceList = makeaction(window, QStringLiteral("应用替换表…"), QKeySequence(), QStringLiteral("actionApplyReplaceList"));
    a.toTraditional = scriptaction(window, QStringLiteral("转为繁体"), QStringLiteral("actionToTraditional"),
                                   {{QStringLiteral("s2t"), QStringLiteral("繁体")},
                                    {QStringLiteral("s2tw"), QStringLiteral("台湾正体")},
                                    {QStringLiteral("s2twp"), QStringLiteral("台湾正体，转换台湾用语（软件 → 軟體）")},
                                    {QStringLiteral("s2hk"), QStringLiteral("香港繁体")}},
                                   a.scriptChoices);
    a.toSimplified = scriptaction(window, QStringLiteral("转为简体"), QStringLiteral("actionToSimplified"),
                                  {{QStringLiteral("t2s"), QStringLiteral("从繁体")},
                                   {QStringLiteral("tw2s"), QStringLiteral("从台湾正体")},
                                   {QStringLiteral("tw2sp"), QStringLiteral("从台湾正体，转换大陆用语（軟體 → 软件）")},
                                   {QStringLiteral("hk2s"), QStringLiteral("从香港繁体")}},
                                  a.scriptChoices);
    a.shiftTimes = makeaction(window, QStringLiteral("平移时间…"), QKeySequence(), QStringLiteral("actionShiftTimes"));

    // 快捷键 tells from this where each key works.
    for (QAction *action : a.previewwindowactions())
        action->setProperty(previewWindowProperty, true);

    // Must come after every action in it has been made, since the list copies the pointers as they
    // are now. A field not yet filled would still be null and would show up as a separator instead
    // of an entry.
    const QList<QAction *> tableMenu{a.insertRow,    a.deleteRow,  a.preview,    a.moreStyles,     nullptr,
                                     a.playPause,    a.playRow,    a.back,       a.forward,        a.setStart,
                                     a.setEnd,       nullptr,      a.find,       a.replace,        a.applyReplaceList,
                                     a.toTraditional, a.toSimplified, a.shiftTimes, nullptr,       a.importRows,
                                     a.exportRows,   a.mux,        a.batch,      nullptr,          a.undo,
                                     a.redo,
                                     nullptr,        a.splitRow,   a.mergeRows,  a.tidy};
    // Under this policy alone does the widget emit `customContextMenuRequested`.
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // `tableMenu` is captured by value because the local list is gone by the time of a right
    // click. `table` as the context object ends the connection when the table is destroyed.
    QObject::connect(table, &QWidget::customContextMenuRequested, table, [table, tableMenu](const QPoint &position) {
        // A scroll area such as the table reports the position in its viewport's coordinates.
        // Mapping from the table itself would shift the menu by the size of the headers.
        popupmenu(table, tableMenu, table->viewport()->mapToGlobal(position));
    });
    const QList<QAction *> barMenu{a.cancel};
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(bar, &QWidget::customContextMenuRequested, bar, [bar, barMenu](const QPoint &position) {
        // The bar has no viewport, so its own coordinates are the right ones here.
        popupmenu(bar, barMenu, bar->mapToGlobal(position));
    });
    return a;
}

// Meant to run once per set of actions: a second call would connect everything again, and one
// Ctrl+Z would then undo twice. Apart from `batch`, `settings` and `help`, the collaborators used
// here are not checked and must be set.
void WindowActions::connectto(const WindowContext &context) const
{
    QObject::connect(cancel, &QAction::triggered, context.jobs, &JobRunner::cancel);
    QObject::connect(importRows, &QAction::triggered, context.keeper, &TableKeeper::importsubtitles);
    QObject::connect(exportRows, &QAction::triggered, context.keeper, &TableKeeper::exportsubtitles);
    QObject::connect(insertRow, &QAction::triggered, context.table, &SubtitleTable::insertrow);
    QObject::connect(deleteRow, &QAction::triggered, context.table, &SubtitleTable::deleterows);
    QObject::connect(preview, &QAction::triggered, context.preview, &PreviewSession::previewsubtitles);
    QObject::connect(undo, &QAction::triggered, context.table, &SubtitleTable::undo);
    QObject::connect(redo, &QAction::triggered, context.table, &SubtitleTable::redo);
    QObject::connect(playPause, &QAction::triggered, context.player, &PreviewPlayer::playpause);
    QObject::connect(playRow, &QAction::triggered, context.player, &PreviewPlayer::playrow);
    QObject::connect(back, &QAction::triggered, context.player, &PreviewPlayer::back);
    QObject::connect(forward, &QAction::triggered, context.player, &PreviewPlayer::forward);
    QObject::connect(setStart, &QAction::triggered, context.player, &PreviewPlayer::setstart);
    QObject::connect(setEnd, &QAction::triggered, context.player, &PreviewPlayer::setend);
    QObject::connect(find, &QAction::triggered, context.find, &FindReplace::find);
    QObject::connect(replace, &QAction::triggered, context.find, &FindReplace::replace);
    QObject::connect(applyReplaceList, &QAction::triggered, context.corrections, &RowCorrections::applyreplacelist);
    QObject::connect(shiftTimes, &QAction::triggered, context.corrections, &RowCorrections::shifttimes);
    // The lambda below captures this pointer rather than `context`, a reference that may no longer
    // be valid when the action is triggered.
    RowCorrections *corrections = context.corrections;
    // Ten actions: the two parents and their eight choices. A parent runs the same conversion as
    // its first choice, so 转为简体 and `actionScript_t2s` both pass `t2s`.
    for (QAction *action : QList<QAction *>{toTraditional, toSimplified} + scriptChoices) {
        // Read once, now: changing an action's data after this has no effect on what it converts
        // with.
        const QString script = action->data().toString();
        QObject::connect(action, &QAction::triggered, corrections, [corrections, script] { corrections->convertscript(script); });
    }
    QObject::connect(moreStyles, &QAction::triggered, context.styles, &MoreStyles::openstyles);
    QObject::connect(tidy, &QAction::triggered, context.rows, &RowTools::tidy);
    QObject::connect(splitRow, &QAction::triggered, context.rows, &RowTools::splitrow);
    QObject::connect(mergeRows, &QAction::triggered, context.rows, &RowTools::mergerows);
    // May be null, in which case the action still stands in the table's menu but gets no handler
    // here.
    if (context.batch)
        QObject::connect(batch, &QAction::triggered, context.batch, &BatchDialog::showbatch);
    if (context.settings)
        QObject::connect(settings, &QAction::triggered, context.settings, &SettingsKeeper::opensettings);
    if (context.help)
        QObject::connect(shortcuts, &QAction::triggered, context.help, &ShortcutsHelp::showshortcuts);
}

// `create` calls this too, to set `previewWindowProperty`, so the fields listed must be filled by
// then. An action added here gets that mark with no further change.
QList<QAction *> WindowActions::previewwindowactions() const
{
    return {preview, playPause, playRow, back, forward, setStart, setEnd, undo, redo, splitRow, mergeRows};
}
