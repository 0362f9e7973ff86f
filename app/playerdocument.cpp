/*
 * Writes the first subtitle document on the calling thread and later ones on a worker, whose
 * outcomes collect turns into signals. Posting before open does nothing, and a second open leaves
 * the file as it is.
 */
#include "playerdocument.h"

#include "playererror.h"
#include "shownsubtitles.h"

PlayerDocument::PlayerDocument(QObject *parent)
    : QObject(parent)
{
}

PlayerDocument::~PlayerDocument() = default;

void PlayerDocument::open(const StyledLines::Parts &parts)
{
    if (m_writer)
        return;
    auto file = std::make_shared<ShownSubtitles>();
    m_document = parts.text();
    // If this throws, m_writer is still null, so isopen stays false and open can be called again.
    file->write(m_document);
    // From here on the file is the writer thread's alone.
    struct Written {
        std::shared_ptr<ShownSubtitles> file;
        quint64 version = 0;
    };
    // Shared, since the lambda's own captures are const and the counter must last from one write
    // to the next.
    auto written = std::make_shared<Written>(Written{file, 0});
    m_path = file->path();
    m_writer = std::make_unique<NewestWorker<StyledLines::Parts, Outcome>>(
        [written](const StyledLines::Parts &next, const WorkStep &) {
            Outcome outcome;
            outcome.document = next.text();
            try {
                if (written->file->write(outcome.document))
                    ++written->version;
            } catch (const PlayerError &error) {
                outcome.error = QString::fromUtf8(error.what());
            }
            outcome.version = written->version;
            return outcome;
        });
    connect(m_writer->bell(), &WorkerBell::arrived, this, &PlayerDocument::collect, Qt::QueuedConnection);
}

void PlayerDocument::write(StyledLines::Parts parts)
{
    if (m_writer)
        m_writer->post(std::move(parts));
}

void PlayerDocument::collect()
{
    std::optional<Outcome> outcome = m_writer->take();
    if (!outcome)
        return;
    if (!outcome->error.isEmpty()) {
        emit failed(outcome->error);
        return;
    }
    // With m_version at 3, a dropped write may raise the count to 4 and the newest then change
    // nothing: 4 differs from 3, so written is still emitted. A failure returns above without
    // storing its version, leaving the difference for the next success.
    m_document = std::move(outcome->document);
    // An older write that was dropped may have changed the file too: the
    // version says whether mpv has read what is there.
    if (outcome->version != m_version) {
        m_version = outcome->version;
        emit written();
    }
}
