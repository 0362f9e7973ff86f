#pragma once

#include "playertimes.h"

#include <QElapsedTimer>
#include <QObject>

class SubtitleTable;

// The table's current row and the playhead follow each other while the
// 字幕预览 window plays: a row the user picks (a click, the arrow keys) is
// announced with picked(); follow() makes the row whose span holds the
// playhead current. Following never takes the keyboard from a cell being
// typed into (the current cell stays while an editor is open), and never
// scrolls the table while the user scrolls it: the followed row is scrolled
// into view only when it is out of view and the user has not scrolled the
// table for three seconds.
class RowFollower : public QObject {
    Q_OBJECT
public:
    explicit RowFollower(SubtitleTable *table, QObject *parent = nullptr);

    // Only while the player runs for the window.
    void setactive(bool active) { m_active = active; }
    bool active() const { return m_active; }

    // The row whose span holds `seconds` becomes current, as said above.
    void follow(double seconds);
    // The span of a row, read from the model as it stands; not valid when
    // its times do not read.
    RowSpan span(int row) const;

signals:
    // The user made `row` current.
    void picked(int row);

private:
    bool editing() const;
    // The row whose span holds `seconds`: the current one when it does, else
    // the first; -1 for none.
    int rowholding(double seconds, int current) const;

    SubtitleTable *m_table;
    bool m_active = false;
    bool m_moving = false; // the current row is being moved by follow()
    QElapsedTimer m_userScrolled; // since the user last scrolled the table
};
