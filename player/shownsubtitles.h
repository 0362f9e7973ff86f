#pragma once

#include <QString>
#include <QTemporaryDir>

// The document the player shows, in a private temporary folder of its own
// (readable by us only, gone with the object): mpv reads it by its path and
// reloads it when told.
class ShownSubtitles {
public:
    // Throws PlayerError when the folder cannot be made.
    ShownSubtitles();

    QString path() const { return m_path; }
    // The document last written; empty before the first.
    const QString &document() const { return m_document; }

    // Writes the document whole (an earlier one stays when that fails) and
    // returns whether it differs from the one written before. Throws
    // PlayerError naming the file when it cannot be written.
    bool write(const QString &document);

private:
    QTemporaryDir m_folder;
    QString m_path;
    QString m_document;
    bool m_written = false;
};
