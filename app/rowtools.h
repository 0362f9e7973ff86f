#pragma once

#include "punctuation.h"

#include <QObject>
#include <functional>
#include <optional>

class NoticeBar;
class SubtitleTable;

// 整理字幕, 拆分行 and 合并行 on the table's rows, each one step of 撤销 and
// refused while a generation runs (the table is locked then), and the bar's
// count of the rows that break a reading limit.
class RowTools : public QObject {
    Q_OBJECT
public:
    // The playhead in seconds while the 字幕预览 window plays the video,
    // nothing otherwise.
    using Playhead = std::function<std::optional<double>()>;

    RowTools(SubtitleTable *table, NoticeBar *notices, Punctuation punctuation, Playhead playhead,
             QObject *parent = nullptr);

    // What a row shows of ，and 。, as the settings now say (设置).
    void setpunctuation(Punctuation punctuation) { m_punctuation = punctuation; }

public slots:
    // 整理字幕: the reading limits applied to every row (tidyrows); the bar
    // says what was done, and what still breaks a limit.
    void tidy();
    // 拆分行: the current row in two (splitrow): at the playhead when the
    // 字幕预览 window plays inside this row, at the typing cursor when its
    // text is being typed into (what was typed goes into the two rows).
    void splitrow();
    // 合并行: the current row and the next as one (mergerows).
    void mergerows();
    // The bar adds how many rows break a reading limit, when any do.
    void tellmarks();

private:
    SubtitleTable *m_table;
    NoticeBar *m_notices;
    Punctuation m_punctuation;
    Playhead m_playhead;
};
