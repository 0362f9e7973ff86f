// The table with 100,000 rows in the real window (offscreen), driven as a
// user drives it: its actions, its file dialog, keys into a cell's editor.
//
// 导入字幕 of a 100,000-row SubRip file, UTF-8 and GB18030 (told by the
// detector): from the file dialog's answer until the rows are in the table
// and the event loop is back (the file read, the encoding told, the entries
// read, the rows into the model and the view). Target: <= 1.5 s each.
// 删除行 of one row, through its action: each deletion until the events it
// posted have been handled; median and p99 of 200. Target: p99 <= 20 ms.
// Memory of the history: the resident set's growth over those 200 one-row
// deletions, each a step of 撤销 (target: <= 5 MB), and the heap in use, which
// leaves out pages kept from the recovery file written meanwhile (target:
// <= 4 kB a step).
// A typed key, at a fast typist's pace (one every 80 ms): F2 opens a text
// cell's editor, characters are typed into it and Return commits the edit
// after every 10 (one step of the history each); every key from when it was
// due until it has been handled and the event loop is back, so that a key
// due while the loop is busy (the recovery file's autosave falls due two
// seconds after an edit) waits as a user's would. Median and p99 of 400
// keys. Target: p99 <= 10 ms.
//
// Prints its figures against the targets; exits 1 when one is missed.
//
// Usage: bench_table [rows, default 100000] [deletions, default 200] [keys, default 400]

#include "benchfigures.h"
#include "benchwindow.h"
#include "mymainwindow.h"
#include "recoveryfile.h"
#include "tablecells.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QTableView>
#include <QTest>
#include <QTextCodec>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

bool missed = false;

void report(bool met, const char *format, ...) __attribute__((format(printf, 2, 3)));
void report(bool met, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf(met ? "\n" : "  MISSED\n");
    missed = missed || !met;
}

// The heap in use: what the history keeps, without the pages a transient
// allocation (the recovery file written meanwhile) left to the process.
qint64 heapKilobytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

QString srtTime(qint64 ms)
{
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

// A SubRip file as editors write them: CR LF, two-second entries, a
// Chinese line each, now and then two lines.
QString subripText(int count)
{
    QString text;
    text.reserve(count * 80);
    for (int i = 0; i < count; ++i) {
        const qint64 start = qint64(i) * 2000;
        text += QString::number(i + 1) + QStringLiteral("\r\n") + srtTime(start) + QStringLiteral(" --> ")
            + srtTime(start + 1800) + QStringLiteral("\r\n") + QStringLiteral("第%1行字幕，用来测一测表格有多快").arg(i)
            + (i % 7 == 0 ? QStringLiteral("\r\n第二行") : QString()) + QStringLiteral("\r\n\r\n");
    }
    return text;
}

template <typename Widget>
Widget *visibleTopLevel(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *found = qobject_cast<Widget *>(widget);
        if (found && found->isVisible() && found->windowTitle() == title)
            return found;
    }
    return nullptr;
}

