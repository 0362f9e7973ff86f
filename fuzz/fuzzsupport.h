#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// What every driver shares: the input as Qt sees it, a check that stops the
// run as a crash, and a private scratch folder for parsers that read files.
namespace fuzzsupport {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// A broken promise of the code under test: prints `what` and aborts, which
// libFuzzer records as a crash with its input.
[[noreturn]] void fail(const char *what, const QString &detail = QString());

inline void check(bool holds, const char *what, const QString &detail = QString())
{
    if (!holds)
        fail(what, detail);
}

// A fresh folder of this process, on /dev/shm when that is writable (no disk
// traffic per input), else under the temporary folder; removed with all it
// holds when the process exits normally. The first call makes it.
QString scratchDir();

// scratchDir() as the current directory while the object lives, for parsers
// that read fixed working paths such as cache/test.txt. Only for the length
// of one input: libFuzzer reads its corpus and writes new inputs and crash
// reports relative to the folder it was started in.
class InScratchDir {
public:
    InScratchDir();
    ~InScratchDir();
    InScratchDir(const InScratchDir &) = delete;
    InScratchDir &operator=(const InScratchDir &) = delete;
};

// Replaces the file at `path` with `content`; aborts when that fails, since
// the driver, not the input, is then at fault.
void writeFile(const QString &path, const QByteArray &content);

} // namespace fuzzsupport
