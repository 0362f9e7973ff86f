#pragma once

#include <QList>
#include <QVector>
#include <QString>
#include <QStringList>

// A subtitle text of more than ten characters is shown as a run of shorter
// lines, each on screen for its own share of the entry's span. Spans count
// in the timeline's unit: whole seconds, or hundredths of a second in a
// precise timeline; the sharing is the same in both.
// Characters are Unicode code points throughout: a character outside the
// Basic Multilingual Plane counts one and is never cut in two.

inline constexpr int pieceLength = 10;

// One piece of a split text with its span, in the timeline's unit.
struct TimedPiece {
    int start_time = 0;
    int end_time = 0;
    QString text;

    friend bool operator==(const TimedPiece &, const TimedPiece &) = default;
};

struct TextPieces {
    QStringList pieces;
    int count = 0;
};

// Number of code points in the text; a lone surrogate counts as one.
int charcount(const QString &text);

// Cuts the text every ten code points; the last piece holds the rest.
TextPieces finalcuttext(const QString &text);

// Shares the span [start, end] among k pieces: equal whole units, the
// remainder one unit each to the first pieces. A span that runs backwards
// gives every piece [start, start]. Throws SubtitlesError when k < 1 or the
// span does not fit an int.
QList<TimedPiece> finalcuttime(int k, int start, int end);

// The pieces of the text over [start, end], texts filled in, in time order.
// Throws SubtitlesError on an empty text.
QList<TimedPiece> finalcutmain(const QString &text, int start, int end);

// Sum of the elements at positions a to b - 1; 0 when a >= b. Positions
// outside the list are clamped to it.
int listplus(const QVector<int> &values, int a, int b);
