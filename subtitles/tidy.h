#pragma once

#include "readinglimits.h"
#include "rowedits.h"

#include <QList>
#include <QString>
#include <QVector>

// 整理字幕: the reading limits applied to any rows (generated, imported,
// typed), in this order:
// 1. a row whose longest line is longer than a line may be is cut as a
//    recognised text is (cutsegment), its time shared by the characters;
// 2. a row that ends after the next begins is ended where the next begins;
//    two that begin together are merged when the merged row keeps the
//    limits, else left as they are;
// 3. a row shorter than the shortest duration, or too fast to read, is held
//    on into the silence after it (up to the gap before the next row) where
//    there is room; else a short row is merged with the nearer neighbour
//    when the merged row keeps the limits, else held on as far as there is
//    room;
// 4. a gap shorter than the least gap is opened by ending the earlier row
//    earlier, never making it shorter than the shortest duration (or than
//    it was).
// Every text is shown as the punctuation setting has it. Rows that show
// nothing are passed over and left as they are; rows whose times cannot be
// read are left as they are, nothing is carried across them, and they are
// named. Text is never lost or reordered: the texts joined before and after
// differ only in blanks and in the ，。、；： the punctuation setting takes out.
struct TidyResult {
    QVector<TimedRow> rows;
    QVector<RowsHunk> hunks; // what changed, in order, as places of the rows before
    int split = 0;    // rows cut in two or more
    int merged = 0;   // merges of two rows into one
    int adjusted = 0; // starts and ends moved
    QList<int> unreadable; // rows (from 0) whose times cannot be read
};

TidyResult tidyrows(const QVector<TimedRow> &rows, const ReadingLimits &limits, Punctuation punctuation);

// "整理：拆分 12 行，合并 3 行，调整 40 处时间", then the rows whose times
// cannot be read, counted from 1 ("；第 4、9 行的时间无法读取，未整理").
QString tidyreport(const TidyResult &result);
