// How much the segmenter adds to the voice-activity detector it drives, and
// how much memory a whole run takes, on an hour of 16 kHz mono speech.
//
// Time: the detector calls alone (the very calls a run makes, same count and
// order, replayed against a fresh detector on the track already in memory)
// against a whole run (reading the WAV file, framing, collecting, writing the
// segment files and the timestamps file), alternately, best of several rounds.
// Both wall time and the thread's CPU time (user + system, which includes the
// kernel's work for reading and writing files) are shown; the target is
// judged on CPU time, which other programs on a busy machine disturb far
// less. Target: whole run <= 1.15 x detector calls alone.
//
// Memory: a whole run in a child process of its own; its peak resident set
// (VmHWM, all its memory including the program and its libraries) against
// 1.3 x the WAV file's size + 30 MB.
//
// Usage: bench_segmenter [seconds of audio, default 3600] [rounds, default 3]

#include "frame.h"
#include "segmentererror.h"
#include "vadcollector.h"
#include "vadsegmenter.h"
#include "workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 16000;
constexpr int kFrameMs = 30;

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "bench_segmenter: %s failed: %s\n", qPrintable(program), process.readAll().constData());
        return false;
    }
    return true;
}

QStringList ffmpegQuiet()
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
}

// Four spoken sentences with pauses of different lengths, looped to `seconds`.
bool makeTrack(const QString &dir, const QString &track, int seconds)
{
    const QStringList sentences{
        QStringLiteral("The quick brown fox jumps over the lazy dog, and then it runs away into the forest."),
        QStringLiteral("Seven silver swans swam silently along the winding river."),
        QStringLiteral("Please call me back when you have finished reading the report."),
        QStringLiteral("Numbers like three hundred and forty two are read aloud, one by one."),
    };
    const QStringList pauses{QStringLiteral("0.25"), QStringLiteral("0.8"), QStringLiteral("1.5"),
                             QStringLiteral("0.45")};
    QStringList args = ffmpegQuiet();
    QString graph;
    for (int i = 0; i < sentences.size(); ++i) {
        const QString spoken = dir + QStringLiteral("/s%1.wav").arg(i);
        if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, QStringLiteral("-s"),
                                               QStringLiteral("150"), sentences.at(i)}))
            return false;
        args << QStringLiteral("-i") << spoken;
        graph += QStringLiteral("[%1:a]aresample=%2,apad=pad_dur=%3[p%1];").arg(i).arg(kRate).arg(pauses.at(i));
    }
    for (int i = 0; i < sentences.size(); ++i)
        graph += QStringLiteral("[p%1]").arg(i);
    graph += QStringLiteral("concat=n=%1:v=0:a=1").arg(sentences.size());
    const QString unit = dir + QStringLiteral("/unit.wav");
    args << QStringLiteral("-filter_complex") << graph << QStringLiteral("-ac") << QStringLiteral("1")
         << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << unit;
    if (!run(QStringLiteral("ffmpeg"), args))
        return false;
    QStringList loop = ffmpegQuiet();
    loop << QStringLiteral("-stream_loop") << QStringLiteral("-1") << QStringLiteral("-i") << unit
         << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-ar") << QString::number(kRate)
         << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le")
         << track;
    return run(QStringLiteral("ffmpeg"), loop);
}

// Notes which frame each call asks about, by its place in the track.
class RecordingDetector final : public VoiceDetector {
public:
    RecordingDetector(const char *base, qsizetype frameBytes)
        : m_real(3, kRate)
        , m_base(base)
        , m_frameBytes(frameBytes)
    {
    }
    int process(std::span<const char> frame) override
    {
        const int answer = m_real.process(frame);
        frames.push_back(static_cast<std::uint32_t>((frame.data() - m_base) / m_frameBytes));
        answers.push_back(static_cast<std::uint8_t>(answer));
        return answer;
    }
    std::vector<std::uint32_t> frames;
    std::vector<std::uint8_t> answers;

private:
    FvadDetector m_real;
    const char *m_base;
    qsizetype m_frameBytes;
};

// Empty cache and wavcache folders under `root`, which becomes the current
// directory.
void freshWorkspace(const QString &root)
{
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/cache"));
    QDir().mkpath(root + QStringLiteral("/wavcache"));
    QDir::setCurrent(root);
}

// Wall and CPU seconds of one measured stretch.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = threadCpuSeconds();

    static double threadCpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }
    std::pair<double, double> stop() const
    {
        return {std::chrono::duration<double>(Clock::now() - wall).count(), threadCpuSeconds() - cpu};
    }
};

struct Times {
    std::vector<double> wall, cpu;
    void add(std::pair<double, double> taken)
    {
        wall.push_back(taken.first);
        cpu.push_back(taken.second);
    }
    static double best(const std::vector<double> &values) { return *std::min_element(values.begin(), values.end()); }
    void print(const char *what) const
    {
        std::printf("  %-22s best wall %.3f s, best CPU %.3f s; CPU of each round:", what, best(wall), best(cpu));
        for (double t : cpu)
            std::printf(" %.3f", t);
        std::printf("\n");
    }
};

