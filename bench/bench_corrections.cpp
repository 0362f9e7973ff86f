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

#include "findreplacedialog.h"
#include "mymainwindow.h"
#include "subtitletable.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString centis(qint64 ms)
{
    const qint64 c = ms / 10;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", c / 360000, c / 6000 % 60, c / 100 % 60, c % 100);
}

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Runs `change` `runs` times, undoing it after each; the median in ms.
double timed(MyMainWindow &window, int runs, const std::function<void()> &change, const SubtitleRows &before, bool *changed)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        change();
        QApplication::processEvents();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        *changed = *changed && window.context().table->rows() != before;
        window.findChild<QAction *>(QStringLiteral("actionUndo"))->trigger();
        QApplication::processEvents();
        *changed = *changed && window.context().table->rows() == before;
    }
    return median(ms);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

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
                     QStringLiteral("第%1行字幕，用这个软件测一测表格有多快").arg(i)});
    window.filltable(rows);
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
    const QString list = work.filePath(QStringLiteral("fixes.txt"));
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
