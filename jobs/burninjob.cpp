#include "burninjob.h"

#include "encodeprogress.h"
#include "joberror.h"
#include "workspace.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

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

// ffmpeg reads the document by its bare name from the current directory.
void copyReplacing(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile source(from);
    if (!source.copy(to))
        throw JobError(QStringLiteral("cannot copy %1 to %2: %3").arg(from, to, source.errorString()));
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
    return style;
}

BurnInJob::BurnInJob(Transcoder &transcoder, Sleeper sleeper)
    : m_transcoder(transcoder)
    , m_sleeper(std::move(sleeper))
{
}

void BurnInJob::mergeva(const ControlSnapshot &snapshot, const JobOutlet &outlet)
{
    mergeva(snapshot, Workspace::ffvideopath(snapshot.filename), outlet);
}

void BurnInJob::mergeva(const ControlSnapshot &snapshot, const QString &output, const JobOutlet &outlet)
{
    outlet.signal1(QStringLiteral("0"));
    m_sleeper(settleBeforeReset);
    stopifcancelled(outlet.cancel);
    m_transcoder.stopchildren();
    Workspace::removefile(Workspace::styledAssCopyPath());
    Workspace::resetworkspace();
    outlet.signal1(QStringLiteral("20"));

    outlet.setstage(QStringLiteral("writing the subtitles"));
    AssDocument::writenewass(burninstyle(snapshot), snapshot.rowlist);
    copyReplacing(Workspace::styledAssPath(), Workspace::styledAssCopyPath());

    burnto(snapshot.filename, output, outlet);

    outlet.signal1(QStringLiteral("100"));
    Workspace::removefile(Workspace::styledAssCopyPath());
}

QString partialPath(const QString &output)
{
    return output + Workspace::partialMark() + QStringLiteral(".part");
}

void BurnInJob::burnto(const QString &video, const QString &output, const JobOutlet &outlet)
{
    // A burned video of an earlier run, chosen again, sits at its own output
    // path: replacing the output would destroy the source.
    if (Workspace::samefile(video, output))
        throw JobError(QStringLiteral("the chosen video %1 is where its burned copy would go; move it out of %2 first")
                           .arg(video, QFileInfo(output).absolutePath()));
    // ffmpeg writes beside the result; the earlier video of the same name
    // stays until the new one is complete. A partial file left by a crash
    // goes now.
    const QString partial = partialPath(output);
    QFile::remove(partial);
    stopifcancelled(outlet.cancel);
    outlet.setstage(QStringLiteral("burning the subtitles in"));
    const std::optional<double> duration = m_transcoder.probeduration(video);
    // A cancel ends ffmpeg at once; the poll then removes what it wrote.
    const std::stop_callback stopFfmpeg(outlet.cancel, [this] { m_transcoder.stopchildren(); });
    const ChildHandle child = m_transcoder.startburnin(video, partial, outlet.cancel);
    followburnin(child, partial, duration, outlet);
    replacewith(partial, output);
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
                throw JobError(QStringLiteral("ffmpeg wrote no video for %1 (%2)")
                                   .arg(output, m_transcoder.status(child).message));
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
    // A video that ffmpeg did not finish is never left as a result.
    const ChildStatus status = m_transcoder.status(child);
    if (!status.succeeded()) {
        QFile::remove(output);
        throw JobError(QStringLiteral("ffmpeg failed to burn %1: %2").arg(output, status.message));
    }
}

// One step: the result is either the old video or the new one, never a mix.
void BurnInJob::replacewith(const QString &partial, const QString &output)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(partial).toStdString()),
                            std::filesystem::path(QFile::encodeName(output).toStdString()), error);
    if (error) {
        QFile::remove(partial);
        throw JobError(QStringLiteral("cannot put the burned video in place at %1: %2")
                           .arg(output, QString::fromLocal8Bit(error.message().c_str())));
    }
}
