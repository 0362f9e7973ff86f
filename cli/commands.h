#pragma once

#include "arguments.h"
#include "progressprinter.h"
#include "settings.h"
#include "transcoder.h"

#include <QString>
#include <functional>
#include <stdexcept>
#include <stop_token>

// The exit statuses of the command line.
namespace ExitStatus {
inline constexpr int done = 0;        // every video succeeded
inline constexpr int failed = 1;      // some video (or the run itself) failed
inline constexpr int usage = 2;       // the command line asked for nothing the program offers
inline constexpr int interrupted = 130; // Ctrl+C, SIGTERM or SIGHUP stopped the run
} // namespace ExitStatus

// One video could not be done for a reason of the command line's own (an
// output in the way, a file that cannot be written); the message names it.
class CommandError : public std::runtime_error {
public:
    explicit CommandError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// What both commands work with. The working folders' base is set already.
struct CommandContext {
    ProgressPrinter &printer;
    Transcoder &transcoder;
    std::stop_source stop; // requested by an interrupt
};

// Runs the generation job on each video in turn and writes its outputs; a
// video that fails is reported and the next one goes on. Returns
// ExitStatus::done, failed or interrupted.
int runGenerate(const GenerateRequest &request, const AppSettings &settings, CommandContext &context);

// Burns the subtitle file into the video. Returns ExitStatus::done, failed
// or interrupted.
int runBurn(const BurnRequest &request, CommandContext &context);

// Shared by both commands.
namespace CommandSteps {

// Throws CommandError naming the first path at which anything exists (a
// dangling link included).
void refuseExisting(const QStringList &paths);

// Runs `work` for one video under the printer's line: a failure is reported
// on its own line with the exception's message. Returns whether it succeeded.
bool runOne(CommandContext &context, const NamedFile &video, const std::function<QString()> &work);

} // namespace CommandSteps
