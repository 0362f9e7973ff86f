// A tiny program for the jobs test: it starts a job, closes its window while
// the job still works (answering yes to the question whether to cancel it),
// and reports the order in which things end. This job does not listen to the
// cancel, so the process waits for it.
#include "mymainwindow.h"
#include "screenkeeper.h"
#include "startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

void say(const char *line)
{
    std::printf("probe: %s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    apptest::keepPlatformScreens();
    QTemporaryDir fonts;

    std::mutex mutex;
    std::condition_variable changed;
    bool loopEnded = false;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        say("loop ended");
        std::lock_guard lock(mutex);
        loopEnded = true;
        changed.notify_all();
    });

    // Sends a first value, then works on until the event loop has ended, and
    // keeps sending to the closed window before it returns.
    JobBody body = [&](const ControlSnapshot &, const JobOutlet &out) {
        out.signal1(QStringLiteral("5"));
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return loopEnded; });
        }
        out.signal1(QStringLiteral("100"));
        out.rowsready(SubtitleRows{{"00:00:00.00", "00:00:01.00", "late"}});
        out.notice(QStringLiteral("late"));
        say("job ended");
    };

    AppSettings settings = Settings::defaults();
    settings.font_directory = fonts.path();
    auto window = std::make_unique<MyMainWindow>(settings, body, body);
    MyMainWindow *w = window.get();
    QObject::connect(w, &QObject::destroyed, [] { say("window destroyed"); });
    QObject::connect(
        w, &MyMainWindow::_signal1, w,
        [w](const QString &value) {
            if (value != QLatin1String("5"))
                return;
            if (w->close())
                return say("closed without a question");
            auto *question = w->findChild<QMessageBox *>();
            if (!question || question->text() != QStringLiteral("任务正在进行，取消任务并退出？"))
                return say("no question");
            question->button(QMessageBox::Yes)->click();
            if (!w->isVisible())
                say("window hidden");
        },
        Qt::QueuedConnection);
    QTimer::singleShot(0, w, [w] { w->pushButton_4->click(); });

    const int code = Startup::runWindow(app, std::move(window));
    std::printf("probe: exit %d\n", code);
    return code;
}
