#pragma once

#include <QString>
#include <stdexcept>

// A job step that could not do its work for a reason of the job's own (the
// modules it drives raise their own kinds).
class JobError : public std::runtime_error {
public:
    explicit JobError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
