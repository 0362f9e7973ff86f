#include "commands.h"

#include "asrsettings.h"
#include "burninjob.h"
#include "chinesescript.h"
#include "generatedfiles.h"
#include "generationjob.h"
#include "jobend.h"
#include "jobnotices.h"
#include "outputguard.h"
#include "readingsetup.h"
#include "replacelist.h"
#include "muxjob.h"
#include "runreport.h"
#include "subrip.h"
#include "subtitlefile.h"
#include "subtitleimport.h"
#include "subtitlemodel.h"
#include "tidy.h"
#include "timeshift.h"
#include "waits.h"
#include "wholefile.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// Each video runs under the printer's line; the jobs' own code does the work.

namespace {

// Stops the work for an output the guard refuses, in the command line's
// words; `asInput` words the output that is one of the inputs (by index).
void refuse(const OutputFault &fault, const std::function<QString(const QString &output, int input)> &asInput)
{
    switch (fault.kind) {
    case OutputFault::Kind::None:
        return;
    case OutputFault::Kind::Input:
        throw CommandError(asInput(fault.path, fault.input));
    case OutputFault::Kind::OwnFile:
        throw CommandError(QStringLiteral("%1 is one of the program's own working files; it is never written over: give "
                                          "another output").arg(fault.path));
    case OutputFault::Kind::NotSubtitle:
        throw CommandError(QStringLiteral("%1: name a %2 file; its suffix says what is written")
                               .arg(fault.path, joinedSuffixes(writableSubtitleSuffixes(), QStringLiteral(", "),
                                                               QStringLiteral(" or "))));
    case OutputFault::Kind::Exists:
        // Anything at the path, a dangling link included.
        throw CommandError(QStringLiteral("%1 exists already; it is kept (--overwrite replaces it)").arg(fault.path));
    }
}

// Runs `work` for one video: its summary ends the video's line, a failure is
// said on a line of its own with the exception's message. Returns whether it
// succeeded; `ended`, when given, gets how it ended.
bool runOne(CommandContext &context, const QString &label, const std::function<QString()> &work,
            JobEnd *ended = nullptr)
{
    // Named as it was given: two videos of one name in different folders
    // stay apart, and the messages of a failure name the whole path.
    context.printer.begin(label);
    QString summary;
    const JobEnd end = runtoend(context.stop.get_token(), [&] { summary = work(); });
    if (end.done())
        context.printer.done(summary);
    else if (end.cancelled())
        context.printer.done(QStringLiteral("interrupted"));
    else
        context.printer.failed(end.message); // the jobs' messages name the cause, and what ffmpeg said first
    if (ended)
        *ended = end;
    return end.done();
}

// How many replacements a list made, for the end of a summary line.
QString replacementsSaid(const QString &list, int count)
{
    return QStringLiteral("; %1 %2 from %3")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("replacement") : QStringLiteral("replacements"))
        .arg(QFileInfo(list).fileName());
}

} // namespace

