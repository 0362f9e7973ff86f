/*
 * Tests a proposed output path against the rules and returns the first objection, or a default
 * fault that converts to false. checkOutput puts the questions in a fixed order and stops at the
 * first hit; checkOutputs repeats that for a list. No state is kept between calls.
 */
#include "outputguard.h"

#include "recoveryfile.h"
#include "subtitlefile.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

namespace OutputGuard {

bool samefile(const QString &a, const QString &b)
{
    // cleanPath works on the text alone, so out/./a.srt and out/a.srt match even before the file
    // exists.
    return QDir::cleanPath(a) == QDir::cleanPath(b) || Workspace::samefile(a, b);
}

bool occupied(const QString &path)
{
    std::error_code error;
    // symlink_status looks at the link itself, not its target, which is how a dangling link still
    // counts.
    const auto kind = std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), error).type();
    return kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::none;
}

bool isOwnFile(const QString &path)
{
    return Workspace::isWorkingPath(path) || RecoveryFile::isRecoveryFile(path);
}

} // namespace OutputGuard

OutputFault checkOutput(const QString &path, const OutputRules &rules)
{
    const auto fault = [&path](OutputFault::Kind kind, int input = -1) { return OutputFault{kind, input, path}; };
    // Empty inputs are skipped but keep their index: with inputs "" and "a.mp4", the path "a.mp4"
    // gives input 1.
    for (int i = 0; i < rules.inputs.size(); ++i)
        if (!rules.inputs.at(i).isEmpty() && OutputGuard::samefile(path, rules.inputs.at(i)))
            return fault(OutputFault::Kind::Input, i);
    if (OutputGuard::isOwnFile(path))
        return fault(OutputFault::Kind::OwnFile);
    if (rules.subtitle && !isWritableSubtitle(path))
        return fault(OutputFault::Kind::NotSubtitle);
    if (!rules.replace && OutputGuard::occupied(path))
        return fault(OutputFault::Kind::Exists);
    return {};
}

OutputFault checkOutputs(const QStringList &paths, const OutputRules &rules)
{
    // The order of paths outranks the order of kinds: a first path that exists is reported before
    // a second that is an input.
    for (const QString &path : paths)
        if (const OutputFault fault = checkOutput(path, rules))
            return fault;
    return {};
}
