#pragma once

#include <QElapsedTimer>
#include <vector>

// The figures every benchmark prints: order statistics of its timings, the
// CPU time and the memory spent.
namespace benchsupport {

// The value at rank floor(share * n) from 0 of the sorted values (the
// largest for 1): percentile(v, 0.99) is the p99. No values give 0.
double percentile(std::vector<double> values, double share);

// The middle value; of an even count the upper of the two middle ones, so
// that no target is met by averaging.
double median(std::vector<double> values);

// Median, p99 and worst of a run of timings.
struct Spread {
    double median = 0;
    double p99 = 0;
    double worst = 0;
};
Spread spread(const std::vector<double> &values);

// "ok" or "MISSED", after a figure and its target.
const char *verdict(bool met);

double millisecondsOf(const QElapsedTimer &timer);

// CPU seconds, user and system, of RUSAGE_SELF or RUSAGE_CHILDREN (the
// children waited for).
double cpuSeconds(int who);

// The resident set of this process (VmRSS), -1 when it cannot be read.
qint64 residentKilobytes();

} // namespace benchsupport
