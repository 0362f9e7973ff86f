#include "assdocument.h"

#include "subtitleserror.h"

#include <QStringList>

namespace AssDocument {

namespace {

// Parts past this many digits are refused, which keeps every sum and every
// karaoke duration far inside 64 bits.
constexpr int maxPartDigits = 12;

qint64 timepart(const QString &part, const char *name, const QString &text)
{
    const QString trimmed = part.trimmed();
    int pos = 0;
    bool negative = false;
    if (pos < trimmed.size() && (trimmed.at(pos) == QLatin1Char('+') || trimmed.at(pos) == QLatin1Char('-'))) {
        negative = trimmed.at(pos) == QLatin1Char('-');
        ++pos;
    }
    if (pos == trimmed.size())
        throw SubtitlesError(QStringLiteral("invalid time text \"%1\": the %2 are empty").arg(text, QLatin1String(name)));

    qint64 value = 0;
    int digits = 0;
    for (; pos < trimmed.size(); ++pos) {
        const QChar c = trimmed.at(pos);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw SubtitlesError(
                QStringLiteral("invalid time text \"%1\": the %2 \"%3\" are not a whole number").arg(text, QLatin1String(name), part));
        if (value != 0 || c != QLatin1Char('0'))
            ++digits;
        if (digits > maxPartDigits)
            throw SubtitlesError(QStringLiteral("invalid time text \"%1\": the %2 are out of range").arg(text, QLatin1String(name)));
        value = value * 10 + (c.unicode() - '0');
    }
    return negative ? -value : value;
}

} // namespace

QString timetext(int seconds)
{
    if (seconds < 0)
        throw SubtitlesError(QStringLiteral("cannot write the negative time %1 s").arg(seconds));
    const int hours = (seconds / 3600) % 24;
    const int minutes = (seconds / 60) % 60;
    const int secs = seconds % 60;
    return QStringLiteral("%1:%2:%3.00")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

qint64 timech(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(':'));
    if (fields.size() < 3)
        throw SubtitlesError(QStringLiteral("invalid time text \"%1\": expected hours:minutes:seconds").arg(text));
    QString seconds = fields.at(2);
    const int dot = seconds.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        seconds.truncate(dot);
    return timepart(fields.at(0), "hours", text) * 3600 + timepart(fields.at(1), "minutes", text) * 60
        + timepart(seconds, "seconds", text);
}

} // namespace AssDocument
