#pragma once

// Still frames of the 字幕预览 window, drawn off the GUI thread.

#include "newestworker.h"
#include "preview.h"

#include <QImage>
#include <QObject>
#include <QString>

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

private:
    struct Outcome {
        QImage frame;  // null on failure
        QString error; // why it failed
    };
    static Outcome draw(const QString &ffmpeg, const PreviewRequest &request, const WorkStep &step);
    void collect();

    NewestWorker<PreviewRequest, Outcome> m_worker;
};
