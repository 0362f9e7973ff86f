#pragma once

#include <QString>
#include <memory>

class QApplication;
class MyMainWindow;

namespace Startup {

// The folder that holds the running program: from the link `self` (the
// kernel's /proc/self/exe) where the system has it, else from argv[0] made
// absolute.
QString programDirectory(const char *argv0, const QString &self = QStringLiteral("/proc/self/exe"));

// `folder` in front of `oldPath`, joined with the platform's separator; an
// empty old value gives `folder` alone (an empty entry would mean ".").
QString searchPathWith(const QString &folder, const QString &oldPath);

// Puts `folder` in front of the PATH of this process, so that the ffmpeg
// shipped beside the program is found before any other.
void prependToSearchPath(const QString &folder);

// Shows the window and runs the event loop; when the loop has returned, waits
// for every job thread, destroys the window and returns the loop's exit code.
int runWindow(QApplication &app, std::unique_ptr<MyMainWindow> window);

} // namespace Startup
