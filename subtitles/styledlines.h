#pragma once

#include "assdocument.h"
#include "subtitlemodel.h"

#include <QString>
#include <QVector>
#include <vector>

// The burn-in's document of the table's rows (what the player shows), kept
// line by line so that a change of a few rows rebuilds their lines alone.
// It follows `rows` (the model's) through the notices its owner hands on:
// after each change of `rows`, the call that names the rows changed.
// text() is always exactly AssDocument::burnindocument of the rows as they
// stand as the table shows them, refusals included.
class StyledLines {
public:
    StyledLines(const QVector<TimedRow> &rows, const SubtitleStyle &style);

    // The header's style and, for the lines, the karaoke mode; lines are
    // rebuilt only when the mode changes.
    void setstyle(const SubtitleStyle &style);

    // Every row anew (a fill, an import, a reset of the model).
    void reset();
    // Rows first to last (inclusive) are new, or have changed.
    void inserted(int first, int last);
    void changed(int first, int last);
    // Rows first to last are gone.
    void removed(int first, int last);

    // The document in its parts: the header and each row's line, shared
    // with these lines (cheap to take, and safe to read on another thread).
    struct Parts {
        QString header;
        std::vector<QString> lines;
        // The whole document, "\n" line ends.
        QString text() const;
    };
    // Throws SubtitlesError naming the first row the burn-in refuses, as
    // burnindocument does.
    Parts parts() const;
    // The same with the lines of the rows that overlap [fromMs, toMs) alone
    // (the stretch of a long table around the playhead); the rows are
    // checked as parts() checks them, all of them.
    Parts parts(qint64 fromMs, qint64 toMs) const;
    QString text() const { return parts().text(); }

private:
    QString line(int row) const;
    // Throws for the first refused row, if any.
    void refuse() const;

    const QVector<TimedRow> &m_rows;
    SubtitleStyle m_style;
    bool m_karaoke = false;
    // Each row's event line; null for a row the burn-in refuses.
    std::vector<QString> m_lines;
    int m_refused = 0;
};
