#include "commandline.h"
#include "jobwiring.h"
#include "mymainwindow.h"
#include "settings.h"
#include "startup.h"

#include <QApplication>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    // Before anything else: the ffmpeg shipped beside the program comes first.
    Startup::prependToSearchPath(Startup::programDirectory(argc > 0 ? argv[0] : nullptr));

    // generate, burn, --help, --version: the command line, without a window.
    if (CommandLine::wanted(argc, argv))
        return CommandLine::run(argc, argv);

    QApplication app(argc, argv);

    AppSettings settings;
    try {
        settings = Settings::load();
    } catch (const SettingsError &error) {
        std::fprintf(stderr, "orvendel-subtitler: %s\n", error.what());
        return 1;
    }

    JobBodies jobs = wireJobs(settings);
    auto window = std::make_unique<MyMainWindow>(settings, std::move(jobs.generation), std::move(jobs.burnin));
    return Startup::runWindow(app, std::move(window));
}