namespace {

GeneratedFiles filesFor(const GenerateRequest &request, const QString &video)
{
    return generatedfiles(video, request.outputDir, request.srt, request.ass);
}

// The document as the job wrote it, byte for byte, put in place whole or not
// at all.
void writeWhole(const QByteArray &bytes, const QString &to)
{
    try {
        WholeFile::write(to, bytes);
    } catch (const FileWriteError &error) {
        throw CommandError(QString::fromUtf8(error.what()));
    }
}

// "a" / "a and b", with the verb that fits.
QString pathsAre(const QStringList &paths)
{
    return paths.join(QStringLiteral(" and ")) + (paths.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"));
}

// Fills `record`'s state, rows and duration as the video gets on.
QString generateOne(const GenerateRequest &request, const QString &video, const GenerationSetup &setup,
                    CommandContext &context, VideoRecord &record)
{
    const GeneratedFiles files = filesFor(request, video);
    // Done by an earlier run: nothing to do, and nothing paid for again.
    if (request.skipExisting && outputsuptodate(files.all(), video)) {
        record.state = VideoRecord::State::Skipped;
        return QStringLiteral("skipped: %1 newer than the video").arg(pathsAre(files.all()));
    }
    // Before any work: an output in the way stops this video only. The job
    // refuses a video it cannot read.
    const OutputRules rules{{video}, false, request.overwrite};
    const auto asVideo = [](const QString &output, int) {
        return QStringLiteral("%1 is the video; it is never written over").arg(output);
    };
    refuse(checkOutputs(files.all(), rules), asVideo);

    ControlSnapshot snapshot = initialControls();
    snapshot.filename = video;
    // The outputs come from the job's result, not from its working folders.
    JobOutlet outlet = context.printer.outlet(context.stop.get_token(), [](const SubtitleRows &) {});
    // No speech is said once, on the video's last line.
    outlet.notice = [notice = outlet.notice](const QString &text) {
        if (text != nospeechnotice())
            notice(text);
    };
    const GenerationResult result = GenerationJob(context.transcoder, setup.recognition, stoppableSleeper(outlet.cancel),
                                                  setup.sound, setup.timing, setup.corrections, setup.lines)
                                        .producttextmain(snapshot, outlet);
    record.duration = result.duration;
    if (!result.speech) {
        record.state = VideoRecord::State::NoSpeech;
        return QStringLiteral("%1 (no speech found%2); nothing written")
            .arg(nospeechnotice(), result.track.isEmpty() ? QString() : QStringLiteral(" in ") + result.track);
    }
    const QString from = result.track.isEmpty() ? QString() : QStringLiteral(" from ") + result.track;

    const QString folder = QFileInfo(files.all().first()).absolutePath();
    if (!QDir().mkpath(folder))
        throw CommandError(QStringLiteral("cannot create the output folder %1").arg(folder));
    // Made by someone else while the job ran: still not ours to replace.
    refuse(checkOutputs(files.all(), rules), asVideo);
    if (!files.srt.isEmpty())
        SubRip::writefile(files.srt, result.rows);
    if (!files.ass.isEmpty())
        writeWhole(result.document, files.ass);
    record.state = VideoRecord::State::Done;
    record.rows = int(result.rows.size());
    QString summary = QStringLiteral("wrote ") + files.all().join(QStringLiteral(" and ")) + from;
    if (result.replacements)
        summary += replacementsSaid(setup.corrections.replace_list, *result.replacements);
    return summary;
}

} // namespace

namespace {

// The report written now; a report that cannot be written is said, and
// fails the run, but the videos go on: their subtitles are what was asked.
bool writeReport(const RunReport &report, bool finished, CommandContext &context)
{
    try {
        report.write(finished);
        return true;
    } catch (const FileWriteError &error) {
        context.printer.message(QStringLiteral("orvendel-subtitler: --report: %1").arg(QString::fromUtf8(error.what())));
        return false;
    }
}

// The run's failure before any video: said, and kept in the report.
int failRun(const QString &message, RunReport &report, CommandContext &context)
{
    context.printer.message(QStringLiteral("orvendel-subtitler: %1").arg(message));
    report.setError(message);
    writeReport(report, false, context);
    return ExitStatus::failed;
}

// The report never takes the place of what the run reads or writes.
QString reportClash(const GenerateRequest &request)
{
    for (int i = 0; i < request.videos.size(); ++i) {
        if (OutputGuard::samefile(request.report, request.videos.at(i)))
            return QStringLiteral("--report %1 is the video %2; it is never written over").arg(request.report, request.given.value(i));
        for (const QString &output : filesFor(request, request.videos.at(i)).all())
            if (OutputGuard::samefile(request.report, output))
                return QStringLiteral("--report %1 is a subtitle file of %2; give the report another name")
                    .arg(request.report, request.given.value(i));
    }
    return QString();
}

} // namespace

int runGenerate(const GenerateRequest &request, const AppSettings &settings, CommandContext &context)
{
    RunReport report(request.report);
    if (report.wanted()) {
        if (const QString clash = reportClash(request); !clash.isEmpty()) {
            context.printer.message(QStringLiteral("orvendel-subtitler: %1").arg(clash));
            return ExitStatus::failed;
        }
        // Made like --output-dir; before any work, a report that cannot be
        // written is found now.
        const QString folder = QFileInfo(request.report).absolutePath();
        if (!QDir().mkpath(folder)) {
            context.printer.message(QStringLiteral("orvendel-subtitler: --report: cannot create the folder %1").arg(folder));
            return ExitStatus::failed;
        }
        if (!writeReport(report, false, context))
            return ExitStatus::failed;
    }
    // The settings file's, with this run's options over it.
    GenerationSetup setup = generationsetup(settings);
    setup.sound.audio_track = request.audioTrack;
    setup.sound.normalize_loudness = setup.sound.normalize_loudness || request.normalizeLoudness;
    setup.timing = request.timing.value_or(setup.timing);
    setup.lines.maxLineCharacters = request.maxLineCharacters.value_or(setup.lines.maxLineCharacters);
    if (!request.replaceList.isEmpty())
        setup.corrections.replace_list = request.replaceList;
    if (request.script)
        setup.corrections.output_script = *request.script;
    const RecognitionSetup &recognition = setup.recognition;
    // The job checks these too, for each video; a malformed setting is said
    // once, before any work.
    try {
        parseAsrSettings(recognition.asr_host, QVariant(recognition.asr_credentials), recognition.asr_ca_file);
    } catch (const std::exception &error) {
        return failRun(QStringLiteral("%1: %2").arg(Settings::filePath(), QString::fromUtf8(error.what())), report,
                       context);
    }
    // A bad rule or a missing dictionary is said once, before any
    // recognition is paid for.
    try {
        if (!setup.corrections.replace_list.isEmpty())
            ReplaceList::readfile(setup.corrections.replace_list);
        if (!setup.corrections.output_script.isEmpty())
            ScriptConverter(setup.corrections.output_script);
    } catch (const std::exception &error) {
        return failRun(QString::fromUtf8(error.what()), report, context);
    }
    // The output folder is made before any video's work: a paid
    // recognition must never be thrown away for want of it.
    if (!request.outputDir.isEmpty() && !QDir().mkpath(request.outputDir))
        return failRun(QStringLiteral("cannot create the output folder %1").arg(request.outputDir), report, context);
    // Two videos of one run never write the same file: the later one fails
    // before any work, whatever --overwrite says.
    QHash<QString, int> writer; // output path -> the video that writes it
    std::vector<QString> clash(size_t(request.videos.size()));
    for (int i = 0; i < request.videos.size(); ++i) {
        for (const QString &path : filesFor(request, request.videos.at(i)).all()) {
            const QString key = QDir::cleanPath(path);
            if (const auto earlier = writer.constFind(key); earlier != writer.constEnd()) {
                if (clash[size_t(i)].isEmpty())
                    clash[size_t(i)] = QStringLiteral("%1 would be written by %2 too, after %3 in this run; give them different "
                                              "names or output folders")
                                   .arg(path, request.given.value(i), request.given.value(*earlier));
            } else {
                writer.insert(key, i);
            }
        }
    }
    int failures = 0;
    bool reported = true;
    for (int i = 0; i < request.videos.size(); ++i) {
        if (context.stop.stop_requested())
            break;
        const QString &video = request.videos.at(i);
        VideoRecord record;
        record.video = request.given.value(i, video);
        record.outputs = filesFor(request, video).all();
        const auto started = std::chrono::steady_clock::now();
        JobEnd end;
        const bool done = runOne(
            context, record.video,
            [&] {
                if (!clash[size_t(i)].isEmpty())
                    throw CommandError(clash[size_t(i)]);
                return generateOne(request, video, setup, context, record);
            },
            &end);
        record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!done) {
            ++failures;
            record.rows = 0;
            record.state = end.cancelled() ? VideoRecord::State::Cancelled : VideoRecord::State::Failed;
            record.error = end.failed() ? end.message : QString();
        }
        report.add(record);
        reported = (!report.wanted() || writeReport(report, false, context)) && reported;
    }
    const bool finished = !context.stop.stop_requested();
    if (report.wanted())
        reported = writeReport(report, finished, context) && reported;
    if (!finished)
        return ExitStatus::interrupted;
    if (failures > 0) {
        context.printer.message(QStringLiteral("orvendel-subtitler: %1 of %2 videos failed")
                                    .arg(failures)
                                    .arg(request.videos.size()));
        return ExitStatus::failed;
    }
    return reported ? ExitStatus::done : ExitStatus::failed;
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

// What burn and mux start from: the output checked against the files the
// run reads (never written over, whatever --overwrite says) and its folder,
// then the rows of --subtitles in the chosen look. `videoIs` names the video
// in the refusal.
template <typename Request>
ControlSnapshot styledSnapshot(const Request &request, const QString &output, const QString &videoIs,
                               const SubtitleLook &look, CommandContext &context)
{
    refuse(checkOutput(output, {{request.video, request.subtitles}, false, request.overwrite}),
           [&videoIs](const QString &path, int input) {
               return input == 0 ? QStringLiteral("--output %1 is %2; it is never written over: give another "
                                                  "--output").arg(path, videoIs)
                                 : QStringLiteral("--output %1 is the subtitle file given with --subtitles; it is never "
                                                  "written over: give another --output").arg(path);
           });
    const QString folder = QFileInfo(output).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw CommandError(QStringLiteral("the folder %1 of the output does not exist").arg(folder));

    ControlSnapshot snapshot = request.controls;
    snapshot.filename = request.video;
    snapshot.look = request.look.over(look);
    snapshot.rowlist = importTelling(request.subtitles, context);
    return snapshot;
}

// The settings' quality and speed, this run's options over them.
BurnQuality qualityFor(const BurnRequest &request, const AppSettings &settings)
{
    BurnQuality quality = burnquality(settings);
    if (request.crf) {
        quality.video_quality = *request.crf;
        quality.match_source = false;
    }
    if (request.matchSource)
        quality.match_source = true;
    if (!request.preset.isEmpty())
        quality.encoder_speed = request.preset;
    return quality;
}

QString burnOne(const BurnRequest &request, const BurnQuality &quality, const SubtitleLook &look,
                CommandContext &context)
{
    const QString output = request.output.isEmpty() ? defaultOutput(request.video) : request.output;
    const ControlSnapshot snapshot =
        styledSnapshot(request, output, QStringLiteral("the video to burn"), look, context);
    const JobOutlet outlet = context.printer.outlet(context.stop.get_token(), [](const SubtitleRows &) {});
    // The job's own steps: ffmpeg writes beside the output, which appears
    // only once it has finished cleanly, and never over the source video.
    // No fixed waits here: the burn-in ends as soon as ffmpeg does.
    BurnInJob(context.transcoder, stoppableSleeper(outlet.cancel), BurnInPace::Prompt, quality)
        .mergeva(snapshot, output, outlet);
    return QStringLiteral("wrote ") + output;
}

} // namespace

