#include "commandline.h"

#include "arguments.h"
#include "checkcommand.h"
#include "commands.h"
#include "interrupts.h"
#include "progressprinter.h"
#include "settings.h"
#include "transcoder.h"
#include "workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

void writeTo(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int usageError(const QString &message)
{
    writeTo(stderr, QStringLiteral("orvendel-subtitler: %1\n\n").arg(message) + CommandArguments::usage());
    return ExitStatus::usage;
}

int runFailure(const QString &message)
{
    writeTo(stderr, QStringLiteral("orvendel-subtitler: %1\n").arg(message));
    return ExitStatus::failed;
}

// The jobs trace their inner steps (the detector's frames, the service's
// replies) on the standard output for the window's terminal; a batch keeps
// that stream clean. Progress and failures go to the standard error.
void quietTraces()
{
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
}

// A fresh private folder under the system's temporary folder holds every
// working folder of the run; it goes when the run ends, whatever the end.
int runCommand(const CommandRequest &request)
{
    AppSettings settings;
    // convert needs no settings; the others read theirs (burn its encoder
    // and look).
    if (request.kind != CommandRequest::Kind::Convert || request.convert.tidy) {
        try {
            settings = Settings::load();
        } catch (const SettingsError &error) {
            return runFailure(QString::fromUtf8(error.what()));
        }
        for (const QString &warning : settings.warnings)
            writeTo(stderr, QStringLiteral("orvendel-subtitler: warning: %1\n").arg(warning));
    }

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/orvendel-subtitler-XXXXXX"));
    if (!work.isValid())
        return runFailure(QStringLiteral("cannot make a working folder in %1: %2")
                              .arg(QDir::tempPath(), work.errorString()));
    Workspace::setBase(work.path());
    quietTraces();

    int status = ExitStatus::failed;
    const std::stop_source stop; // requested by an interrupt, and by nothing else
    {
        ProgressPrinter printer(STDERR_FILENO, ::isatty(STDERR_FILENO) == 1);
        Transcoder transcoder;
        // Whatever a child says that the jobs do not read themselves stays
        // out of the progress lines.
        transcoder.setlog(work.filePath(QStringLiteral("ffmpeg.log")));
        CommandContext context{printer, transcoder, stop, settings};
        const InterruptWatch watch(stop, [&printer](int) {
            printer.message(QStringLiteral("orvendel-subtitler: interrupted; stopping"));
        });
        try {
            switch (request.kind) {
            case CommandRequest::Kind::Generate:
                status = runGenerate(request.generate, settings, context);
                break;
            case CommandRequest::Kind::Burn:
                status = runBurn(request.burn, settings, context);
                break;
            case CommandRequest::Kind::Convert:
                status = runConvert(request.convert, context);
                break;
            case CommandRequest::Kind::Mux:
                status = runMux(request.mux, settings, context);
                break;
            case CommandRequest::Kind::Help:
            case CommandRequest::Kind::Version:
            case CommandRequest::Kind::Check:
                break;
            }
        } catch (const std::exception &error) {
            printer.message(QStringLiteral("orvendel-subtitler: %1").arg(QString::fromUtf8(error.what())));
        }
        // The jobs have ended their ffmpeg already; this is the last word.
        transcoder.stopchildren();
    }
    if (!work.remove())
        runFailure(QStringLiteral("could not remove the working folder %1").arg(work.path()));
    // The watch has ended: a signal that came while it ran, however late, has
    // requested the stop by now.
    return stop.stop_requested() ? ExitStatus::interrupted : status;
}

} // namespace

namespace CommandLine {

bool wanted(int argc, char *argv[])
{
    return argc > 1 && argv[1] != nullptr && CommandArguments::wanted(QString::fromLocal8Bit(argv[1]));
}

int run(int argc, char *argv[])
{
    // Before any thread exists, so that every thread inherits the mask.
    Interrupts::block();
    // A reader of the progress that goes away (| head) must not end the run
    // before it has cleaned up; the lost lines are simply not written.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);

    CommandRequest request;
    try {
        request = CommandArguments::parse(app.arguments().mid(1), QDir::currentPath());
    } catch (const UsageError &error) {
        return usageError(QString::fromUtf8(error.what()));
    }
    switch (request.kind) {
    case CommandRequest::Kind::Help:
        writeTo(stdout, CommandArguments::usage());
        return ExitStatus::done;
    case CommandRequest::Kind::Version:
        writeTo(stdout, QStringLiteral("orvendel-subtitler %1\n").arg(QStringLiteral(SUBTITLER_VERSION)));
        return ExitStatus::done;
    case CommandRequest::Kind::Check:
        // Nothing to work on: its lines go to the standard output.
        return runCheck(request.check);
    case CommandRequest::Kind::Generate:
    case CommandRequest::Kind::Burn:
    case CommandRequest::Kind::Convert:
    case CommandRequest::Kind::Mux:
        break;
    }
    return runCommand(request);
}

} // namespace CommandLine
