#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What became of one video of a generate run.
struct VideoRecord {
    enum class State { Done, Skipped, Failed, NoSpeech, Cancelled };

    QString video;       // as it was given
    QStringList outputs; // the subtitle files it writes (or would), .srt first
    State state = State::Failed;
    int rows = 0;                   // the rows written; 0 when none were
    std::optional<double> duration; // the sound's length in seconds, once it was extracted
    double seconds = 0;             // the time the video took in this run
    QString error;                  // why it failed; empty otherwise
};

// "done", "skipped", "failed", "no-speech", "cancelled".
QString statename(VideoRecord::State state);

// The JSON report of a generate run (--report FILE): every video reached so
// far with its record, and the totals. It is written whole at the start of
// the run, after each video and at the end, so that a run stopped anywhere
// leaves a readable report of what it did.
class RunReport {
public:
    explicit RunReport(QString path); // an empty path writes nothing

    bool wanted() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }

    void add(const VideoRecord &record);
    // A failure of the run itself, before or outside any one video.
    void setError(const QString &message) { m_error = message; }

    // `finished`: the run went through every video it was given.
    QJsonObject json(bool finished) const;
    // Throws FileWriteError naming the file.
    void write(bool finished) const;

private:
    QString m_path;
    QList<VideoRecord> m_videos;
    QString m_error;
};
