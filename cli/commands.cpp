#include "commands.h"

#include "asrsettings.h"
#include "burninjob.h"
#include "generationjob.h"
#include "joberror.h"
#include "subrip.h"
#include "subtitlefile.h"
#include "subtitleimport.h"
#include "waits.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVariant>
#include <filesystem>
#include <functional>
#include <system_error>

// Each video runs under the printer's line; the jobs' own code does the work.

namespace {

// Throws CommandError naming the first path at which anything exists (a
// dangling link included).
void refuseExisting(const QStringList &paths)
{
    for (const QString &path : paths) {
        std::error_code error;
        const auto kind = std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), error).type();
        if (kind == std::filesystem::file_type::not_found || kind == std::filesystem::file_type::none)
            continue;
        throw CommandError(QStringLiteral("%1 exists already; it is kept (--overwrite replaces it)").arg(path));
    }
}

// Runs `work` for one video: its summary ends the video's line, a failure is
// said on a line of its own with the exception's message. Returns whether it
// succeeded.
// The last lines ffmpeg wrote since `offset` of its log: what it said about
// a failure, without its banner and statistics on every progress line.
QString ffmpegSaid(const QString &log, qint64 offset)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    QStringList last;
    for (auto it = lines.crbegin(); it != lines.crend() && last.size() < 3; ++it)
        if (!it->trimmed().isEmpty())
            last.prepend(QString::fromUtf8(it->trimmed()));
    return last.join(QStringLiteral(" / "));
}

bool runOne(CommandContext &context, const QString &video, const std::function<QString()> &work)
{
    // Named by its file name: the progress lines stay short, and the
    // messages of a failure name the whole path.
    context.printer.begin(QFileInfo(video).fileName());
    const qint64 logged = QFileInfo(context.ffmpegLog).size();
    try {
        context.printer.done(work());
        return true;
    } catch (const std::exception &error) {
        // Whatever a stopped step threw (ffmpeg killed, a transfer
        // abandoned), the video ended because the run was interrupted.
        if (context.stop.stop_requested()) {
            context.printer.done(QStringLiteral("interrupted"));
        } else {
            QString message = QString::fromUtf8(error.what());
            if (const QString said = ffmpegSaid(context.ffmpegLog, logged); !said.isEmpty() && message.contains(QLatin1String("ffmpeg")))
                message += QStringLiteral(" (ffmpeg: %1)").arg(said);
            context.printer.failed(message);
        }
    } catch (...) {
        context.printer.failed(QStringLiteral("(no message)"));
    }
    return false;
}

} // namespace

namespace {

// Where a video's subtitles go; an empty path is not written.
struct GeneratedFiles {
    QString srt;
    QString ass;

    QStringList all() const
    {
        QStringList paths;
        for (const QString &path : {srt, ass})
            if (!path.isEmpty())
                paths << path;
        return paths;
    }
};

GeneratedFiles filesFor(const GenerateRequest &request, const QString &video)
{
    const QString folder = request.outputDir.isEmpty() ? QFileInfo(video).absolutePath() : request.outputDir;
    const QString stem = folder + QLatin1Char('/') + Workspace::stem(video);
    GeneratedFiles files;
    if (request.srt)
        files.srt = stem + QStringLiteral(".srt");
    if (request.ass)
        files.ass = stem + QStringLiteral(".ass");
    return files;
}

// The document as the job wrote it, byte for byte, put in place whole or not
// at all.
void copyWhole(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw CommandError(QStringLiteral("cannot read %1: %2").arg(from, source.errorString()));
    const QByteArray bytes = source.readAll();
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit())
        throw CommandError(QStringLiteral("cannot write %1: %2").arg(to, target.errorString()));
}

QString generateOne(const GenerateRequest &request, const QString &video, const RecognitionSetup &recognition,
                    CommandContext &context)
{
    // Before any work: an output in the way stops this video only.
    const GeneratedFiles files = filesFor(request, video);
    if (!request.overwrite)
        refuseExisting(files.all());
    if (!QFileInfo(video).isFile())
        throw CommandError(QStringLiteral("no video file at %1").arg(video));

    ControlSnapshot snapshot = initialControls();
    snapshot.filename = video;
    // The job hands its rows over on the thread that runs it, this one.
    SubtitleRows rows;
    bool rowsSent = false;
    const JobOutlet outlet = context.printer.outlet(context.stop.get_token(), [&](const SubtitleRows &sent) {
        rows = sent;
        rowsSent = true;
    });
    GenerationJob(context.transcoder, recognition, stoppableSleeper(outlet.cancel)).producttextmain(snapshot, outlet);
    if (!rowsSent)
        throw JobError(QStringLiteral("the generation of %1 handed over no subtitles").arg(video));

    const QString folder = QFileInfo(files.all().first()).absolutePath();
    if (!QDir().mkpath(folder))
        throw CommandError(QStringLiteral("cannot create the output folder %1").arg(folder));
    // Made by someone else while the job ran: still not ours to replace.
    if (!request.overwrite)
        refuseExisting(files.all());
    if (!files.srt.isEmpty())
        SubRip::writefile(files.srt, rows);
    if (!files.ass.isEmpty())
        copyWhole(Workspace::finalAssPath(), files.ass);
    return QStringLiteral("wrote ") + files.all().join(QStringLiteral(" and "));
}

} // namespace

