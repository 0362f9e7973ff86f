#pragma once

#include "subtitlerow.h"

#include <QList>
#include <QString>

// The table kept on disk while the program runs: written a few seconds
// after every change, so that a crash or a kill loses at most those seconds.
// It lies in the working folder, outside the folders a job empties, as an
// ASS document whose cells are kept exactly as they stood (times unparsed),
// with a note of whether those rows were ever exported.
namespace RecoveryFile {

// <working folder>/recovery.ass
QString path();

struct State {
    bool exists = false;
    int rows = 0;
    bool exported = true;

    // Rows that would be lost if nobody imported them.
    bool needsAttention() const { return exists && rows > 0 && !exported; }
};

// What the file at `file` holds; a file that cannot be read holds nothing.
State read(const QString &file);

// Writes the rows to `file` at once (a new file, then renamed over), or
// removes it when there are none. Throws SubtitlesError when it cannot.
void write(const QString &file, const SubtitleRows &rows, bool exported);

// The rows of a recovery file, cells as they were kept (line breaks back).
// Throws SubtitlesError when the file cannot be read.
SubtitleRows load(const QString &file);

// Whether `file` is a recovery file of this program: recovery.ass or one
// set aside from an earlier session, in the folder of path() or of another
// window of the same working folder.
bool isRecoveryFile(const QString &file);

// The copies set aside beside `file`, oldest first.
QStringList setAsideCopies(const QString &file);

// The recovery files of the other windows of this working folder (the
// folder itself and each .windows/<n>) that hold rows never exported and
// whose windows no longer run, with their number of rows.
struct Elsewhere {
    QString file;
    int rows = 0;
};
QList<Elsewhere> leftByOtherWindows();

// How many set-aside copies are kept; older ones go.
inline constexpr int maxSetAside = 10;

// Moves an earlier session's file that holds unexported rows out of the way
// (recovery-<date>-<time>.ass beside it), so that this session's first write
// does not replace it, unless a copy already kept holds the same rows; keeps
// the newest maxSetAside copies. Returns the copy that holds those rows, or
// an empty text.
QString setAside(const QString &file);

} // namespace RecoveryFile
