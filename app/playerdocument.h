#pragma once

#include "newestworker.h"
#include "styledlines.h"

#include <QObject>
#include <QString>
#include <memory>

class ShownSubtitles;

// The player's subtitle file (ShownSubtitles), written whole each time: the
// first document at once, as mpv reads it when the video loads; every later
// one on a thread of its own, so that a long table's document (megabytes,
// flushed to disk) never holds up the window. The newest document wins.
class PlayerDocument : public QObject {
    Q_OBJECT
public:
    explicit PlayerDocument(QObject *parent = nullptr);
    ~PlayerDocument() override;

    // Makes the file and writes the first document into it. Throws
    // PlayerError when the folder or the file cannot be made, and
    // std::system_error when the thread cannot start.
    void open(const StyledLines::Parts &parts);
    bool isopen() const { return m_writer != nullptr; }
    QString path() const { return m_path; }

    // Writes this document next, in place of one not yet written.
    void write(StyledLines::Parts parts);
    // The document last put into the file; empty before the first.
    const QString &document() const { return m_document; }

signals:
    // A document unlike the one before is in the file: mpv is to read it.
    void written();
    // The file could not be written; it holds the document before.
    void failed(QString why);

private:
    struct Outcome {
        QString document;
        quint64 version = 0; // counts the changes of the file
        QString error;
    };
    void collect();

    QString m_path;
    QString m_document;
    quint64 m_version = 0; // the file's version that mpv was told of
    std::unique_ptr<NewestWorker<StyledLines::Parts, Outcome>> m_writer;
};
