/*
 * Turns progress reports into one redrawn terminal line or into plain log lines, written straight
 * to a file descriptor. Reports arrive by direct calls or through the outlet's callbacks, change
 * the shared fields under m_lock and leave through writeLocked; the methods ending in Locked
 * expect the caller to hold that lock, which is not recursive. begin opens a video and done or
 * failed closes it; step, percent and status are dropped outside that span. Between reports a
 * ticker thread redraws or repeats the current state under the same lock.
 */
#include "progressprinter.h"

#include <QVector>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cwchar>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Widths are asked under a UTF-8 locale of their own, whatever the user's.
int columnsOf(char32_t c)
{
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (utf8 == locale_t(nullptr))
        return 1;
    // uselocale switches the calling thread only, so other threads keep their locale; the previous
    // one must be put back before returning.
    const locale_t previous = ::uselocale(utf8);
    const int width = ::wcwidth(wchar_t(c));
    ::uselocale(previous);
    // wcwidth gives -1 for a character it cannot print; it counts as one column so that a sum
    // never shrinks.
    return width < 0 ? 1 : width;
}

// The first characters of `text` that fit `columns`.
QString cut(const QString &text, int columns)
{
    QString out;
    int used = 0;
    for (const char32_t c : text.toUcs4()) {
        const int width = columnsOf(c);
        // A wide character that would straddle the limit is left out: three two-column characters
        // cut to 5 columns give two of them, 4 columns.
        if (used + width > columns)
            break;
        used += width;
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// The last characters of `text` that fit `columns`.
QString tail(const QString &text, int columns)
{
    const QVector<uint> all = text.toUcs4();
    int used = 0;
    qsizetype from = all.size();
    while (from > 0 && used + columnsOf(all[from - 1]) <= columns)
        used += columnsOf(all[--from]);
    return QString::fromUcs4(all.constData() + from, int(all.size() - from));
}

QString joined(const StatusLine &line)
{
    QStringList parts;
    // Empty parts are skipped, so a part cleared by fitline takes its separator with it.
    for (const QString &part : {line.label, line.step, line.percent, line.elapsed, line.status})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral("  "));
}

int terminalColumns(int fd)
{
    winsize size{};
    // One column stays free so that a full line does not reach the right edge: 80 columns give 79,
    // also the fallback when the size is unknown.
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        return size.ws_col - 1;
    return 79;
}

QString elapsedText(std::chrono::steady_clock::duration elapsed)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const QLatin1Char zero('0');
    // 65 seconds give "1:05" and 3725 give "1:02:05"; the leading number is not padded.
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, zero)
            .arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
}

} // namespace

int terminalwidth(const QString &text)
{
    int columns = 0;
    for (const char32_t c : text.toUcs4())
        columns += columnsOf(c);
    return columns;
}

QString fitline(const StatusLine &line, int columns)
{
    // A redrawn line must not wrap, or the carriage return no longer reaches
    // its start; what ffmpeg reports is what the user waits for.
    StatusLine shorter = line;
    if (terminalwidth(joined(shorter)) <= columns)
        return joined(shorter);
    shorter.step.clear();
    if (terminalwidth(joined(shorter)) <= columns)
        return joined(shorter);
    shorter.elapsed.clear();
    const int over = terminalwidth(joined(shorter)) - columns;
    const int labelRoom = terminalwidth(shorter.label) - over;
    // With 40 columns, a joined width of 50 and a label of 30, over is 10 and labelRoom 20: 9
    // columns of head, one for the ellipsis, 10 of tail. With less than 8 columns of room the
    // label stays whole and the final cut shortens the line from its end.
    if (over > 0 && labelRoom >= 8) {
        const int head = (labelRoom - 1) / 2;
        shorter.label = cut(shorter.label, head) + QStringLiteral("…") + tail(shorter.label, labelRoom - 1 - head);
    }
    return cut(joined(shorter), columns);
}

ProgressPrinter::ProgressPrinter(int fd, bool terminal, std::chrono::milliseconds statusEvery)
    : m_fd(fd)
    , m_terminal(terminal)
    , m_statusEvery(statusEvery)
{
    m_ticker = std::jthread([this](std::stop_token stop) { tick(std::move(stop)); });
}

