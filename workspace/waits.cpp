/*
 * Builds a plain sleep and a timed wait that a stop request ends early.
 */
#include "waits.h"

#include <condition_variable>
#include <mutex>
#include <thread>

Sleeper realSleeper()
{
    return [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

Sleeper stoppableSleeper(std::stop_token stop)
{
    return [stop](std::chrono::milliseconds duration) {
        std::mutex lock;
        std::condition_variable_any woken;
        std::unique_lock held(lock);
        // The false predicate keeps spurious wakeups from ending the wait early.
        woken.wait_for(held, stop, duration, [] { return false; });
    };
}
