#pragma once

// Times between the table and the player: where a row's frame is, which row
// holds the playhead, and the playhead as the table and the window write it.

#include "subtitlemodel.h"
#include "subtitlerow.h"

#include <QString>
#include <QVector>

// A row's span in seconds; a row whose times do not read, or that ends
// before it starts, holds no moment (valid is false).
struct RowSpan {
    double start = 0;
    double end = 0;
    bool valid = false;
};

QVector<RowSpan> rowspans(const SubtitleRows &rows);
// The span of a row of the table's model, its times as the table shows them
// (to the hundredth), as rowspans reads them from the row's texts.
RowSpan rowspan(const TimedRow &row);

// The row whose span [start, end) holds `seconds`: `preferred` when it does
// (overlapping rows keep the one already current), else the first; -1 when
// none does.
int rowholding(const QVector<RowSpan> &spans, double seconds, int preferred = -1);

// What an exact seek in mpv aims at to show the first frame at or after
// `start`, which is the first frame the burn-in draws a row starting there
// on: mpv shows the first frame from 5 ms before its target on, so the
// target lies just under 5 ms after the start.
double seektarget(double start);

// The playhead as the table writes times, hh:mm:ss.cc, cut (not rounded) to
// the hundredth: a row started there shows on the frame being looked at.
QString playheadtext(double seconds);

// The window's time label: "hh:mm:ss.cc / hh:mm:ss.cc", the playhead and the
// video's duration, each cut to the hundredth.
QString positiontext(double position, double duration);
