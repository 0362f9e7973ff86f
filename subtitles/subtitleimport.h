#pragma once

#include "subtitlerow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

struct DecodedDocument;

// A subtitle file read for the table, with what the reading had to do to it:
// the user sees the encoding that was guessed and what was left out, so that
// nothing goes wrong without a word.
struct SubtitleImport {
    SubtitleRows rows;

    // Empty when the file was UTF-8 (with or without a byte-order mark);
    // otherwise the encoding it was read as, such as "GB18030", "Big5-HKSCS",
    // "UTF-16LE", "Shift_JIS", "EUC-KR" or "windows-1252".
    QString encoding;
    // Characters that did not decode and stand as U+FFFD in the rows.
    int undecodable = 0;

    // SubRip entries and WebVTT blocks that could not be read and were
    // skipped, and the line (from 1) of the first one's fault; 0 when none
    // was skipped.
    int skippedEntries = 0;
    int firstSkippedLine = 0;

    // ASS and SSA events left out: drawings (vector commands, not text),
    // events with no text once the override tags are gone, and events equal
    // in start, end and text to one read before (the layers of a sign).
    int drawingEvents = 0;
    int emptyEvents = 0;
    int duplicateEvents = 0;
    int leftOutEvents() const { return drawingEvents + emptyEvents + duplicateEvents; }

    // Indexes (from 0) of the rows whose end lies before their start. They
    // are imported as they stand, but the burn-in refuses them.
    QList<int> reversedRows;
};

// An import of a decoded file: its encoding facts, no rows yet.
SubtitleImport decodedImport(const DecodedDocument &decoded);

// Whether the row's end time lies before its start time, to the millisecond;
// false when either time text does not read.
bool endsBeforeStart(const SubtitleRow &row);

// The indexes (from 0) of the rows that end before they start.
QList<int> reversedRows(const SubtitleRows &rows);

// The facts of an import the user is told, one each, in the order they are
// told. The window and the command line word the same list; a fact added
// here does not compile until both word it (see Wording).
namespace ImportFact {
struct ReadAs {        // the file was not UTF-8
    QString encoding;
};
struct Undecodable {   // characters stand as U+FFFD
    int characters = 0;
};
struct Skipped {       // SubRip entries that could not be read
    int entries = 0;
    int firstLine = 0; // from 1
};
struct LeftOut {       // ASS/SSA events left out
    int drawings = 0;
    int empty = 0;
    int duplicates = 0;
    int total() const { return drawings + empty + duplicates; }
};
struct Reversed {      // rows that end before they start
    QList<int> rows;   // indexes from 0
};
} // namespace ImportFact

using ImportNote = std::variant<ImportFact::ReadAs, ImportFact::Undecodable, ImportFact::Skipped, ImportFact::LeftOut,
                                ImportFact::Reversed>;

// What the import did; no notes when the file was UTF-8 and read whole.
QList<ImportNote> importNotes(const SubtitleImport &import);

// One callable per fact, for std::visit: a fact without one is a compile
// error, so no front end can leave a fact untold.
template <typename... Ways>
struct Wording : Ways... {
    using Ways::operator()...;
};
template <typename... Ways>
Wording(Ways...) -> Wording<Ways...>;

// importNotes worded for the command line, one plain English sentence per
// fact, each starting with `name` and ": ". For instance "talk.srt: read as
// GB18030" or "talk.ass: 5 events left out (3 drawings, 2 duplicates)".
QStringList importReport(const SubtitleImport &import, const QString &name);
