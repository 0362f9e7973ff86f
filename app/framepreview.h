#pragma once

#include "controlsnapshot.h"

#include <QObject>
#include <functional>

class NoticeBar;
class Previewer;
class QAction;
class QWidget;
class SubtitleTable;

// Owns 预览字幕效果: the frame in the middle of the current row, with the rows
// drawn as 转换视频 would draw them, rendered off the GUI thread and shown in
// the 字幕预览 window beside the main one.
class FramePreview : public QObject {
    Q_OBJECT
public:
    using Controls = std::function<ControlSnapshot(bool withRows)>;

    // `window` is the main window: the 字幕预览 window is its child, and
    // `previewAction` (Ctrl+P) works there too.
    FramePreview(QWidget *window, SubtitleTable *table, NoticeBar *notices, Controls controls, QAction *previewAction);

    void previewsubtitles();

private:
    void fail(const QString &message);

    QWidget *m_window;
    SubtitleTable *m_table;
    NoticeBar *m_notices;
    Controls m_controls;
    QAction *m_previewAction;
    Previewer *m_previewer = nullptr; // made by the first preview; a child of this object
};
