#pragma once

#include "settings.h"

#include <mutex>

// The settings as they stand now, shared by the window, which replaces them
// when 设置 writes new ones, and the job bodies, which take them as each job
// starts: new values serve the next job without a restart.
class SharedSettings {
public:
    explicit SharedSettings(AppSettings settings);

    // Any thread.
    AppSettings current() const;
    void replace(AppSettings settings);

private:
    mutable std::mutex m_lock;
    AppSettings m_settings; // guarded by m_lock
};
