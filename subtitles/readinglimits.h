#pragma once

#include "linecut.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

struct TimedRow;

// The limits a row must keep to be read in comfort. Characters are code
// points; the characters per second count neither spaces nor punctuation.
struct ReadingLimits {
    int maxLineCharacters = defaultLineCharacters; // in the longest line of a row
    double maxCharactersPerSecond = 9;
    qint64 minDurationMs = 800;
    qint64 maxDurationMs = 7000;
    qint64 minGapMs = 80; // before the next row that shows text
};

// The limits a row breaks, as bits.
enum LimitBreach : quint8 {
    LineTooLong = 1 << 0,
    TooFast = 1 << 1,
    TooShort = 1 << 2,
    TooLong = 1 << 3,
    TooClose = 1 << 4, // too little gap before the next row, or overlapping it
};

// A row that shows nothing (blank text) is not read: it breaks no limit and
// is passed over when the gap to the next row is measured.
bool blankrow(const TimedRow &row);

// The row that follows `index` for the gap: the next one that shows text,
// -1 when there is none or it cannot be read.
int nextshown(const QVector<TimedRow> &rows, int index);

// The limits row `index` breaks; none for a blank row or one whose times
// cannot be read.
quint8 breachesat(const QVector<TimedRow> &rows, int index, const ReadingLimits &limits);

// What the row breaks, one phrase per limit: in Chinese for the table
// ("每秒 12.4 字（上限 9）"), in English for the command line ("12.4
// characters per second, at most 9").
QStringList breachtexts(const QVector<TimedRow> &rows, int index, const ReadingLimits &limits);
QStringList breachwords(const QVector<TimedRow> &rows, int index, const ReadingLimits &limits);

// For the bar: "3 行超出阅读限制", nothing for none.
QString markednote(int rows);

// A number of seconds or characters as a limit is written: 9, 0.8, 0.08.
QString limitnumber(double value);
// Milliseconds as seconds, to the hundredth (to the thousandth when needed).
QString secondsfigure(qint64 ms);

// Every row checked: the command line's lines, "row 12 (00:01:02.30): 12.4
// characters per second, at most 9", one per row that breaks a limit or
// whose times cannot be read, rows counted from 1.
struct ReadingCheck {
    QStringList lines;
    int breaking = 0; // rows with a line
    int rows = 0;
};
ReadingCheck checkrows(const QVector<TimedRow> &rows, const ReadingLimits &limits);
