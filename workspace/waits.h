#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

// Every fixed wait of the jobs goes through one of these, so that tests can
// record the waits instead of sleeping through them.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Sleeps the calling thread for real.
Sleeper realSleeper();

// Sleeps for real, but wakes at once when `stop` is requested, so that a
// cancelled job does not sit out its waits.
Sleeper stoppableSleeper(std::stop_token stop);
