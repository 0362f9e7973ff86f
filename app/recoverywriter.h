#pragma once

#include "subtitlemodel.h"
#include "subtitlerow.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>

// The table as the recovery file keeps it, taken at once: the model's rows
// are shared, not copied, so taking it costs nothing however long the table.
struct RecoverySnapshot {
    QString file;
    QVector<TimedRow> rows;
    bool exported = false;
    // A cell being typed into, its text not yet committed; row -1 for none.
    int typingRow = -1;
    int typingColumn = -1;
    QString typingText;
};

// The cells as they stood: times as the table shows them, the typed text in
// its cell.
SubtitleRows rowsOf(const RecoverySnapshot &snapshot);

// What the writing thread and the window share, under its lock.
class RecoveryWriteState : public QObject {
    Q_OBJECT
public:
    std::mutex lock;
    std::condition_variable changed;
    std::optional<RecoverySnapshot> waiting; // the newest table not yet taken
    quint64 waitingNumber = 0;
    bool writing = false;
    bool stopping = false;
    std::optional<std::pair<quint64, QString>> outcome; // the newest write's number and error

signals:
    // An outcome waits; sent from the writing thread, carries nothing.
    void arrived();
};

// Writes the recovery file on a thread of its own, so that a long table
// never holds the window up: one write at a time, and of the tables handed
// in meanwhile only the newest is written. Its outcomes come back on the GUI
// thread as written().
class RecoveryWriter : public QObject {
    Q_OBJECT
public:
    explicit RecoveryWriter(QObject *parent = nullptr);
    // Finishes the write under way and the one waiting, then joins.
    ~RecoveryWriter() override;

    // GUI thread. Hands in a table to write; returns its number (from 1).
    quint64 write(RecoverySnapshot snapshot);
    // GUI thread. Returns once every table handed in is written or
    // dropped for a newer one, the outcome emitted.
    void wait();

signals:
    // The newest write so far ended: `error` empty, or its message.
    void written(quint64 number, QString error);

private slots:
    void deliver();

private:
    std::shared_ptr<RecoveryWriteState> m_state;
    quint64 m_lastNumber = 0;
    std::thread m_thread;
};
