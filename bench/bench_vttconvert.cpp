// convert of a 100,000-cue WebVTT file by the built program, as a user runs
// it: a file as a web player leaves it (identifiers, settings, voice and
// class tags, entities, notes) written to SubRip and, on its own, to WebVTT
// again; the wall time of the whole run, median of five. Target: <= 1.5 s.
//
// Usage: bench_vttconvert [cues, default 100000] [runs, default 5]

#include "benchfigures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString vtttime(qint64 ms)
{
    return QString::asprintf("%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

QByteArray webvtt(int cues)
{
    QString text = QStringLiteral("WEBVTT - 基准\nKind: captions\nLanguage: zh\n\nNOTE 十万条字幕\n\n");
    text.reserve(cues * 110);
    for (int i = 0; i < cues; ++i) {
        const qint64 start = qint64(i) * 2000;
        text += QStringLiteral("cue-%1\n%2 --> %3 line:90% align:center\n<v 主持人>第%1条字幕</v>，<c.yellow>用来测一测</c> &amp; 转换有多快\n\n")
                    .arg(i)
                    .arg(vtttime(start), vtttime(start + 1800));
    }
    return text.toUtf8();
}

// The wall time of one run, or -1 when it fails.
double run(const QStringList &arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(BENCH_PROGRAM_PATH), arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return -1;
    return benchsupport::millisecondsOf(timer);
}

} // namespace

int main(int argc, char *argv[])
{
    const int cues = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir work;
    const QString input = work.filePath(QStringLiteral("talk.vtt"));
    QFile file(input);
    if (!work.isValid() || !file.open(QIODevice::WriteOnly) || file.write(webvtt(cues)) < 0 || !file.flush())
        return 2;
    file.close();

    bool ok = true;
    for (const char *suffix : {"srt", "vtt"}) {
        const QString output = work.filePath(QStringLiteral("out.") + QLatin1String(suffix));
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            const double took = run({QStringLiteral("convert"), input, output, QStringLiteral("--overwrite")});
            if (took < 0) {
                std::printf("convert of %d WebVTT cues to .%s failed\n", cues, suffix);
                return 1;
            }
            ms.push_back(took);
        }
        const double figure = benchsupport::median(ms);
        std::printf("convert of %d WebVTT cues to .%s: %.0f ms (target <= 1500)\n", cues, suffix, figure);
        ok = ok && figure <= 1500;
    }
    return ok ? 0 : 1;
}
