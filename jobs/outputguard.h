#pragma once

#include <QString>
#include <QStringList>

// Where a file written for the user may go: never over what the work reads,
// never among the program's own files, only as a kind of subtitle file that
// is written (when it is one), and never over an existing file unless it may
// be replaced. The window and the command line both ask here and word the
// answer for their user.
namespace OutputGuard {

// Whether two paths name one file: one path however written (./, ..), or
// one existing file under two names, links included.
bool samefile(const QString &a, const QString &b);

// Whether anything is at `path`: a file, a folder or a link, a dangling one
// too.
bool occupied(const QString &path);

// Whether `path` is one of the program's own files: in a working folder or
// beside them (Workspace::isWorkingPath), or a recovery file of a window.
bool isOwnFile(const QString &path);

} // namespace OutputGuard

// What stands in the way of an output.
struct OutputFault {
    enum class Kind {
        None,
        Input,       // it is one of the inputs: `input` says which
        OwnFile,     // one of the program's own files
        NotSubtitle, // its suffix names no kind of subtitle file that is written
        Exists,      // something is there already
    };
    Kind kind = Kind::None;
    int input = -1; // Input: the index in OutputRules::inputs
    QString path;   // the output at fault

    explicit operator bool() const { return kind != Kind::None; }
};

struct OutputRules {
    QStringList inputs;       // what the work reads; empty texts stand for none
    bool subtitle = false;    // the output must be a kind of subtitle file that is written
    bool replace = false;     // an existing file may be replaced (--overwrite, or the user said so)
};

// The first fault of `path`, in the order of OutputFault::Kind; Kind::None
// when it may be written.
OutputFault checkOutput(const QString &path, const OutputRules &rules);

// The first fault among the outputs of one piece of work, in their order.
OutputFault checkOutputs(const QStringList &paths, const OutputRules &rules);
