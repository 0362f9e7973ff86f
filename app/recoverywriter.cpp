/*
 * Writes table snapshots to disk on a thread of its own, so that the caller need not wait for the
 * file. write() leaves a numbered snapshot in a place for one; the thread takes it, writes it with
 * the lock released, leaves the outcome and wakes deliver(), which emits written(). One condition
 * variable wakes both the thread and wait().
 */
#include "recoverywriter.h"

#include "recoveryfile.h"

#include <exception>

SubtitleRows rowsOf(const RecoverySnapshot &snapshot)
{
    SubtitleRows rows;
    rows.reserve(snapshot.rows.size());
    for (const TimedRow &row : snapshot.rows)
        rows.append(subtitlerow(row));
    // The cell being typed overrides the model's; an index out of range, such as -1, changes
    // nothing.
    if (snapshot.typingRow >= 0 && snapshot.typingRow < rows.size()) {
        SubtitleRow &row = rows[snapshot.typingRow];
        QString *cell[] = {&row.start_time, &row.end_time, &row.text};
        if (snapshot.typingColumn >= 0 && snapshot.typingColumn < 3)
            *cell[snapshot.typingColumn] = snapshot.typingText;
    }
    return rows;
}

namespace {

void writerecoveryfiles(const std::shared_ptr<RecoveryWriteState> &state)
{
    std::unique_lock guard(state->lock);
    for (;;) {
        state->changed.wait(guard, [&] { return state->waiting || state->stopping; });
        if (!state->waiting)
            return; // stopping, with nothing left to write
        RecoverySnapshot snapshot = std::move(*state->waiting);
        const quint64 number = state->waitingNumber;
        // A moved-from optional still holds a value; without this the loop would write again, from
        // an emptied snapshot.
        state->waiting.reset();
        state->writing = true;
        guard.unlock();
        QString error;
        const SubtitleRows rows = rowsOf(snapshot);
        // The model's rows are let go at once: while they are shared, the
        // model's next change copies them all.
        snapshot.rows = {};
        try {
            RecoveryFile::write(snapshot.file, rows, snapshot.exported);
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        guard.lock();
        state->writing = false;
        state->outcome.emplace(number, error);
        state->changed.notify_all();
        // The connection is queued, so this can be emitted under the lock; called directly,
        // deliver() would block on it.
        emit state->arrived();
    }
}

} // namespace

RecoveryWriter::RecoveryWriter(QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<RecoveryWriteState>())
{
    // The outcome crosses under the state's lock; only the wake-up goes
    // through Qt's queue (see JobMailbox).
    connect(m_state.get(), &RecoveryWriteState::arrived, this, &RecoveryWriter::deliver, Qt::QueuedConnection);
    m_thread = std::thread([state = m_state] { writerecoveryfiles(state); });
}

RecoveryWriter::~RecoveryWriter()
{
    {
        const std::lock_guard guard(m_state->lock);
        m_state->stopping = true;
        m_state->changed.notify_all();
    }
    // Outside the lock, which the thread needs to finish; a waiting snapshot is still written
    // first.
    m_thread.join();
}

// With 5 being written, 6 and then 7 arriving drops 6: written() can come for 7 but not for 6.
quint64 RecoveryWriter::write(RecoverySnapshot snapshot)
{
    const quint64 number = ++m_lastNumber;
    const std::lock_guard guard(m_state->lock);
    m_state->waiting = std::move(snapshot); // a table still waiting gives way
    m_state->waitingNumber = number;
    m_state->changed.notify_all();
    return number;
}

void RecoveryWriter::wait()
{
    {
        std::unique_lock guard(m_state->lock);
        m_state->changed.wait(guard, [this] { return !m_state->waiting && !m_state->writing; });
    }
    // Hands over the outcome without the event loop; the queued call then finds nothing.
    deliver();
}

void RecoveryWriter::deliver()
{
    std::optional<std::pair<quint64, QString>> outcome;
    {
        const std::lock_guard guard(m_state->lock);
        outcome.swap(m_state->outcome);
    }
    // Emitted with the lock released, since a slot may call write(), which takes it.
    if (outcome)
        emit written(outcome->first, outcome->second);
}
