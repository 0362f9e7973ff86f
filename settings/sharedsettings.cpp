/*
 * Guards one AppSettings with a mutex and hands out whole copies, so a later replace() never
 * changes settings already taken.
 */
#include "sharedsettings.h"

#include <utility>

SharedSettings::SharedSettings(AppSettings settings)
    : m_settings(std::move(settings))
{
}

AppSettings SharedSettings::current() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_settings;
}

void SharedSettings::replace(AppSettings settings)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_settings = std::move(settings);
}
