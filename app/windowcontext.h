#pragma once

class BatchDialog;
class FindReplace;
class JobRunner;
class MoreStyles;
class NoticeBar;
class PreviewPlayer;
class PreviewSession;
class RowCorrections;
class RowTools;
class SettingsKeeper;
class ShortcutsHelp;
class SubtitleTable;
class TableKeeper;

// The window's collaborators, handed to whatever acts on more than one of
// them (the actions, the close guard) instead of the window itself.
struct WindowContext {
    SubtitleTable *table = nullptr; // the rows and what counts as an edit
    TableKeeper *keeper = nullptr;  // recovery file, import, export
    JobRunner *jobs = nullptr;      // the job threads
    NoticeBar *notices = nullptr;   // the bar's words
    PreviewSession *preview = nullptr; // 预览字幕效果 and the 字幕预览 window
    PreviewPlayer *player = nullptr;   // the player of the 字幕预览 window (the preview's)
    FindReplace *find = nullptr;           // 查找, 替换
    RowCorrections *corrections = nullptr; // 应用替换表, 转为繁体/简体, 平移时间
    MoreStyles *styles = nullptr;     // 更多样式…
    RowTools *rows = nullptr;         // 整理字幕, 拆分行, 合并行
    BatchDialog *batch = nullptr;     // 批量生成
    SettingsKeeper *settings = nullptr; // 设置
    ShortcutsHelp *help = nullptr;      // 快捷键
};
