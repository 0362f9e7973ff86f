// One window of the program, as a user's second or third would be: started
// in a working folder it may share, with the program's own job bodies. It
// generates or burns the video it is given, reports what its window shows,
// edits a row and keeps the table, and ends without a word, as a killed
// program would, so that its recovery file stays.
//
//   jobs_windowprobe FOLDER VIDEO generate|burn
#include "mymainwindow.h"
#include "../app/screenkeeper.h"
#include "startup.h"
#include "workslot.h"

#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include "tablecells.h"
#include "jobrunner.h"
#include "subtitletable.h"
#include "tablekeeper.h"
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    apptest::keepPlatformScreens();
    if (argc < 4 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1])))
        return 2;
    const QString video = QString::fromLocal8Bit(argv[2]);
    const bool generate = qstrcmp(argv[3], "generate") == 0;

    Startup::WindowStart start =
        Startup::startwindow(QCoreApplication::applicationDirPath(), {QString::fromLocal8Bit(argv[0]), video});
    if (!start.window)
        return 3;
    MyMainWindow *window = start.window.get();
    window->show();
    say(QStringLiteral("slot %1").arg(start.slot->number()));

    if (!generate)
        window->filltable({{QStringLiteral("00:00:00.50"), QStringLiteral("00:00:02.00"), QStringLiteral("字幕")}});
    // The click starts the job at once; one that fails within moments must
    // still be seen to have run.
    bool seenRunning = false;
    QTimer::singleShot(0, window, [window, generate, &seenRunning] {
        (generate ? window->pushButton_4 : window->pushButton_3)->click();
        seenRunning = seenRunning || window->context().jobs->running();
    });

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, window, [&] {
        if (window->context().jobs->running()) {
            seenRunning = true;
            return;
        }
        if (!seenRunning)
            return;
        watch.stop();
        say(QStringLiteral("bar %1 %2").arg(window->progressBar->value()).arg(window->progressBar->toolTip()));
        const SubtitleRows rows = window->context().table->rows();
        say(QStringLiteral("rows %1 last-end %2").arg(rows.size()).arg(rows.isEmpty() ? QString() : rows.last().end_time));
        if (generate && !rows.isEmpty()) {
            tablecells::settext(window->tableWidget, 0, 2, QStringLiteral("改过 ") + QFileInfo(QFileInfo(video).path()).fileName());
            window->context().keeper->keeptable();
            say(QStringLiteral("recovery %1").arg(window->context().keeper->recoveryPath()));
        }
        say(QStringLiteral("done"));
        std::_Exit(0);
    });
    watch.start(50);
    return app.exec();
}
