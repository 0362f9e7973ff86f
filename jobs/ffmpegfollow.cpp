/*
 * Carries the steps around one ffmpeg run for jobs that write a video. A job probes its source
 * first, starts ffmpeg itself, lets followreport turn the report into progress, and afterwards
 * asks ffmpegfailure for a reason or putinplace for the final rename. Errors leave as exceptions,
 * except in followreport, which returns alike after success, failure and cancel.
 */
#include "ffmpegfollow.h"

#include "encodeprogress.h"
#include "ffmpeglog.h"
#include "joberror.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

using namespace std::chrono_literals;

namespace {

// How long the follower waits for ffmpeg's next report before it looks at a
// cancel again.
constexpr auto reportWait = 250ms;

} // namespace

MediaInfo probevideo(Transcoder &transcoder, const QString &video, const std::stop_token &cancel)
{
    MediaInfo media;
    {
        // Registered only for this block, so a cancel after the probe stops no child from here. A
        // cancel requested earlier runs the callback at once.
        const std::stop_callback stopProbe(cancel, [&transcoder] { transcoder.stopchildren(); });
        try {
            media = transcoder.probemedia(video, cancel);
        } catch (const std::exception &) {
            // A probe ended by the cancel surfaces as an ordinary error; this turns it into
            // JobCancelled before the rethrow.
            stopifcancelled(cancel);
            throw;
        }
    }
    // The result is not used: the call is there to throw when the source holds no video.
    videotrack(media);
    return media;
}

void followreport(Transcoder &transcoder, const ChildHandle &child, std::optional<double> duration,
                  const JobOutlet &outlet, const QString &doing, int from)
{
    EncodeProgress report;
    QString shown;
    int percent = from;
    const auto started = std::chrono::steady_clock::now();
    for (bool closed = false; !closed && !outlet.cancel.stop_requested();) {
        report.feed(transcoder.waitoutput(child, reportWait, closed));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const QString text = report.ended() ? QString() : encodetext(report, duration, elapsed, doing);
        if (text != shown)
            outlet.setstatus(shown = text);
        // With from 20, a duration of 100 and a position of 50, this gives 20 + floor(79 * 0.5) =
        // 59. A position past the duration is capped at 99, and without a duration the bar stays
        // put until the report ends.
        int reached = percent;
        if (report.ended())
            reached = 99; // done whole; 100 once the file is in place
        else if (duration && *duration > 0 && report.position())
            reached = from + int(std::floor((99 - from) * std::min(1.0, *report.position() / *duration)));
        // The bar only moves forward, even if a later position is smaller.
        if (reached > percent)
            outlet.signal1(QString::number(percent = reached));
    }
    // Also reached after a cancel has left the loop, before the caller asks for the status.
    transcoder.wait(child);
    if (!shown.isEmpty())
        outlet.setstatus(QString());
}

QString ffmpegfailure(const ChildStatus &status, const QByteArray &said, const QString &partial, const QString &output)
{
    // The log is searched only when ffmpeg ran and exited by itself; a killed or unstarted one is
    // explained by its status message.
    QString reason = status.started && status.normalExit ? FfmpegLog::firsterror(said) : QString();
    reason.replace(partial, output);
    if (reason.isEmpty())
        reason = status.succeeded() ? QStringLiteral("ffmpeg wrote no video") : QStringLiteral("ffmpeg %1").arg(status.message);
    return reason;
}

void putinplace(const QString &partial, const QString &output, const QString &what)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(partial).toStdString()),
                            std::filesystem::path(QFile::encodeName(output).toStdString()), error);
    if (error) {
        QFile::remove(partial);
        throw JobError(QStringLiteral("cannot put %1 in place at %2: %3")
                           .arg(what, output, QString::fromLocal8Bit(error.message().c_str())));
    }
}
