#pragma once

#include "subtitlemodel.h"

#include <QString>
#include <QVector>
#include <optional>
#include <utility>

// Rows changed in place: a row split in two (拆分行), two rows merged into one
// (合并行), and the changes of 整理字幕, each as the rows it touched.

// Rows [at, at + before.size()) of a table become `after`.
struct RowsHunk {
    int at = 0;
    QVector<TimedRow> before;
    QVector<TimedRow> after;

    friend bool operator==(const RowsHunk &, const RowsHunk &) = default;
};

// Makes the hunks' change (their `before` rows at their places, in order)
// or takes it back, telling the model's views only what changed: a row that
// keeps its place changes in place. Many hunks are made as one new table.
void applyhunks(SubtitleModel &model, const QVector<RowsHunk> &hunks);
void revokehunks(SubtitleModel &model, const QVector<RowsHunk> &hunks);

// Where a split falls.
struct SplitAt {
    std::optional<qint64> playheadMs; // used when it lies inside the row
    std::optional<int> cursor;        // a UTF-16 offset into the text: the text is cut there
};

// 拆分行: the row as two rows, the second starting where the first ends. The
// time: the playhead when it lies inside the row, else the point as far
// into the row as the cut is into its text (by the characters read; the
// middle when the text has no place to cut, which stays whole in the first
// row). The
// text: at the cursor when given, else at the best cut point (cutnear)
// nearest to the time's share of the text (the middle without a playhead);
// blanks at the cut go. Times fall on hundredths, each row keeping at least
// one. Nothing when the times cannot be read or the row is shorter than two
// hundredths.
std::optional<std::pair<TimedRow, TimedRow>> splitrow(const TimedRow &row, const SplitAt &at);

// 合并行: the first's start, the second's end, the texts joined (jointexts).
TimedRow mergerows(const TimedRow &first, const TimedRow &second);
