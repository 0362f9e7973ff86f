#include "recoveryfile.h"

#include "assdocument.h"
#include "subtitleserror.h"
#include "wholefile.h"
#include "workspace.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

} // namespace

QString path()
{
    return Workspace::ospath() + QStringLiteral("/recovery.ass");
}

bool isRecoveryFile(const QString &file)
{
    static const QRegularExpression name(QStringLiteral("^recovery(-\\d{8}-\\d{6})?\\.ass$"));
    if (!name.match(QFileInfo(file).fileName()).hasMatch())
        return false;
    // Only the working folder's own: an ordinary file of that name elsewhere
    // is a subtitle file like any other.
    const QString folder = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && folder == QFileInfo(QFileInfo(path()).absolutePath()).canonicalFilePath();
}

QStringList setAsideCopies(const QString &file)
{
    const QFileInfo info(file);
    static const QRegularExpression name(QStringLiteral("^recovery-\\d{8}-\\d{6}\\.ass$"));
    QStringList copies;
    for (const QString &entry : QDir(info.absolutePath()).entryList(QDir::Files, QDir::Name))
        if (name.match(entry).hasMatch())
            copies << info.absolutePath() + QLatin1Char('/') + entry;
    return copies; // oldest first: the names hold the date and time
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
    try {
        WholeFile::write(file, text.toUtf8());
    } catch (const FileWriteError &error) {
        throw SubtitlesError(QString::fromUtf8(error.what()));
    }
}

SubtitleRows load(const QString &file)
{
    SubtitleRows rows = AssDocument::readassfile(file);
    for (SubtitleRow &row : rows)
        row.text.replace(QLatin1String("\\N"), QLatin1String("\n"));
    return rows;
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
    const QString aside = info.absolutePath() + QStringLiteral("/recovery-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".ass");
    if (QFileInfo::exists(aside) || !QFile::rename(file, aside))
        return {};
    copies << aside;
    while (copies.size() > maxSetAside)
        QFile::remove(copies.takeFirst());
    return aside;
}

} // namespace RecoveryFile
