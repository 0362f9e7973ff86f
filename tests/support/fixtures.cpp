/*
 * Builds test media and text by running external programs (ffmpeg, espeak-ng, iconv). The makers
 * assemble an argument list and hand it to run(), which calls runProgram(), turns the outcome into
 * a bool and prints the command and its output when it fails. encodeText() passes its data through
 * temporary files with writeAll() and readAll(). WorkDir changes the current directory of the
 * whole process, so relative paths given to the makers resolve inside its folder while it lives.
 */
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace testsupport {

WorkDir::WorkDir()
    : m_previous(QDir::currentPath())
{
    // Without a valid folder the current directory stays as it was.
    if (m_dir.isValid())
        QDir::setCurrent(m_dir.path());
}

WorkDir::~WorkDir()
{
    // This body runs before m_dir is destroyed, so the process has left the folder by the time it
    // is removed.
    QDir::setCurrent(m_previous);
}

ProgramResult runProgram(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ProgramResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A program that reads its standard input gets end-of-file at once instead of waiting for
    // input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // The timeout counts separately for starting and for finishing, so with 120000 ms a call can
    // take nearly four minutes.
    result.started = process.waitForStarted(timeoutMs);
    if (!result.started)
        return result;
    if (!process.waitForFinished(timeoutMs)) {
        // After the kill, the second wait lets QProcess collect the exit status, which is then a
        // crash and yields -1 below. Output written before the kill is still returned.
        process.kill();
        process.waitForFinished();
    }
    result.output = process.readAll();
    // The exit code means nothing after a crash or a kill, so -1 stands for both.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

static bool run(const QString &program, const QStringList &arguments)
{
    const ProgramResult result = runProgram(program, arguments);
    if (result.started && result.exitCode == 0)
        return true;
    std::fprintf(stderr, "fixture: %s %s failed (%s, exit %d)\n%s\n", qPrintable(program),
                 qPrintable(arguments.join(QLatin1Char(' '))), result.started ? "started" : "not started",
                 result.exitCode, result.output.constData());
    return false;
}

static QStringList ffmpegQuiet()
{
    // With -y ffmpeg overwrites an existing file instead of asking, and the error level limits the
    // output that run() prints to real errors.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
}

bool makeTestVideo(const QString &path, double seconds, bool withAudio)
{
    // QString::number ignores the locale, so 2.5 becomes "2.5" and not "2,5", as ffmpeg expects.
    const QString duration = QString::number(seconds);
    QStringList args = ffmpegQuiet();
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("testsrc=size=320x240:rate=25:duration=") + duration;
    // The tone is a second input with the same duration. Input options must come before the output
    // options added below.
    if (withAudio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + duration;
    args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-shortest") << path;
    return run(QStringLiteral("ffmpeg"), args);
}

bool makeSpeechWav(const QString &path, const QString &text, int sampleRate)
{
    // The speech first goes to a file next to the target, "a.wav.espeak.wav" for "a.wav", because
    // the requested sample rate is produced by ffmpeg in a second step.
    const QString raw = path + QStringLiteral(".espeak.wav");
    if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), raw, QStringLiteral("-s"), QStringLiteral("150"), text}))
        return false;
    QStringList args = ffmpegQuiet();
    args << QStringLiteral("-i") << raw << QStringLiteral("-ar") << QString::number(sampleRate) << QStringLiteral("-ac")
         << QStringLiteral("1") << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << path;
    // The result is kept so that the intermediate file is removed whether or not the conversion
    // worked.
    const bool ok = run(QStringLiteral("ffmpeg"), args);
    QFile::remove(raw);
    return ok;
}

bool makeSilenceWav(const QString &path, double seconds, int sampleRate)
{
    QStringList args = ffmpegQuiet();
    // The silence source has no end of its own; -t sets the length.
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("anullsrc=channel_layout=mono:sample_rate=%1").arg(sampleRate) << QStringLiteral("-t")
         << QString::number(seconds) << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << path;
    return run(QStringLiteral("ffmpeg"), args);
}

bool makeSignalWav(const QString &path, const QString &expression, double seconds, int sampleRate,
                   const QStringList &encoding)
{
    // A comma inside the expression would end the filter.
    QString escaped = expression;
    escaped.replace(QLatin1Char(','), QStringLiteral("\\,"));
    QStringList args = ffmpegQuiet();
    // "sin(440*2*PI*t)" at 16000 Hz for 1 second gives
    // "aevalsrc=exprs=sin(440*2*PI*t):s=16000:d=1".
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("aevalsrc=exprs=%1:s=%2:d=%3").arg(escaped).arg(sampleRate).arg(seconds);
    if (encoding.isEmpty())
        args << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le");
    else
        args << encoding;
    args << path;
    return run(QStringLiteral("ffmpeg"), args);
}

bool makeVideoFromWav(const QString &videoPath, const QString &wavPath)
{
    // The test pattern is endless here, so -shortest is what ends the video along with the WAV.
    QStringList args = ffmpegQuiet();
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("testsrc=size=320x240:rate=25") << QStringLiteral("-i") << wavPath << QStringLiteral("-shortest")
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac")
         << videoPath;
    return run(QStringLiteral("ffmpeg"), args);
}

QByteArray encodeText(const QString &text, const QString &encoding)
{
    QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("utf8.txt"));
    const QString out = folder.filePath(QStringLiteral("converted.txt"));
    // The order matters: the input must be written before iconv runs. The folder and both files go
    // when this function returns, after the result has been read into memory.
    if (!folder.isValid() || !writeAll(in, text.toUtf8())
        || !run(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), encoding,
                                          QStringLiteral("-o"), out, in}))
        return {};
    return readAll(out);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file give the same empty result.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Old content is dropped on opening, and a write that takes fewer bytes than given counts as
    // failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

} // namespace testsupport
