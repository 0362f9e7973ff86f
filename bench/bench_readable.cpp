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

#include "assdocument.h"
#include "benchfigures.h"
#include "benchwindow.h"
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
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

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

} // namespace

int main(int argc, char *argv[])
{
    benchsupport::offscreenUnlessSet();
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
    const double cutting = benchsupport::millisecondsOf(timer);
    std::printf("cutting %d texts into %lld rows and checking them (%d break a limit): %.0f ms (target <= 1000)\n",
                count, static_cast<long long>(pieces), check.breaking, cutting);
    met = met && cutting <= 1000;

    timer.restart();
    const TidyResult tidied = tidyrows(rows, limits, Punctuation::Spaces);
    const double tidy = benchsupport::millisecondsOf(timer);
    std::printf("整理字幕 of %d rows (%d split, %d merged, %d times moved): %.0f ms (target <= 2000)\n", count, tidied.split,
                tidied.merged, tidied.adjusted, tidy);
    met = met && tidy <= 2000;

    benchsupport::BenchWindow bench;
    MyMainWindow &window = bench.window();
    window.show();
    QApplication::processEvents();
    SubtitleRows filled;
    filled.reserve(count);
    for (const TimedRow &row : rows)
        filled.append({AssDocument::centitext(row.startMs), AssDocument::centitext(row.endMs), row.text});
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
        splits.push_back(benchsupport::millisecondsUntilHandled([split] { split->trigger(); }));
        tablecells::setCurrent(view, count / 4 + i, 2);
        merges.push_back(benchsupport::millisecondsUntilHandled([merge] { merge->trigger(); }));
    }
    const benchsupport::Spread splitFigures = benchsupport::spread(splits);
    const benchsupport::Spread mergeFigures = benchsupport::spread(merges);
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