int runBurn(const BurnRequest &request, const AppSettings &settings, CommandContext &context)
{
    const BurnQuality quality = qualityFor(request, settings);
    const bool burned = runOne(context, request.givenVideo.isEmpty() ? request.video : request.givenVideo,
                               [&] { return burnOne(request, quality, settings.look, context); });
    if (context.stop.stop_requested())
        return ExitStatus::interrupted;
    return burned ? ExitStatus::done : ExitStatus::failed;
}

namespace {

QString muxOne(const MuxRequest &request, const MuxSetup &setup, const SubtitleLook &look, CommandContext &context)
{
    const ControlSnapshot snapshot =
        styledSnapshot(request, request.output, QStringLiteral("the video"), look, context);
    const JobOutlet outlet = context.printer.outlet(context.stop.get_token(), [](const SubtitleRows &) {});
    const MuxResult result = MuxJob(context.transcoder, setup).mux(snapshot, request.output, outlet);
    QString summary = QStringLiteral("wrote ") + request.output;
    if (!result.font.isEmpty())
        summary += QStringLiteral(" with the font %1 attached").arg(QFileInfo(result.font).fileName());
    return summary;
}

} // namespace

int runMux(const MuxRequest &request, const AppSettings &settings, CommandContext &context)
{
    const MuxSetup setup = muxsetup(settings);
    const bool muxed = runOne(context, request.givenVideo.isEmpty() ? request.video : request.givenVideo,
                              [&] { return muxOne(request, setup, settings.look, context); });
    if (context.stop.stop_requested())
        return ExitStatus::interrupted;
    return muxed ? ExitStatus::done : ExitStatus::failed;
}

