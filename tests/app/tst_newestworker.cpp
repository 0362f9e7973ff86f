// The worker behind the still frames and the waveform, on its own: the
// newest request wins (an older one is stopped, its child ended, its
// outcome dropped even when it ends by itself), a request can tell the GUI
// thread something while it is the newest, and destroying the worker while
// a request runs ends its child and joins the thread. The children are
// real `sleep` processes run through ChildProcesses.

#include "childprocesses.h"
#include "newestworker.h"

#include <QSignalSpy>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kPatience = 60000;

struct Request {
    int id = 0;
    enum class Does { Sleep, WaitForGate, Tell, Nothing } does = Does::Nothing;
};

struct Outcome {
    int id = 0;
};

// What the work saw, written on the worker's thread and read by the test.
class Record {
public:
    void started(int id, qint64 pid)
    {
        const std::lock_guard guard(m_lock);
        m_pids.push_back({id, pid});
    }
    void ended(int id, bool stopped)
    {
        const std::lock_guard guard(m_lock);
        m_ended.push_back({id, stopped});
        m_changed.notify_all();
    }
    bool hasstarted(int id) const
    {
        const std::lock_guard guard(m_lock);
        for (const auto &[request, pid] : m_pids)
            if (request == id)
                return true;
        return false;
    }
    qint64 pidof(int id) const
    {
        const std::lock_guard guard(m_lock);
        for (const auto &[request, pid] : m_pids)
            if (request == id)
                return pid;
        return 0;
    }
    // Whether the request ended, and then whether it saw its stop.
    std::optional<bool> endof(int id) const
    {
        const std::lock_guard guard(m_lock);
        for (const auto &[request, stopped] : m_ended)
            if (request == id)
                return stopped;
        return std::nullopt;
    }
    void opengate()
    {
        const std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void waitgate()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_open; });
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<int, qint64>> m_pids;
    std::vector<std::pair<int, bool>> m_ended;
    bool m_open = false;
};

// The work: a child of its own for the request, ended by the stop, as the
// previewer's and the loader's work do.
Outcome work(const std::shared_ptr<Record> &record, const Request &request, const WorkStep &step)
{
    ChildProcesses children;
    const std::stop_callback ending(step.stop, [&children] { children.stopchildren(); });
    switch (request.does) {
    case Request::Does::Sleep: {
        const ChildHandle child = children.start(QStringLiteral("sleep"), {QStringLiteral("600")}, {}, step.stop);
        record->started(request.id, children.processid(child));
        children.wait(child);
        break;
    }
    case Request::Does::WaitForGate:
        record->started(request.id, 0);
        record->waitgate();
        break;
    case Request::Does::Tell:
        step.tell();
        record->waitgate();
        break;
    case Request::Does::Nothing:
        break;
    }
    record->ended(request.id, step.stop.stop_requested());
    return Outcome{request.id};
}

using Worker = NewestWorker<Request, Outcome>;

std::unique_ptr<Worker> makeWorker(const std::shared_ptr<Record> &record)
{
    return std::make_unique<Worker>([record](const Request &request, const WorkStep &step) {
        return work(record, request, step);
    });
}

// The bell's signals as the GUI thread gets them (queued, as the worker's
// users connect them), for the spies.
class Relay : public QObject {
    Q_OBJECT
public:
    explicit Relay(Worker &worker)
    {
        connect(worker.bell(), &WorkerBell::arrived, this, &Relay::arrived, Qt::QueuedConnection);
        connect(worker.bell(), &WorkerBell::told, this, &Relay::told, Qt::QueuedConnection);
    }
signals:
    void arrived();
    void told();
};

bool gone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

} // namespace

class NewestWorkerTest : public QObject {
    Q_OBJECT
private slots:
    void newerRequestStopsTheOlderAndOnlyItsOutcomeArrives();
    void olderOutcomeIsDroppedWhenItEndsByItself();
    void requestTellsWhileItIsTheNewest();
    void destructionEndsTheChildAndJoins();
};

void NewestWorkerTest::newerRequestStopsTheOlderAndOnlyItsOutcomeArrives()
{
    const auto record = std::make_shared<Record>();
    auto worker = makeWorker(record);
    Relay relay(*worker);
    QSignalSpy arrived(&relay, &Relay::arrived);
    worker->post({1, Request::Does::Sleep});
    QTRY_VERIFY_WITH_TIMEOUT(record->pidof(1) > 0, kPatience);
    const qint64 older = record->pidof(1);
    QVERIFY(!gone(older));

    worker->post({2, Request::Does::Nothing});
    QVERIFY(arrived.wait(kPatience));
    const std::optional<Outcome> outcome = worker->take();
    QVERIFY(outcome);
    QCOMPARE(outcome->id, 2);
    // The older child was ended and reaped; the older work saw its stop.
    QVERIFY(gone(older));
    QCOMPARE(record->endof(1), std::optional<bool>(true));
    QCOMPARE(record->endof(2), std::optional<bool>(false));
    QVERIFY(!worker->take());
    QCOMPARE(arrived.size(), 1);
}

void NewestWorkerTest::olderOutcomeIsDroppedWhenItEndsByItself()
{
    // Work that does not heed the stop still has its outcome dropped.
    const auto record = std::make_shared<Record>();
    auto worker = makeWorker(record);
    Relay relay(*worker);
    QSignalSpy arrived(&relay, &Relay::arrived);
    worker->post({1, Request::Does::WaitForGate});
    QTRY_VERIFY_WITH_TIMEOUT(record->hasstarted(1), kPatience);
    worker->post({2, Request::Does::Nothing});
    worker->post({3, Request::Does::Nothing}); // 2 is never taken up
    record->opengate();
    QVERIFY(arrived.wait(kPatience));
    const std::optional<Outcome> outcome = worker->take();
    QVERIFY(outcome);
    QCOMPARE(outcome->id, 3);
    QCOMPARE(record->endof(1), std::optional<bool>(true));
    QVERIFY(!record->endof(2));
    QVERIFY(!worker->take());
}

void NewestWorkerTest::requestTellsWhileItIsTheNewest()
{
    const auto record = std::make_shared<Record>();
    auto worker = makeWorker(record);
    Relay relay(*worker);
    QSignalSpy told(&relay, &Relay::told);
    QSignalSpy arrived(&relay, &Relay::arrived);
    worker->post({1, Request::Does::Tell});
    QVERIFY(told.wait(kPatience));
    QVERIFY(worker->telling());
    // A newer request waiting: what the older one told no longer holds.
    worker->post({2, Request::Does::Nothing});
    QVERIFY(!worker->telling());
    record->opengate();
    QVERIFY(arrived.wait(kPatience));
    QCOMPARE(worker->take()->id, 2);
    QVERIFY(!worker->telling());
}

void NewestWorkerTest::destructionEndsTheChildAndJoins()
{
    const auto record = std::make_shared<Record>();
    auto worker = makeWorker(record);
    worker->post({1, Request::Does::Sleep});
    QTRY_VERIFY_WITH_TIMEOUT(record->pidof(1) > 0, kPatience);
    const qint64 child = record->pidof(1);
    worker.reset();
    // Joined: the work has returned, its child ended and reaped.
    QCOMPARE(record->endof(1), std::optional<bool>(true));
    QVERIFY(gone(child));
}

QTEST_GUILESS_MAIN(NewestWorkerTest)
#include "tst_newestworker.moc"
