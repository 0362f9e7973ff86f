#pragma once

#include "controlsnapshot.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

// Tells on the standard error stream how the videos of a run are getting on,
// one video at a time. On a terminal each video has one line, redrawn in
// place (name, step, percentage, time spent, what ffmpeg reports); anywhere
// else every step is a plain line of its own, "talk.mp4: extracting the sound
// track (10%)", so that logs stay readable. Every call may come from any
// thread; lines never mix.
class ProgressPrinter {
public:
    ProgressPrinter(int fd, bool terminal);
    ~ProgressPrinter();
    ProgressPrinter(const ProgressPrinter &) = delete;
    ProgressPrinter &operator=(const ProgressPrinter &) = delete;

    // The work on the video named `label` starts.
    void begin(const QString &label);
    void step(const QString &step);
    void percent(const QString &percent);
    void status(const QString &text);
    // "<label>: <text>" on a line of its own; the video goes on.
    void note(const QString &text);
    // Ends the video: "<label>: <summary>" / "<label>: failed: <reason>".
    void done(const QString &summary);
    void failed(const QString &reason);
    // A line of the program's own, about no one video.
    void message(const QString &line);

    // Sends what a job reports here; the rows go to `rows`.
    JobOutlet outlet(const std::stop_token &cancel, std::function<void(const SubtitleRows &)> rows);

private:
    QString statusLineLocked() const;
    void redrawLocked();
    void clearLocked();
    void writeLocked(const QString &text);
    void finishLocked(const QString &line);
    void tick(std::stop_token stop);

    const int m_fd;
    const bool m_terminal;
    mutable std::mutex m_lock;
    std::condition_variable_any m_wake;
    bool m_active = false;      // a video's line is under way
    bool m_lineShown = false;   // its redrawn line stands unfinished
    QString m_label;
    QString m_step;
    QString m_percent;
    QString m_status;
    std::chrono::steady_clock::time_point m_started;
    std::jthread m_ticker; // terminal only: the time spent moves on
};
