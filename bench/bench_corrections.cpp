// Corrections of a 100,000-row table in the real window (offscreen), each
// through its dialog or action until its step of 撤销 is made and the events
// it posted are handled; the median of five runs, undone in between.
//
// 全部替换 of a plain rule that changes every row. Target: <= 0.5 s.
// 应用替换表 of a 200-rule list (180 plain words, 20 regular expressions, a
// few of them matching). Target: <= 2 s.
// 转为繁体 (OpenCC's s2twp, Taiwan's words) of every row. Target: <= 2 s.
//
// Usage: bench_corrections [rows, default 100000] [runs, default 5]

#include "benchfigures.h"
#include "benchwindow.h"
#include "findreplacedialog.h"
#include "mymainwindow.h"
#include "subtitletable.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The 200 rules: words the recognition gets wrong, most of them nowhere in
// these rows, and expressions over the texts' shapes.
QByteArray replacelist()
{
    QByteArray list = "# 200 条规则\n";
    for (int i = 0; i < 180; ++i)
        list += QStringLiteral("错词%1=>正词%1\n").arg(i).toUtf8();
    list += "表格=>表单\n";
    for (int i = 0; i < 19; ++i)
        list += QStringLiteral("re:(测)一(测)(%1)?=>\\1了\\2\n").arg(i).toUtf8();
    return list;
}

// Runs `change` `runs` times, undoing it after each; the median in ms.
double timed(MyMainWindow &window, int runs, const std::function<void()> &change, const SubtitleRows &before, bool *changed)
{
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        ms.push_back(benchsupport::millisecondsUntilHandled(change));
        *changed = *changed && window.context().table->rows() != before;
        window.findChild<QAction *>(QStringLiteral("actionUndo"))->trigger();
        QApplication::processEvents();
        *changed = *changed && window.context().table->rows() == before;
    }
    return benchsupport::median(ms);
}

} // namespace

int main(int argc, char *argv[])
{
    benchsupport::offscreenUnlessSet();
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    benchsupport::BenchWindow bench;
    MyMainWindow &window = bench.window();
    window.show();
    QApplication::processEvents();

    window.filltable(
        benchsupport::rowsEveryTwoSeconds(count, 1800, QStringLiteral("第%1行字幕，用这个软件测一测表格有多快")));
    QApplication::processEvents();
    const SubtitleRows before = window.context().table->rows();
    bool ok = true;

    // 全部替换 in its dialog.
    window.findChild<QAction *>(QStringLiteral("actionReplace"))->trigger();
    QApplication::processEvents();
    auto *dialog = window.findChild<FindReplaceDialog *>();
    dialog->findText->setText(QStringLiteral("字幕"));
    dialog->replaceText->setText(QStringLiteral("字幕条"));
    bool changed = true;
    const double replaced = timed(window, runs, [dialog] { dialog->replaceAll->click(); }, before, &changed);
    dialog->close();
    std::printf("全部替换 of a plain rule over %d rows (each changed): %.0f ms (target <= 500)%s\n", count, replaced,
                changed ? "" : " -- the rows did not change and come back");
    ok = ok && changed && replaced <= 500;

    // 应用替换表 through its file dialog.
    const QString list = bench.filePath(QStringLiteral("fixes.txt"));
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly) || file.write(replacelist()) < 0 || !file.flush())
        return 2;
    file.close();
    changed = true;
    const double listed = timed(
        window, runs,
        [&window, &list] {
            window.findChild<QAction *>(QStringLiteral("actionApplyReplaceList"))->trigger();
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *files = qobject_cast<QFileDialog *>(widget); files && files->isVisible()) {
                    files->selectFile(list);
                    static_cast<QDialog *>(files)->accept();
                }
        },
        before, &changed);
    std::printf("应用替换表 of 200 rules over %d rows: %.0f ms (target <= 2000)%s\n", count, listed,
                changed ? "" : " -- the rows did not change and come back");
    ok = ok && changed && listed <= 2000;

    // 转为繁体 with Taiwan's words, every row.
    changed = true;
    const double converted = timed(
        window, runs, [&window] { window.findChild<QAction *>(QStringLiteral("actionScript_s2twp"))->trigger(); }, before,
        &changed);
    std::printf("转为繁体 (s2twp) of %d rows: %.0f ms (target <= 2000)%s\n", count, converted,
                changed ? "" : " -- the rows did not change and come back");
    ok = ok && changed && converted <= 2000;
    return ok ? 0 : 1;
}
