// A whole segmenter run with the real detector on any sound: the first byte
// picks the rate, the rest is the 16-bit mono track inside a valid WAV
// header. Whatever the samples, the run ends without an error and leaves one
// segment file per start/end pair in cache/test.txt, in order, each pair a
// span of the track and each file a readable WAV at the track's rate.
#include "fuzzsupport.h"
#include "vadsegmenter.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <ostream>
#include <streambuf>

namespace {

// Where the trace goes: nowhere.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

void appendLE(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

QByteArray waveFile(const QByteArray &pcm, int rate)
{
    QByteArray file("RIFF");
    appendLE(file, 36 + pcm.size(), 4);
    file += "WAVEfmt ";
    appendLE(file, 16, 4);
    appendLE(file, 1, 2); // PCM
    appendLE(file, 1, 2); // mono
    appendLE(file, rate, 4);
    appendLE(file, rate * 2, 4);
    appendLE(file, 2, 2);
    appendLE(file, 16, 2);
    file += "data";
    appendLE(file, pcm.size(), 4);
    return file + pcm;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const fuzzsupport::InScratchDir here;
    static const int rates[] = {8000, 16000, 32000};
    const int rate = rates[data[0] % 3];
    const QByteArray pcm = fuzzsupport::bytes(data + 1, (size - 1) & ~size_t(1));
    const QString track = QStringLiteral("track.wav");
    fuzzsupport::writeFile(track, waveFile(pcm, rate));
    // Each run starts from an empty wavcache and no boundaries, as a job does.
    QDir().mkdir(Workspace::newDirName());
    QDir(Workspace::newWavName()).removeRecursively();
    QDir().mkdir(Workspace::newWavName());
    QFile::remove(Workspace::timestampsPath());

    NullBuffer nothing;
    std::ostream trace(&nothing);
    VadSegmenter(trace).vadmain(track);

    const std::vector<double> bounds = VadSegmenter::readtxt();
    const QStringList files = QDir(Workspace::newWavName()).entryList(QDir::Files);
    const double length = double(pcm.size()) / 2.0 / rate;
    fuzzsupport::check(bounds.size() == 2 * size_t(files.size()), "boundaries and segment files do not pair up",
                       QStringLiteral("%1 boundaries, %2 files").arg(bounds.size()).arg(files.size()));
    for (size_t i = 0; i < bounds.size(); ++i) {
        const double previous = i == 0 ? 0.0 : bounds[i - 1];
        fuzzsupport::check(bounds[i] >= previous && (i % 2 == 0 || bounds[i] > previous) && bounds[i] <= length + 1e-6,
                           "boundaries out of order or past the track", QString::number(bounds[i], 'g', 17));
    }
    for (int k = 0; k < files.size(); ++k) {
        const QString name = QStringLiteral("%1/%2.wav").arg(Workspace::newWavName()).arg(k);
        const WaveAudio segment = VadSegmenter::read_wave(name);
        // Boundaries are sums of frame durations, a hair off whole samples.
        const qint64 first = qRound64(bounds[2 * k] * rate) * 2;
        const qint64 bytes = qRound64((bounds[2 * k + 1] - bounds[2 * k]) * rate) * 2;
        fuzzsupport::check(segment.sample_rate == rate && segment.pcm.size() == bytes
                               && segment.pcm == pcm.mid(first, bytes),
                           "a segment file does not hold its span of the track", name);
    }
    return 0;
}
