#pragma once

// 检查连接: one small signed recognition request with the values being
// entered, so that a wrong secret or host shows in seconds instead of after
// a whole generation.

#include "generationjob.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

// What the check found, in words a user can act on.
struct ConnectionVerdict {
    bool ok = false;
    QString message; // 连接正常, or why not
};

// The longest a check may take, from the click to the answer.
inline constexpr std::chrono::milliseconds connectionCheckLimit{10000};

// Half a second of a quiet generated tone as the service takes it: a mono
// 16-bit 16 kHz WAV file's bytes. Throws when it cannot be made.
QByteArray checksound();

// Sends `sound` (checksound() when empty) once, signed with one of the
// entered pairs, to the entered host, as a generation would; answers within
// `limit`, or at once when `stop` is requested. Never throws: settings that
// cannot serve are a verdict too.
ConnectionVerdict checkconnection(const RecognitionSetup &setup, std::stop_token stop = {},
                                  std::chrono::milliseconds limit = connectionCheckLimit,
                                  const QByteArray &sound = {});

// What the check's thread hands to the GUI thread: the verdict crosses under
// the std::mutex, only the argument-free arrived() through Qt's queue (see
// PreviewState for why). Shared by the ConnectionCheck and its thread.
class ConnectionCheckState : public QObject {
    Q_OBJECT
public:
    std::mutex lock;
    std::optional<ConnectionVerdict> verdict; // not yet collected

signals:
    void arrived();
};

// Runs checkconnection on a thread of its own; nothing waits for it.
class ConnectionCheck : public QObject {
    Q_OBJECT
public:
    explicit ConnectionCheck(std::chrono::milliseconds limit = connectionCheckLimit, QObject *parent = nullptr);
    // Abandons a check under way (its verdict is dropped) and joins its thread.
    ~ConnectionCheck() override;

    // GUI thread. Starts checking `setup`; false while a check runs, or
    // when its thread cannot start (the verdict then says so at once).
    bool start(const RecognitionSetup &setup);
    bool running() const { return m_running; }
    // The verdict of the last check that finished.
    ConnectionVerdict verdict() const { return m_verdict; }

signals:
    // GUI thread: a check has ended; verdict() holds what it found.
    void finished();

private slots:
    void collect();

private:
    std::chrono::milliseconds m_limit;
    std::shared_ptr<ConnectionCheckState> m_state;
    std::jthread m_thread;
    bool m_running = false;
    ConnectionVerdict m_verdict;
};
