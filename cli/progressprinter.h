#pragma once

#include "controlsnapshot.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

// The parts of a video's redrawn line, most important last but one: the
// status (what ffmpeg reports) is kept whole before anything else.
struct StatusLine {
    QString label;   // the video's file name
    QString step;    // "burning the subtitles in"
    QString percent; // "42%"
    QString elapsed; // "1:05"
    QString status;  // "编码 04:10 / 20:00，剩余约 03:25"
};

// Columns the text takes on a terminal: East Asian wide characters take
// two, combining ones none (wcwidth under a UTF-8 locale).
int terminalwidth(const QString &text);

// The line in at most `columns` columns: the step goes first, then the time
// spent, then the file name is shortened in its middle; only a line still
// too wide is cut, never inside a character.
QString fitline(const StatusLine &line, int columns);

// Tells on the standard error stream how the videos of a run are getting on,
// one video at a time. On a terminal each video has one line, redrawn in
// place (name, step, percentage, time spent, what ffmpeg reports) and fitted
// to the terminal's width; anywhere else every step is a plain line of its
// own, "talk.mp4: extracting the sound track (10%)", and what ffmpeg reports
// comes at once and then at least every `statusEvery` while it goes on, so
// that logs stay readable. Every call may come from any thread; lines never
// mix.
class ProgressPrinter {
public:
    ProgressPrinter(int fd, bool terminal,
                    std::chrono::milliseconds statusEvery = std::chrono::seconds(10));
    ~ProgressPrinter();
    ProgressPrinter(const ProgressPrinter &) = delete;
    ProgressPrinter &operator=(const ProgressPrinter &) = delete;

    // The work on the video named `label` starts.
    void begin(const QString &label);
    void step(const QString &step);
    void percent(const QString &percent);
    void status(const QString &text);
    // "<label>: warning: <text>" on a line of its own; the video goes on.
    void note(const QString &text);
    // Ends the video: "<label>: <summary>" / "<label>: failed: <reason>".
    void done(const QString &summary);
    void failed(const QString &reason);
    // A line of the program's own, about no one video.
    void message(const QString &line);

    // Sends what a job reports here; the rows go to `rows`.
    JobOutlet outlet(const std::stop_token &cancel, std::function<void(const SubtitleRows &)> rows);

private:
    StatusLine statusLineLocked() const;
    void redrawLocked();
    void writeStatusLocked();
    void clearLocked();
    void writeLocked(const QString &text);
    void finishLocked(const QString &line);
    void tick(std::stop_token stop);

    const int m_fd;
    const bool m_terminal;
    const std::chrono::milliseconds m_statusEvery;
    mutable std::mutex m_lock;
    std::condition_variable_any m_wake;
    bool m_active = false;      // a video's line is under way
    bool m_lineShown = false;   // its redrawn line stands unfinished
    QString m_label;
    QString m_step;
    QString m_percent;
    QString m_status;
    std::chrono::steady_clock::time_point m_started;
    // Not on a terminal: when the status was last written as a line.
    std::optional<std::chrono::steady_clock::time_point> m_statusWritten;
    std::jthread m_ticker; // the time spent moves on; a long step is told again
};
