// A window for tst_windowcancel: it starts a burn-in of the video named by
// its first argument, waits until ffmpeg works (the file named by its second
// argument appears), closes the window and answers yes to the question.
#include "../app/screenkeeper.h"
#include "jobwiring.h"
#include "mymainwindow.h"
#include "startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    apptest::keepPlatformScreens();
    if (argc < 3)
        return 2;
    const QString video = QString::fromLocal8Bit(argv[1]);
    const QString working = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir fonts;
    AppSettings settings = Settings::defaults();
    settings.font_directory = fonts.path();
    const JobBodies bodies = wireJobs(settings);
    auto window = std::make_unique<MyMainWindow>(settings, bodies.generation, bodies.burnin);
    MyMainWindow *w = window.get();
    w->choosevideo(video);
    w->filltable({{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("字幕")}});

    auto *watch = new QTimer(w);
    QObject::connect(watch, &QTimer::timeout, w, [w, watch, working] {
        if (!QFileInfo::exists(working))
            return;
        watch->stop();
        if (w->close())
            return (void)std::printf("probe: closed without a question\n");
        auto *question = w->findChild<QMessageBox *>();
        if (!question)
            return (void)std::printf("probe: no question\n");
        std::printf("probe: asked\n");
        std::fflush(stdout);
        question->button(QMessageBox::Yes)->click();
    });
    watch->start(20);
    QTimer::singleShot(0, w, [w] { w->pushButton_3->click(); });
    return Startup::runWindow(app, std::move(window));
}
