#include "commandline.h"
#include "mymainwindow.h"
#include "settings.h"
#include "startup.h"

#include <QApplication>
#include <cstdio>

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

    // The toolkit aborts without a display; say so instead.
    QString why;
    if (!Startup::displayAvailable(&why)) {
        std::fprintf(stderr,
                     "orvendel-subtitler: no display found (%s): the window cannot open; "
                     "the command line works without one (orvendel-subtitler --help)\n",
                     qUtf8Printable(why));
        return 1;
    }
    QApplication app(argc, argv);
    Startup::WindowStart start = Startup::startwindow(programDir, QCoreApplication::arguments());
    if (!start.window)
        return start.failure;
    return Startup::runWindow(app, std::move(start.window));
}
