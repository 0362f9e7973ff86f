/*
 * Keeps one subtitle file on disk in step with the latest document. The constructor fixes the
 * folder and path, and write skips the disk when the text has not changed.
 */
#include "shownsubtitles.h"

#include "playererror.h"
#include "wholefile.h"

#include <QDir>

ShownSubtitles::ShownSubtitles()
    : m_folder(QDir::tempPath() + QStringLiteral("/orvendel-player-XXXXXX"))
{
    if (!m_folder.isValid())
        throw PlayerError(QStringLiteral("cannot make a temporary folder in %1 for the player's subtitles: %2")
                              .arg(QDir::tempPath(), m_folder.errorString()));
    m_path = m_folder.filePath(QStringLiteral("shown.ass"));
}

bool ShownSubtitles::write(const QString &document)
{
    // Without m_written, an empty first document would equal the initial m_document and no file
    // would be made.
    if (m_written && document == m_document)
        return false;
    QString text = document;
#ifdef Q_OS_WIN
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n")); // as the burn-in writes it
#endif
    try {
        WholeFile::write(m_path, text.toUtf8(), 0600);
    } catch (const FileWriteError &error) {
        throw PlayerError(QString::fromUtf8(error.what()));
    }
    // Remembered after the write succeeded, so the same text is tried again after a failure.
    m_document = document;
    m_written = true;
    return true;
}
