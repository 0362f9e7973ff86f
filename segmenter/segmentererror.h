#pragma once

#include <QString>
#include <stdexcept>

// Raised when segmentation cannot go on: a WAV file that cannot be read or
// written, a detector that cannot be made or rejects a frame, a timestamps
// file that cannot be written or parsed. The message names the file and the
// reason.
class SegmenterError : public std::runtime_error {
public:
    explicit SegmenterError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
