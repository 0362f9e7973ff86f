#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One row of the table and one dialogue line: carried exactly as typed,
// never trimmed or parsed on the way.
struct SubtitleRow {
    QString start_time;
    QString end_time;
    QString text;

    friend bool operator==(const SubtitleRow &, const SubtitleRow &) = default;
};

using SubtitleRows = QList<SubtitleRow>;

Q_DECLARE_METATYPE(SubtitleRow)
