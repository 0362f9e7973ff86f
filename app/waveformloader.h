#pragma once

// The waveform's sound, read off the GUI thread.

#include "spandrag.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

class PeakPyramid;

// What the loader's thread hands to the GUI thread, under the std::mutex
// (see PreviewState for why only the argument-free signals cross through
// Qt's queue). Shared by the WaveformLoader and its thread.
class WaveformLoadState : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        QString video;
        std::shared_ptr<const PeakPyramid> peaks; // null on failure, or for a video without sound
        std::vector<SpeechStretch> speech;
        qint64 durationMs = 0; // the video's, from the probe; 0 when not known
        bool silent = false;   // the video has no sound track
        QString error;         // why it failed
    };

    std::mutex lock;
    std::condition_variable changed;
    std::optional<QString> pending;      // the newest video asked for, not yet taken
    quint64 newest = 0;                  // the number of the newest request
    std::optional<std::stop_source> running; // the load under way
    bool extracting = false;             // it extracts the sound (no generation's track to read)
    std::optional<Outcome> outcome;      // the newest request's, not yet collected
    bool stopping = false;

signals:
    void arrived();
    void extractionstarted();
};

// Loads a video's waveform on a thread of its own: what ffprobe says of the
// video (its length, whether it has sound), then the peaks of the sound
// track the last generation extracted, with the speech it found, when it was
// of this video; otherwise the sound extracted afresh by an ffmpeg of the
// loader's own (into a temporary folder, gone once the peaks are built). The
// newest request wins: an older one under way is stopped and dropped.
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

private slots:
    void collect();
    void tellextracting();

private:
    std::shared_ptr<WaveformLoadState> m_state;
    std::thread m_thread;
};
