#pragma once

#include "arguments.h"
#include "progressprinter.h"
#include "settings.h"
#include "transcoder.h"

#include <QString>
#include <stdexcept>
#include <stop_token>

// The exit statuses of the command line.
namespace ExitStatus {
inline constexpr int done = 0;        // every video succeeded
inline constexpr int failed = 1;      // some video (or the run itself) failed
inline constexpr int usage = 2;       // the command line asked for nothing the program offers
inline constexpr int limitsBroken = 3; // check: some row breaks a reading limit
inline constexpr int interrupted = 130; // Ctrl+C, SIGTERM or SIGHUP stopped the run
} // namespace ExitStatus

// One video (or file) could not be done for a reason of the command line's own (an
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
    AppSettings settings;  // read when the command needs them (generate, convert --tidy)
};

// Runs the generation job on each video in turn and writes its outputs; a
// video that fails is reported and the next one goes on. Returns
// ExitStatus::done, failed or interrupted.
int runGenerate(const GenerateRequest &request, const AppSettings &settings, CommandContext &context);

// Burns the subtitle file into the video, saying first how the file was
// read (see importReport); the encoder as the settings say, with the
// request's options over them. Returns ExitStatus::done, failed or
// interrupted.
int runBurn(const BurnRequest &request, const AppSettings &settings, CommandContext &context);

// Puts the subtitle file into a copy of the video without re-encoding it
// (封装字幕), saying first how the file was read; the font attached from the
// settings' font_directory, the track's language from subtitle_language.
// Never writes over the video, the subtitle file or (without --overwrite)
// an existing output. Returns ExitStatus::done, failed or interrupted.
int runMux(const MuxRequest &request, const AppSettings &settings, CommandContext &context);

// Reads the input as 导入字幕 reads it, says how (see importReport), and
// writes its rows to the output, whole: SubRip, or the styled document in
// the window's starting style. Never writes over the input, nor over an
// existing output without --overwrite. With --tidy, 整理字幕 goes over the
// rows first with the context's settings, its report on the standard error
// stream. Returns ExitStatus::done or failed.
int runConvert(const ConvertRequest &request, CommandContext &context);
