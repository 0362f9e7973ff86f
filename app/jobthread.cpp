/*
 * Turns a job body into a JobEnd by running it through runtoend with the outlet's cancel token,
 * then traces a cancelled or failed end; success prints nothing.
 */
#include "jobthread.h"

#include <cstdio>

JobEnd runJobBody(const QString &jobName, const JobBody &body, const ControlSnapshot &snapshot,
                  const JobOutlet &outlet)
{
    const JobEnd end = runtoend(outlet.cancel, [&] { body(snapshot, outlet); });
    if (end.cancelled())
        std::fprintf(stderr, "%s job cancelled\n", qUtf8Printable(jobName));
    else if (end.failed())
        std::fprintf(stderr, "%s job failed: %s: %s\n", qUtf8Printable(jobName), qUtf8Printable(end.kind),
                     qUtf8Printable(end.message));
    std::fflush(stderr);
    return end;
}
