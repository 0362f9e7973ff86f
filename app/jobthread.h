#pragma once

#include "controlsnapshot.h"

#include <QString>
#include <typeinfo>

// How a job body ended: an empty kind means it returned normally.
struct JobEnd {
    QString kind;    // the failure's type name, demangled
    QString message; // its what(), or a note when it has none
    bool cancelled = false; // the user cancelled it; kind and message stay empty

    bool failed() const { return !kind.isEmpty(); }
};

// Runs `body` on the calling thread. A failure escaping it is caught here,
// traced to stderr as "<jobName> job failed: <kind>: <message>" and returned;
// a job that ends because it was cancelled gives one line,
// "<jobName> job cancelled", whatever it threw on its way out.
JobEnd runJobBody(const QString &jobName, const JobBody &body, const ControlSnapshot &snapshot,
                  const JobOutlet &outlet);

// The readable name of a type, e.g. "std::runtime_error".
QString demangledTypeName(const std::type_info &type);
