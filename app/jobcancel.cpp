// 取消任务: the running job stops within moments; a cancelled generation
// leaves the table as it was, and closing the window while a job runs asks
// whether to cancel it.
#include "mymainwindow.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>

void MyMainWindow::canceljob()
{
    // The stop reaches the job's waits, ffmpeg and the recognition
    // transfers; the job reports back when it has ended.
    for (auto &[job, stop] : m_jobStops)
        stop.request_stop();
}

void MyMainWindow::showprogressmenu(const QPoint &position)
{
    auto *menu = new QMenu(progressBar);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(actionCancel);
    menu->popup(progressBar->mapToGlobal(position));
}

// A line about the step under way (the burn-in's encoded position and time
// left) in the bar's own text, beside the percentage.
void MyMainWindow::showstatus(const QString &text)
{
    m_statusShown = text;
    if (text.isEmpty())
        clearnotice();
    else
        setstatusline(text); // whole: it is short, and the figures matter
}

void MyMainWindow::keeprowsbefore()
{
    m_rowsBefore = RowsBefore{tablerows(), m_edited, m_exported, false};
}

void MyMainWindow::putrowsback()
{
    if (!m_rowsBefore || !m_rowsBefore->replaced)
        return;
    replacerows(m_rowsBefore->rows);
    m_edited = m_rowsBefore->edited;
    m_exported = m_rowsBefore->exported;
    tablechanged(false);
}
