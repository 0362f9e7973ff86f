/*
 * Turns raw timings and process counters into the figures the benchmarks print. The order
 * statistics all go through percentile(), which sorts a copy of its own, so callers keep their
 * timings in the order measured.
 */
#include "benchfigures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace benchsupport {

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The epsilon keeps 0.99 * 200 at 198 whatever the rounding of 0.99.
    const auto rank = std::size_t(std::floor(share * double(values.size()) + 1e-9));
    // A share of 1 gives rank n, one past the end, hence the clamp. Of 4 values the median takes
    // rank 2, the third.
    return values.at(std::min(values.size() - 1, rank));
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

Spread spread(const std::vector<double> &values)
{
    return {percentile(values, 0.5), percentile(values, 0.99), percentile(values, 1.0)};
}

const char *verdict(bool met)
{
    return met ? "ok" : "MISSED";
}

double millisecondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

qint64 residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // stoll() skips the blanks before the number and stops at the unit behind it.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

} // namespace benchsupport
