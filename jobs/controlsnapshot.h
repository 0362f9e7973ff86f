#pragma once

#include "subtitlelook.h"
#include "subtitlerow.h"

#include <QString>
#include <functional>
#include <stop_token>

// The controls as they stood at the click that started a job; the job reads
// nothing else of the window.
struct ControlSnapshot {
    QString filename;
    QString fontx;
    QString ifkaraok;
    QString pricolor0;
    QString alignment0;
    int zijianju = 0;
    int zitisize = 15;
    SubtitleRows rowlist; // burn-in only; empty for the generation job
    SubtitleLook look{};  // 更多样式…: outline, shadow, box, margin
};

// What a job may send back to the window. Each callable may be called from
// any thread; the window delivers them queued to the GUI thread.
struct JobOutlet {
    std::function<void(const QString &percent)> signal1;     // progress, decimal digits
    std::function<void(const SubtitleRows &rows)> rowsready;  // the generated rows
    std::function<void(const QString &message)> notice;       // a short note for the user
    // What the step under way is doing, e.g. how far ffmpeg has encoded and
    // how long is left; an empty text clears it. May be left unset.
    std::function<void(const QString &text)> status;
    // The step the job has come to ("extracting the sound track", ...), for
    // front ends that list steps. May be left unset.
    std::function<void(const QString &step)> stage;
    // Requested when the user cancels the job: it stops within moments and
    // throws JobCancelled.
    std::stop_token cancel;

    void setstatus(const QString &text) const
    {
        if (status)
            status(text);
    }
    void setstage(const QString &step) const
    {
        if (stage)
            stage(step);
    }
};

using JobBody = std::function<void(const ControlSnapshot &, const JobOutlet &)>;
