#pragma once

#include "mymainwindow.h"
#include "settings.h"
#include "subtitlerow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <functional>

// The real window as the benchmarks drive it, and the tables they fill it
// with.
namespace benchsupport {

// Before the QApplication: offscreen unless QT_QPA_PLATFORM names a platform
// (scripts/bench gives some benchmarks an X display).
void offscreenUnlessSet();

// The program's window with the default settings on a fresh working folder,
// the current directory while it lives (with an empty fonts/ for the font
// folder); its jobs do nothing. Not shown yet.
class BenchWindow {
public:
    BenchWindow();
    BenchWindow(const BenchWindow &) = delete;
    BenchWindow &operator=(const BenchWindow &) = delete;

    MyMainWindow &window() { return m_window; }
    QString filePath(const QString &name) const { return m_work.filePath(name); }

private:
    QTemporaryDir m_work;
    AppSettings m_settings;
    MyMainWindow m_window;
};

// `count` rows of 生成字幕's rhythm, one every two seconds lasting
// `lengthMs`, each text `text` with %1 the row's number from 1. 100,000 of
// them is the large table the targets speak of.
SubtitleRows rowsEveryTwoSeconds(int count, qint64 lengthMs, const QString &text);

// Runs `work` and then the events it posted; the milliseconds until the
// event loop is back.
double millisecondsUntilHandled(const std::function<void()> &work);

// Runs the events until `done` says yes; false when `giveUpMs` passed first.
bool runUntil(const std::function<bool()> &done, qint64 giveUpMs = 10000);

} // namespace benchsupport