// 导入字幕 through its action and its dialog; the time from the dialog's
// answer until the table holds the rows and the loop is back. -1 when the
// rows never came.
double importThroughTheDialog(QAction *import, QTableView *view, const QString &path, int rows)
{
    import->trigger();
    QFileDialog *dialog = nullptr;
    if (!benchsupport::runUntil([&] { return (dialog = visibleTopLevel<QFileDialog>(QStringLiteral("导入字幕"))); },
                                30000))
        return -1;
    dialog->selectFile(path);
    QApplication::processEvents();
    const double ms = benchsupport::millisecondsUntilHandled([dialog] { static_cast<QDialog *>(dialog)->accept(); });
    return tablecells::rows(view) == rows ? ms : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    benchsupport::offscreenUnlessSet();
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const int keyCount = argc > 3 ? std::max(100, std::atoi(argv[3])) : 400;

    benchsupport::BenchWindow bench;
    MyMainWindow &window = bench.window();
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    auto *view = window.findChild<QTableView *>(QStringLiteral("tableWidget"));
    auto *import = window.findChild<QAction *>(QStringLiteral("actionImport"));
    auto *deleteRow = window.findChild<QAction *>(QStringLiteral("actionDeleteRow"));
    if (!view || !import || !deleteRow) {
        std::fprintf(stderr, "bench_table: the window has no table view, 导入字幕 or 删除行\n");
        return 1;
    }

    // 导入字幕, UTF-8 and then GB18030: the second replaces the first.
    const QString text = subripText(count);
    const QString utf8 = bench.filePath(QStringLiteral("utf8.srt"));
    const QString gb18030 = bench.filePath(QStringLiteral("gb18030.srt"));
    {
        QFile file(utf8);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return 1;
        QFile other(gb18030);
        if (!other.open(QIODevice::WriteOnly) || other.write(QTextCodec::codecForName("GB18030")->fromUnicode(text)) < 0)
            return 1;
        std::printf("the SubRip file of %d rows: %lld bytes in UTF-8\n", count, static_cast<long long>(file.size()));
    }
    for (const auto &[name, path] : {std::pair{"UTF-8", utf8}, std::pair{"GB18030", gb18030}}) {
        const double ms = importThroughTheDialog(import, view, path, count);
        if (ms < 0) {
            std::fprintf(stderr, "bench_table: the import of %s never filled the table\n", qUtf8Printable(path));
            return 1;
        }
        report(ms <= 1500, "导入字幕 of %d rows of %s SubRip: %.0f ms (target <= 1500)", count, name, ms);
    }

    // The recovery file once, before anything is counted: its autosave
    // comes two seconds after the import's change.
    const QString recovery = RecoveryFile::path();
    benchsupport::runUntil([&] { return QFileInfo::exists(recovery); }, 30000);

    // One row at a time from the middle, each a step of the history. The
    // first deletions from the middle make the row header keep each row's
    // section (a few MB, once); the style's cache of painted header sections
    // (up to 10 MB, whatever the rows) is no part of the history either.
    for (int i = 0; i < 10; ++i) {
        view->selectionModel()->clearSelection();
        view->selectRow(count / 2);
        deleteRow->trigger();
        QApplication::processEvents();
    }
    QPixmapCache::clear();
    const qint64 before = benchsupport::residentKilobytes();
    const qint64 heapBefore = heapKilobytes();
    std::vector<double> deletions;
    for (int i = 0; i < steps; ++i) {
        view->selectionModel()->clearSelection();
        view->selectRow(count / 2);
        deletions.push_back(benchsupport::millisecondsUntilHandled([deleteRow] { deleteRow->trigger(); }));
    }
    QPixmapCache::clear();
    const qint64 grown = benchsupport::residentKilobytes() - before;
    const qint64 heapGrown = heapKilobytes() - heapBefore;
    const benchsupport::Spread deleted = benchsupport::spread(deletions);
    report(deleted.p99 <= 20, "删除行 of one row: median %.2f ms, p99 %.2f ms (target p99 <= 20)", deleted.median,
           deleted.p99);
    report(grown <= 5120 * steps / 200, "resident set after %d one-row deletions: +%lld kB (target <= %d kB)", steps,
           static_cast<long long>(grown), 5120 * steps / 200);
    report(double(heapGrown) / steps <= 4, "heap in use after them: +%lld kB, %.2f kB a step (target <= 4 kB a step)",
           static_cast<long long>(heapGrown), double(heapGrown) / steps);

    // Typing into text cells from the middle of the table at a fast
    // typist's pace, 10 keys to an edit: F2 opens the editor, Return commits
    // it. Each key is due at its time; the loop may be busy then (the
    // autosave of the recovery file comes two seconds after an edit), and
    // the key waits as a user's would: its round trip runs from when it was
    // due until it has been handled and the loop is back.
    constexpr int gapMs = 80;
    std::vector<double> keys;
    keys.reserve(size_t(keyCount));
    const int firstRow = count / 4;
    int row = firstRow;
    int inEdit = -1; // keys typed into the open editor; -1: none open
    QString failure;
    QElapsedTimer clock;
    QTimer next;
    next.setSingleShot(true);
    next.setTimerType(Qt::PreciseTimer);
    const auto press = [&] {
        const double due = double(keys.size()) * gapMs;
        QWidget *target = nullptr;
        Qt::Key key = Qt::Key_F2;
        if (inEdit < 0) {
            tablecells::setCurrent(view, row++, 2);
            target = view;
        } else {
            target = view->viewport()->findChild<QLineEdit *>();
            key = inEdit == 10 ? Qt::Key_Return : Qt::Key(Qt::Key_A + inEdit);
        }
        if (!target) {
            failure = QStringLiteral("F2 opened no editor");
            QApplication::quit();
            return;
        }
        QTest::keyClick(target, key, Qt::NoModifier);
        QApplication::processEvents();
        keys.push_back(double(clock.nsecsElapsed()) / 1e6 - due);
        if (key == Qt::Key_F2) {
            // Typing goes on after the cell's text.
            if (auto *editor = view->viewport()->findChild<QLineEdit *>())
                editor->end(false);
            inEdit = 0;
        } else {
            inEdit = key == Qt::Key_Return ? -1 : inEdit + 1;
        }
        if (int(keys.size()) >= keyCount) {
            QApplication::quit();
            return;
        }
        // Rounded up: a timer started for the whole milliseconds left would
        // press the key before it is due.
        next.start(std::max(0, int(std::ceil(double(keys.size()) * gapMs - double(clock.nsecsElapsed()) / 1e6))));
    };
    QObject::connect(&next, &QTimer::timeout, press);
    clock.start();
    next.start(0);
    QApplication::exec();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "bench_table: %s\n", qUtf8Printable(failure));
        return 1;
    }
    const QString typed = tablecells::text(view, firstRow, 2);
    if (!typed.endsWith(QStringLiteral("abcdefghij"))) {
        std::fprintf(stderr, "bench_table: the typed keys did not reach the row: \"%s\"\n", qUtf8Printable(typed));
        return 1;
    }
    const benchsupport::Spread typedKeys = benchsupport::spread(keys);
    report(typedKeys.p99 <= 10, "a typed key, %d of them %d ms apart in %d edits: median %.2f ms, p99 %.2f ms, worst %.1f ms "
                                "(target p99 <= 10)",
           keyCount, gapMs, row - firstRow, typedKeys.median, typedKeys.p99, typedKeys.worst);
    return missed ? 1 : 0;
}
