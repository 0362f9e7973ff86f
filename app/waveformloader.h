#pragma once

// The waveform's sound, read off the GUI thread.

#include "newestworker.h"
#include "spandrag.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class PeakPyramid;

// Loads a video's waveform on a thread of its own: what ffprobe says of the
// video (its length, whether it has sound), then the peaks of the sound
// track the last generation extracted, with the speech it found, when it was
// of this video; otherwise the sound extracted afresh by an ffmpeg of the
// loader's own (into a temporary folder, gone once the peaks are built). The
// newest request wins: an older one under way is stopped (its ffprobe or
// ffmpeg ended) and dropped. Destroying the loader does the same and joins
// the thread.
class WaveformLoader : public QObject {
    Q_OBJECT
public:
    // Throws std::system_error when the thread cannot start.
    explicit WaveformLoader(const QString &ffmpeg = QStringLiteral("ffmpeg"), QObject *parent = nullptr);
    ~WaveformLoader() override;

    // GUI thread: loads `video` next, in place of any earlier request.
    void load(const QString &video);

signals:
    // GUI thread: the sound is being extracted; it takes a while.
    void extracting();
    // GUI thread, for the newest request only: the sound's peaks (null for a
    // video without sound), the speech a generation found in it, and the
    // video's length (0 when not known), which may outlast its sound.
    void loaded(QString video, std::shared_ptr<const PeakPyramid> peaks, std::vector<SpeechStretch> speech,
                qint64 durationMs);
    void failed(QString video, QString why);

private:
    struct Outcome {
        QString video;
        std::shared_ptr<const PeakPyramid> peaks; // null on failure, or for a video without sound
        std::vector<SpeechStretch> speech;
        qint64 durationMs = 0; // the video's, from the probe; 0 when not known
        bool silent = false;   // the video has no sound track
        QString error;         // why it failed
    };
    static Outcome read(const QString &ffmpeg, const QString &video, const WorkStep &step);
    void collect();
    void tellextracting();

    NewestWorker<QString, Outcome> m_worker;
};
