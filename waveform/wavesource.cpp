// WAV reading through libsndfile. libsndfile quietly shortens a data chunk
// that runs past the end of the file, so the length the header declares
// (from libsndfile's chunk list) is compared with what is there and a
// truncated file is refused, as the segmenter does.

#include "wavesource.h"

#include "waveformerror.h"
#include "wavechunks.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <sndfile.h>

void WaveSource::Closer::operator()(sf_private_tag *file) const
{
    sf_close(file);
}

// A throw after the file is opened still closes it, because m_file is by then a finished member.
WaveSource::WaveSource(const QString &path)
    : m_path(path)
{
    const auto fail = [&path](const QString &reason) {
        return WaveformError(
            QStringLiteral("cannot read WAV file %1: %2").arg(QDir::toNativeSeparators(path), reason));
    };

    if (!QFile::exists(path))
        throw fail(QStringLiteral("no such file"));
    SF_INFO info;
    // libsndfile expects the format field to be zero when a file is opened for reading.
    std::memset(&info, 0, sizeof info);
    m_file.reset(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!m_file)
        throw fail(QStringLiteral("not a readable RIFF WAVE file (%1)").arg(QString::fromUtf8(sf_strerror(nullptr))));

    // The format packs the container and the sample encoding into separate bits, so each is masked
    // out and checked alone. WAVEX is the extensible form of the WAV header.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
        throw fail(QStringLiteral("not a RIFF WAVE file"));
    if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16)
        throw fail(QStringLiteral("the data is not 16-bit PCM (format 0x%1)")
                       .arg(info.format & SF_FORMAT_SUBMASK, 0, 16));
    if (info.channels != 1)
        throw fail(QStringLiteral("%1 channels, only mono is accepted").arg(info.channels));
    if (info.samplerate <= 0)
        throw fail(QStringLiteral("sample rate %1 Hz").arg(info.samplerate));

    const qint64 declared = declaredDataBytes(m_file.get());
    if (declared < 0)
        throw fail(QStringLiteral("no data chunk"));
    // The checks above guarantee one channel of two bytes per sample, so half the bytes is the
    // number of frames. An odd byte is rounded away: 2001 declared bytes need only 1000 frames.
    if (declared / 2 > info.frames)
        throw fail(QStringLiteral("truncated: the header declares %1 bytes of audio, the file holds %2")
                       .arg(declared)
                       .arg(qint64(info.frames) * 2));
    m_rate = info.samplerate;
    m_count = info.frames;
}

WaveSource::~WaveSource() = default;

qint64 WaveSource::readNext(qint16 *into, qint64 count)
{
    const sf_count_t got = sf_readf_short(m_file.get(), into, count);
    // A short read alone means the end of the data; only libsndfile's error state tells a failure
    // apart from it.
    if (got < count && sf_error(m_file.get()) != SF_ERR_NO_ERROR)
        throw WaveformError(QStringLiteral("cannot read WAV file %1: %2")
                                .arg(QDir::toNativeSeparators(m_path), QString::fromUtf8(sf_strerror(m_file.get()))));
    return got;
}

qint64 WaveSource::readAt(qint64 first, qint16 *into, qint64 count) noexcept
{
    if (first < 0 || first >= m_count || count <= 0)
        return 0;
    // This moves the position readNext() continues from, so a sequential read must be finished
    // before the first call here.
    if (sf_seek(m_file.get(), first, SEEK_SET) != first)
        return 0;
    const sf_count_t got = sf_readf_short(m_file.get(), into, count);
    return got > 0 ? got : 0;
}
