// The cost of writing one very long recognised text into the generated
// document: the cut into ten-character pieces, their share of the span, and
// the event lines. A broken or hostile service can send a text of a million
// characters within the reply limit; the cost must grow with the text's
// length, not with its square. Target: four times the text takes at most
// six times the thread's CPU time (a square would take sixteen; the margin is
// for caches and page faults, which grow with the document too).
//
// Usage: bench_linesplit [characters, default 1280000]

#include "assdocument.h"
#include "linesplit.h"
#include "workspace.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QString longText(int characters)
{
    QString text;
    text.reserve(characters);
    for (int i = 0; i < characters; ++i)
        text.append(QChar(0x4E00 + i % 2000));
    return text;
}

// Best of five: CPU seconds to split the text and write the whole document.
double secondsFor(int characters)
{
    const QString text = longText(characters);
    SubtitleStyle style;
    style.font = QStringLiteral("Arial");
    style.fontsize = QStringLiteral("22");
    style.PrimaryColour = QStringLiteral("&Hffffff");
    style.SecondaryColour = QStringLiteral("&H0");
    style.alignment = QStringLiteral("2");
    style.ifkaraok = QStringLiteral("卡拉OK模式");
    const Timeline timeline{TimelineEntry{QStringLiteral("true"), 0, 0, 3600, text}};

    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        QDir().mkpath(Workspace::newAssName());
        QFile::remove(Workspace::finalAssPath());
        const double start = cpuSeconds();
        AssDocument::prodass(style, timeline);
        best = std::min(best, cpuSeconds() - start);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    const int characters = argc > 1 ? std::atoi(argv[1]) : 1280000;
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path())) {
        std::fprintf(stderr, "bench_linesplit: no temporary folder\n");
        return 1;
    }
    const double quarter = secondsFor(characters / 4);
    const double whole = secondsFor(characters);
    const double ratio = whole / quarter;
    std::printf("bench_linesplit: %d characters %.3f s CPU, %d characters %.3f s CPU, ratio %.2f (target <= 6)\n",
                characters / 4, quarter, characters, whole, ratio);
    return ratio <= 6.0 ? 0 : 1;
}
