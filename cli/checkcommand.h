#pragma once

#include "arguments.h"

// check FILE: the reading limits of the settings file, with the options'
// over them, checked on every row of a subtitle file read as 导入字幕 reads
// it. One line per row that breaks a limit on the standard output ("row 12
// (00:01:02.30): 12.4 characters per second, at most 9"), then a count; how
// the file was read, and any failure, on the standard error stream.
// Returns ExitStatus::done when no row breaks a limit, limitsBroken when
// some do, failed when the file or the settings cannot be read, usage when
// the options and the settings contradict each other.
int runCheck(const CheckRequest &request);