ProgressPrinter::~ProgressPrinter()
{
    // Stop and join come before the lock is taken: the ticker needs m_lock to leave its wait, so
    // joining while holding it would deadlock.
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
    // A video still on screen keeps its last line; the new one starts below it.
    if (m_lineShown)
        writeLocked(QStringLiteral("\n"));
    m_lineShown = false;
    m_active = true;
    m_label = label;
    m_step.clear();
    m_percent = QStringLiteral("0");
    m_status.clear();
    // With no time recorded, the first status of the new video is written at once instead of
    // waiting for the interval.
    m_statusWritten.reset();
    m_started = std::chrono::steady_clock::now();
    redrawLocked();
}

void ProgressPrinter::step(const QString &step)
{
    const std::lock_guard guard(m_lock);
    // A repeated step is ignored, so a log gets one line for each change.
    if (!m_active || step == m_step)
        return;
    m_step = step;
    m_statusWritten.reset();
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
    if (m_terminal) {
        // Off a terminal, a status that comes too early is only stored; the ticker writes the
        // latest one when the interval has passed.
        redrawLocked();
    } else if (!m_status.isEmpty()
               && (!m_statusWritten || std::chrono::steady_clock::now() - *m_statusWritten >= m_statusEvery)) {
        writeStatusLocked();
    }
}

void ProgressPrinter::note(const QString &text)
{
    const std::lock_guard guard(m_lock);
    clearLocked();
    // Both values go into one arg call, so a "%2" inside a file name is not taken for a
    // placeholder.
    writeLocked(QStringLiteral("%1: warning: %2\n").arg(m_label, text));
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
    // The callbacks hold a bare this, so the printer must outlive the outlet and its copies.
    outlet.signal1 = [this](const QString &value) { percent(value); };
    outlet.rowsready = std::move(rows);
    outlet.notice = [this](const QString &text) { note(text); };
    outlet.status = [this](const QString &text) { status(text); };
    outlet.stage = [this](const QString &text) { step(text); };
    outlet.cancel = cancel;
    return outlet;
}

StatusLine ProgressPrinter::statusLineLocked() const
{
    return StatusLine{m_label, m_step, m_percent + QLatin1Char('%'),
                      elapsedText(std::chrono::steady_clock::now() - m_started), m_status};
}

void ProgressPrinter::redrawLocked()
{
    if (!m_terminal || !m_active)
        return;
    // Carriage return and erase go out in the same piece as the new text; the width is asked anew
    // each time, so a resized terminal is followed.
    writeLocked(QStringLiteral("\r\033[K") + fitline(statusLineLocked(), terminalColumns(m_fd)));
    m_lineShown = true;
}

// "clip.mp4: burning the subtitles in (42%) 编码 00:12 / 00:28，剩余约 00:05"
void ProgressPrinter::writeStatusLocked()
{
    writeLocked(QStringLiteral("%1: %2 (%3%) %4\n").arg(m_label, m_step, m_percent, m_status));
    m_statusWritten = std::chrono::steady_clock::now();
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
    // Reports that arrive late from the job no longer bring the line back.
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
        // write may take only part of the bytes; the loop goes on from there.
        written += n;
    }
}

// On a terminal the time spent moves on every second; elsewhere a status
// that has not changed for a while is told again, so that a log shows the
// work is still going.
void ProgressPrinter::tick(std::stop_token stop)
{
    // Half the interval, at most a second, keeps repeats near their due time: 200 ms gives 101 ms.
    // The added millisecond keeps the wait above zero.
    const auto period = m_terminal ? std::chrono::milliseconds(1s) : std::min<std::chrono::milliseconds>(1s, m_statusEvery / 2 + 1ms);
    std::unique_lock lock(m_lock);
    while (!stop.stop_requested()) {
        // The wait releases m_lock, letting reports in; the predicate is always false, so only the
        // timeout or a stop request ends it.
        m_wake.wait_for(lock, stop, period, [] { return false; });
        if (stop.stop_requested())
            break;
        if (m_terminal)
            redrawLocked();
        else if (m_active && !m_status.isEmpty() && m_statusWritten
                 && std::chrono::steady_clock::now() - *m_statusWritten >= m_statusEvery)
            writeStatusLocked();
    }
}
