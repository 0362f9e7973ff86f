#include "previewwindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <chrono>
#include <exception>

using namespace std::chrono_literals;

PreviewWindow::PreviewWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("previewWindow"));
    setWindowTitle(QStringLiteral("字幕预览"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The keys stay with the table: edit, preview again, edit.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(160, 90);
}

QSize PreviewWindow::sizeHint() const
{
    return m_frame.isNull() ? QSize(640, 360) : m_frame.size();
}

void PreviewWindow::showframe(const QImage &frame)
{
    m_frame = frame;
    m_pixmap = QPixmap::fromImage(frame);
    if (!m_sized) {
        // The frame's own size, unless that would not fit on the screen.
        QSize size = frame.size();
        const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QSize room = screen->availableGeometry().size() * 2 / 3;
            if (size.width() > room.width() || size.height() > room.height())
                size.scale(room, Qt::KeepAspectRatio);
        }
        resize(size.expandedTo(minimumSize()));
        m_sized = true;
    }
    update();
    show();
    raise();
}

void PreviewWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_pixmap.isNull())
        return;
    const QSize shown = m_pixmap.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), shown);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_pixmap);
}

namespace {

// The preview thread: takes the newest request, draws it, and keeps the
// outcome only while no newer request has come.
void drawpreviews(const std::shared_ptr<PreviewState> &state, const QString &ffmpeg)
{
    for (;;) {
        PreviewRequest request;
        quint64 number = 0;
        {
            std::unique_lock guard(state->lock);
            state->changed.wait(guard, [&] { return state->stopping || state->pending.has_value(); });
            if (state->stopping)
                break;
            request = std::move(*state->pending);
            state->pending.reset();
            number = state->newest;
        }

        // One transcoder per request: ending an older request's ffmpeg can
        // never reach a newer one's.
        Transcoder transcoder(ffmpeg);
        {
            const std::lock_guard guard(state->lock);
            if (state->stopping)
                break;
            state->running = &transcoder;
        }
        PreviewState::Outcome outcome;
        outcome.request = number;
        try {
            const QByteArray png = renderpreview(transcoder, request);
            // Decoded here, so the GUI thread only paints.
            outcome.frame = QImage::fromData(png, "PNG");
            if (outcome.frame.isNull())
                outcome.error = QStringLiteral("the frame of \"%1\" drawn by %2 is not a readable PNG")
                                    .arg(request.video, ffmpeg);
        } catch (const std::exception &error) {
            outcome.error = QString::fromUtf8(error.what());
        }

        bool wake = false;
        {
            const std::lock_guard guard(state->lock);
            state->running = nullptr;
            if (number == state->newest && !state->stopping) {
                wake = !state->outcome.has_value();
                state->outcome = std::move(outcome);
            }
        }
        if (wake)
            emit state->arrived();
    }
    {
        const std::lock_guard guard(state->lock);
        state->finished = true;
    }
    state->changed.notify_all();
}

} // namespace

Previewer::Previewer(const QString &ffmpeg, QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<PreviewState>())
{
    connect(m_state.get(), &PreviewState::arrived, this, &Previewer::collect, Qt::QueuedConnection);
    m_thread = std::thread([state = m_state, ffmpeg] { drawpreviews(state, ffmpeg); });
}

Previewer::~Previewer()
{
    std::unique_lock guard(m_state->lock);
    m_state->stopping = true;
    m_state->changed.notify_all();
    // The thread may be just about to start its ffmpeg when the stop comes:
    // the children are ended again until the thread has left its loop.
    while (!m_state->changed.wait_for(guard, 50ms, [this] {
        if (m_state->running)
            m_state->running->stopchildren();
        return m_state->finished;
    })) {
    }
    guard.unlock();
    m_thread.join();
}

void Previewer::render(PreviewRequest request)
{
    const std::lock_guard guard(m_state->lock);
    m_state->pending = std::move(request);
    ++m_state->newest;
    m_state->outcome.reset(); // an older outcome not yet collected is of no use now
    // The older render's frame would be dropped anyway.
    if (m_state->running)
        m_state->running->stopchildren();
    m_state->changed.notify_all();
}

void Previewer::collect()
{
    std::optional<PreviewState::Outcome> outcome;
    {
        const std::lock_guard guard(m_state->lock);
        outcome.swap(m_state->outcome);
    }
    if (!outcome)
        return;
    if (outcome->frame.isNull())
        emit failed(outcome->error);
    else
        emit rendered(outcome->frame);
}
