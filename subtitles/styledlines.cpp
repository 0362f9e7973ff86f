/*
 * Caches one event line per table row, index for index with the rows it refers to, and counts
 * those refused. The change notices edit that cache by reading the rows as they now stand, so each
 * must come after its change and in the same order. Both parts() calls let refuse() throw first,
 * then pair a freshly built header with cached lines.
 */
#include "styledlines.h"

#include "subtitleserror.h"

StyledLines::StyledLines(const QVector<TimedRow> &rows, const SubtitleStyle &style)
    : m_rows(rows)
    , m_style(style)
    , m_karaoke(AssDocument::iskaraoke(style.ifkaraok))
{
    reset();
}

QString StyledLines::line(int row) const
{
    // Read from the row as the table shows it, as the documents are.
    try {
        return AssDocument::burninevent(subtitlerow(m_rows.at(row)), row, m_karaoke);
    } catch (const SubtitlesError &) {
        // Null, not merely empty, marks a refused row: the counting and refuse() test isNull().
        return QString();
    }
}

void StyledLines::setstyle(const SubtitleStyle &style)
{
    m_style = style;
    const bool karaoke = AssDocument::iskaraoke(style.ifkaraok);
    if (karaoke == m_karaoke)
        return;
    // Set before reset(), since line() formats with the mode held here.
    m_karaoke = karaoke;
    reset();
}

void StyledLines::reset()
{
    m_lines.clear();
    m_refused = 0;
    // With no rows the range is 0 to -1, which inserted() ignores.
    inserted(0, int(m_rows.size()) - 1);
}

void StyledLines::inserted(int first, int last)
{
    // A first equal to the size appends: with 3 lines, 3 to 4 is taken, 4 to 4 ignored.
    if (first < 0 || last < first || std::size_t(first) > m_lines.size())
        return;
    std::vector<QString> added;
    added.reserve(std::size_t(last - first + 1));
    for (int row = first; row <= last; ++row) {
        added.push_back(line(row));
        m_refused += added.back().isNull() ? 1 : 0;
    }
    m_lines.insert(m_lines.begin() + first, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

void StyledLines::changed(int first, int last)
{
    for (int row = std::max(first, 0); row <= last && std::size_t(row) < m_lines.size(); ++row) {
        QString &kept = m_lines[std::size_t(row)];
        // The old line leaves the count before the new one enters it, so a row refused twice
        // counts once.
        m_refused -= kept.isNull() ? 1 : 0;
        kept = line(row);
        m_refused += kept.isNull() ? 1 : 0;
    }
}

void StyledLines::removed(int first, int last)
{
    if (first < 0 || last < first || std::size_t(last) >= m_lines.size())
        return;
    const auto begin = m_lines.begin() + first;
    const auto end = m_lines.begin() + last + 1;
    for (auto at = begin; at != end; ++at)
        m_refused -= at->isNull() ? 1 : 0;
    m_lines.erase(begin, end);
}

void StyledLines::refuse() const
{
    // The count spares a scan of the whole table when nothing is refused.
    if (m_refused == 0)
        return;
    // Said as the burn-in says it, for the first refused row.
    for (std::size_t row = 0; row < m_lines.size(); ++row)
        if (m_lines[row].isNull())
            AssDocument::burninevent(subtitlerow(m_rows.at(int(row))), int(row), m_karaoke);
}

StyledLines::Parts StyledLines::parts() const
{
    refuse();
    return Parts{AssDocument::headertext(m_style), m_lines};
}

StyledLines::Parts StyledLines::parts(qint64 fromMs, qint64 toMs) const
{
    refuse();
    Parts stretch{AssDocument::headertext(m_style), {}};
    for (std::size_t row = 0; row < m_lines.size(); ++row) {
        // None is refused: every row's times read.
        const TimedRow &timed = m_rows.at(int(row));
        // For 2000 to 5000, a row ending at 2000 is kept, one starting at 5000 is not.
        if (timed.endMs >= fromMs && timed.startMs < toMs)
            stretch.lines.push_back(m_lines[row]);
    }
    return stretch;
}

QString StyledLines::Parts::text() const
{
    qsizetype size = header.size();
    for (const QString &event : lines)
        size += event.size() + 1;
    QString document;
    document.reserve(size);
    document += header;
    for (const QString &event : lines) {
        document += event;
        document += QLatin1Char('\n');
    }
    return document;
}
