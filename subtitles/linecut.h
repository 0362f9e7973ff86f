#pragma once

#include "punctuation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

struct ClassedText;

// Readable cutting: a text longer than a line may be is cut into rows at the
// best places, and each row is timed by where it is spoken. Characters are
// code points throughout.

inline constexpr int fewestLineCharacters = 8;
inline constexpr int mostLineCharacters = 40;
inline constexpr int defaultLineCharacters = 16;
// A piece this short joins a neighbour when the two still fit on a line.
inline constexpr int shortPieceCharacters = 2;
// How far a cut's time moves to meet a pause in the speech.
inline constexpr qint64 pauseReachMs = 300;

// How rows are cut and what they show of the punctuation.
struct LineRules {
    int maxLineCharacters = defaultLineCharacters;
    Punctuation punctuation = Punctuation::Spaces;
};

// A stretch inside a segment that the detector called silence.
struct SpeechPause {
    qint64 startMs = 0;
    qint64 endMs = 0;

    friend bool operator==(const SpeechPause &, const SpeechPause &) = default;
};

// How good a place to cut is, best first.
enum class CutPlace {
    Sentence,    // after 。！？；… or their ASCII forms (or a line break)
    PauseMark,   // after ，、： or their ASCII forms
    SpeechPause, // where the speech pauses
    Between,     // between two characters, or two words
    Poor,        // before punctuation or after an opening quote
    Never,       // inside a Latin word or a number, or inside blanks
};

// A piece of a cut text: its time and its text as the row shows it.
struct TimedCut {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;

    friend bool operator==(const TimedCut &, const TimedCut &) = default;
};

// Code points [first, last) of a text.
struct CutRange {
    int first = 0;
    int last = 0;

    friend bool operator==(const CutRange &, const CutRange &) = default;
};

// Two texts as one: no space between CJK characters (or where either side
// is CJK), one between Latin words; the blanks where they meet go.
QString jointexts(const QString &first, const QString &second);

// The text on one line: its lines joined as jointexts joins two texts.
QString onelinetext(const QString &text);

// The place between code points at - 1 and at.
CutPlace cutplace(const ClassedText &text, int at);

// The pieces of a one-line text, each showing at most the rules' line
// length (punctuation treated, blanks at the ends not counted), each cut at
// the best place within the line: the latest sentence end, else the latest
// pause mark, else the latest place in `pauseAt` (code point positions where
// the speech pauses), else the place that shares the rest most evenly; the
// places in `breakAt` (where lines were joined) count as sentence ends. A
// word longer than a line stays whole. Then a piece of one or two
// characters joins its neighbour where the two fit.
QList<CutRange> cutranges(const ClassedText &text, const LineRules &rules, const QVector<int> &pauseAt = {},
                          const QVector<int> &breakAt = {});

// A text of any length cut as above, each piece as a row shows it: a text
// whose lines fit stays whole; another has its lines joined (jointexts),
// where they met being the best places to cut.
QStringList cuttext(const QString &text, const LineRules &rules);

// A text spoken over [startMs, endMs] as rows: cut as above, the pauses
// inside the span (sorted, not overlapping) giving places to cut; each piece
// gets its share of the span in proportion to the characters it reads
// (spaces and punctuation not counted), each boundary then moved to the end
// of the nearest pause within pauseReachMs, where the next piece's speech
// begins. The pieces follow each other without gaps or overlaps from
// startMs to endMs. A text that fits on a line is one row (punctuation
// treated). A span that runs backwards gives every piece [startMs, startMs].
QList<TimedCut> cutsegment(const QString &text, qint64 startMs, qint64 endMs, const LineRules &rules,
                           const QList<SpeechPause> &pauses = {});

// The best place to cut the text in two near code point `near`: the best
// kind of place within a few characters of it, the nearest of those; -1 when
// the text has no place that leaves text on both sides.
int cutnear(const QString &text, int near);
