#pragma once

#include "subtitlemodel.h"
#include "subtitlerow.h"

#include <QString>
#include <QVector>
#include <optional>

// Moving rows in time by one amount, as when a video's intro was cut: every
// start and end alike, to the hundredth of a second. A row never starts (or
// ends) before zero: a shift that would put one there is refused whole.

// A signed amount of seconds as typed ("-1.5", "+2", "0.25", ".5"), in
// milliseconds: at most two decimals and nine digits of seconds. Throws
// SubtitlesError quoting the text on anything else.
qint64 shiftmillis(const QString &seconds);

// The amount as "+1.50 s" / "-0.05 s".
QString shifttext(qint64 millis);

// Why a shift cannot go: the first row (its index among the rows given)
// that would start or end before zero, or whose times cannot be read.
struct ShiftRefusal {
    int index = 0;
    bool unreadable = false; // else: it would go before zero
};

// The first row the shift cannot move; nothing when all can move.
std::optional<ShiftRefusal> shiftrefusal(const QVector<TimedRow> &rows, qint64 millis);

// The row moved; rows whose times cannot be read are returned as they are.
TimedRow shiftedrow(TimedRow row, qint64 millis);

// The rows of a file moved, or SubtitlesError naming the first row that
// cannot be ("row N ... would start at -00:00:00.50"), the rows untouched.
SubtitleRows shiftedrows(const SubtitleRows &rows, qint64 millis);
