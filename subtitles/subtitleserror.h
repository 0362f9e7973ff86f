#pragma once

#include <QString>
#include <stdexcept>

// Raised by the subtitles module when a document cannot be written or read,
// a time text is invalid, or the inputs break a rule the module relies on.
// The message names the file, the line or the text at fault.
class SubtitlesError : public std::runtime_error {
public:
    explicit SubtitlesError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
