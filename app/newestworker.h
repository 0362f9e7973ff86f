#pragma once

// One thread that serves the newest of the requests handed to it, for work
// too slow for the GUI thread (a still frame drawn by ffmpeg, a video's
// sound read into a waveform).

#include <QObject>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

// Rings the GUI thread from the worker's thread. Qt would carry a queued
// signal's arguments itself, but under locks that ThreadSanitizer cannot see
// in an uninstrumented Qt: what the thread hands over crosses under the
// worker's std::mutex, and only these argument-free signals go through Qt's
// queue. Connect to them with Qt::QueuedConnection.
class WorkerBell : public QObject {
    Q_OBJECT
signals:
    // The newest request's outcome is there to take.
    void arrived();
    // The request under way told something through WorkStep::tell.
    void told();
};

// What the work of one request is handed.
struct WorkStep {
    // Requested when a newer request comes and when the worker goes: the
    // work ends its children (see NewestWorker) and returns soon.
    std::stop_token stop;
    // Rings WorkerBell::told() while the request is the newest.
    std::function<void()> tell;
};

// Runs `work` on a thread of its own for the newest request posted. A
// request that comes while an older one is under way takes its place: the
// older one's stop is requested and its outcome dropped, however it ends.
// Destroying the worker requests the stop of the request under way and
// joins the thread.
//
// The stop is the one way to end a request early. Work that runs children
// gives them a ChildProcesses (Transcoder) of its own, passes `step.stop` to
// each call, and ends them on the stop:
//     const std::stop_callback ending(step.stop, [&transcoder] { transcoder.stopchildren(); });
// (the call's own stop token covers a child started just as the stop comes).
//
// `work` returns the request's outcome; an exception that escapes it leaves
// the request without one (said on stderr). post(), take() and telling()
// belong to the thread that made the worker.
template <typename Request, typename Outcome>
class NewestWorker {
public:
    using Work = std::function<Outcome(const Request &request, const WorkStep &step)>;

    // Throws std::system_error when the thread cannot start.
    explicit NewestWorker(Work work)
        : m_state(std::make_shared<State>(std::move(work)))
    {
        m_thread = std::thread([state = m_state] { serve(state); });
    }

    ~NewestWorker()
    {
        std::optional<std::stop_source> running;
        {
            const std::lock_guard guard(m_state->lock);
            m_state->quitting = true;
            running = m_state->running;
            m_state->changed.notify_all();
        }
        if (running)
            running->request_stop();
        m_thread.join();
    }

    NewestWorker(const NewestWorker &) = delete;
    NewestWorker &operator=(const NewestWorker &) = delete;

    // Serves `request` next, in place of any earlier one.
    void post(Request request)
    {
        std::optional<std::stop_source> older;
        {
            const std::lock_guard guard(m_state->lock);
            m_state->pending = std::move(request);
            ++m_state->newest;
            m_state->outcome.reset(); // an older outcome not yet taken is of no use now
            older = m_state->running;
            m_state->changed.notify_all();
        }
        // Outside the lock: the stop runs the work's callbacks here.
        if (older)
            older->request_stop();
    }

    // The newest request's outcome, once; none while it is under way.
    std::optional<Outcome> take()
    {
        std::optional<Outcome> outcome;
        const std::lock_guard guard(m_state->lock);
        outcome.swap(m_state->outcome);
        return outcome;
    }

    // The newest request is under way and has told (nothing newer waits).
    bool telling() const
    {
        const std::lock_guard guard(m_state->lock);
        return m_state->told && m_state->running && !m_state->pending;
    }

    WorkerBell *bell() const { return &m_state->bell; }

private:
    // Shared by the worker and its thread.
    struct State {
        explicit State(Work w)
            : work(std::move(w))
        {
        }

        // Called by the work, on the thread.
        void tell(quint64 number)
        {
            {
                const std::lock_guard guard(lock);
                if (number != newest || quitting)
                    return;
                told = true;
            }
            emit bell.told();
        }

        const Work work;
        WorkerBell bell;
        std::mutex lock;
        std::condition_variable changed;
        std::optional<Request> pending;          // the newest request, not yet taken up
        quint64 newest = 0;                      // the number of the newest request
        std::optional<std::stop_source> running; // the request under way
        bool told = false;                       // it has told
        std::optional<Outcome> outcome;          // the newest request's, not yet taken
        bool quitting = false;
    };

    static void serve(const std::shared_ptr<State> &state)
    {
        std::unique_lock guard(state->lock);
        for (;;) {
            state->changed.wait(guard, [&] { return state->quitting || state->pending.has_value(); });
            if (state->quitting)
                return;
            const Request request = std::move(*state->pending);
            state->pending.reset();
            const quint64 number = state->newest;
            state->running.emplace();
            state->told = false;
            const std::stop_token stop = state->running->get_token();
            guard.unlock();

            std::optional<Outcome> outcome;
            try {
                State *shared = state.get();
                outcome.emplace(state->work(request, WorkStep{stop, [shared, number] { shared->tell(number); }}));
            } catch (const std::exception &error) {
                std::fprintf(stderr, "a request's work failed without an outcome: %s\n", error.what());
            } catch (...) {
                std::fprintf(stderr, "a request's work failed without an outcome\n");
            }

            guard.lock();
            state->running.reset();
            state->told = false;
            if (!outcome || number != state->newest || stop.stop_requested() || state->quitting)
                continue;
            state->outcome = std::move(outcome);
            guard.unlock();
            emit state->bell.arrived();
            guard.lock();
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
