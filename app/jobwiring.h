#pragma once

#include "controlsnapshot.h"
#include "settings.h"
#include "sharedsettings.h"

#include <memory>

class Transcoder;

// The job bodies the window starts.
struct JobBodies {
    JobBody generation; // 生成字幕
    JobBody burnin;     // 转换视频
    JobBody mux;        // 封装字幕
};

// The job bodies of the program, each set up from the settings in `store`
// as they stand when the job starts.
JobBodies wireJobs(std::shared_ptr<const SharedSettings> store);
// The same over settings that never change.
JobBodies wireJobs(const AppSettings &settings);

// 封装字幕 into 新视频/<stem>.mkv over `transcoder`, with the settings' font
// folder and subtitle language.
JobBody muxbody(const AppSettings &settings, std::shared_ptr<Transcoder> transcoder);
