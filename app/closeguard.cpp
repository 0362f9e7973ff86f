#include "closeguard.h"

#include "jobrunner.h"
#include "subtitletable.h"
#include "tablekeeper.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QWidget>
#include <utility>

CloseGuard::CloseGuard(QWidget *window, JobRunner *jobs, SubtitleTable *table, TableKeeper *keeper)
    : m_window(window)
    , m_jobs(jobs)
    , m_table(table)
    , m_keeper(keeper)
{
    window->installEventFilter(this);
}

bool CloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == m_window && !allowclose()) {
        event->ignore();
        return true;
    }
    return false;
}

bool CloseGuard::allowclose()
{
    // Asked once per close: a job cancelled for it may take moments to end.
    const bool jobAgreed = std::exchange(m_jobAgreed, false);
    if (!m_closeAgreed && !jobAgreed && m_jobs->running()) {
        // The job would otherwise run on unseen, ffmpeg with it. Edits are
        // in the recovery file either way.
        auto *box = new QMessageBox(QMessageBox::Question, m_window->windowTitle(),
                                    QStringLiteral("任务正在进行，取消任务并退出？"), QMessageBox::Yes | QMessageBox::No,
                                    m_window);
        box->setDefaultButton(QMessageBox::No);
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, [this](int answer) {
            if (answer != QMessageBox::Yes)
                return;
            // On to the question about unexported edits, as any close.
            m_jobAgreed = true;
            m_jobs->cancel();
            m_window->close();
        });
        box->open();
        return false;
    }
    // Edits never exported, or a table the recovery file could not keep.
    if (!m_closeAgreed && (m_table->edited() || m_keeper->failing())) {
        m_keeper->askbeforediscarding([this] {
            // Given up on purpose: the recovery file does not bring them back.
            m_closeAgreed = true;
            m_keeper->discard();
            m_window->close();
        });
        return false;
    }
    m_keeper->keeppending();
    return true;
}
