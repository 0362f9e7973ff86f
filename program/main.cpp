#include "commandline.h"
#include "mymainwindow.h"
#include "settings.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before anything else: the ffmpeg shipped beside the program comes first.
    const QString programDir = Startup::programDirectory(argc > 0 ? argv[0] : nullptr);
    Startup::prependToSearchPath(programDir);
    // A relative settings path means the folder the program was started from.
    Settings::pinFilePath();

    // generate, burn, --help, --version: the command line, without a window.
    if (CommandLine::wanted(argc, argv))
        return CommandLine::run(argc, argv);

    QApplication app(argc, argv);
    Startup::WindowStart start = Startup::startwindow(programDir, QCoreApplication::arguments());
    if (!start.window)
        return start.failure;
    return Startup::runWindow(app, std::move(start.window));
}
