#pragma once

#include "assdocument.h"
#include "controlsnapshot.h"
#include "outputguard.h"

#include <QString>

// Where one video of 批量生成 writes its subtitles, and how.
struct BatchTarget {
    QString output;         // <folder>/<stem>.srt or .ass, absolute
    bool overwrite = false; // an existing file is replaced only when asked
    SubtitleStyle style;    // for .ass: the document 导出字幕 writes
};

// What stops a video of the batch from writing its file, in the user's
// words (an existing file is said by the list as 已跳过).
QString batchoutputfault(const OutputFault &fault);

// Whether the video's file may be written: never over the video, never
// among the program's own files, over an existing file only when asked.
OutputFault checkbatchoutput(const QString &video, const QString &output, bool overwrite);

// The window's generation run for one video of the batch: the same job, its
// rows written to the target (SubRip, or the styled ASS document of the
// export), whole, on the job's thread, then handed on through the outlet.
// A video without speech hands nothing on and writes nothing. Throws when
// the file cannot be written, or is there when it must not be replaced.
JobBody batchgeneration(JobBody generation, BatchTarget target);
