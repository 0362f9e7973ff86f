/*
 * Gives the drivers their failure exit and one scratch folder, made on first use and kept for the
 * whole process. Entering the folder records the starting directory in a global, which both the
 * end of an input and a failed check use to go back.
 */
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fuzzsupport {

namespace {

std::string g_scratch;
QString g_started; // the folder libFuzzer runs in, while an input is in the scratch folder

void leaveScratchDir()
{
    if (!g_started.isEmpty())
        QDir::setCurrent(g_started);
}

void removeScratch()
{
    if (g_scratch.empty())
        return;
    // Given an error code, remove_all reports file system errors through it instead of throwing
    // out of an exit handler, which would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(g_scratch, ignored);
}

std::string makeScratch()
{
    std::string base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) {
        const char *tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/subtitler-fuzz-XXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) {
        std::perror(("fuzz: cannot make a scratch folder under " + base).c_str());
        std::abort();
    }
    std::atexit(removeScratch);
    return pattern;
}

} // namespace

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz: %s%s%s\n", what, detail.isEmpty() ? "" : ": ", detail.toUtf8().constData());
    leaveScratchDir(); // so that libFuzzer's crash report lands where it was started
    std::abort();
}

QString scratchDir()
{
    if (g_scratch.empty())
        g_scratch = makeScratch();
    return QFile::decodeName(g_scratch.c_str());
}

InScratchDir::InScratchDir()
{
    // Recorded only once, so every later input returns to the same starting folder.
    if (g_started.isEmpty())
        g_started = QDir::currentPath();
    const QString dir = scratchDir();
    if (!QDir::setCurrent(dir))
        fail("cannot enter the scratch folder", dir);
}

InScratchDir::~InScratchDir()
{
    leaveScratchDir();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // QFile buffers writes, so a full disk may show only at flush().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()
        || !file.flush())
        fail("cannot write the input file", path + QStringLiteral(": ") + file.errorString());
}

} // namespace fuzzsupport
