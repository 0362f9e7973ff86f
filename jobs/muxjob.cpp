/*
 * Makes a new video file from the source with the rows added as a subtitle track, styled in
 * Matroska and plain in MP4. The output format, the rows and clashing paths are checked first,
 * then the source is probed and the subtitles are written to a working file. ffmpeg writes to a
 * partial file, which is probed again and compared with the source. Only the rename at the end
 * touches the output's name, so an earlier failure or cancel leaves an existing output as it was.
 */
#include "muxjob.h"

#include "assdocument.h"
#include "burninjob.h"
#include "ffmpegfollow.h"
#include "ffmpeglog.h"
#include "joberror.h"
#include "subrip.h"
#include "wholefile.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

MuxSetup muxsetup(const AppSettings &settings)
{
    return MuxSetup{settings.font_directory, settings.subtitle_language};
}

QString muxvideopath(const QString &video)
{
    // The default is Matroska, the format that keeps the style and can carry the font.
    return Workspace::newVideoName() + QLatin1Char('/') + Workspace::stem(video) + QStringLiteral(".mkv");
}

std::optional<MuxFormat> muxformat(const QString &output)
{
    // Only the last suffix counts, in either case: "a.mp4.MKV" is Matroska.
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix == QLatin1String("mkv"))
        return MuxFormat::Matroska;
    if (suffix == QLatin1String("mp4"))
        return MuxFormat::Mp4;
    return std::nullopt;
}

