#pragma once

#include "controlsnapshot.h"
#include "previewwindow.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class NoticeBar;
class PreviewPlayer;
class Previewer;
class QAction;
class QWidget;
class SubtitleTable;
struct PreviewRequest;
struct WindowActions;

// Owns 预览字幕效果 and the 字幕预览 window beside the main one: the player
// (PreviewPlayer) showing the video at the current row with the rows drawn
// as 转换视频 would draw them; or, where the player cannot run or has died,
// the frame in the middle of the current row, rendered off the GUI thread,
// with a notice saying why. The next preview tries the player again.
class FramePreview : public QObject {
    Q_OBJECT
public:
    using Controls = std::function<ControlSnapshot(bool withRows)>;

    // `window` is the main window: the 字幕预览 window is its child, and the
    // preview and transport actions work there too.
    FramePreview(QWidget *window, SubtitleTable *table, NoticeBar *notices, Controls controls,
                 const WindowActions &actions, PreviewPlayer *player);

    void previewsubtitles();
    // 选择视频 chose another video: an open 字幕预览 window takes it.
    void videochanged();

signals:
    // The 字幕预览 window is to show `video` (played, or a still frame).
    void previewing(PreviewWindow *window, QString video);

private:
    void fail(const QString &message);
    // The request for the current row; false (said in the bar) when the
    // rows or the video cannot make one.
    bool makerequest(PreviewRequest &request);
    void renderstill(PreviewRequest request, const QString &why);
    PreviewWindow *previewwindow();

    QWidget *m_window;
    SubtitleTable *m_table;
    NoticeBar *m_notices;
    Controls m_controls;
    QList<QAction *> m_windowActions; // also on the keys of the 字幕预览 window
    QAction *m_playPause;
    QAction *m_back;
    QAction *m_forward;
    PreviewPlayer *m_player;
    Previewer *m_previewer = nullptr; // made by the first still frame; a child of this object
    QString m_stillWhy;               // why the still frame is shown instead of the player
    QString m_stillVideo;             // the video of the still frame asked for last
};
