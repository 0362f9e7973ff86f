#include "waits.h"

#include <thread>

Sleeper realSleeper()
{
    return [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}
