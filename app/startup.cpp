#include "startup.h"

#include "mymainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace Startup {

QString programDirectory(const char *argv0, const QString &self)
{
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
    if (oldPath.isEmpty())
        return native;
    return native + QDir::listSeparator() + oldPath;
}

void prependToSearchPath(const QString &folder)
{
    const QString joined = searchPathWith(folder, qEnvironmentVariable("PATH"));
    qputenv("PATH", QFile::encodeName(joined));
}

int runWindow(QApplication &app, std::unique_ptr<MyMainWindow> window)
{
    window->show();
    const int code = app.exec();
    // A job still running may send to the window until it ends.
    window->waitForJobs();
    window.reset();
    return code;
}

} // namespace Startup
