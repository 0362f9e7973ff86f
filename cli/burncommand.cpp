/*
 * Burns a subtitle file into one video: burnOne settles the output path, checks the paths, reads
 * the subtitles and runs the job, while runBurn passes it through CommandSteps::runOne, so that
 * its summary or exception ends the video's line, and picks the exit status.
 */
#include "commands.h"

#include "burninjob.h"
#include "subtitlefile.h"
#include "waits.h"
#include "workspace.h"

#include <QFileInfo>

namespace {

QString defaultOutput(const NamedFile &video)
{
    // For example, /v/talk.mkv gives /v/talk.subtitled.mp4.
    return QFileInfo(video.path).absolutePath() + QLatin1Char('/') + Workspace::stem(video.path)
        + QStringLiteral(".subtitled.mp4");
}

QString burnOne(const BurnRequest &request, CommandContext &context)
{
    const QString output = request.output.isEmpty() ? defaultOutput(request.video) : request.output;
    if (!request.overwrite)
        CommandSteps::refuseExisting({output});
    if (!QFileInfo(request.video.path).isFile())
        throw CommandError(QStringLiteral("no video file at %1").arg(request.video.path));
    // A missing folder is refused here, not made as generate does with its own.
    const QString folder = QFileInfo(output).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw CommandError(QStringLiteral("the folder %1 of the output does not exist").arg(folder));

    ControlSnapshot snapshot = request.controls;
    snapshot.filename = request.video.path;
    snapshot.rowlist = readSubtitleFile(request.subtitles);
    const JobOutlet outlet = context.printer.outlet(context.stop.get_token(), [](const SubtitleRows &) {});
    // The job's own steps: ffmpeg writes beside the output, which appears
    // only once it has finished cleanly, and never over the source video.
    BurnInJob(context.transcoder, stoppableSleeper(outlet.cancel)).mergeva(snapshot, output, outlet);
    return QStringLiteral("wrote ") + output;
}

} // namespace

int runBurn(const BurnRequest &request, CommandContext &context)
{
    const bool burned = CommandSteps::runOne(context, request.video, [&] { return burnOne(request, context); });
    // Asked before the result: a stop requested during the burn gives 130, even if the output was
    // already written.
    if (context.stop.stop_requested())
        return ExitStatus::interrupted;
    return burned ? ExitStatus::done : ExitStatus::failed;
}
