#include "assdocument.h"

#include "subtitleserror.h"

#include <QStringView>

namespace AssDocument {

namespace {

// Parts past this many digits are refused, which keeps every sum, every
// karaoke duration and every time in milliseconds far inside 64 bits.
constexpr int maxPartDigits = 12;

struct ClockTime {
    qint64 seconds = 0; // hours, minutes and seconds together
    qint64 millis = 0;  // the fraction's first three digits
};

bool isdigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

[[noreturn]] void refuse(const QString &text)
{
    throw SubtitlesError(
        QStringLiteral("invalid time text \"%1\": expected hours:minutes:seconds in digits, with an optional .fraction").arg(text));
}

// One run of digits from `pos` on.
qint64 timepart(QStringView view, qsizetype &pos, const char *name, const QString &text)
{
    qint64 value = 0;
    int digits = 0;
    const qsizetype begin = pos;
    for (; pos < view.size() && isdigit(view.at(pos)); ++pos) {
        if (value != 0 || view.at(pos) != QLatin1Char('0'))
            ++digits;
        if (digits > maxPartDigits)
            throw SubtitlesError(QStringLiteral("invalid time text \"%1\": the %2 are out of range").arg(text, QLatin1String(name)));
        value = value * 10 + (view.at(pos).unicode() - '0');
    }
    if (pos == begin)
        refuse(text);
    return value;
}

// Blanks around the whole text, then exactly h:m:s with an optional fraction:
// the text ends up in an event line as it stands, so a sign, a comma or a
// further field must not pass.
ClockTime clocktime(const QString &text)
{
    const QStringView view = QStringView(text).trimmed();
    qsizetype pos = 0;
    const qint64 hours = timepart(view, pos, "hours", text);
    if (pos == view.size() || view.at(pos++) != QLatin1Char(':'))
        refuse(text);
    const qint64 minutes = timepart(view, pos, "minutes", text);
    if (pos == view.size() || view.at(pos++) != QLatin1Char(':'))
        refuse(text);
    const qint64 seconds = timepart(view, pos, "seconds", text);

    ClockTime time{hours * 3600 + minutes * 60 + seconds, 0};
    // A comma as well as a dot: SubRip's habit, typed into the table too.
    if (pos < view.size() && (view.at(pos) == QLatin1Char('.') || view.at(pos) == QLatin1Char(','))) {
        ++pos;
        int digits = 0;
        for (; pos < view.size() && isdigit(view.at(pos)); ++pos, ++digits) {
            if (digits < 3)
                time.millis = time.millis * 10 + (view.at(pos).unicode() - '0');
        }
        if (digits == 0)
            refuse(text);
        for (; digits < 3; ++digits)
            time.millis *= 10;
    }
    if (pos != view.size())
        refuse(text);
    return time;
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
    return clocktime(text).seconds;
}

qint64 timemillis(const QString &text)
{
    const ClockTime time = clocktime(text);
    return time.seconds * 1000 + time.millis;
}

QString centitext(qint64 millis)
{
    if (millis < 0)
        throw SubtitlesError(QStringLiteral("cannot show the negative time %1 ms").arg(millis));
    const qint64 centis = millis / 10 + (millis % 10 >= 5 ? 1 : 0);
    const qint64 hours = centis / 360000;
    const qint64 minutes = centis / 6000 % 60;
    const qint64 seconds = centis / 100 % 60;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(centis % 100, 2, 10, QLatin1Char('0'));
}

} // namespace AssDocument
