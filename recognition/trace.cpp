/*
 * Turns a line into UTF-8 and hands it to stdout or stderr in one fwrite, flushing so it shows at
 * once.
 */
#include "trace.h"

#include <cstdio>

namespace {

void writeLine(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void traceLine(const QString &line)
{
    writeLine(stdout, line);
}

void traceFailure(const QString &line)
{
    writeLine(stderr, line);
}
