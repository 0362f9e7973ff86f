// WAV reading and writing through libsndfile. libsndfile quietly shortens a
// data chunk that runs past the end of the file, so the reader compares the
// length the header declares (from libsndfile's chunk list) with what is
// there and refuses a truncated file.

#include "segmentererror.h"
#include "vadsegmenter.h"
#include "wavechunks.h"

#include <QDir>
#include <QFile>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sndfile.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct SndfileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Bytes per sample of a PCM subtype, 0 for a subtype that is not PCM.
int pcmSampleWidth(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
        return 4;
    default:
        return 0;
    }
}

// A long track's buffer is fresh memory that the read touches page by page;
// on large pages the kernel faults it in a few hundred times fewer steps, which
// keeps reading an hour of audio cheap next to analysing it. Only advice.
void preferLargePages(char *data, qsizetype size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = 2 * 1024 * 1024;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + static_cast<std::uintptr_t>(size)) & ~(kLarge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace

WaveAudio VadSegmenter::read_wave(const QString &path)
{
    const auto fail = [&path](const QString &reason) {
        return SegmenterError(QStringLiteral("cannot read WAV file %1: %2").arg(shown(path), reason));
    };

    if (!QFile::exists(path))
        throw fail(QStringLiteral("no such file"));
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SndfilePtr file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!file)
        throw fail(QStringLiteral("not a readable RIFF WAVE file (%1)").arg(QString::fromUtf8(sf_strerror(nullptr))));

    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
        throw fail(QStringLiteral("not a RIFF WAVE file"));
    // A big-endian RIFX file would hand over its samples byte-swapped.
    if (sf_command(file.get(), SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE)
        throw fail(QStringLiteral("big-endian (RIFX) data is not supported"));
    const int width = pcmSampleWidth(info.format & SF_FORMAT_SUBMASK);
    if (width == 0)
        throw fail(QStringLiteral("the data is not PCM (format 0x%1)").arg(info.format & SF_FORMAT_SUBMASK, 0, 16));
    if (info.channels != 1)
        throw fail(QStringLiteral("%1 channels, only mono is accepted").arg(info.channels));
    if (width != 2)
        throw fail(QStringLiteral("%1-bit samples, only 16-bit samples are accepted").arg(width * 8));
    if (info.samplerate != 8000 && info.samplerate != 16000 && info.samplerate != 32000)
        throw fail(QStringLiteral("sample rate %1 Hz, only 8000, 16000 or 32000 Hz are accepted").arg(info.samplerate));

    const qint64 declared = declaredDataBytes(file.get());
    const qint64 bytes = static_cast<qint64>(info.frames) * 2;
    if (declared < 0)
        throw fail(QStringLiteral("no data chunk"));
    if (declared / 2 > info.frames)
        throw fail(QStringLiteral("truncated: the header declares %1 bytes of audio, the file holds %2")
                       .arg(declared)
                       .arg(bytes));
    if (bytes > INT_MAX - 64)
        throw fail(QStringLiteral("%1 bytes of audio are more than one buffer can hold").arg(bytes));

    WaveAudio wave;
    wave.sample_rate = info.samplerate;
    wave.pcm = QByteArray(static_cast<int>(bytes), Qt::Uninitialized);
    preferLargePages(wave.pcm.data(), wave.pcm.size());
    const sf_count_t got = bytes > 0 ? sf_read_raw(file.get(), wave.pcm.data(), bytes) : 0;
    if (got != bytes)
        throw fail(QStringLiteral("read %1 of %2 bytes of audio (%3)")
                       .arg(got)
                       .arg(bytes)
                       .arg(QString::fromUtf8(sf_strerror(file.get()))));
    return wave;
}

double VadSegmenter::wave_seconds(const QString &path)
{
    SF_INFO info{};
    const SndfilePtr file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!file || info.samplerate <= 0 || info.frames < 0)
        return -1;
    return double(info.frames) / double(info.samplerate);
}

void VadSegmenter::write_wave(const QString &path, const QByteArray &audio, int sample_rate)
{
    const auto fail = [&path](const QString &reason) {
        return SegmenterError(QStringLiteral("cannot write WAV file %1: %2").arg(shown(path), reason));
    };
    if (audio.size() % 2 != 0)
        throw fail(QStringLiteral("%1 bytes are not a whole number of 16-bit samples").arg(audio.size()));

    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = sample_rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (!sf_format_check(&info))
        throw fail(QStringLiteral("sample rate %1 Hz cannot be written").arg(sample_rate));
    SndfilePtr file(sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info));
    if (!file)
        throw fail(QString::fromUtf8(sf_strerror(nullptr)));
    // The samples are little-endian like the file's, so they go out as they are.
    const sf_count_t wrote = audio.isEmpty() ? 0 : sf_write_raw(file.get(), audio.constData(), audio.size());
    if (wrote != audio.size())
        throw fail(QString::fromUtf8(sf_strerror(file.get())));
    if (sf_close(file.release()) != 0)
        throw fail(QStringLiteral("closing the file failed"));
}
