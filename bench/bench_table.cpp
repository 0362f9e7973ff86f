// The table with 100,000 rows in the real window (offscreen).
//
// Fill: the rows put in at once, as an import or a generation does. Target:
// <= 1.5 s.
// 删除行 of one row, through its action: each deletion until the events it
// posted have been handled; median and p99 of 200. Target: p99 <= 20 ms.
// Memory of the history: the resident set's growth over those 200 one-row
// deletions, each a step of 撤销. Target: <= 5 MB (4 KB a step would be 0.8).
// A typed cell committed, as the editor commits it: until handled, median
// and p99 of 200. Target: p99 <= 10 ms.
//
// Usage: bench_table [rows, default 100000]

#include "mymainwindow.h"
#include "tablecells.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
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
    const qint64 before = residentKilobytes();
    std::vector<double> deletions;
    QTableView *view = window.tableWidget;
    for (int i = 0; i < 200; ++i) {
        const int row = count / 2;
        view->selectionModel()->clearSelection();
        view->selectRow(row);
        timer.restart();
        window.actionDeleteRow->trigger();
        QApplication::processEvents();
        deletions.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const qint64 grown = residentKilobytes() - before;
    const Figures deleted = figures(deletions);
    std::printf("删除行 of one row: median %.2f ms, p99 %.2f ms (target p99 <= 20)\n", deleted.median, deleted.p99);
    std::printf("resident set after 200 one-row deletions: +%lld kB, %.1f kB a step (target <= 5120 kB)\n",
                static_cast<long long>(grown), double(grown) / 200);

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
