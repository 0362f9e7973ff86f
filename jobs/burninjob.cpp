#include "burninjob.h"

#include "encodeprogress.h"
#include "ffmpegfollow.h"
#include "ffmpeglog.h"
#include "joberror.h"
#include "jobnotices.h"
#include "lookstyle.h"
#include "wholefile.h"
#include "workspace.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr auto settleBeforeReset = 500ms;
constexpr auto sampleInterval = 3s;

QString colourFor(const QString &pricolor0)
{
    if (pricolor0 == QStringLiteral("字幕颜色-红色"))
        return QStringLiteral("&H0000FF");
    if (pricolor0 == QStringLiteral("字幕颜色-蓝色"))
        return QStringLiteral("&HFF0000");
    if (pricolor0 == QStringLiteral("字幕颜色-金黄色"))
        return QStringLiteral("&H00D7FF");
    if (pricolor0 == QStringLiteral("字幕颜色-黑色"))
        return QStringLiteral("&H0");
    throw JobError(QStringLiteral("unknown subtitle colour \"%1\"").arg(pricolor0));
}

QString alignmentFor(const QString &alignment0)
{
    if (alignment0 == QStringLiteral("字幕位置-上"))
        return QStringLiteral("8");
    if (alignment0 == QStringLiteral("字幕位置-下"))
        return QStringLiteral("2");
    throw JobError(QStringLiteral("unknown subtitle position \"%1\"").arg(alignment0));
}

// ffmpeg reads the document by its bare name from the current directory; a
// copy cut short by a full disk must never be burned.
void copyReplacing(const QString &from, const QString &to)
{
    try {
        WholeFile::copy(from, to);
    } catch (const FileWriteError &error) {
        throw JobError(QString::fromUtf8(error.what()));
    }
}

} // namespace

SubtitleStyle burninstyle(const ControlSnapshot &snapshot)
{
    SubtitleStyle style;
    style.PrimaryColour = colourFor(snapshot.pricolor0);
    style.SecondaryColour = QStringLiteral("&Hffffff");
    style.alignment = alignmentFor(snapshot.alignment0);
    style.fontsize = QString::number(snapshot.zitisize);
    style.font = snapshot.fontx;
    style.fontspace = snapshot.zijianju;
    style.ifkaraok = snapshot.ifkaraok;
    applylook(style, snapshot.look);
    return style;
}

void requiretext(const SubtitleRows &rows)
{
    for (const SubtitleRow &row : rows)
        if (!row.text.trimmed().isEmpty())
            return;
    throw JobError(QStringLiteral("the subtitles hold no text: nothing to burn into the video"));
}

BurnInJob::BurnInJob(Transcoder &transcoder, Sleeper sleeper, BurnInPace pace, BurnQuality quality)
    : m_transcoder(transcoder)
    , m_sleeper(std::move(sleeper))
    , m_pace(pace)
    , m_quality(std::move(quality))
{
}

void BurnInJob::mergeva(const ControlSnapshot &snapshot, const JobOutlet &outlet)
{
    mergeva(snapshot, Workspace::ffvideopath(snapshot.filename), outlet);
}

void BurnInJob::mergeva(const ControlSnapshot &snapshot, const QString &output, const JobOutlet &outlet)
{
    outlet.signal1(QStringLiteral("0"));
    if (m_pace == BurnInPace::Sampled)
        m_sleeper(settleBeforeReset);
    stopifcancelled(outlet.cancel);
    m_transcoder.stopchildren();
    Workspace::removefile(Workspace::styledAssCopyPath());
    Workspace::resetworkspace();
    outlet.signal1(QStringLiteral("20"));

    // Refused before ffmpeg runs: nothing to draw, or nothing to draw on.
    outlet.setstage(QStringLiteral("writing the subtitles"));
    requiretext(snapshot.rowlist);
    const MediaInfo media = probevideo(m_transcoder, snapshot.filename, outlet.cancel);
    encodechoice(m_quality, media); // a source rate that cannot be matched is said before anything is written
    AssDocument::writenewass(burninstyle(snapshot), snapshot.rowlist);
    copyReplacing(Workspace::styledAssPath(), Workspace::styledAssCopyPath());

    burnto(snapshot.filename, media, output, outlet);

    outlet.signal1(QStringLiteral("100"));
    Workspace::removefile(Workspace::styledAssCopyPath());
}

QString partialPath(const QString &output)
{
    return output + Workspace::partialMark() + QStringLiteral(".part");
}

