#pragma once

#include <QString>
#include <stdexcept>

// The four working folders live under the base folder, by default the
// current directory; every path is formed afresh from it, with forward
// slashes.
namespace Workspace {

// A working folder that could not be made ready; the message names it.
class WorkspaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The base folder: the one set with setBase, else the current directory.
QString ospath();
// Makes `folder` the base of every working path from now on; an empty text
// goes back to the current directory. Called once at start-up, before any job.
void setBase(const QString &folder);

// Where the burned videos go: "新视频" under the base unless set otherwise (a
// window sharing its working folder keeps its job folders apart but its
// videos with the others). An empty text goes back to the default.
void setVideoFolder(const QString &folder);

// What a partial output carries before ".part", so that partial files of
// windows sharing a folder never meet: empty by default.
void setPartialMark(const QString &mark);
QString partialMark();

// Whether two paths name one existing file, links included.
bool samefile(const QString &a, const QString &b);

// Whether `path` lies in one of the working folders (those of any window
// sharing the folder) or is one of the program's own files beside them: a
// file written for the user must never land there.
bool isWorkingPath(const QString &path);

QString newDirName();   // "cache": the extracted sound track and test.txt
QString newWavName();   // "wavcache": the speech segments 0.wav, 1.wav, ...
QString newVideoName(); // "新视频": the burned-in videos
QString newAssName();   // "字幕": final.ass and f-final.ass

// The file name without its last suffix: talk.final.mp4 -> talk.final. A
// name whose only dot leads it (.clip) is its own stem.
QString stem(const QString &path);

// Working files named after the chosen video.
QString wavname(const QString &video);     // cache/<stem>.wav
QString ffvideopath(const QString &video); // 新视频/<stem>.mp4

// Fixed working files.
QString timestampsPath();   // cache/test.txt
QString finalAssPath();     // 字幕/final.ass
QString styledAssPath();    // 字幕/f-final.ass
QString styledAssCopyPath(); // f-final.ass in the current directory, read by the burn-in
QString ffmpegLogPath();     // cache/ffmpeg.log: what the burn-in's ffmpeg says, while it runs

// Deletes one file. Never fails towards the caller: on any failure (missing,
// a folder, refused) it writes "not found" and the path as one line to the
// standard output and returns.
void removefile(const QString &path);

// Removes a folder and everything beneath it; when that fails, tries once
// more with the platform's own tree removal and ignores the outcome. Only a
// real folder is removed: a plain file or a symbolic link at the path stays,
// and links inside the tree are removed without being followed.
void removedir(const QString &path);

// The file in the base folder that records which working folders this
// program made: by name and the id of the marker file each holds.
QString ownershipRecordPath();
// The marker file inside each working folder the program made; not one of
// the folder's working files.
QString folderMarkerName();

// Empties "cache", "wavcache" and "字幕" and makes sure "新视频" exists, in
// the order cache, wavcache, 新视频, 字幕. The burned-in videos in 新视频 are
// kept: they are the user's results. Only folders this program made are ever
// emptied (an empty folder is taken over): when one of the three names is
// taken by anything else (a folder of the user's, a file, a link), nothing
// at all is touched and WorkspaceError names it. Throws WorkspaceError
// naming the folder that could not be created; the folders after it are left
// untouched.
void resetworkspace();

} // namespace Workspace
