#pragma once

#include "subtitlemodel.h"
#include "subtitlerow.h"

#include <QString>
#include <QStringList>
#include <exception>

// Rows as the subtitle tests write and compare them.
namespace subtitlerows {

// Each row as one line "start|end|text", so that a failed comparison shows
// the rows.
inline QStringList describe(const SubtitleRows &rows)
{
    QStringList lines;
    for (const SubtitleRow &row : rows)
        lines << row.start_time + QLatin1Char('|') + row.end_time + QLatin1Char('|') + row.text;
    return lines;
}

inline SubtitleRow row(const char *start, const char *end, const QString &text)
{
    return {QString::fromUtf8(start), QString::fromUtf8(end), text};
}

// A row of the model, its times read.
inline TimedRow timed(qint64 startMs, qint64 endMs, const QString &text)
{
    TimedRow row;
    row.startMs = startMs;
    row.endMs = endMs;
    row.text = text;
    return row;
}

// The message of an error, as the user reads it.
inline QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace subtitlerows
