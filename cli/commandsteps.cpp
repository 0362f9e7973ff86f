/*
 * Steps for running a command: a guard for existing outputs, and a wrapper that turns one video's
 * work into a closing line and a bool.
 */
#include "commands.h"

#include <QFile>
#include <filesystem>
#include <system_error>

namespace CommandSteps {

void refuseExisting(const QStringList &paths)
{
    for (const QString &path : paths) {
        std::error_code error;
        // Looks at a link itself, not its target, so a dangling link counts as existing; with the
        // error code, a failed lookup yields none instead of throwing.
        const auto kind = std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), error).type();
        if (kind == std::filesystem::file_type::not_found || kind == std::filesystem::file_type::none)
            continue;
        throw CommandError(QStringLiteral("%1 exists already; it is kept (--overwrite replaces it)").arg(path));
    }
}

bool runOne(CommandContext &context, const NamedFile &video, const std::function<QString()> &work)
{
    context.printer.begin(video.given);
    try {
        context.printer.done(work());
        return true;
    } catch (const std::exception &error) {
        // Whatever a stopped step threw (ffmpeg killed, a transfer
        // abandoned), the video ended because the run was interrupted.
        if (context.stop.stop_requested())
            context.printer.done(QStringLiteral("interrupted"));
        else
            context.printer.failed(QString::fromUtf8(error.what()));
    } catch (...) {
        context.printer.failed(QStringLiteral("(no message)"));
    }
    // Interrupted work ends here too; the caller tells it from a failure by the stop request.
    return false;
}

} // namespace CommandSteps
