#pragma once

#include <chrono>
#include <functional>

// Every fixed wait of the jobs goes through one of these, so that tests can
// record the waits instead of sleeping through them.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Sleeps the calling thread for real.
Sleeper realSleeper();
