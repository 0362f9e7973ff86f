#pragma once

#include "controlsnapshot.h"
#include "jobend.h"

#include <QString>

// Runs `body` on the calling thread and tells how it ended (see jobend). A
// failure is traced to stderr as "<jobName> job failed: <kind>: <message>";
// a job that ends because it was cancelled gives one line,
// "<jobName> job cancelled", whatever it threw on its way out.
JobEnd runJobBody(const QString &jobName, const JobBody &body, const ControlSnapshot &snapshot,
                  const JobOutlet &outlet);
