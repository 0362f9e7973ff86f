#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

struct sf_private_tag;

// A 16-bit mono PCM WAV file open for reading its samples, in order or from
// any place. Not for use by two threads at once.
class WaveSource {
public:
    // Opens `path` and checks, in this order: the file exists, it is a RIFF
    // WAVE file, its data is 16-bit PCM, it has one channel, and it holds all
    // the sample data its header declares. Throws WaveformError naming the
    // file and what is wrong.
    explicit WaveSource(const QString &path);
    ~WaveSource();
    WaveSource(const WaveSource &) = delete;
    WaveSource &operator=(const WaveSource &) = delete;

    QString path() const { return m_path; }
    int sampleRate() const { return m_rate; }
    qint64 sampleCount() const { return m_count; }

    // Reads up to `count` samples from where the last read ended (the start
    // at first); returns how many were read, fewer only at the end of the
    // data. Throws WaveformError when the file cannot be read.
    qint64 readNext(qint16 *into, qint64 count);
    // Reads up to `count` samples starting at sample `first`; returns how many
    // were read. Never throws: a file that has shrunk or broken since it was
    // opened gives fewer samples, or none.
    qint64 readAt(qint64 first, qint16 *into, qint64 count) noexcept;

private:
    struct Closer {
        void operator()(sf_private_tag *file) const;
    };

    QString m_path;
    std::unique_ptr<sf_private_tag, Closer> m_file;
    int m_rate = 0;
    qint64 m_count = 0;
};