int runGenerate(const GenerateRequest &request, const AppSettings &settings, CommandContext &context)
{
    const RecognitionSetup recognition{settings.asr_host, settings.asr_credentials, settings.asr_ca_file};
    // The job checks these too, for each video; a malformed setting is said
    // once, before any work.
    try {
        parseAsrSettings(recognition.asr_host, QVariant(recognition.asr_credentials), recognition.asr_ca_file);
    } catch (const std::exception &error) {
        context.printer.message(QStringLiteral("orvendel-subtitler: %1: %2")
                                    .arg(Settings::filePath(), QString::fromUtf8(error.what())));
        return ExitStatus::failed;
    }
    int failures = 0;
    for (const QString &video : request.videos) {
        if (context.stop.stop_requested())
            break;
        if (!runOne(context, video, [&] { return generateOne(request, video, recognition, context); }))
            ++failures;
    }
    if (context.stop.stop_requested())
        return ExitStatus::interrupted;
    if (failures > 0) {
        context.printer.message(QStringLiteral("orvendel-subtitler: %1 of %2 videos failed")
                                    .arg(failures)
                                    .arg(request.videos.size()));
        return ExitStatus::failed;
    }
    return ExitStatus::done;
}

namespace {

QString defaultOutput(const QString &video)
{
    return QFileInfo(video).absolutePath() + QLatin1Char('/') + Workspace::stem(video)
        + QStringLiteral(".subtitled.mp4");
}

// How the subtitle file was read, a line per fact, before the work goes on.
SubtitleRows importTelling(const QString &path, CommandContext &context)
{
    const SubtitleImport read = importSubtitleFile(path);
    for (const QString &line : importReport(read, QFileInfo(path).fileName()))
        context.printer.message(line);
    return read.rows;
}

QString burnOne(const BurnRequest &request, CommandContext &context)
{
    const QString output = request.output.isEmpty() ? defaultOutput(request.video) : request.output;
    if (!request.overwrite)
        refuseExisting({output});
    if (!QFileInfo(request.video).isFile())
        throw CommandError(QStringLiteral("no video file at %1").arg(request.video));
    const QString folder = QFileInfo(output).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw CommandError(QStringLiteral("the folder %1 of the output does not exist").arg(folder));

    ControlSnapshot snapshot = request.controls;
    snapshot.filename = request.video;
    snapshot.rowlist = importTelling(request.subtitles, context);
    const JobOutlet outlet = context.printer.outlet(context.stop.get_token(), [](const SubtitleRows &) {});
    // The job's own steps: ffmpeg writes beside the output, which appears
    // only once it has finished cleanly, and never over the source video.
    BurnInJob(context.transcoder, stoppableSleeper(outlet.cancel)).mergeva(snapshot, output, outlet);
    return QStringLiteral("wrote ") + output;
}

} // namespace

int runBurn(const BurnRequest &request, CommandContext &context)
{
    const bool burned = runOne(context, request.video, [&] { return burnOne(request, context); });
    if (context.stop.stop_requested())
        return ExitStatus::interrupted;
    return burned ? ExitStatus::done : ExitStatus::failed;
}

namespace {

// One file under two paths (links included), or one path twice.
bool samefile(const QString &a, const QString &b)
{
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    std::error_code error;
    const bool same = std::filesystem::equivalent(QFile::encodeName(a).toStdString(), QFile::encodeName(b).toStdString(), error);
    return !error && same;
}

QString convertOne(const ConvertRequest &request, CommandContext &context)
{
    if (samefile(request.input, request.output))
        throw CommandError(QStringLiteral("%1 is the input file; it is never written over").arg(request.output));
    if (!request.overwrite)
        refuseExisting({request.output});
    const SubtitleRows rows = importTelling(request.input, context);
    writeSubtitleFile(request.output, rows, burninstyle(initialControls()));
    return QStringLiteral("wrote ") + request.output;
}

} // namespace

int runConvert(const ConvertRequest &request, CommandContext &context)
{
    const bool converted = runOne(context, request.input, [&] { return convertOne(request, context); });
    if (context.stop.stop_requested())
        return ExitStatus::interrupted;
    return converted ? ExitStatus::done : ExitStatus::failed;
}
