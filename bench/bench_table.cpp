// The table with 100,000 rows in the real window (offscreen).
//
// Fill: the rows put in at once, as an import or a generation does. Target:
// <= 1.5 s.
// 删除行 of one row, through its action: each deletion until the events it
// posted have been handled; median and p99 of 200. Target: p99 <= 20 ms.
// Memory of the history: the resident set's growth over those 200 one-row
// deletions, each a step of 撤销 (target: <= 5 MB), and the heap in use, which
// leaves out pages kept from the recovery file written meanwhile (target:
// <= 4 kB a step).
// A typed cell committed, as the editor commits it: until handled, median
// and p99 of 200. Target: p99 <= 10 ms.
//
// Usage: bench_table [rows, default 100000] [deletions, default 200]

#include "mymainwindow.h"
#include "tablecells.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPixmapCache>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

qint64 residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

QString centis(qint64 ms)
{
    const qint64 c = ms / 10;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", c / 360000, c / 6000 % 60, c / 100 % 60, c % 100);
}

// The heap in use: what the history keeps, without the pages a transient
// allocation (the recovery file written meanwhile) left to the process.
qint64 heapKilobytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

struct Figures {
    double median = 0;
    double p99 = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.at(std::min(ms.size() - 1, ms.size() * 99 / 100))};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QDir().mkpath(QStringLiteral("fonts"));
    AppSettings settings = Settings::defaults();
    settings.font_directory = work.filePath(QStringLiteral("fonts"));
    const JobBody idle = [](const ControlSnapshot &, const JobOutlet &) {};
    MyMainWindow window(settings, idle, idle);
    window.show();
    QApplication::processEvents();

    SubtitleRows rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append({centis(qint64(i) * 2000), centis(qint64(i) * 2000 + 1800),
                     QStringLiteral("第%1行字幕，用来测一测表格有多快").arg(i)});

    QElapsedTimer timer;
    timer.start();
    window.filltable(rows);
    QApplication::processEvents();
    const double fill = double(timer.nsecsElapsed()) / 1e6;
    std::printf("fill of %d rows: %.0f ms (target <= 1500)\n", count, fill);

    // One row at a time from the middle, each a step of the history.
    window.keeptable(); // the recovery file once, before anything is counted
    QApplication::processEvents();
    // The first deletions from the middle make the row header keep each
    // row's section (a few MB, once); the style's cache of painted header
    // sections (up to 10 MB, whatever the rows) is no part of the history
    // either.
    QTableView *view = window.tableWidget;
    for (int i = 0; i < 10; ++i) {
        view->selectionModel()->clearSelection();
        view->selectRow(count / 2);
        window.actionDeleteRow->trigger();
        QApplication::processEvents();
    }
    QPixmapCache::clear();
    const qint64 before = residentKilobytes();
    const qint64 heapBefore = heapKilobytes();
    std::vector<double> deletions;
    for (int i = 0; i < steps; ++i) {
        const int row = count / 2;
        view->selectionModel()->clearSelection();
        view->selectRow(row);
        timer.restart();
        window.actionDeleteRow->trigger();
        QApplication::processEvents();
        deletions.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    QPixmapCache::clear();
    const qint64 grown = residentKilobytes() - before;
    const qint64 heapGrown = heapKilobytes() - heapBefore;
    const Figures deleted = figures(deletions);
    std::printf("删除行 of one row: median %.2f ms, p99 %.2f ms (target p99 <= 20)\n", deleted.median, deleted.p99);
    std::printf("resident set after %d one-row deletions: +%lld kB (target <= 5120 kB for 200)\n", steps,
                static_cast<long long>(grown));
    std::printf("heap in use after them: +%lld kB, %.2f kB a step (target <= 4 kB a step)\n",
                static_cast<long long>(heapGrown), double(heapGrown) / steps);

    std::vector<double> typed;
    for (int i = 0; i < 200; ++i) {
        timer.restart();
        tablecells::settext(view, 1000 + i, 2, QStringLiteral("改过的第%1行").arg(i));
        QApplication::processEvents();
        typed.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Figures keys = figures(typed);
    std::printf("a typed cell committed: median %.2f ms, p99 %.2f ms (target p99 <= 10)\n", keys.median, keys.p99);
    return 0;
}
