#pragma once

#include "subtitlerow.h"

#include <QList>
#include <QString>
#include <QStringList>

// One video of 批量生成 and how it got on.
struct BatchItem {
    enum class State { Waiting, Running, Done, Failed, Skipped, NoSpeech, Cancelled };

    QString video; // absolute
    State state = State::Waiting;
    int percent = 0;    // while running
    QString reason;     // why it failed
    QString output;     // the file it writes (or would)
    SubtitleRows rows;  // what was written, for opening it in the window
    QStringList notes;  // what the job said on the way
};

// The state as the list shows it: 等待, 正在识别 37 %, 完成 12 行,
// 失败: <reason>, 已跳过: exists, 未检测到语音, 已取消.
QString batchstatetext(const BatchItem &item);

// The videos of a batch in the order they are generated.
class BatchList {
public:
    const QList<BatchItem> &items() const { return m_items; }
    int size() const { return int(m_items.size()); }
    BatchItem &at(int index) { return m_items[index]; }
    const BatchItem &at(int index) const { return m_items.at(index); }

    // Adds the files not in the list yet (as absolute, clean paths), in the
    // order given; returns how many were added.
    int add(const QStringList &paths);
    // Removes the rows given (any order, duplicates allowed).
    void remove(QList<int> rows);
    // Moves the rows given one place up (-1) or down (+1), keeping their
    // order; a row at the edge stays, and so do the rows it would pass.
    // Returns the rows' new places.
    QList<int> move(QList<int> rows, int by);
    // Every video back to 等待, for a new run.
    void resetall();

private:
    QList<BatchItem> m_items;
};
