#pragma once

#include "linecut.h"
#include "readinglimits.h"
#include "settings.h"

// The reading limits and the line rules as the settings file gives them,
// for both front ends.
ReadingLimits readinglimits(const AppSettings &settings);
LineRules linerules(const AppSettings &settings);
