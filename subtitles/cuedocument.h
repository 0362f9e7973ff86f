#pragma once

#include "subtitleimport.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

// What the SubRip and WebVTT documents share: both are cues of a timing line
// "hh:mm:ss<mark>mmm --> hh:mm:ss<mark>mmm" and text, read by skipping what
// cannot be read. Each format keeps its own parsing.
namespace CueDocument {

// A time as both formats write it, with `mark` before the milliseconds:
// "01:02:03,450" for ',' (SubRip), "01:02:03.450" for '.' (WebVTT).
QString clocktime(qint64 millis, QChar mark);

// A line of the document quoted for a message, cut when long.
QString quoted(QStringView line);

// The entries a reader could not read and skipped: counted in the import,
// the line and fault of the first kept for when nothing could be read.
class Skips {
public:
    explicit Skips(SubtitleImport &out)
        : m_out(out)
    {
    }

    // An entry that cannot be read starts at `line` (from 1).
    void skip(int line, const QString &what);

    // Throws SubtitlesError "name: no <entries> could be read (line N:
    // fault)" when the reader read no row but skipped some.
    void refuseunread(const QString &name, const QString &entries) const;

private:
    SubtitleImport &m_out;
    QString m_firstProblem;
};

} // namespace CueDocument