namespace {
// 整理字幕 over the rows, its report said.
SubtitleRows tidied(const SubtitleRows &rows, CommandContext &context)
{
    QVector<TimedRow> timed;
    timed.reserve(rows.size());
    for (const SubtitleRow &row : rows)
        timed.append(timedrow(row));
    const LineRules lines = linerules(context.settings);
    const TidyResult result = tidyrows(timed, readinglimits(context.settings), lines.punctuation);
    context.printer.message(tidyreport(result));
    SubtitleRows out;
    out.reserve(result.rows.size());
    for (const TimedRow &row : result.rows)
        out.append(subtitlerow(row));
    return out;
}

QString convertOne(const ConvertRequest &request, CommandContext &context)
{
    refuse(checkOutput(request.output, {{request.input}, true, request.overwrite}), [](const QString &path, int) {
        return QStringLiteral("%1 is the input file; it is never written over").arg(path);
    });
    // A bad rule stops the run before the input is read.
    std::optional<ReplaceList> list;
    if (!request.replaceList.isEmpty())
        list = ReplaceList::readfile(request.replaceList);
    std::optional<ScriptConverter> script;
    if (!request.script.isEmpty())
        script.emplace(request.script);
    SubtitleRows rows = importTelling(request.input, context);
    QString said;
    if (list)
        said += replacementsSaid(request.replaceList, list->apply(rows));
    if (script) {
        const int changed = script->convert(rows);
        said += QStringLiteral("; %1 %2 converted by %3").arg(changed).arg(changed == 1 ? QStringLiteral("row") : QStringLiteral("rows"), request.script);
    }
    if (request.shiftMs) {
        rows = shiftedrows(rows, *request.shiftMs);
        said += QStringLiteral("; every row moved by ") + shifttext(*request.shiftMs);
    }
    // The limits last, on the rows as they are to be written.
    if (request.tidy)
        rows = tidied(rows, context);
    // Rows the output's kind cannot hold are said, one line each.
    for (const QString &reason : writeSubtitleFile(request.output, rows, burninstyle(initialControls())))
        context.printer.note(QStringLiteral("left out ") + reason);
    return QStringLiteral("wrote ") + request.output + said;
}

} // namespace

int runConvert(const ConvertRequest &request, CommandContext &context)
{
    const bool converted = runOne(context, QFileInfo(request.input).fileName(), [&] { return convertOne(request, context); });
    if (context.stop.stop_requested())
        return ExitStatus::interrupted;
    return converted ? ExitStatus::done : ExitStatus::failed;
}
