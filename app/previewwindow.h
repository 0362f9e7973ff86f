#pragma once

// The 字幕预览 window and the thread that draws its frames.

#include "preview.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A top-level window of its own beside the main window, which shows one
// frame scaled to fit, its aspect kept, centred on black.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // `parent` is the main window: the preview goes with it.
    explicit PreviewWindow(QWidget *parent);

    // The frame shown; null before the first.
    QImage frame() const { return m_frame; }
    // Replaces the picture and brings the window up; the first frame also
    // sizes the window to it, within two thirds of the screen.
    void showframe(const QImage &frame);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
    QPixmap m_pixmap; // the frame made ready for painting once
    bool m_sized = false;
};

// What the preview thread hands to the GUI thread. Qt would carry a queued
// signal's arguments itself, but under locks that ThreadSanitizer cannot see
// in an uninstrumented Qt: the outcome crosses under the std::mutex and only
// the argument-free arrived() goes through Qt's queue. Shared by the
// Previewer and its thread.
class PreviewState : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        quint64 request = 0;
        QImage frame;  // null on failure
        QString error; // why it failed
    };

    std::mutex lock;
    std::condition_variable changed;
    std::optional<PreviewRequest> pending; // the newest request not yet taken
    quint64 newest = 0;                    // the number of the newest request
    Transcoder *running = nullptr;         // the render under way
    std::optional<Outcome> outcome;        // the newest request's, not yet collected
    bool stopping = false;
    bool finished = false; // the thread has left its loop

signals:
    void arrived();
};

// Draws previews on one thread of its own, each with a Transcoder of its own
// (a job's stopchildren never ends a preview, nor a preview a job's ffmpeg).
// The newest request wins: an older one still drawing is ended and its
// outcome dropped. Destroying the Previewer ends the ffmpeg under way and
// joins the thread.
class Previewer : public QObject {
    Q_OBJECT
public:
    // `ffmpeg` is the program run, looked up on the search path unless it
    // holds a slash. Throws std::system_error when the thread cannot start.
    explicit Previewer(const QString &ffmpeg = QStringLiteral("ffmpeg"), QObject *parent = nullptr);
    ~Previewer() override;

    // GUI thread: draws this request next, in place of any earlier one.
    void render(PreviewRequest request);

signals:
    // GUI thread, for the newest request only.
    void rendered(QImage frame);
    void failed(QString message);

private slots:
    void collect();

private:
    std::shared_ptr<PreviewState> m_state;
    std::thread m_thread;
};
