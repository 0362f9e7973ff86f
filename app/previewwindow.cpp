/*
 * Stacks two pages in one window, a painted still image and a native surface for mpv, over a strip
 * slot, a transport row and a notice. showframe() and showvideo() each pick the page, let the
 * first picture size the window through sizeonce(), then bring it up. The page on show also
 * decides how setnotice() wraps, so switch the page before setting a notice. The buttons have
 * neither text nor effect until settransportactions() and settransportenabled() have been called.
 */
#include "previewwindow.h"

#include "playertimes.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

StillFrameView::StillFrameView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stillFrame"));
    // Qt no longer clears the background, so paintEvent() has to cover each pixel itself, the bars
    // beside the picture included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void StillFrameView::setframe(const QImage &frame)
{
    m_pixmap = QPixmap::fromImage(frame);
    update();
}

void StillFrameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_pixmap.isNull())
        return;
    // A 1920x1080 frame in a 640x480 widget becomes 640x360, with black bars of 60 pixels above
    // and below.
    const QSize shown = m_pixmap.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), shown);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_pixmap);
}

VideoSurface::VideoSurface(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("videoSurface"));
    // A window of its own for mpv, without making the windows around it
    // native too.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Comes after the attribute above, which has to be in force when the native window is made.
    setAttribute(Qt::WA_NativeWindow);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

namespace {

QPushButton *transportbutton(QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    // The keys stay with the table.
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(false);
    return button;
}

} // namespace

PreviewWindow::PreviewWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("previewWindow"));
    setWindowTitle(QStringLiteral("字幕预览"));
    // The keys stay with the table: edit, preview again, edit.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(160, 90);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(4);
    auto *stage = new QWidget(this);
    m_stage = new QStackedLayout(stage);
    m_still = new StillFrameView(stage);
    m_video = new VideoSurface(stage);
    // The first page added is the current one, so showingvideo() is false until showvideo() runs.
    m_stage->addWidget(m_still);
    m_stage->addWidget(m_video);
    column->addWidget(stage, 1);

    m_stripSlot = new QVBoxLayout;
    m_stripSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_stripSlot);

    auto *transport = new QHBoxLayout;
    transport->setContentsMargins(4, 0, 4, 0);
    m_back = transportbutton(this, QStringLiteral("backButton"));
    m_playPause = transportbutton(this, QStringLiteral("playPauseButton"));
    // A click flips a checkable button by itself, whatever the action then does; setplaying() sets
    // it to the player's real state.
    m_playPause->setCheckable(true);
    m_forward = transportbutton(this, QStringLiteral("forwardButton"));
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("positionLabel"));
    m_position->setAccessibleName(QStringLiteral("播放位置"));
    // The :: is needed: the member positiontext() hides the free function here.
    m_position->setText(::positiontext(0, 0));
    // The name says what it is; the time itself is for screen readers too.
    m_position->setAccessibleDescription(m_position->text());
    transport->addWidget(m_back);
    transport->addWidget(m_playPause);
    transport->addWidget(m_forward);
    transport->addStretch(1);
    transport->addWidget(m_position);
    column->addLayout(transport);

    // Always there, a line high at least: a notice that comes or goes
    // while the video shows never moves or rescales it.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("playerNotice"));
    m_notice->setContentsMargins(4, 0, 4, 0);
    m_notice->setMinimumHeight(m_notice->fontMetrics().height());
    // Ignored keeps a long notice's width out of the layout, so it cannot widen the window.
    m_notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_notice);
}

void PreviewWindow::sizeonce(const QSize &picture)
{
    if (m_sized)
        return;
    // The picture's own size, unless that would not fit on the screen.
    QSize size = picture;
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // With 1920x1040 available the room is 1280x693, and a 1920x1080 picture shrinks to
        // 1232x693. The limit is on the picture: the rows under it come on top.
        const QSize room = screen->availableGeometry().size() * 2 / 3;
        if (size.width() > room.width() || size.height() > room.height())
            size.scale(room, Qt::KeepAspectRatio);
    }
    // Both pages get the hint since the stack asks for the largest of them: one left at 640x360
    // would keep a smaller picture's window too big.
    m_still->sethint(size);
    m_video->sethint(size);
    layout()->invalidate();
    resize(sizeHint().expandedTo(minimumSize()));
    m_sized = true;
}

void PreviewWindow::showframe(const QImage &frame)
{
    // Kept when the video takes over; PreviewSession::fail() reads it to tell whether the window
    // has a picture to stay open for.
    m_frame = frame;
    m_still->setframe(frame);
    m_stage->setCurrentWidget(m_still);
    sizeonce(frame.size());
    show();
    raise();
}

quint64 PreviewWindow::videowindow()
{
    return quint64(m_video->winId());
}

void PreviewWindow::showvideo(const QSize &videoSize)
{
    m_stage->setCurrentWidget(m_video);
    m_notice->setWordWrap(false);
    // An unknown size leaves m_sized as it is, so a later call can still size the window.
    if (videoSize.isValid() && !videoSize.isEmpty())
        sizeonce(videoSize);
    show();
    raise();
}

bool PreviewWindow::showingvideo() const
{
    return m_stage->currentWidget() == m_video;
}

// Call it once for a window: a second call would connect each button again, and one click would
// trigger its action twice.
void PreviewWindow::settransportactions(QAction *playPause, QAction *back, QAction *forward)
{
    const std::pair<QPushButton *, QAction *> pairs[] = {{m_playPause, playPause}, {m_back, back}, {m_forward, forward}};
    for (const auto &[button, action] : pairs) {
        button->setText(action->text());
        button->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(), action->shortcut().toString(QKeySequence::NativeText)));
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
    }
}

void PreviewWindow::settransportenabled(bool enabled)
{
    for (QPushButton *button : {m_back, m_playPause, m_forward})
        button->setEnabled(enabled);
}

void PreviewWindow::setplaying(bool playing)
{
    m_playPause->setChecked(playing);
}

void PreviewWindow::setposition(double position, double duration)
{
    m_position->setText(::positiontext(position, duration));
    m_position->setAccessibleDescription(m_position->text());
}

QString PreviewWindow::positiontext() const
{
    return m_position->text();
}

void PreviewWindow::setnotice(const QString &text)
{
    // Over the video, one line (all of it in the tooltip); over a still
    // frame, as many lines as it takes.
    m_notice->setWordWrap(!showingvideo());
    m_notice->setText(text);
    m_notice->setToolTip(text);
}

QString PreviewWindow::notice() const
{
    return m_notice->text();
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event); // hidden, kept with its size and place
    // hide() from code sends no close event, so closed() is not emitted for it.
    if (event->isAccepted())
        emit closed();
}
