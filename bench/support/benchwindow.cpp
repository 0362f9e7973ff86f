/*
 * Sets up the real window on a temporary folder and times or waits for the work its event loop
 * does.
 */
#include "benchwindow.h"

#include "assdocument.h"

#include <QDir>

namespace benchsupport {

namespace {

AppSettings settingsIn(const QTemporaryDir &work)
{
    QDir::setCurrent(work.path());
    QDir().mkpath(QStringLiteral("fonts"));
    AppSettings settings = Settings::defaults();
    settings.font_directory = work.filePath(QStringLiteral("fonts"));
    return settings;
}

void idle(const ControlSnapshot &, const JobOutlet &) {}

} // namespace

void offscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The members are built in the order declared: the folder first, then the settings, which also
// change the current directory, and last the window that needs both.
BenchWindow::BenchWindow()
    : m_settings(settingsIn(m_work))
    , m_window(m_settings, idle, idle)
{
}

SubtitleRows rowsEveryTwoSeconds(int count, qint64 lengthMs, const QString &text)
{
    SubtitleRows rows;
    rows.reserve(count);
    // With lengthMs 1800 the second row runs from 2000 to 3800 ms.
    for (int i = 0; i < count; ++i)
        rows.append({AssDocument::centitext(qint64(i) * 2000), AssDocument::centitext(qint64(i) * 2000 + lengthMs),
                     text.arg(i + 1)});
    return rows;
}

double millisecondsUntilHandled(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

bool runUntil(const std::function<bool()> &done, qint64 giveUpMs)
{
    QElapsedTimer clock;
    clock.start();
    // The time limit is looked at after each pass of events, so work already done succeeds even
    // with giveUpMs at 0.
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() > giveUpMs)
            return false;
    }
    return true;
}

} // namespace benchsupport
