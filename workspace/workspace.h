#pragma once

#include <QString>

// The four working folders live under the current directory; every path is
// formed afresh from it, with forward slashes.
namespace Workspace {

QString ospath();
QString newDirName();   // "cache": the extracted sound track and test.txt
QString newWavName();   // "wavcache": the speech segments 0.wav, 1.wav, ...
QString newVideoName(); // "新视频": the burned-in videos
QString newAssName();   // "字幕": final.ass and f-final.ass

// The file name without its last suffix: talk.final.mp4 -> talk.final.
QString stem(const QString &path);

} // namespace Workspace
