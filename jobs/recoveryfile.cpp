#include "recoveryfile.h"

#include "assdocument.h"
#include "documenttext.h"
#include "subtitleserror.h"
#include "workslot.h"
#include "workspace.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <QDir>

namespace RecoveryFile {

namespace {

const QByteArray unexportedNote = "; rows never exported";
const QByteArray exportedNote = "; rows exported";

// The header of the program's documents with a note after its first line.
QString header(bool exported)
{
    SubtitleStyle style;
    style.font = QStringLiteral("Arial");
    style.fontsize = QStringLiteral("22");
    style.PrimaryColour = QStringLiteral("&Hffffff");
    style.SecondaryColour = QStringLiteral("&H0");
    style.alignment = QStringLiteral("2");
    QString text = AssDocument::headertext(style);
    const int firstLineEnd = text.indexOf(QLatin1Char('\n')) + 1;
    text.insert(firstLineEnd, QString::fromLatin1(exported ? exportedNote : unexportedNote) + QLatin1Char('\n'));
    return text;
}

// The working folder and the window folders in it: where each window's
// recovery file lies, by slot number.
struct WindowFolders {
    QString workFolder;
    QList<QPair<int, QString>> folders;
};

WindowFolders windowfolders()
{
    static const QRegularExpression windowFolder(QStringLiteral("^(.*)/\\.windows/(\\d+)$"));
    const QString base = QDir(Workspace::ospath()).absolutePath();
    const QRegularExpressionMatch match = windowFolder.match(base);
    WindowFolders found;
    found.workFolder = match.hasMatch() ? match.captured(1) : base;
    found.folders.append({0, found.workFolder});
    const QDir windows(found.workFolder + QStringLiteral("/.windows"));
    for (const QString &entry : windows.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int slot = entry.toInt(&number);
        if (number && slot > 0)
            found.folders.append({slot, windows.filePath(entry)});
    }
    return found;
}

QString canonicalfolder(const QString &folder)
{
    return QFileInfo(folder).canonicalFilePath();
}

} // namespace

QList<Elsewhere> leftByOtherWindows()
{
    QList<Elsewhere> found;
    const WindowFolders windows = windowfolders();
    const QString own = canonicalfolder(QFileInfo(path()).absolutePath());
    for (const auto &[slot, folder] : windows.folders) {
        if (canonicalfolder(folder) == own)
            continue;
        const QString file = folder + QStringLiteral("/recovery.ass");
        const State state = read(file);
        // A window still running keeps its rows itself.
        if (state.needsAttention() && !WorkSlot::held(windows.workFolder, slot))
            found.append({file, state.rows});
    }
    return found;
}

QString path()
{
    return Workspace::ospath() + QStringLiteral("/recovery.ass");
}

bool isRecoveryFile(const QString &file)
{
    static const QRegularExpression name(QStringLiteral("^recovery(-\\d{8}-\\d{6}(-\\d+)?)?\\.ass$"));
    if (!name.match(QFileInfo(file).fileName()).hasMatch())
        return false;
    // Only the working folder's own: an ordinary file of that name elsewhere
    // is a subtitle file like any other.
    const QString folder = canonicalfolder(QFileInfo(file).absolutePath());
    if (folder.isEmpty())
        return false;
    for (const auto &[slot, windowFolder] : windowfolders().folders)
        if (folder == canonicalfolder(windowFolder))
            return true;
    return false;
}

QStringList setAsideCopies(const QString &file)
{
    const QFileInfo info(file);
    static const QRegularExpression name(QStringLiteral("^recovery-(\\d{8}-\\d{6})(?:-(\\d+))?\\.ass$"));
    // Oldest first: by the date and time in the name, then the number that
    // two copies of one second carry (none counts as 1).
    QList<QPair<QString, QString>> copies;
    for (const QString &entry : QDir(info.absolutePath()).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = name.match(entry);
        if (match.hasMatch()) {
            const int number = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
            copies.append({match.captured(1) + QStringLiteral("-%1").arg(number, 4, 10, QLatin1Char('0')),
                           info.absolutePath() + QLatin1Char('/') + entry});
        }
    }
    std::sort(copies.begin(), copies.end());
    QStringList paths;
    for (const auto &copy : copies)
        paths << copy.second;
    return paths;
}

State read(const QString &file)
{
    State state;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return state;
    state.exists = true;
    const QByteArray head = in.read(512);
    state.exported = !head.contains(unexportedNote);
    try {
        state.rows = int(load(file).size());
    } catch (const SubtitlesError &) {
        state.rows = 0;
    }
    return state;
}

void write(const QString &file, const SubtitleRows &rows, bool exported)
{
    if (rows.isEmpty()) {
        QFile::remove(file);
        return;
    }
    QString text = header(exported);
    for (const SubtitleRow &row : rows) {
        // A comma in a time would move the fields of the line; a time that
        // holds one is not a time the burn-in takes anyway.
        QString start = row.start_time;
        QString end = row.end_time;
        start.replace(QLatin1Char(','), QLatin1Char('.'));
        end.replace(QLatin1Char(','), QLatin1Char('.'));
        text += AssDocument::eventline(start, end, 0, row.text, false) + QLatin1Char('\n');
    }
    DocumentText::writefile(file, text.toUtf8());
}

SubtitleRows load(const QString &file)
{
    // Line breaks come back as the reader reads \N.
    return AssDocument::readassfile(file);
}

QString setAside(const QString &file)
{
    if (!read(file).needsAttention())
        return {};
    // The same rows kept once are enough: a user who never exports does not
    // gather a new copy at every start.
    const SubtitleRows rows = load(file);
    QStringList copies = setAsideCopies(file);
    for (const QString &copy : copies) {
        try {
            if (load(copy) == rows)
                return copy;
        } catch (const SubtitlesError &) {
            // An unreadable copy matches nothing.
        }
    }
    const QFileInfo info(file);
    const QString stamp = info.absolutePath() + QStringLiteral("/recovery-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Copies of one second get a number after the highest kept, so that the
    // names keep their order; an older copy is never replaced.
    int number = 0;
    static const QRegularExpression numbered(QStringLiteral("^-(\\d+)\\.ass$"));
    for (const QString &copy : copies) {
        if (!copy.startsWith(stamp))
            continue;
        const QRegularExpressionMatch match = numbered.match(copy.mid(stamp.size()));
        number = std::max(number, match.hasMatch() ? match.captured(1).toInt() : 1);
    }
    const QString aside = number == 0 ? stamp + QStringLiteral(".ass") : stamp + QStringLiteral("-%1.ass").arg(number + 1);
    if (QFileInfo::exists(aside) || !QFile::rename(file, aside))
        return {};
    copies << aside;
    while (copies.size() > maxSetAside)
        QFile::remove(copies.takeFirst());
    return aside;
}

} // namespace RecoveryFile
