// The window's actions: made once with the window, on their keys, and in the
// table's context menu. Their handlers live in files named after what they do.
#include "mymainwindow.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QTableWidget>

namespace {

QAction *makeaction(MyMainWindow *window, const QString &text, const QKeySequence &keys, const QString &name)
{
    auto *action = new QAction(text, window);
    action->setObjectName(name);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

} // namespace

void MyMainWindow::createactions()
{
    actionImport = makeaction(this, QStringLiteral("导入字幕…"), QKeySequence(QStringLiteral("Ctrl+O")),
                              QStringLiteral("actionImport"));
    actionExport = makeaction(this, QStringLiteral("导出字幕…"), QKeySequence(QStringLiteral("Ctrl+S")),
                              QStringLiteral("actionExport"));
    actionInsertRow = makeaction(this, QStringLiteral("插入行"), QKeySequence(QStringLiteral("Ctrl+Insert")),
                                 QStringLiteral("actionInsertRow"));
    actionDeleteRow = makeaction(this, QStringLiteral("删除行"), QKeySequence(QStringLiteral("Ctrl+Delete")),
                                 QStringLiteral("actionDeleteRow"));
    actionCancel = makeaction(this, QStringLiteral("取消任务"), QKeySequence(Qt::Key_Escape),
                              QStringLiteral("actionCancel"));
    actionCancel->setEnabled(false); // only while a job runs
    actionPreview = makeaction(this, QStringLiteral("预览字幕效果"), QKeySequence(QStringLiteral("Ctrl+P")),
                               QStringLiteral("actionPreview"));
    connect(actionCancel, &QAction::triggered, this, &MyMainWindow::canceljob);
    connect(actionImport, &QAction::triggered, this, &MyMainWindow::importsubtitles);
    connect(actionExport, &QAction::triggered, this, &MyMainWindow::exportsubtitles);
    connect(actionInsertRow, &QAction::triggered, this, &MyMainWindow::insertrow);
    connect(actionDeleteRow, &QAction::triggered, this, &MyMainWindow::deleterows);
    connect(actionPreview, &QAction::triggered, this, &MyMainWindow::previewsubtitles);

    tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableWidget, &QWidget::customContextMenuRequested, this, &MyMainWindow::showtablemenu);
    progressBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(progressBar, &QWidget::customContextMenuRequested, this, &MyMainWindow::showprogressmenu);
}

void MyMainWindow::showtablemenu(const QPoint &position)
{
    auto *menu = new QMenu(tableWidget);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(actionInsertRow);
    menu->addAction(actionDeleteRow);
    menu->addAction(actionPreview);
    menu->addSeparator();
    menu->addAction(actionImport);
    menu->addAction(actionExport);
    menu->popup(tableWidget->viewport()->mapToGlobal(position));
}