void BurnInJob::burnto(const QString &video, const MediaInfo &media, const QString &output, const JobOutlet &outlet)
{
    // A burned video of an earlier run, chosen again, sits at its own output
    // path: replacing the output would destroy the source.
    if (Workspace::samefile(video, output))
        throw JobError(QStringLiteral("the chosen video %1 is where its burned copy would go; move it out of %2 first")
                           .arg(video, QFileInfo(output).absolutePath()));
    // ffmpeg writes beside the result; the earlier video of the same name
    // stays until the new one is complete. A partial file left by a crash
    // goes now.
    const EncodeChoice encode = encodechoice(m_quality, media);
    const QString partial = partialPath(output);
    QFile::remove(partial);
    stopifcancelled(outlet.cancel);
    outlet.setstage(QStringLiteral("burning the subtitles in"));
    // What ffmpeg says goes to a log in the working folders, read for the
    // first error and for reports of a damaged input.
    const QString log = Workspace::ffmpegLogPath();
    QFile::remove(log);
    ChildHandle child;
    {
        // A cancel ends ffmpeg at once; the follower then removes what it wrote.
        const std::stop_callback stopFfmpeg(outlet.cancel, [this] { m_transcoder.stopchildren(); });
        child = m_transcoder.startburnin(video, media, partial, log, outlet.cancel, encode);
        if (m_pace == BurnInPace::Sampled)
            followburnin(child, partial, media.duration, outlet);
        else
            followpromptly(child, partial, media.duration, outlet);
    }

    const ChildStatus status = m_transcoder.status(child);
    const QByteArray said = FfmpegLog::readlog(log);
    QFile::remove(log);
    if (!status.succeeded() || !QFileInfo::exists(partial)) {
        QFile::remove(partial);
        throw JobError(QStringLiteral("cannot burn the subtitles into \"%1\": %2")
                           .arg(video, ffmpegfailure(status, said, partial, output)));
    }
    // Measured before it takes its name: another window may put a video of
    // the same name there right after.
    const QStringList damage = damagedetails(said, media, partial, outlet);
    replacewith(partial, output);
    if (!damage.isEmpty())
        outlet.notice(damagednotice(damage));
}

// Samples the output's size every few seconds; each change moves the bar half
// a point, capped at 99, until the size stands still and ffmpeg has ended.
void BurnInJob::followburnin(const ChildHandle &child, const QString &output, std::optional<double> duration,
                             const JobOutlet &outlet)
{
    // Beside the bar's slow climb, ffmpeg's own report says how far it got.
    EncodeProgress report;
    QString shown;
    const auto started = std::chrono::steady_clock::now();
    const auto tellprogress = [&] {
        report.feed(m_transcoder.takeoutput(child));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const QString text = report.ended() ? QString() : encodetext(report, duration, elapsed);
        if (text != shown)
            outlet.setstatus(shown = text);
    };

    qint64 lastSize = 0;
    double proc2 = 20;
    for (;;) {
        tellprogress();
        if (outlet.cancel.stop_requested()) {
            m_transcoder.stopchildren();
            QFile::remove(output);
            outlet.setstatus(QString());
            throw JobCancelled();
        }
        const QFileInfo sample(output);
        if (!sample.exists()) {
            if (m_transcoder.hasexited(child))
                break; // it wrote nothing: a failure that the caller names
            m_sleeper(sampleInterval);
            continue;
        }
        const qint64 size = sample.size();
        if (size == lastSize) {
            if (m_transcoder.hasexited(child))
                break;
            m_sleeper(sampleInterval);
            continue;
        }
        lastSize = size;
        m_sleeper(sampleInterval);
        outlet.signal1(QString::number(static_cast<int>(std::floor(std::floor(proc2) + 0.5))));
        proc2 = proc2 + 0.5 >= 99 ? 99 : proc2 + 0.5;
    }
    if (!shown.isEmpty())
        outlet.setstatus(QString());
}

// Reads ffmpeg's report as it comes and ends with ffmpeg: the bar follows
// the encoded time (20 to 99), the status line what the window's shows.
void BurnInJob::followpromptly(const ChildHandle &child, const QString &output, std::optional<double> duration,
                               const JobOutlet &outlet)
{
    followreport(m_transcoder, child, duration, outlet, QStringLiteral("编码"));
    if (outlet.cancel.stop_requested()) {
        QFile::remove(output);
        throw JobCancelled();
    }
}

// A result is kept even when the input was damaged; the user hears of it.
QStringList BurnInJob::damagedetails(const QByteArray &said, const MediaInfo &media, const QString &output,
                                     const JobOutlet &outlet)
{
    QStringList details;
    if (const QString damage = FfmpegLog::firstdamage(said); !damage.isEmpty())
        details << QStringLiteral("ffmpeg: %1").arg(damage);
    if (media.duration) {
        std::optional<double> made;
        try {
            made = m_transcoder.probemedia(output, outlet.cancel).duration;
        } catch (const std::exception &) {
            // The result was checked by ffmpeg's clean end; its length is a courtesy.
        }
        if (made && *made < *media.duration - 1.0)
            details << QStringLiteral("the burned video lasts %1 s of the source's %2 s")
                           .arg(*made, 0, 'f', 1)
                           .arg(*media.duration, 0, 'f', 1);
    }
    return details;
}

// One step: the result is either the old video or the new one, never a mix.
void BurnInJob::replacewith(const QString &partial, const QString &output)
{
    putinplace(partial, output, QStringLiteral("the burned video"));
}
