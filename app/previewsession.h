#pragma once

#include "controlsnapshot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class NoticeBar;
class PreviewPlayer;
class PreviewWindow;
class Previewer;
class QAction;
class QImage;
class QWidget;
class SubtitleTable;
class WaveformStrip;
struct PreviewRequest;
struct WindowActions;

// The 字幕预览 window beside the main one and everything in it, owned in one
// place: the window itself, the player (PreviewPlayer) showing the video at
// the current row with the rows drawn as 转换视频 would draw them, the
// waveform strip under it, and the still frame (the middle of the current
// row, rendered off the GUI thread, with a notice saying why) where the
// player cannot run or has died. 预览字幕效果 opens it; the next one tries the
// player again. It follows 选择视频: the player and the strip take a new
// video at once. What the rest of the window may want to know comes out
// through its signals.
class PreviewSession : public QObject {
    Q_OBJECT
public:
    using Controls = std::function<ControlSnapshot(bool withRows)>;

    // `window` is the main window: the 字幕预览 window is its child, and the
    // preview and transport actions work there too.
    PreviewSession(QWidget *window, SubtitleTable *table, NoticeBar *notices, Controls controls,
                   const WindowActions &actions);
    ~PreviewSession() override;

    // The player, for the transport's actions.
    PreviewPlayer *player() const { return m_player.get(); }
    // The 字幕预览 window; null until it first opens.
    PreviewWindow *previewwindow() const;

public slots:
    // 预览字幕效果
    void previewsubtitles();
    // 选择视频 chose another video: an open 字幕预览 window takes it.
    void videochanged();
    // A job has ended: a generation may have left the video's sound.
    void jobended();
    // A style control changed: the player shows it.
    void stylechanged();

signals:
    // Where the player is, and whether it plays.
    void playheadmoved(double seconds);
    void playingchanged(bool playing);
    // The player died or cannot show the video; `why` is for the user. The
    // still frame takes its place.
    void failed(QString why);

private:
    void fail(const QString &message);
    // The request for the current row; false (said in the bar) when the
    // rows or the video cannot make one.
    bool makerequest(PreviewRequest &request);
    void renderstill(PreviewRequest request, const QString &why);
    void showstill(const QImage &frame);
    // The 字幕预览 window, made the first time it is wanted.
    PreviewWindow *window();

    QWidget *m_window;
    SubtitleTable *m_table;
    NoticeBar *m_notices;
    Controls m_controls;
    QList<QAction *> m_windowActions; // also on the keys of the 字幕预览 window
    QAction *m_playPause;
    QAction *m_back;
    QAction *m_forward;
    QPointer<PreviewWindow> m_preview; // a child of the main window
    std::unique_ptr<PreviewPlayer> m_player;
    std::unique_ptr<WaveformStrip> m_strip;
    std::unique_ptr<Previewer> m_previewer; // made by the first still frame
    QString m_stillWhy;   // why the still frame is shown instead of the player
    QString m_stillVideo; // the video of the still frame asked for last
};
