#pragma once

#include <QString>
#include <stdexcept>

// Raised when recognition cannot be set up: a malformed setting, an
// unreadable trust file. A failed attempt at the service is not an error of
// this kind; it is an outcome without text.
class RecognitionError : public std::runtime_error {
public:
    explicit RecognitionError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
