#pragma once

// What the job tests share: an outlet and a sleeper that record what a job
// sends and waits for, spoken fixtures, a look into result videos and ASS
// documents, and stand-ins for ffmpeg written as small shell scripts.

#include "controlsnapshot.h"
#include "speechpauses.h"
#include "waits.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <mutex>
#include <stop_token>

namespace jobtest {

// Everything a job sent through its outlet, from whichever thread it came.
class OutletRecorder {
public:
    // The callables refer to this object, which must outlive the job.
    JobOutlet outlet();

    QStringList progress() const;
    QList<SubtitleRows> rowsSent() const;
    QStringList notices() const;
    // The status lines in order (an empty one clears the last).
    QStringList statuses() const;
    // Cancels the job that runs with this outlet.
    void cancel() { m_stop.request_stop(); }

    // Everything in the order it happened: "progress <value>", "rows <count>",
    // "notice", and whatever note() added (such as the waits).
    QStringList journal() const;
    void note(const QString &event);

private:
    mutable std::mutex m_lock;
    QStringList m_journal;
    QStringList m_progress;
    QList<SubtitleRows> m_rows;
    QStringList m_notices;
    QStringList m_statuses;
    std::stop_source m_stop;
};

// The waits a job asks for, in order, in milliseconds. By default nothing is
// slept; a hook may act on each wait (make a child's output grow, give a
// child a real moment to move on, or really sleep).
class WaitLog {
public:
    using Hook = std::function<void(std::chrono::milliseconds)>;
    explicit WaitLog(Hook hook = {});

    Sleeper sleeper();
    QList<qint64> waits() const;
    // How many waits of exactly this length were asked for.
    int count(qint64 milliseconds) const;

private:
    Hook m_hook;
    mutable std::mutex m_lock;
    QList<qint64> m_waits;
};

// A hook that writes "wait <ms>" into the recorder's journal, then runs `then`.
WaitLog::Hook journalInto(OutletRecorder &recorder, WaitLog::Hook then = {});

// A hook for the burn-in poll: the fixed waits are not slept, but a wait of
// the poll lets the child run a few milliseconds, so the poll does not spin.
WaitLog::Hook briefPauseOnPoll();

// The progress of a burn-in: 0, 20, one value per changed sample of the
// output (half a point each, whole parts, never above 99), then 100 when it
// finished.
QStringList burninProgress(int changedSamples, bool finished = true);
// The number of changed samples that a finished burn-in's progress shows, or
// -1 when the list does not have that form.
int changedSamplesIn(const QStringList &progress);

// Phrases spoken by espeak-ng with silence around and between them, muxed as
// AAC under a test pattern.
struct SpokenVideo {
    bool ok = false;
    QString video;
    QList<QPair<double, double>> spans; // each phrase's start and end, seconds
};
SpokenVideo makeSpokenVideo(const QString &folder, const QString &name, const QStringList &phrases, double lead,
                            double pause);

// talk.mp4: three spoken phrases, a short one, one of seven words and a short
// one, with a second of silence before and 1.5 s between them.
SpokenVideo makeTalkVideo(const QString &folder);

// pausing.mp4: "Hello everyone." with its own trailing silence cut, a pause
// of 0.25 s, then "Today we will talk about making subtitles.": one segment
// with a pause inside it, a second of silence before and 1.5 s after.
SpokenVideo makePausingVideo(const QString &folder);

// A silent sound track of the given length under a test pattern.
bool makeSilentVideo(const QString &path, double seconds);

// The segment times that the segmenter finds in a WAV file, found in a
// scratch folder of their own; the current directory is unchanged afterwards.
QList<double> segmentTimes(const QString &wav);
// The detector's call on every frame of a WAV file, found the same way.
DetectorFrames detectorFrames(const QString &wav);

// Lines 1 to 12 of an ASS document of this program with the given style line
// values, each followed by "\n".
QString documentHeader(const QString &font, const QString &fontsize, const QString &primary,
                       const QString &secondary, int spacing, const QString &alignment);
// One event line with its "\n"; the karaoke form carries {\K<hundredths>}.
QString dialogueLine(int start, int end, const QString &text, bool karaoke);
QString dialogueLine(const QString &start, const QString &end, qint64 seconds, const QString &text, bool karaoke);
// The same with the karaoke sweep in hundredths of a second.
QString dialogueLineCentis(const QString &start, const QString &end, qint64 centis, const QString &text, bool karaoke);
QString timeText(int seconds);

// ffprobe: the duration of the first video stream, or -1 when there is none.
double videoStreamDuration(const QString &video);
// Decodes the whole video; returns what ffmpeg complained about ("" when it
// decoded cleanly), or a note when it could not run.
QString decodeProblems(const QString &video);
// The frame shown at the given second, as an RGB image (null on failure).
QImage frameAt(const QString &video, double second, const QString &scratchPng);

// Compares two frames of the same size pixel by pixel.
struct FrameDifference {
    int changed = 0;      // pixels whose channels differ by more than the threshold in sum
    int changedTop = 0;   // of those, pixels in the upper half
    int changedBottom = 0;
    int matching = 0;     // changed pixels whose new colour the predicate accepts
};
FrameDifference compareFrames(const QImage &before, const QImage &after,
                              const std::function<bool(QRgb)> &accepts = {});

// Writes an executable /bin/sh script that stands in for ffmpeg. The script
// sets $out to its last argument (the output path) and then runs `body`.
bool writeFakeFfmpeg(const QString &path, const QByteArray &body);

// The controls of a burn-in or 封装字幕 over `video`: gold text at the
// bottom in `font` at `size`, no karaoke, the rows as the table.
ControlSnapshot goldSnapshot(const QString &video, const SubtitleRows &rows, const QString &font, int size);

// A pixel of that gold text as libass draws it.
bool isGold(QRgb pixel);

// What the work threw, as its message; empty when it threw nothing.
QString failureOf(const std::function<void()> &work);

// Names of the entries in a folder, hidden ones included, sorted.
QStringList folderEntries(const QString &path);

// The generated document and its rows for a sound track cut at `times`, when
// segment k is recognised as texts[k] (already without "，" and "。"): one
// line per timeline entry, a text of more than ten characters (and at most
// twenty) in two karaoke pieces whose odd second goes to the first.
struct GeneratedDocument {
    QString document;
    SubtitleRows rows;
};
GeneratedDocument expectedGeneration(const QList<double> &times, const QStringList &texts, const QString &font,
                                     int spacing, bool karaoke);

// The same for a precise generation: one row per segment, no gap rows, the
// start rounded down and the end rounded up to the hundredth (each time first
// taken to the millisecond), karaoke durations in hundredths, karaoke lines
// only in the karaoke mode. Only for segments that last 0.3 s or more and lie
// more than a hundredth apart, so that the rounding is the whole story, and
// texts (as the rows show them) that fit on a line.
GeneratedDocument expectedPreciseGeneration(const QList<double> &times, const QStringList &texts, const QString &font,
                                            int spacing, bool karaoke);
// A detector time in hundredths, rounded down (a start) or up (an end).
int centisOf(double seconds, bool up);
// Hundredths as hh:mm:ss.cc.
QString centiText(int centis);

// Keeps the recognition client off any proxy the environment names, so that
// it talks to the test server on 127.0.0.1 directly.
void keepClientOnLoopback();

} // namespace jobtest
