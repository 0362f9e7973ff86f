#pragma once

#include "workslot.h"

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

// Where the window works. A program installed as a package keeps its
// pictures under <prefix>/share/orvendel-subtitler beside its bin folder and
// works in a folder of the user's own; one run from the build tree, or
// copied anywhere with its system/ pictures, works in the current directory
// as it always has.
struct Placement {
    bool installed = false;
    QString pictures;   // the folder holding the window's pictures
    QString workFolder; // where cache, wavcache, 字幕 and 新视频 go
};

// Decided from the program's own folder, never from the current directory.
// `dataHome` is the user's data folder ($XDG_DATA_HOME, ~/.local/share).
Placement placementFor(const QString &programDir, const QString &dataHome);
Placement placementFor(const QString &programDir);

// For an installed program: makes the user's working folder, lets it show
// the pictures as ./system (a link to the installed ones) and makes it the
// current directory, so that every path of the window and the jobs lies
// there. Returns false, with a line on stderr, when it cannot; a program
// that is not installed is left as it is.
bool settleIn(const Placement &placement);

// The video named on the command line (the desktop's "open with"), made
// absolute against the current directory; empty when there is none.
QString videoArgument(const QStringList &arguments);

// Whether the window can be shown here: the toolkit's platform (xcb unless
// QT_QPA_PLATFORM says otherwise) finds its display. Without one the toolkit
// would abort; the program says so and ends instead. `why` says what is missing.
bool displayAvailable(QString *why);

// What the program does between its application object and its event loop:
// settles in its working folder, claims a slot there (windows sharing the
// folder never touch each other's job files), reads the settings, builds the
// window over the program's job bodies and chooses a video named on the
// command line.
// On failure (a line on stderr) `window` is empty and `failure` the exit code.
struct WindowStart {
    std::unique_ptr<WorkSlot> slot; // held while the window runs
    std::unique_ptr<MyMainWindow> window;
    int failure = 0;
};
WindowStart startwindow(const QString &programDir, const QStringList &arguments);

// Shows the window and runs the event loop; when the loop has returned, waits
// for every job thread, destroys the window and returns the loop's exit code.
int runWindow(QApplication &app, std::unique_ptr<MyMainWindow> window);

} // namespace Startup
