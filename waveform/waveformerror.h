#pragma once

#include <QString>
#include <stdexcept>

// A sound track whose peaks cannot be had: a WAV file that is missing,
// truncated or not 16-bit mono PCM. The message names the file and the reason.
class WaveformError : public std::runtime_error {
public:
    explicit WaveformError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
