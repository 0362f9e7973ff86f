/*
 * Wraps the window's generation job so that its rows end up in a subtitle file. The wrapper
 * catches the rows on their way out, checks the target again, writes the file and only then passes
 * the rows on. Faults become messages, thrown here as JobError or shown by the batch list.
 */
#include "batchjob.h"

#include "joberror.h"
#include "subtitlefile.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

QString batchoutputfault(const OutputFault &fault)
{
    const QString path = QDir::toNativeSeparators(fault.path);
    switch (fault.kind) {
    case OutputFault::Kind::None:
        return QString();
    case OutputFault::Kind::Input:
        return QStringLiteral("%1 就是视频本身，不能把字幕写进去").arg(path);
    case OutputFault::Kind::OwnFile:
        return QStringLiteral("%1 是程序自己的文件（工作文件夹或自动保存），请换一个文件夹").arg(path);
    case OutputFault::Kind::NotSubtitle:
        return QStringLiteral("%1 不是字幕文件").arg(path);
    // Only the check after generation leads here, as the list shows an earlier find as skipped.
    case OutputFault::Kind::Exists:
        return QStringLiteral("%1 已存在，未覆盖").arg(path);
    }
    return QString();
}

OutputFault checkbatchoutput(const QString &video, const QString &output, bool overwrite)
{
    // The job's snapshot holds the video path with native separators, so it is converted back
    // before comparing.
    return checkOutput(output, {{QDir::fromNativeSeparators(video)}, true, overwrite});
}

JobBody batchgeneration(JobBody generation, BatchTarget target)
{
    return [generation = std::move(generation), target = std::move(target)](const ControlSnapshot &snapshot,
                                                                          const JobOutlet &outlet) {
        // The job hands its rows over on this thread, before it returns.
        std::optional<SubtitleRows> rows;
        // Only the row channel is replaced; the copy keeps the outlet's others. The lambda refers
        // to a local, so it must not be called after generation() returns.
        JobOutlet inner = outlet;
        inner.rowsready = [&rows](const SubtitleRows &sent) { rows = sent; };
        generation(snapshot, inner);
        if (!rows)
            return; // no speech: the job has said so
        stopifcancelled(outlet.cancel);
        const QString folder = QFileInfo(target.output).absolutePath();
        if (!QDir().mkpath(folder))
            throw JobError(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder)));
        // Made by someone else while the job ran: still not ours to replace.
        if (const OutputFault fault = checkbatchoutput(snapshot.filename, target.output, target.overwrite))
            throw JobError(batchoutputfault(fault));
        writeSubtitleFile(target.output, *rows, target.style);
        // Comes last, so a failed write never reports rows.
        outlet.rowsready(*rows);
    };
}
