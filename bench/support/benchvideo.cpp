/*
 * Runs outside programs to their end and keeps the media that ffmpeg makes in a cache folder.
 * tenMinuteVideo() gives cachedMedia() a name and ffmpeg arguments; cachedMedia() returns the file
 * at once when it is there and otherwise has runToEnd() make it under a temporary name. Failures
 * are printed and come back as false or an empty path.
 */
#include "benchvideo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace benchsupport {

QString cacheFolder()
{
#ifdef BENCH_CACHE_DIR
    return QStringLiteral(BENCH_CACHE_DIR);
#else
    return QDir::tempPath() + QStringLiteral("/orvendel-bench-cache");
#endif
}

bool runToEnd(const QString &program, const QStringList &arguments, const QString &workdir, QByteArray *output)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    if (!workdir.isEmpty())
        process.setWorkingDirectory(workdir);
    process.start(program, arguments);
    // The -1 waits without a time limit, since encoding can outlast the 30 seconds QProcess waits
    // by default.
    if (!process.waitForStarted() || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                     process.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

QString cachedMedia(const QString &name, const QStringList &arguments)
{
    const QString folder = cacheFolder();
    const QString path = folder + QLatin1Char('/') + name;
    // A missing file has size 0 too. The name alone is the key: changed arguments under an old
    // name would still return the old file.
    if (QFileInfo(path).size() > 0)
        return path;
    QDir().mkpath(folder);
    // The suffix stays last: ffmpeg picks the container by it.
    const QFileInfo info(path);
    // clip.mp4 is made as clip.part.mp4.
    const QString partial = folder + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".part.") + info.suffix();
    std::printf("making %s once ...\n", qPrintable(path));
    std::fflush(stdout);
    QElapsedTimer making;
    making.start();
    const QStringList quiet{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                            QStringLiteral("error"), QStringLiteral("-y")};
    // The rename comes after ffmpeg has ended well, so an interrupted run leaves at most the .part
    // file, which -y lets the next run overwrite.
    if (!runToEnd(QStringLiteral("ffmpeg"), quiet + arguments + QStringList{partial}) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        std::fprintf(stderr, "%s could not be made\n", qPrintable(path));
        return {};
    }
    std::printf("made in %.0f s\n", double(making.elapsed()) / 1000);
    return path;
}

QString tenMinuteVideo()
{
    return cachedMedia(QStringLiteral("testsrc2-1080p-10min-superfast.mp4"),
                       {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=%1").arg(tenMinuteSeconds),
                        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("superfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

} // namespace benchsupport
