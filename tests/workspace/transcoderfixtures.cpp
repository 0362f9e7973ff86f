/*
 * Builds the inputs and reads back the results that transcoder tests compare, with ffmpeg and
 * ffprobe run as separate programs for the video checks. Failures come back as values, not
 * exceptions: false, -1, or a header whose problem text says what was wrong. The WAV reader works
 * on the file's bytes directly, so it judges a result without ffmpeg's help. The two waiting loops
 * poll with short sleeps; one can be called off by its caller, the other ends only when the
 * transcoder reports the child's exit.
 */
#include "transcoderfixtures.h"

#include "fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
// Qt is not built with ThreadSanitizer, so its own thread hand-offs (QtTest's
// watchdog thread among them) look like races; the check stays on for every
// instrumented module, ours included.
extern "C" const char *__tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif

namespace transcodertest {

bool writeWhiteFrameAss(const QString &path)
{
    // The drawing's corners match PlayResX and PlayResY, and \an7 with \pos(0,0) puts its origin
    // at the top left, so it covers the frame exactly. Change one of these and an edge stays
    // unpainted.
    const QByteArray document =
        "[Script Info]\n"
        "ScriptType: v4.00+\n"
        "PlayResX: 320\n"
        "PlayResY: 240\n"
        "\n"
        "[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
        "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
        "MarginR, MarginV, Encoding\n"
        "Style: Default,WenQuanYi Zen Hei,20,&H00FFFFFF,&H00FFFFFF,&H00FFFFFF,&H00000000,0,0,0,0,100,100,0,0,1,0,0,"
        "7,0,0,0,1\n"
        "\n"
        "[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,,{\\an7\\pos(0,0)\\p1}m 0 0 l 320 0 320 240 0 240{\\p0}\n";
    return testsupport::writeAll(path, document);
}

WavHeader readWavHeader(const QString &path)
{
    WavHeader header;
    const QByteArray data = testsupport::readAll(path);
    // Twelve bytes hold "RIFF", a length and "WAVE"; the length is not compared with the file's
    // real size.
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE") {
        header.problem = QStringLiteral("not a RIFF WAVE file (%1 bytes)").arg(data.size());
        return header;
    }
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    bool haveFormat = false;
    qint64 at = 12;
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(static_cast<int>(at), 4);
        const qint64 size = qFromLittleEndian<quint32>(bytes + at + 4);
        const qint64 body = at + 8;
        // The 16 bytes must lie inside the file before the fixed offsets are read: format at 0,
        // channels at 2, rate at 4, bits at 14.
        if (id == "fmt " && size >= 16 && body + 16 <= data.size()) {
            header.format = qFromLittleEndian<quint16>(bytes + body);
            header.channels = qFromLittleEndian<quint16>(bytes + body + 2);
            header.sampleRate = static_cast<int>(qFromLittleEndian<quint32>(bytes + body + 4));
            header.bitsPerSample = qFromLittleEndian<quint16>(bytes + body + 14);
            haveFormat = true;
        } else if (id == "data") {
            // A declared size may exceed what was written: 5000 declared with 1000 bytes left
            // counts as 1000.
            header.dataBytes = qMin<qint64>(size, data.size() - body);
            header.valid = haveFormat;
            if (!haveFormat)
                header.problem = QStringLiteral("data chunk before the fmt chunk");
            return header;
        }
        // Chunks are padded to even length: a 5-byte body at 20 puts the next header at 26, not
        // 25.
        at = body + size + (size & 1);
    }
    header.problem = QStringLiteral("no data chunk");
    return header;
}

int meanBrightness(const QString &video, double second)
{
    const testsupport::ProgramResult result = testsupport::runProgram(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-ss"), QString::number(second),
         QStringLiteral("-i"), video, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
         QStringLiteral("scale=1:1:flags=area,format=gray"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
         QStringLiteral("-")});
    // One grey pixel is exactly one byte; a time past the end gives no frame and so no byte.
    if (!result.started || result.exitCode != 0 || result.output.size() != 1)
        return -1;
    // Where char is signed, 255 would otherwise turn into -1, the failure value.
    return static_cast<uchar>(result.output.at(0));
}

double probeDuration(const QString &video)
{
    const testsupport::ProgramResult result = testsupport::runProgram(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-show_entries"),
                                    QStringLiteral("format=duration"), QStringLiteral("-of"),
                                    QStringLiteral("csv=p=0"), video});
    bool ok = false;
    const double seconds = result.output.trimmed().toDouble(&ok);
    return result.started && result.exitCode == 0 && ok ? seconds : -1;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

int openWriterOnceRead(const QString &fifo, const std::function<bool()> &stillWaiting)
{
    const QByteArray name = QFile::encodeName(fifo);
    for (;;) {
        // Without a reader a non-blocking open for writing fails with ENXIO.
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // The descriptor stays non-blocking, so a write to a full pipe fails with EAGAIN; the
        // caller has to close it.
        if (fd >= 0)
            return fd;
        if (errno != ENXIO && errno != EINTR)
            return -1;
        if (!stillWaiting())
            return -1;
        QThread::msleep(10);
    }
}

ChildStatus waitForEnd(Transcoder &transcoder, const ChildHandle &child, const QString &output, QList<qint64> *sizes)
{
    for (;;) {
        // Asked before the size is read, so the last size noted is taken after the child ended.
        const bool ended = transcoder.hasexited(child);
        if (sizes && !output.isEmpty()) {
            const QFileInfo info(output);
            if (info.exists())
                sizes->append(info.size());
        }
        if (ended)
            return transcoder.status(child);
        QThread::msleep(20);
    }
}

} // namespace transcodertest
