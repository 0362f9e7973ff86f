#pragma once

#include <QList>

class QAction;
class QProgressBar;
class QTableView;
class QWidget;
struct WindowContext;

// The window's actions: made once with the window, on their keys (working
// anywhere in it), in the table's context menu and, for 取消任务, in the
// progress bar's. Each one's handler belongs to the collaborator that owns
// its concern.
struct WindowActions {
    QAction *importRows = nullptr; // 导入字幕… Ctrl+O
    QAction *exportRows = nullptr; // 导出字幕… Ctrl+S
    QAction *insertRow = nullptr;  // 插入行 Ctrl+Insert
    QAction *deleteRow = nullptr;  // 删除行 Ctrl+Delete
    QAction *cancel = nullptr;     // 取消任务 Esc, while a job runs
    QAction *preview = nullptr;    // 预览字幕效果 Ctrl+P
    QAction *undo = nullptr;       // 撤销 Ctrl+Z
    QAction *redo = nullptr;       // 重做 Ctrl+Shift+Z, Ctrl+Y
    // The player's transport, also in the 字幕预览 window.
    QAction *playPause = nullptr; // 播放/暂停 F5 (not Ctrl+Space: it switches input methods)
    QAction *playRow = nullptr;   // 播放当前行 Ctrl+R
    QAction *back = nullptr;      // 后退 1 秒 Alt+Left
    QAction *forward = nullptr;   // 前进 1 秒 Alt+Right
    QAction *setStart = nullptr;  // 设为开始时间 Ctrl+[
    QAction *setEnd = nullptr;    // 设为结束时间 Ctrl+]
    // Corrections of many rows at once.
    QAction *find = nullptr;             // 查找 Ctrl+F
    QAction *replace = nullptr;          // 替换 Ctrl+H
    QAction *applyReplaceList = nullptr; // 应用替换表…
    QAction *toTraditional = nullptr;    // 转为繁体 (s2t), its menu the regional choices
    QAction *toSimplified = nullptr;     // 转为简体 (t2s), the same
    QList<QAction *> scriptChoices;      // each OpenCC conversion by name, its data()
    QAction *shiftTimes = nullptr;       // 平移时间…
    // 封装字幕 Ctrl+Shift+M: the table into a copy of the video as a subtitle
    // track, not re-encoded; its handler is the window's job start.
    QAction *mux = nullptr;
    QAction *moreStyles = nullptr; // 更多样式… Ctrl+T: outline, shadow, box, margin
    // Rows to read in comfort.
    QAction *tidy = nullptr;      // 整理字幕
    QAction *splitRow = nullptr;  // 拆分行 Ctrl+B, as video editors split at the playhead
    QAction *mergeRows = nullptr; // 合并行 Ctrl+M
    QAction *batch = nullptr;     // 批量生成… (the table's context menu)
    QAction *settings = nullptr;  // 设置 Ctrl+,
    QAction *shortcuts = nullptr; // 快捷键 F1

    // Made as children of `window`, with the context menus of `table` and
    // `bar`; nothing is connected to a handler yet.
    static WindowActions create(QWidget *window, QTableView *table, QProgressBar *bar);

    // Each action to its collaborator's handler.
    void connectto(const WindowContext &context) const;

    // The actions whose keys work in the 字幕预览 window too.
    QList<QAction *> previewwindowactions() const;
};
