/*
 * Builds a throwaway folder tree, runs the command line program inside it as a child process, and
 * reports what the run printed, how it ended and what it left on disk. The constructor makes the
 * folders, seed files and settings file, then records a listing of the current directory that
 * later listings are compared with. run() goes through prepare(), which takes its variables from
 * environment(), and hands the started process to finishRun(); a test that must act while the
 * child runs calls those two itself. Separate functions find and kill stray processes by scanning
 * /proc for a marker.
 */
#include "clisandbox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <unistd.h>

namespace clitest {

QString program()
{
    return QStringLiteral(CLI_PROGRAM_PATH);
}

QString RunResult::describe() const
{
    // Both streams go into one arg() call, so a "%1" printed by the program is not taken for a
    // placeholder. They are cut by bytes, so a character split at the cut shows as a replacement
    // mark.
    return QStringLiteral("finished %1, exit %2, crashed %3\n--- stdout ---\n%4\n--- stderr ---\n%5")
        .arg(finished)
        .arg(exitCode)
        .arg(crashed)
        .arg(QString::fromUtf8(out.left(4000)), QString::fromUtf8(err.left(12000)));
}

Sandbox::Sandbox()
{
    if (!m_root.isValid())
        return;
    const QDir root(m_root.path());
    m_valid = root.mkpath(QStringLiteral("cwd/sub")) && root.mkpath(QStringLiteral("media"))
        && root.mkpath(QStringLiteral("tmp"));
    // Something of everything a listing must see: hidden, nested, plain.
    for (const auto &[name, bytes] : {std::pair{"cwd/.hidden", QByteArray("hidden\n")},
                                      std::pair{"cwd/keep.txt", QByteArray("keep\n")},
                                      std::pair{"cwd/sub/.inner", QByteArray("inner\n")}}) {
        // Once one step has failed, m_valid stays false and the remaining files are not even
        // opened.
        QFile file(path(QString::fromUtf8(name)));
        m_valid = m_valid && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    m_valid = m_valid && writeSettings(QString(), QString(), QString());
    // Taken after the seed files exist; any earlier and an untouched folder would already differ
    // from its baseline.
    m_cwdAtStart = cwdListing();
}

bool Sandbox::writeSettings(const QString &host, const QString &credentials, const QString &caFile,
                            const QByteArray &more)
{
    QFile file(settingsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Values go in verbatim, so a line break inside one would start a new key. `more` still
    // belongs to [General] because no other section is opened before it.
    const QByteArray text = "[General]\nfont_directory=/usr/share/fonts/truetype/dejavu\n"
                            "home_page_url=https://github.com/topics/subtitles\n"
                            "asr_host="
        + host.toUtf8() + "\nasr_credentials=" + credentials.toUtf8() + "\nasr_ca_file=" + caFile.toUtf8() + "\n" + more;
    return file.write(text) == text.size();
}

QProcessEnvironment Sandbox::environment(const QString &pathFront) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The command line needs no display and no toolkit platform.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    // The recognition client talks to 127.0.0.1 directly.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("ORVENDEL_SETTINGS"), settingsFile());
    environment.insert(QStringLiteral("TMPDIR"), tmp());
    if (!pathFront.isEmpty())
        environment.insert(QStringLiteral("PATH"),
                           pathFront + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    return environment;
}

void Sandbox::prepare(QProcess &process, const QStringList &arguments, const QString &pathFront,
                      const QStringList &wrapper) const
{
    if (wrapper.isEmpty()) {
        process.setProgram(program());
        process.setArguments(arguments);
    } else {
        process.setProgram(wrapper.first());
        // A wrapper of {"setpriv", "--"} gives the command line: setpriv -- program arguments.
        process.setArguments(wrapper.mid(1) + QStringList{program()} + arguments);
    }
    process.setWorkingDirectory(cwd());
    process.setProcessEnvironment(environment(pathFront));
    process.setStandardInputFile(QProcess::nullDevice());
}

RunResult finishRun(QProcess &process, int timeoutMs)
{
    RunResult result;
    // waitForFinished is false for a process that has ended already.
    result.finished = process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
    // After a timeout the child is killed and waited for, so that the streams below are complete;
    // `finished` stays false to tell this from a normal end.
    if (!result.finished && process.processId() > 0) {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.crashed ? -1 : process.exitCode();
    return result;
}

RunResult Sandbox::run(const QStringList &arguments, const QString &pathFront, const QStringList &wrapper) const
{
    QProcess process;
    prepare(process, arguments, pathFront, wrapper);
    process.start();
    // A program that never started keeps the defaults, unfinished with exit code -1, and the
    // reason takes the place of its error output.
    if (!process.waitForStarted()) {
        RunResult result;
        result.err = process.errorString().toUtf8();
        return result;
    }
    return finishRun(process, 10 * 60 * 1000);
}

QStringList Sandbox::cwdListing() const
{
    QStringList entries;
    const QDir base(cwd());
    // System brings in dangling links, which would otherwise be skipped.
    QDirIterator it(cwd(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo info(entry);
        QString line = base.relativeFilePath(entry);
        // keep.txt becomes "keep.txt 5" and its MD5, while a folder becomes "sub/". A file that
        // cannot be opened gets the checksum of no bytes.
        if (info.isFile()) {
            QFile file(entry);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            line += QStringLiteral(" %1 %2").arg(info.size()).arg(
                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        } else {
            line += QLatin1Char('/');
        }
        entries << line;
    }
    // The iterator promises no order, and listings are compared entry by entry.
    entries.sort();
    return entries;
}

QStringList Sandbox::leftInTmp() const
{
    return QDir(tmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QList<qint64> processesMentioning(const QByteArray &marker)
{
    QList<qint64> found;
    const qint64 self = ::getpid();
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = name.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        for (const char *part : {"cmdline", "environ"}) {
            QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QString::fromLatin1(part)));
            // A process may end during the scan, or belong to another user; its files then fail to
            // open and it is passed over.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(marker)) {
                found << pid;
                break;
            }
        }
    }
    return found;
}

void killLeftovers(const QByteArray &marker)
{
    for (const qint64 pid : processesMentioning(marker))
        if (pid > 1)
            ::kill(pid_t(pid), SIGKILL);
}

QStringList withoutFileOverride()
{
    if (::geteuid() != 0)
        return {};
    // Root regains its capabilities when it executes a program, within the limits of the bounding
    // set, so they are dropped there. The closing "--" keeps setpriv from reading the program's
    // options as its own.
    return {QStringLiteral("setpriv"), QStringLiteral("--bounding-set"), QStringLiteral("-dac_override,-dac_read_search"),
            QStringLiteral("--")};
}

QStringList linesOf(const QByteArray &text)
{
    // Text that ends in a line break yields a last, empty entry.
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

} // namespace clitest
