/*
 * Keeps an ordered list of videos without repeats, and turns an item's state into the text shown
 * for it. Paths are made absolute and clean on the way in, so a plain string comparison finds
 * duplicates. Row numbers handed to remove and move are sorted and stripped of duplicates first,
 * because both depend on the order in which they walk the rows.
 */
#include "batchlist.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

QString batchstatetext(const BatchItem &item)
{
    switch (item.state) {
    case BatchItem::State::Waiting:
        return QStringLiteral("等待");
    case BatchItem::State::Running:
        return QStringLiteral("正在识别 %1 %").arg(item.percent);
    case BatchItem::State::Done:
        return QStringLiteral("完成 %1 行").arg(item.rows.size());
    case BatchItem::State::Failed:
        return QStringLiteral("失败: %1").arg(item.reason);
    case BatchItem::State::Skipped:
        return QStringLiteral("已跳过: exists");
    case BatchItem::State::NoSpeech:
        return QStringLiteral("未检测到语音");
    case BatchItem::State::Cancelled:
        return QStringLiteral("已取消");
    }
    // Reached only by a value outside the enumerators; with no default label, a compiler can warn
    // about a state that was added but not handled here.
    return QString();
}

int BatchList::add(const QStringList &paths)
{
    int added = 0;
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        const QString video = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        // Looks at m_items as it grows, so a path given twice in the same call is added once:
        // "a.mp4" and "./a.mp4" both become the same absolute path.
        const bool there = std::any_of(m_items.cbegin(), m_items.cend(),
                                       [&video](const BatchItem &item) { return item.video == video; });
        if (there)
            continue;
        BatchItem item;
        item.video = video;
        m_items.append(item);
        ++added;
    }
    return added;
}

void BatchList::remove(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the highest row down, since removing a row shifts those after it: for 1 and 3, taking 3
    // first leaves 1 where it was.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (*it >= 0 && *it < m_items.size())
            m_items.removeAt(*it);
}

QList<int> BatchList::move(QList<int> rows, int by)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int row) { return row < 0 || row >= m_items.size(); }),
               rows.end());
    // Flags travel with their items through the swaps, so at the end they mark the new places.
    // Only the sign of `by` counts. With rows 0, 1 and 3 moved up, 0 and 1 stay, 3 swaps with 2,
    // and the result is 0, 1, 2.
    std::vector<bool> chosen(size_t(m_items.size()), false);
    for (int row : rows)
        chosen[size_t(row)] = true;
    // Upwards from the top, downwards from the bottom: a row moves past an
    // unchosen neighbour only; a block at the edge stays together.
    if (by < 0) {
        for (int row = 1; row < m_items.size(); ++row)
            if (chosen[size_t(row)] && !chosen[size_t(row - 1)]) {
                m_items.swapItemsAt(row, row - 1);
                chosen[size_t(row)] = false;
                chosen[size_t(row - 1)] = true;
            }
    } else if (by > 0) {
        for (int row = int(m_items.size()) - 2; row >= 0; --row)
            if (chosen[size_t(row)] && !chosen[size_t(row + 1)]) {
                m_items.swapItemsAt(row, row + 1);
                chosen[size_t(row)] = false;
                chosen[size_t(row + 1)] = true;
            }
    }
    QList<int> now;
    for (int row = 0; row < int(chosen.size()); ++row)
        if (chosen[size_t(row)])
            now << row;
    return now;
}

void BatchList::resetall()
{
    for (BatchItem &item : m_items) {
        // Copied out first, because assigning a fresh item wipes the path along with the old
        // results.
        const QString video = item.video;
        item = BatchItem();
        item.video = video;
    }
}
