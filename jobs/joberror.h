#pragma once

#include <QString>
#include <stdexcept>
#include <stop_token>

// A job step that could not do its work for a reason of the job's own (the
// modules it drives raise their own kinds).
class JobError : public std::runtime_error {
public:
    explicit JobError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// The user cancelled the job; no later step runs.
class JobCancelled : public std::runtime_error {
public:
    JobCancelled()
        : std::runtime_error("cancelled")
    {
    }
};

// Ends the job here when it has been cancelled.
inline void stopifcancelled(const std::stop_token &cancel)
{
    if (cancel.stop_requested())
        throw JobCancelled();
}
