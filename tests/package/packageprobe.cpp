// Run by check-package from beside the unpacked program, as if it were the
// installed program: the same start-up code, then one 生成字幕 on the video
// given as the argument. It reports which pictures the window found, the
// working folder it settled in, and how the job ended.
#include "../app/screenkeeper.h"
#include "mymainwindow.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include "tablecells.h"
#include <QtTest>
#include <cstdio>

int main(int argc, char *argv[])
{
    const QString programDir = Startup::programDirectory(argc > 0 ? argv[0] : nullptr);
    Startup::prependToSearchPath(programDir);
    QApplication app(argc, argv);
    apptest::keepPlatformScreens();
    Startup::WindowStart start = Startup::startwindow(programDir, QCoreApplication::arguments());
    if (!start.window)
        return start.failure;
    MyMainWindow &window = *start.window;
    window.show();

    int found = 0;
    for (const char *name : {"title.png", "111.jpg", "orvendellogo.gif", "添加.png", "打开.png", "开始.png", "字幕.png"}) {
        QImageReader picture(QStringLiteral("./system/") + QString::fromUtf8(name));
        if (picture.canRead())
            ++found;
    }
    const bool shown = !window.windowIcon().isNull() && window.logo->isValid() && !window.pushButton->icon().isNull()
        && !window.pushButton_2->icon().isNull() && !window.pushButton_3->icon().isNull()
        && !window.pushButton_4->icon().isNull();
    std::printf("probe: pictures %d of 7, %s\n", found, shown ? "shown" : "not shown");
    std::printf("probe: working in %s\n", qPrintable(QDir::currentPath()));
    std::printf("probe: video %s\n", qPrintable(window.filename));
    std::fflush(stdout);

    window.pushButton_4->click();
    QElapsedTimer waited;
    waited.start();
    while (!window.pushButton_4->isEnabled() && waited.elapsed() < 300000)
        QTest::qWait(50);
    std::printf("probe: generation ended at %d%%, %d rows\n", window.progressBar->value(),
                tablecells::rows(window.tableWidget));
    std::fflush(stdout);
    window.close();
    return window.progressBar->value() == 100 ? 0 : 1;
}
