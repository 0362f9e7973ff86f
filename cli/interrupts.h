#pragma once

#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

// Ctrl+C (SIGINT), SIGTERM and SIGHUP end a run of the command line cleanly:
// the signals are blocked in every thread, and one thread takes them with
// sigwait and asks the running job to stop, which then ends ffmpeg and
// removes what it wrote. Nothing runs in a signal handler.
namespace Interrupts {

// Blocks the signals in the calling thread; every thread started from it
// afterwards inherits the mask. Call first, before any thread exists.
void block();

} // namespace Interrupts

// The thread that waits for the signals while it exists.
class InterruptWatch {
public:
    // On the first signal `told` runs (on the watching thread) with the
    // signal's number, then `stop` is requested; later signals are taken and
    // ignored, since the stop is under way.
    InterruptWatch(std::stop_source stop, std::function<void(int signal)> told);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;

    // The signal that arrived, or 0.
    int signal() const { return m_signal.load(); }

private:
    void watch();

    std::stop_source m_stop;
    std::function<void(int)> m_told;
    std::atomic<int> m_signal{0};
    std::atomic<bool> m_closing{false};
    std::thread m_thread;
};
