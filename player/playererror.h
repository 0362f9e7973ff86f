#pragma once

#include <QString>
#include <stdexcept>

// The player could not do what was asked; the message says why in plain
// words (the program, the file, what mpv said).
class PlayerError : public std::runtime_error {
public:
    explicit PlayerError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