// The high-water mark of this process's resident set, in KiB. Read from the
// process's own memory map, which begins afresh at exec; ru_maxrss would also
// carry the peak of the parent that forked the child.
long ownPeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// The child: one whole run (or nothing, for the baseline), then its peak.
int child(const QString &track, const QString &root)
{
    if (!track.isEmpty()) {
        freshWorkspace(root);
        std::ofstream trace("/dev/null");
        VadSegmenter(trace).vadmain(track);
    }
    std::printf("peak_kib %ld\n", ownPeakKiB());
    return 0;
}

// Peak resident set of a child process of this program, in KiB, or -1.
long childPeakKiB(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("/proc/self/exe"), arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "bench_segmenter: child failed: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    const QByteArray output = process.readAllStandardOutput().trimmed();
    return output.startsWith("peak_kib ") ? output.mid(9).toLong() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--whole-run") {
        try {
            return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        } catch (const std::exception &error) {
            std::fprintf(stderr, "bench_segmenter child: %s\n", error.what());
            return 1;
        }
    }
    if (argc == 2 && std::string(argv[1]) == "--idle")
        return child(QString(), QString());

    const int length = argc > 1 ? std::atoi(argv[1]) : 3600;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir temp;
    if (!temp.isValid() || length <= 0) {
        std::fprintf(stderr, "usage: bench_segmenter [seconds] [rounds]\n");
        return 2;
    }
    const QString track = temp.filePath(QStringLiteral("track.wav"));
    const QString root = temp.filePath(QStringLiteral("run"));
    std::printf("bench_segmenter: making %d s of 16 kHz mono speech with pauses (espeak-ng, ffmpeg)...\n", length);
    std::fflush(stdout);
    if (!makeTrack(temp.path(), track, length))
        return 1;
    const qint64 wavBytes = QFileInfo(track).size();

    try {
        // The calls a run makes, noted once.
        const WaveAudio wave = VadSegmenter::read_wave(track);
        const qsizetype n = frameByteCount(kRate, kFrameMs);
        const std::vector<Frame> frames = VadSegmenter::frame_generator(kFrameMs, wave.pcm, kRate).rest();
        RecordingDetector recorder(wave.pcm.constData(), n);
        freshWorkspace(root);
        {
            std::ofstream trace("/dev/null");
            VadSegmenter segmenter(trace);
            VadCollector collector = segmenter.vad_collector(kRate, kFrameMs, 300, recorder, frames);
            while (collector.next()) {
            }
        }
        const size_t segments = VadSegmenter::readtxt().size() / 2;
        const size_t calls = recorder.frames.size();

        Times alone, whole;
        std::vector<std::uint8_t> replayed(calls);
        for (int round = 0; round < rounds; ++round) {
            {
                FvadDetector detector(3, kRate);
                const char *base = wave.pcm.constData();
                const Stopwatch watch;
                for (size_t i = 0; i < calls; ++i)
                    replayed[i] = static_cast<std::uint8_t>(
                        detector.process(std::span<const char>(base + qsizetype(recorder.frames[i]) * n, size_t(n))));
                alone.add(watch.stop());
                if (replayed != recorder.answers)
                    throw SegmenterError(QStringLiteral("the replayed calls answered differently"));
            }
            {
                freshWorkspace(root);
                std::ofstream trace("/dev/null");
                VadSegmenter segmenter(trace);
                const Stopwatch watch;
                segmenter.vadmain(track);
                whole.add(watch.stop());
            }
        }
        QDir::setCurrent(temp.path());

        const long peakKiB = childPeakKiB({QStringLiteral("--whole-run"), track, root});
        const long idleKiB = childPeakKiB({QStringLiteral("--idle")});
        if (peakKiB < 0 || idleKiB < 0)
            throw SegmenterError(QStringLiteral("the measuring child process failed"));

        const double timeRatio = Times::best(whole.cpu) / Times::best(alone.cpu);
        const double wallRatio = Times::best(whole.wall) / Times::best(alone.wall);
        const double mib = 1024.0 * 1024.0;
        const double peak = peakKiB * 1024.0;
        const double limit = 1.3 * double(wavBytes) + 30 * mib;

        std::printf("  track: %lld bytes WAV, %zu frames, %zu segments, %zu detector calls\n",
                    static_cast<long long>(wavBytes), frames.size(), segments, calls);
        alone.print("detector calls alone:");
        whole.print("whole segmenter run:");
        std::printf("  time ratio whole / detector alone: CPU %.3f (target <= 1.15): %s; wall %.3f\n", timeRatio,
                    timeRatio <= 1.15 ? "met" : "NOT met", wallRatio);
        std::printf("  peak memory of a whole run (child VmHWM): %.1f MiB; an idle child: %.1f MiB\n", peak / mib,
                    idleKiB / 1024.0);
        std::printf("  memory ratio peak / (1.3 x WAV + 30 MiB = %.1f MiB): %.3f (target < 1): %s\n", limit / mib,
                    peak / limit, peak < limit ? "met" : "NOT met");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_segmenter: %s\n", error.what());
        return 1;
    }
    return 0;
}