QString fontfile(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const QDir dir(folder);
    // The exact name is tried first, .ttf before .otf, so it wins over a file that differs only in
    // case.
    for (const char *suffix : {".ttf", ".otf"}) {
        const QString exact = dir.filePath(name + QLatin1String(suffix));
        if (QFileInfo(exact).isFile())
            return exact;
    }
    // The font list shows file names as they are; Arial comes first whatever
    // its file is called.
    const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    // Only the last suffix is dropped for the comparison, so a font called "Some.Bold" is found in
    // "some.bold.ttf". The listing is sorted by name, which settles which of several matches is
    // taken.
    for (const QString &file : files)
        if (QFileInfo(file).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    return {};
}

MuxJob::MuxJob(Transcoder &transcoder, MuxSetup setup)
    : m_transcoder(transcoder)
    , m_setup(std::move(setup))
{
}

MuxResult MuxJob::mux(const ControlSnapshot &snapshot, const JobOutlet &outlet)
{
    return mux(snapshot, muxvideopath(snapshot.filename), outlet);
}

MuxResult MuxJob::mux(const ControlSnapshot &snapshot, const QString &output, const JobOutlet &outlet)
{
    outlet.signal1(QStringLiteral("0"));
    const std::optional<MuxFormat> format = muxformat(output);
    if (!format)
        throw JobError(QStringLiteral("%1: the subtitles go into a .mkv file (styled) or an .mp4 file (plain text)")
                           .arg(output));
    // Refused before ffmpeg runs: nothing to show, or rows the document
    // cannot hold.
    outlet.setstage(QStringLiteral("writing the subtitles"));
    requiretext(snapshot.rowlist);
    const bool matroska = *format == MuxFormat::Matroska;
    // The rows a burn-in would refuse are refused for both kinds of file.
    const QString styled = AssDocument::burnindocument(burninstyle(snapshot), snapshot.rowlist);
    const QByteArray subtitles = matroska ? styled.toUtf8() : SubRip::document(snapshot.rowlist);

    MuxResult result;
    result.output = output;
    if (matroska) {
        result.font = fontfile(m_setup.font_directory, snapshot.fontx);
        // A missing font is a note, not a failure. The empty path goes on to the arguments and to
        // check, which then expects no attachment.
        if (result.font.isEmpty())
            result.notes << QStringLiteral("no font file for %1 in %2: none attached, players draw it with a font of "
                                           "their own")
                                .arg(snapshot.fontx, m_setup.font_directory);
    } else {
        result.notes << QStringLiteral("MP4 keeps plain text: the style was dropped (a .mkv file keeps it)");
    }
    // The final rename replaces whatever bears the output's name, so the source video and the font
    // must not be that file.
    for (const QString &input : {snapshot.filename, result.font})
        if (!input.isEmpty() && Workspace::samefile(input, output))
            throw JobError(QStringLiteral("%1 is where the new video would go; it is never written over: choose "
                                          "another output")
                               .arg(input));

    // The result is needed twice more: its duration drives the progress bar, and its track counts
    // are what check measures the new file against.
    const MediaInfo media = probevideo(m_transcoder, snapshot.filename, outlet.cancel);
    stopifcancelled(outlet.cancel);

    // The subtitles as a working file: ffmpeg reads them as a second input.
    m_transcoder.stopchildren();
    Workspace::resetworkspace();
    const QString document = Workspace::newAssName() + (matroska ? QStringLiteral("/f-final.ass")
                                                                  : QStringLiteral("/f-final.srt"));
    try {
        WholeFile::write(document, subtitles);
    } catch (const FileWriteError &error) {
        // Passed on as the job's own kind of error, with the text kept.
        throw JobError(QString::fromUtf8(error.what()));
    }
    outlet.signal1(QStringLiteral("20"));

    const QString partial = partialPath(output);
    // Leftovers of an earlier run go first, so that the partial file and the log looked at below
    // can only come from this one.
    QFile::remove(partial);
    const QString log = Workspace::ffmpegLogPath();
    QFile::remove(log);
    outlet.setstage(QStringLiteral("putting the subtitles in"));
    const QStringList arguments =
        muxArguments(snapshot.filename, MuxTrack{document, result.font, m_setup.subtitle_language}, *format, partial);
    ChildHandle child;
    {
        // Registered before the start, so a cancel while ffmpeg is being started or followed
        // reaches the children. Its end of scope also waits for a callback still running on
        // another thread, so none is at work when the status is read.
        const std::stop_callback stopFfmpeg(outlet.cancel, [this] { m_transcoder.stopchildren(); });
        child = m_transcoder.startmux(arguments, log, outlet.cancel);
        // Follows from the default 20, the progress already signalled above.
        followreport(m_transcoder, child, media.duration, outlet, QStringLiteral("封装"));
    }
    const ChildStatus status = m_transcoder.status(child);
    // Read before the log is removed, and removed before the outcome is looked at, so a cancelled
    // or failed run leaves no log behind either.
    const QByteArray said = FfmpegLog::readlog(log);
    QFile::remove(log);
    // Comes before the status, because an ffmpeg ended by the cancel would otherwise be reported
    // as a failure.
    if (outlet.cancel.stop_requested()) {
        QFile::remove(partial);
        throw JobCancelled();
    }
    // A successful exit without a file counts as a failure too; ffmpegfailure has its own words
    // for that case.
    if (!status.succeeded() || !QFileInfo::exists(partial)) {
        QFile::remove(partial);
        QString reason = ffmpegfailure(status, said, partial, output);
        // ffmpeg's error may name the working subtitle file by its path; only the file name is
        // left in the message.
        reason.replace(document, QFileInfo(document).fileName());
        throw JobError(QStringLiteral("cannot put the subtitles into a copy of \"%1\": %2").arg(snapshot.filename, reason));
    }
    // Has to come before the rename: once the partial file has replaced an older output, that one
    // cannot be brought back. check throws on a mismatch, so putinplace is not reached.
    check(partial, media, result.font, *format, outlet);
    putinplace(partial, output, QStringLiteral("the new video"));
    outlet.signal1(QStringLiteral("100"));
    // Told only once the video is in place, so a failed or cancelled job leaves no notes. The
    // notice function may be unset.
    if (outlet.notice)
        for (const QString &note : result.notes)
            outlet.notice(note);
    return result;
}

// The partial file holds what was asked for, or it never takes the output's name.
void MuxJob::check(const QString &partial, const MediaInfo &source, const QString &font, MuxFormat format,
                   const JobOutlet &outlet)
{
    MediaInfo made;
    try {
        made = m_transcoder.probemedia(partial, outlet.cancel);
    } catch (const std::exception &error) {
        // Removed before the cancel is looked at, so that neither way out leaves the partial file.
        QFile::remove(partial);
        stopifcancelled(outlet.cancel);
        throw JobError(QStringLiteral("the new video does not read back: %1").arg(QString::fromUtf8(error.what())));
    }
    // Every mismatch is gathered before throwing, so that one message names them all.
    QStringList missing;
    if (made.videoTracks != source.videoTracks)
        missing << QStringLiteral("%1 of %2 video tracks").arg(made.videoTracks).arg(source.videoTracks);
    if (made.audio.size() != source.audio.size())
        missing << QStringLiteral("%1 of %2 audio tracks").arg(made.audio.size()).arg(source.audio.size());
    // Exactly one is expected however many subtitle tracks the source had; its own are not added
    // to the count.
    if (made.subtitleTracks != 1)
        missing << QStringLiteral("%1 subtitle tracks instead of one").arg(made.subtitleTracks);
    // A Matroska file whose font was found should hold one attachment; MP4, or a font that was not
    // found, should give none.
    const int fonts = format == MuxFormat::Matroska && !font.isEmpty() ? 1 : 0;
    if (made.attachments != fonts)
        missing << QStringLiteral("%1 attached files instead of %2").arg(made.attachments).arg(fonts);
    if (!missing.isEmpty()) {
        QFile::remove(partial);
        throw JobError(QStringLiteral("the new video came out with %1; it was not kept").arg(missing.join(QStringLiteral(", "))));
    }
}
