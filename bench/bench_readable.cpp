// Readable rows on a table of 100,000 rows of recognised speech (texts of 4
// to 40 characters with their punctuation, rows of 1 to 6 s, some close
// together, some flashes).
//
// Cutting and checking: every text cut into rows over its time (cutsegment)
// and every row checked against the reading limits. Target: <= 1 s.
// 整理字幕 of the whole table (tidyrows). Target: <= 2 s.
// 拆分行 and 合并行 through their actions in the real window (offscreen) with
// the table filled: each until the events it posted have been handled;
// median and p99 of 100 each. Target: p99 <= 20 ms.
//
// Usage: bench_readable [rows, default 100000]
// Exits 1 when a figure misses its target.

#include "linecut.h"
#include "mymainwindow.h"
#include "readinglimits.h"
#include "subtitletable.h"
#include "tablekeeper.h"
#include "subtitlemodel.h"
#include "tablecells.h"
#include "tidy.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString centis(qint64 ms)
{
    const qint64 c = ms / 10;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", c / 360000, c / 6000 % 60, c / 100 % 60, c % 100);
}

// Texts as a recognition service returns them.
QVector<TimedRow> speechrows(int count)
{
    const QStringList clauses = {
        QStringLiteral("今天下午"), QStringLiteral("我们一起去公园散步"), QStringLiteral("然后再去超市买点水果"),
        QStringLiteral("大家好"), QStringLiteral("欢迎来到我的频道"), QStringLiteral("这个视频讲的是怎么做字幕"),
        QStringLiteral("用iPhone拍的"), QStringLiteral("价格是3.5元"), QStringLiteral("真的吗"), QStringLiteral("好")};
    const QStringList marks = {QStringLiteral("，"), QStringLiteral("。"), QStringLiteral("？"), QString()};
    QRandomGenerator random(28);
    QVector<TimedRow> rows;
    rows.reserve(count);
    qint64 at = 0;
    for (int i = 0; i < count; ++i) {
        QString text;
        const int parts = 1 + random.bounded(4);
        for (int p = 0; p < parts; ++p)
            text += clauses.at(random.bounded(clauses.size())) + marks.at(random.bounded(marks.size()));
        TimedRow row;
        row.startMs = at;
        row.endMs = at + (random.bounded(20) == 0 ? 300 : 1000 + random.bounded(5000));
        row.text = text;
        rows.append(row);
        at = row.endMs + (random.bounded(10) == 0 ? 20 : random.bounded(1500));
    }
    return rows;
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
    bool met = true;

    const QVector<TimedRow> rows = speechrows(count);
    const ReadingLimits limits;
    const LineRules rules{limits.maxLineCharacters, Punctuation::Spaces};
    QElapsedTimer timer;
    timer.start();
    qint64 pieces = 0;
    for (const TimedRow &row : rows)
        pieces += cutsegment(row.text, row.startMs, row.endMs, rules).size();
    const ReadingCheck check = checkrows(rows, limits);
    const double cutting = double(timer.nsecsElapsed()) / 1e6;
    std::printf("cutting %d texts into %lld rows and checking them (%d break a limit): %.0f ms (target <= 1000)\n",
                count, static_cast<long long>(pieces), check.breaking, cutting);
    met = met && cutting <= 1000;

    timer.restart();
    const TidyResult tidied = tidyrows(rows, limits, Punctuation::Spaces);
    const double tidy = double(timer.nsecsElapsed()) / 1e6;
    std::printf("整理字幕 of %d rows (%d split, %d merged, %d times moved): %.0f ms (target <= 2000)\n", count, tidied.split,
                tidied.merged, tidied.adjusted, tidy);
    met = met && tidy <= 2000;

    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QDir().mkpath(QStringLiteral("fonts"));
    AppSettings settings = Settings::defaults();
    settings.font_directory = work.filePath(QStringLiteral("fonts"));
    const JobBody idle = [](const ControlSnapshot &, const JobOutlet &) {};
    MyMainWindow window(settings, idle, idle);
    window.show();
    QApplication::processEvents();
    SubtitleRows filled;
    filled.reserve(count);
    for (const TimedRow &row : rows)
        filled.append({centis(row.startMs), centis(row.endMs), row.text});
    window.filltable(filled);
    window.context().keeper->keeptable(); // the recovery file once, before anything is counted
    QApplication::processEvents();

    QTableView *view = window.tableWidget;
    auto *split = window.findChild<QAction *>(QStringLiteral("actionSplitRow"));
    auto *merge = window.findChild<QAction *>(QStringLiteral("actionMergeRows"));
    std::vector<double> splits;
    std::vector<double> merges;
    for (int i = 0; i < 100; ++i) {
        tablecells::setCurrent(view, count / 2 + i, 2);
        timer.restart();
        split->trigger();
        QApplication::processEvents();
        splits.push_back(double(timer.nsecsElapsed()) / 1e6);
        tablecells::setCurrent(view, count / 4 + i, 2);
        timer.restart();
        merge->trigger();
        QApplication::processEvents();
        merges.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Figures splitFigures = figures(splits);
    const Figures mergeFigures = figures(merges);
    std::printf("拆分行 in a table of %d rows: median %.2f ms, p99 %.2f ms (target p99 <= 20)\n", count,
                splitFigures.median, splitFigures.p99);
    std::printf("合并行 in a table of %d rows: median %.2f ms, p99 %.2f ms (target p99 <= 20)\n", count,
                mergeFigures.median, mergeFigures.p99);
    met = met && splitFigures.p99 <= 20 && mergeFigures.p99 <= 20;
    if (window.context().table->rows().size() != count)
        std::printf("the table holds %lld rows after 100 splits and 100 merges, not %d\n",
                    static_cast<long long>(window.context().table->rows().size()), count);
    return met ? 0 : 1;
}
