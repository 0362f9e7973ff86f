#pragma once

#include <QString>

// One whole line to stdout (the worker's trace) or stderr (failures). Each
// line is written in one piece so that lines of concurrent workers never mix.
void traceLine(const QString &line);
void traceFailure(const QString &line);
