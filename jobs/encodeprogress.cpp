/*
 * Reads ffmpeg's progress report piece by piece and words it for the window. feed() cuts the bytes
 * into lines, takeline() gathers position and speed for the current block, and the "progress" line
 * publishes them together. encodetext() combines the published values with the duration and the
 * time spent.
 */
#include "encodeprogress.h"

#include <QList>
#include <cmath>

namespace {

std::optional<double> number(const QByteArray &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Text such as "N/A", infinities, NaN and negative numbers all count as no value.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// ffmpeg writes the position three ways; out_time_us (and, despite its
// name, out_time_ms) count microseconds; out_time reads hh:mm:ss.micro.
std::optional<double> positionOf(const QByteArray &key, const QByteArray &value)
{
    if (key == "out_time_us" || key == "out_time_ms") {
        const std::optional<double> micros = number(value);
        return micros ? std::optional<double>(*micros / 1e6) : std::nullopt;
    }
    if (key == "out_time") {
        const QList<QByteArray> parts = value.trimmed().split(':');
        if (parts.size() != 3)
            return std::nullopt;
        const std::optional<double> h = number(parts[0]), m = number(parts[1]), s = number(parts[2]);
        if (!h || !m || !s)
            return std::nullopt;
        // 00:01:02.5 gives 62.5 seconds.
        return *h * 3600 + *m * 60 + *s;
    }
    return std::nullopt;
}

} // namespace

void EncodeProgress::feed(const QByteArray &bytes)
{
    m_partial += bytes;
    qsizetype start = 0;
    for (qsizetype end; (end = m_partial.indexOf('\n', start)) >= 0; start = end + 1)
        takeline(m_partial.mid(start, end - start));
    // Only the unfinished tail stays: after "a=1\nb=" the next call continues from "b=".
    m_partial.remove(0, start);
    // A report is a few hundred bytes a second; a line this long is not one.
    if (m_partial.size() > 4096)
        m_partial.clear();
}

void EncodeProgress::takeline(const QByteArray &line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0)
        return;
    const QByteArray key = line.left(equals).trimmed();
    const QByteArray value = line.mid(equals + 1).trimmed();
    if (const std::optional<double> position = positionOf(key, value)) {
        m_blockPosition = position;
    } else if (key == "speed") {
        m_blockSpeed = value.endsWith('x') ? number(value.chopped(1)) : std::nullopt;
    } else if (key == "progress") {
        // A block counts once complete.
        if (m_blockPosition)
            m_position = m_blockPosition;
        // A block without a position keeps the last known one, but a missing speed clears m_speed,
        // and encodetext() then estimates from the elapsed time.
        m_speed = m_blockSpeed;
        m_blockPosition.reset();
        m_blockSpeed.reset();
        m_ended = m_ended || value == "end";
    }
}

QString clocktext(double seconds)
{
    // Negative values and NaN count as 0; 3725.9 gives 1:02:05 and 65 gives 01:05.
    const qint64 whole = seconds > 0 ? qint64(std::floor(seconds)) : 0;
    const qint64 h = whole / 3600;
    const qint64 m = whole / 60 % 60;
    const qint64 s = whole % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString encodetext(const EncodeProgress &progress, std::optional<double> duration, double elapsedSeconds,
                   const QString &doing)
{
    if (!progress.position())
        return {};
    const double position = *progress.position();
    if (!duration || *duration <= 0)
        return QStringLiteral("%1 %2").arg(doing, clocktext(position));
    // The position can run past the duration; the cap keeps the time left from going negative.
    const double done = std::min(position, *duration);
    QString text = QStringLiteral("%1 %2 / %3").arg(doing, clocktext(done), clocktext(std::round(*duration)));
    // With 250 of 1200 seconds done, a speed of 2 leaves 950 / 2 = 475 s, shown as 07:55. Without
    // a speed, 100 s spent so far scales to 100 * 950 / 250 = 380 s.
    std::optional<double> left;
    if (progress.speed() && *progress.speed() > 0)
        left = (*duration - done) / *progress.speed();
    else if (done > 0 && elapsedSeconds > 0)
        left = elapsedSeconds * (*duration - done) / done;
    if (left)
        text += QStringLiteral("，剩余约 %1").arg(clocktext(std::round(*left)));
    return text;
}
