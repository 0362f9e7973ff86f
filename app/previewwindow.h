#pragma once

// The 字幕预览 window.

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class QAction;

// One frame scaled to fit, its aspect kept, centred on black: the picture
// when the player cannot run.
class StillFrameView : public QWidget {
    Q_OBJECT
public:
    explicit StillFrameView(QWidget *parent);
    void setframe(const QImage &frame);
    void sethint(const QSize &size) { m_hint = size; updateGeometry(); }
    QSize sizeHint() const override { return m_hint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap; // the frame made ready for painting once
    QSize m_hint{640, 360};
};

// Where mpv draws: a native window of its own, whose id mpv is given. Black
// until mpv's own window inside it shows the video.
class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget *parent);
    void sethint(const QSize &size) { m_hint = size; updateGeometry(); }
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint{640, 360};
};

// The 字幕预览 window, a top-level window of its own beside the main window:
// the video as the player shows it, or one still frame when the player
// cannot run; under it a free slot (for a strip along the video), the
// transport row (后退 1 秒, 播放/暂停, 前进 1 秒 and the time label 播放位置)
// and a notice that says why the player is not there. Closing it hides it,
// so that it keeps its size and place for the session.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // `parent` is the main window: the preview goes with it.
    explicit PreviewWindow(QWidget *parent);

    // The still frame shown; null before the first.
    QImage frame() const { return m_frame; }
    // Shows this still frame in place of the video and brings the window
    // up; the first picture also sizes the window to it, within two thirds
    // of the screen.
    void showframe(const QImage &frame);

    // The native window the player draws into.
    quint64 videowindow();
    VideoSurface *videosurface() const { return m_video; }
    StillFrameView *stillview() const { return m_still; }
    // Shows the player's video and brings the window up; the first picture
    // sizes the window to the video's size, within two thirds of the screen.
    void showvideo(const QSize &videoSize);
    bool showingvideo() const;
    // Its size and place are given from outside (remembered from an earlier
    // session): the first picture no longer sizes the window.
    void keepsize() { m_sized = true; }

    // The transport: its buttons trigger these actions (the same as in the
    // main window, on the same keys).
    void settransportactions(QAction *playPause, QAction *back, QAction *forward);
    void settransportenabled(bool enabled);
    // The 播放/暂停 button is down while the video plays.
    void setplaying(bool playing);
    void setposition(double position, double duration);
    QString positiontext() const;

    // A line under the transport; empty for none.
    void setnotice(const QString &text);
    QString notice() const;

    // Room between the picture and the transport row for a strip along the
    // video; empty for now.
    QVBoxLayout *stripslot() const { return m_stripSlot; }

signals:
    // The user closed the window (it is hidden, not destroyed).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void sizeonce(const QSize &picture);

    QImage m_frame;
    QStackedLayout *m_stage = nullptr;
    VideoSurface *m_video = nullptr;
    StillFrameView *m_still = nullptr;
    QVBoxLayout *m_stripSlot = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_playPause = nullptr;
    QPushButton *m_forward = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_notice = nullptr;
    bool m_sized = false;
};
