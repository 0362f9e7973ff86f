#include "interrupts.h"

#include <csignal>
#include <pthread.h>

namespace {

// Wakes the watching thread when the run is over; blocked like the others, so
// one sent from outside is taken by the watch and ignored.
constexpr int wakeSignal = SIGUSR2;

sigset_t watchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, wakeSignal);
    return set;
}

} // namespace

namespace Interrupts {

void block()
{
    const sigset_t set = watchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace Interrupts

InterruptWatch::InterruptWatch(std::stop_source stop, std::function<void(int)> told)
    : m_stop(std::move(stop))
    , m_told(std::move(told))
{
    Interrupts::block(); // in case the caller forgot: the new thread inherits it
    m_thread = std::thread([this] { watch(); });
}

InterruptWatch::~InterruptWatch()
{
    m_closing.store(true);
    pthread_kill(m_thread.native_handle(), wakeSignal);
    m_thread.join();
}

void InterruptWatch::watch()
{
    const sigset_t set = watchedSignals();
    for (;;) {
        int taken = 0;
        if (sigwait(&set, &taken) != 0)
            continue;
        if (taken == wakeSignal) {
            if (m_closing.load())
                return;
            continue;
        }
        int none = 0;
        if (!m_signal.compare_exchange_strong(none, taken))
            continue;
        if (m_told)
            m_told(taken);
        m_stop.request_stop();
    }
}
