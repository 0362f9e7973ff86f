#pragma once

#include "subtitleimport.h"
#include "subtitlerow.h"

#include <QString>

// What the drivers of the subtitle readers check of every import: the
// promises each reader's rows keep whatever the file held.
namespace fuzzsupport {

// A row for a failure's detail: "start --> end|text".
QString shown(const SubtitleRow &row);

// Whether a line of the text is blank; writers drop such lines, so the text
// cannot read back the same.
bool hasBlankLine(const QString &text);

// The row's times are table times and its text holds no control characters
// (no carriage return either); aborts otherwise. The times, in milliseconds.
struct RowMillis {
    qint64 start = 0;
    qint64 end = 0;
};
RowMillis checkRow(const SubtitleRow &row);

// The skipped entries and the line of the first one agree.
void checkSkips(const SubtitleImport &read);

// A document the program wrote reads back as UTF-8 with nothing skipped.
void checkReadsBackWhole(const SubtitleImport &again);

} // namespace fuzzsupport
