#pragma once

// What the command line tests share: a sandbox of folders the built program
// runs in as a child process (its current directory, a folder for the media,
// its own temporary folder, its settings file), the environment it gets (no
// display, no toolkit platform, no proxies), and a look at the processes
// that a run may have left.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace clitest {

// The built program, as CMake names it.
QString program();

// How one run of the program ended.
struct RunResult {
    bool finished = false; // it ended within the safety timeout, by itself
    int exitCode = -1;     // when it exited normally
    bool crashed = false;  // ended by a signal
    QByteArray out;
    QByteArray err;

    // A description for failure messages.
    QString describe() const;
};

class Sandbox {
public:
    Sandbox();

    bool isValid() const { return m_valid; }
    QString root() const { return m_root.path(); }
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString cwd() const { return path(QStringLiteral("cwd")); }     // the child's current directory
    QString media() const { return path(QStringLiteral("media")); } // videos and subtitle files
    QString tmp() const { return path(QStringLiteral("tmp")); }     // the child's TMPDIR
    QString settingsFile() const { return path(QStringLiteral("subtitler.ini")); }

    // Writes the settings file the child reads through ORVENDEL_SETTINGS;
    // `more` holds further lines of [General].
    bool writeSettings(const QString &host, const QString &credentials, const QString &caFile,
                       const QByteArray &more = {});

    // The child's environment; `pathFront` goes in front of PATH.
    QProcessEnvironment environment(const QString &pathFront = QString()) const;
    // Sets up a process to run the program with these arguments, through
    // `wrapper` (a program and its arguments, such as setpriv) when given.
    void prepare(QProcess &process, const QStringList &arguments, const QString &pathFront = QString(),
                 const QStringList &wrapper = {}) const;
    // Runs the program to its end (with a generous safety timeout).
    RunResult run(const QStringList &arguments, const QString &pathFront = QString(),
                  const QStringList &wrapper = {}) const;

    // Every entry below the current directory, hidden ones included, with
    // sizes and contents' checksums, sorted: equal listings mean untouched.
    QStringList cwdListing() const;
    const QStringList &cwdAtStart() const { return m_cwdAtStart; }
    // What runs left in the child's temporary folder.
    QStringList leftInTmp() const;

private:
    QTemporaryDir m_root;
    bool m_valid = false;
    QStringList m_cwdAtStart;
};

// Collects what a running process writes on both streams.
RunResult finishRun(QProcess &process, int timeoutMs);

// Processes other than this one whose command line or environment holds
// `marker` (such as a temporary folder only one run knows).
QList<qint64> processesMentioning(const QByteArray &marker);

// Ends the processes (found by a unique marker of this test) with SIGKILL;
// for the clean-up of a failed test only.
void killLeftovers(const QByteArray &marker);

// As root, every file can be read: this runs the program as root without
// the privilege to pass over file permissions (setpriv), so that an
// unreadable file is one. Empty for any other user, who needs nothing.
QStringList withoutFileOverride();

// The lines of a text, split at "\n".
QStringList linesOf(const QByteArray &text);

} // namespace clitest
