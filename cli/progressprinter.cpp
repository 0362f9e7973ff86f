#include "progressprinter.h"

#include <QVector>
#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Columns a character takes on a terminal: East Asian wide ones take two.
int columnsOf(uint c)
{
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// A redrawn line must not wrap, or the carriage return no longer reaches
// its start.
QString fitted(const QString &line, int columns)
{
    QString out;
    int used = 0;
    for (const uint c : line.toUcs4()) {
        const int width = columnsOf(c);
        if (used + width > columns)
            break;
        used += width;
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

int terminalColumns(int fd)
{
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        return size.ws_col - 1;
    return 79;
}

QString elapsedText(std::chrono::steady_clock::duration elapsed)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const QLatin1Char zero('0');
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, zero)
            .arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
}

} // namespace

ProgressPrinter::ProgressPrinter(int fd, bool terminal)
    : m_fd(fd)
    , m_terminal(terminal)
{
    if (m_terminal)
        m_ticker = std::jthread([this](std::stop_token stop) { tick(std::move(stop)); });
}

ProgressPrinter::~ProgressPrinter()
{
    if (m_ticker.joinable()) {
        m_ticker.request_stop();
        m_ticker.join();
    }
    const std::lock_guard guard(m_lock);
    if (m_lineShown)
        writeLocked(QStringLiteral("\n"));
}

void ProgressPrinter::begin(const QString &label)
{
    const std::lock_guard guard(m_lock);
    if (m_lineShown)
        writeLocked(QStringLiteral("\n"));
    m_lineShown = false;
    m_active = true;
    m_label = label;
    m_step.clear();
    m_percent = QStringLiteral("0");
    m_status.clear();
    m_started = std::chrono::steady_clock::now();
    redrawLocked();
}

void ProgressPrinter::step(const QString &step)
{
    const std::lock_guard guard(m_lock);
    if (!m_active || step == m_step)
        return;
    m_step = step;
    if (m_terminal)
        redrawLocked();
    else
        writeLocked(QStringLiteral("%1: %2 (%3%)\n").arg(m_label, m_step, m_percent));
}

void ProgressPrinter::percent(const QString &percent)
{
    const std::lock_guard guard(m_lock);
    if (!m_active)
        return;
    m_percent = percent;
    redrawLocked();
}

void ProgressPrinter::status(const QString &text)
{
    const std::lock_guard guard(m_lock);
    if (!m_active)
        return;
    m_status = text;
    redrawLocked();
}

void ProgressPrinter::note(const QString &text)
{
    const std::lock_guard guard(m_lock);
    clearLocked();
    writeLocked(QStringLiteral("%1: %2\n").arg(m_label, text));
    redrawLocked();
}

void ProgressPrinter::done(const QString &summary)
{
    const std::lock_guard guard(m_lock);
    finishLocked(QStringLiteral("%1: %2\n").arg(m_label, summary));
}

void ProgressPrinter::failed(const QString &reason)
{
    const std::lock_guard guard(m_lock);
    finishLocked(QStringLiteral("%1: failed: %2\n").arg(m_label, reason));
}

void ProgressPrinter::message(const QString &line)
{
    const std::lock_guard guard(m_lock);
    clearLocked();
    writeLocked(line + QLatin1Char('\n'));
    redrawLocked();
}

JobOutlet ProgressPrinter::outlet(const std::stop_token &cancel, std::function<void(const SubtitleRows &)> rows)
{
    JobOutlet outlet;
    outlet.signal1 = [this](const QString &value) { percent(value); };
    outlet.rowsready = std::move(rows);
    outlet.notice = [this](const QString &text) { note(text); };
    outlet.status = [this](const QString &text) { status(text); };
    outlet.stage = [this](const QString &text) { step(text); };
    outlet.cancel = cancel;
    return outlet;
}

QString ProgressPrinter::statusLineLocked() const
{
    QStringList parts{m_label};
    if (!m_step.isEmpty())
        parts << m_step;
    parts << m_percent + QLatin1Char('%') << elapsedText(std::chrono::steady_clock::now() - m_started);
    if (!m_status.isEmpty())
        parts << m_status;
    return parts.join(QStringLiteral("  "));
}

void ProgressPrinter::redrawLocked()
{
    if (!m_terminal || !m_active)
        return;
    writeLocked(QStringLiteral("\r\033[K") + fitted(statusLineLocked(), terminalColumns(m_fd)));
    m_lineShown = true;
}

void ProgressPrinter::clearLocked()
{
    if (m_terminal && m_lineShown)
        writeLocked(QStringLiteral("\r\033[K"));
    m_lineShown = false;
}

void ProgressPrinter::finishLocked(const QString &line)
{
    clearLocked();
    writeLocked(line);
    m_active = false;
}

// One write per piece, whole, so that nothing of another line gets between.
void ProgressPrinter::writeLocked(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a closed stream: nothing more can be said
        written += n;
    }
}

void ProgressPrinter::tick(std::stop_token stop)
{
    std::unique_lock lock(m_lock);
    while (!stop.stop_requested()) {
        m_wake.wait_for(lock, stop, 1s, [] { return false; });
        if (!stop.stop_requested())
            redrawLocked();
    }
}
