#pragma once

#include "controlsnapshot.h"
#include "settings.h"

#include <memory>

class Transcoder;

// The job bodies the window starts.
struct JobBodies {
    JobBody generation; // 生成字幕
    JobBody burnin;     // 转换视频
    JobBody mux;        // 封装字幕
};

// The job bodies of the program, set up from its settings.
JobBodies wireJobs(const AppSettings &settings);

// 封装字幕 into 新视频/<stem>.mkv over `transcoder`, with the settings' font
// folder and subtitle language.
JobBody muxbody(const AppSettings &settings, std::shared_ptr<Transcoder> transcoder);
