/*
 * Draws preview frames on a worker thread: render posts a request, draw returns an image or an
 * error text, and collect emits one signal for it on this object's thread.
 */
#include "previewer.h"

#include "transcoder.h"

#include <exception>
#include <stop_token>

Previewer::Previewer(const QString &ffmpeg, QObject *parent)
    : QObject(parent)
    , m_worker([ffmpeg](const PreviewRequest &request, const WorkStep &step) { return draw(ffmpeg, request, step); })
{
    connect(m_worker.bell(), &WorkerBell::arrived, this, &Previewer::collect, Qt::QueuedConnection);
}

Previewer::~Previewer() = default;

Previewer::Outcome Previewer::draw(const QString &ffmpeg, const PreviewRequest &request, const WorkStep &step)
{
    // One transcoder per request: ending an older request's ffmpeg can never
    // reach a newer one's.
    Transcoder transcoder(ffmpeg);
    // Declared after the transcoder, so it is destroyed first; its destructor waits for a callback
    // running on another thread, and stopchildren never reaches a destroyed transcoder. If the
    // stop was already requested, the callback runs right here.
    const std::stop_callback ending(step.stop, [&transcoder] { transcoder.stopchildren(); });
    Outcome outcome;
    try {
        const QByteArray png = renderpreview(transcoder, request, step.stop);
        // Decoded here, so the GUI thread only paints.
        outcome.frame = QImage::fromData(png, "PNG");
        // A null frame is what collect takes for failure, so undecodable data needs an error text
        // too.
        if (outcome.frame.isNull())
            outcome.error =
                QStringLiteral("the frame of \"%1\" drawn by %2 is not a readable PNG").arg(request.video, ffmpeg);
    } catch (const std::exception &error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

void Previewer::render(PreviewRequest request)
{
    m_worker.post(std::move(request));
}

void Previewer::collect()
{
    std::optional<Outcome> outcome = m_worker.take();
    if (!outcome)
        return;
    if (outcome->frame.isNull())
        emit failed(outcome->error);
    else
        emit rendered(outcome->frame);
}
