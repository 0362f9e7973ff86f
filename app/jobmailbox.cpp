#include "jobmailbox.h"

void JobMailbox::post(JobMessage message)
{
    bool wake = false;
    {
        const std::lock_guard guard(m_lock);
        wake = m_messages.isEmpty();
        m_messages.append(std::move(message));
    }
    // One wake-up per batch: the drain takes everything that is there.
    if (wake)
        emit arrived();
}

QList<JobMessage> JobMailbox::take()
{
    const std::lock_guard guard(m_lock);
    QList<JobMessage> messages;
    messages.swap(m_messages);
    return messages;
}
