#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <sys/types.h>

// A file that could not be written; the message names it and the reason.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files the program writes for the user: written whole or not at all.
namespace WholeFile {

// Writes `bytes` to `path` through a new file beside it: every write, the
// flush to disk, the close and the rename over `path` are checked, so a full
// disk or any other failure leaves an earlier file at `path` byte for byte
// and no new file behind. A new file gets `mode` (less the umask); a file
// that is replaced keeps its own mode. Throws FileWriteError naming `path`.
void write(const QString &path, const QByteArray &bytes, mode_t mode = 0666);

// The whole content of `from` written to `to` as above. Throws
// FileWriteError naming the file that could not be read or written.
void copy(const QString &from, const QString &to);

} // namespace WholeFile
