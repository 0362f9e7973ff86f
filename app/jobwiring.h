#pragma once

#include "controlsnapshot.h"
#include "settings.h"

// The two job bodies the window starts.
struct JobBodies {
    JobBody generation; // 生成字幕
    JobBody burnin;     // 转换视频
};

// The job bodies of the program, set up from its settings.
JobBodies wireJobs(const AppSettings &settings);
