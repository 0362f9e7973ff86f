/*
 * Prepares the surroundings of the program, makes its window and runs it. startwindow takes the
 * steps in order: fix the video path, settle in the working folder, claim a work slot there, load
 * the settings, then build the window around a store shared with the jobs. A step that fails says
 * why on stderr and returns failure 1 with no window. runWindow then shows the window and outlasts
 * the jobs.
 */
#include "startup.h"

#include "jobwiring.h"
#include "mymainwindow.h"
#include "settings.h"
#include "sharedsettings.h"
#include "workslot.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <xcb/xcb.h>

namespace Startup {

QString programDirectory(const char *argv0, const QString &self)
{
    // exists() follows links, so a dangling one falls through to argv0. That is resolved against
    // the current folder: bin/prog started in /opt gives /opt/bin.
    const QFileInfo link(self);
    if (link.exists()) {
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty())
            return QFileInfo(target).absolutePath();
    }
    if (argv0 == nullptr || *argv0 == '\0')
        return QDir::currentPath();
    return QFileInfo(QFile::decodeName(argv0)).absolutePath();
}

QString searchPathWith(const QString &folder, const QString &oldPath)
{
    const QString native = QDir::toNativeSeparators(folder);
    // No separator after the folder when the old path is empty: on Unix an empty entry in PATH
    // means the current folder.
    if (oldPath.isEmpty())
        return native;
    return native + QDir::listSeparator() + oldPath;
}

void prependToSearchPath(const QString &folder)
{
    const QString joined = searchPathWith(folder, qEnvironmentVariable("PATH"));
    qputenv("PATH", QFile::encodeName(joined));
}

Placement placementFor(const QString &programDir, const QString &dataHome)
{
    Placement placement;
    // Cleaned of its dots because settleIn compares it as text with a link's target:
    // /usr/bin/../share must read /usr/share to match.
    const QString shared = QDir::cleanPath(programDir + QStringLiteral("/../share/orvendel-subtitler/system"));
    // Both signs are needed, the pictures folder and a program folder named bin; otherwise
    // everything stays in the current folder.
    if (QFileInfo(shared).isDir() && QFileInfo(programDir).fileName() == QLatin1String("bin")) {
        placement.installed = true;
        placement.pictures = shared;
        placement.workFolder = QDir::cleanPath(dataHome + QStringLiteral("/OrvendelAI"));
    } else {
        placement.pictures = QDir::current().absoluteFilePath(QStringLiteral("system"));
        placement.workFolder = QDir::currentPath();
    }
    return placement;
}

Placement placementFor(const QString &programDir)
{
    return placementFor(programDir, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

// Changes nothing unless installed. Otherwise it makes the working folder current, which later
// steps rely on when they ask for QDir::currentPath.
bool settleIn(const Placement &placement)
{
    if (!placement.installed)
        return true;
    const QString folder = placement.workFolder;
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder)) {
        std::fprintf(stderr, "orvendel-subtitler: cannot work in %s\n", qUtf8Printable(folder));
        return false;
    }
    // ./system shows the installed pictures; a link left by an earlier
    // version (or pointing elsewhere) is renewed, anything else is the
    // user's and stays.
    const QString system = QDir(folder).filePath(QStringLiteral("system"));
    const QFileInfo found(system);
    // Removes the link itself, not the folder it points to.
    if (found.isSymLink() && found.symLinkTarget() != placement.pictures)
        QFile::remove(system);
    // Looked up afresh, since found may hold what was there before the removal. exists() is false
    // for a dangling link, hence the second test.
    if (!QFileInfo(system).exists() && !QFileInfo(system).isSymLink())
        QFile::link(placement.pictures, system);
    return true;
}

bool displayAvailable(QString *why)
{
    // Options after the colon are cut off: vnc:size=800x600 gives vnc.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
    if (platform.startsWith(QLatin1String("wayland"))) {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return true;
        *why = QStringLiteral("WAYLAND_DISPLAY is not set");
        return false;
    }
    if (!platform.isEmpty() && platform != QLatin1String("xcb"))
        return true; // offscreen, vnc, eglfs...: nothing to find beforehand
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        *why = QStringLiteral("DISPLAY is not set");
        return false;
    }
    // Talks to the X server directly and so needs no QApplication. xcb_connect returns an object
    // even on failure, so the error must be asked for, and it is disconnected either way.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool open = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!open)
        *why = QStringLiteral("the display %1 cannot be opened").arg(qEnvironmentVariable("DISPLAY"));
    return open;
}

QString videoArgument(const QStringList &arguments)
{
    // Starts at 1 to pass over the program's name; the first argument that is neither empty nor
    // led by a dash is taken.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (!argument.isEmpty() && !argument.startsWith(QLatin1Char('-')))
            return QFileInfo(argument).absoluteFilePath();
    }
    return {};
}

WindowStart startwindow(const QString &programDir, const QStringList &arguments)
{
    WindowStart start;
    // Made absolute before the working folder may become the current one.
    const QString video = videoArgument(arguments);
    if (!settleIn(placementFor(programDir))) {
        start.failure = 1;
        return start;
    }
    QString why;
    // Comes after settleIn, so the slot is claimed in the folder the program will work in.
    start.slot = WorkSlot::claim(QDir::currentPath(), &why);
    if (!start.slot) {
        std::fprintf(stderr, "orvendel-subtitler: cannot work in %s: %s\n", qUtf8Printable(QDir::currentPath()),
                     qUtf8Printable(why));
        start.failure = 1;
        return start;
    }
    start.slot->apply();
    AppSettings settings;
    try {
        settings = Settings::load();
    } catch (const SettingsError &error) {
        std::fprintf(stderr, "orvendel-subtitler: %s\n", error.what());
        start.failure = 1;
        return start;
    }
    // Shared by the window, whose 设置 replaces them, and the jobs, which
    // take them as each starts.
    auto store = std::make_shared<SharedSettings>(settings);
    JobBodies jobs = wireJobs(store);
    start.window = std::make_unique<MyMainWindow>(store, std::move(jobs.generation), std::move(jobs.burnin),
                                                  std::move(jobs.mux));
    if (!video.isEmpty())
        start.window->choosevideo(video);
    return start;
}

// Takes the window over and returns the event loop's exit code once the jobs have ended.
int runWindow(QApplication &app, std::unique_ptr<MyMainWindow> window)
{
    window->show();
    const int code = app.exec();
    // A job still running may send to the window until it ends.
    window->waitForJobs();
    // Destroyed here, while app still lives: a widget must not outlive its QApplication.
    window.reset();
    return code;
}

} // namespace Startup
