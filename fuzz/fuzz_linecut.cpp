// Texts and rows of any kind through the cutter and 整理字幕. The first byte
// sets the line length, the second the punctuation; then one row per line,
// "START END TEXT" in milliseconds (a row whose times do not read is kept as
// typed), "\t" standing for a line break inside a text. Whatever comes in:
// the pieces of a cut keep the text whole and in order and fit on a line
// unless a word alone does not, and follow each other over the segment;
// tidying keeps the texts joined, and its hunks make and take back its
// change on the model.
#include "codepoints.h"
#include "fuzzsupport.h"
#include "linecut.h"
#include "rowedits.h"
#include "tidy.h"

#include <QStringList>

namespace {

// The text without blanks and the marks a row may leave out.
QString essence(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (!c.isSpace() && !QStringLiteral("，。、；：").contains(c))
            out += c;
    return out;
}

QString essence(const QVector<TimedRow> &rows)
{
    QString out;
    for (const TimedRow &row : rows)
        out += essence(row.text);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    LineRules rules;
    rules.maxLineCharacters = fewestLineCharacters + data[0] % (mostLineCharacters - fewestLineCharacters + 1);
    rules.punctuation = Punctuation(data[1] % 3);
    const QString input = QString::fromUtf8(fuzzsupport::bytes(data + 2, size - 2));

    QVector<TimedRow> rows;
    for (const QString &line : input.split(QLatin1Char('\n'))) {
        const QString start = line.section(QLatin1Char(' '), 0, 0);
        const QString end = line.section(QLatin1Char(' '), 1, 1);
        QString text = line.section(QLatin1Char(' '), 2);
        text.replace(QLatin1Char('\t'), QLatin1Char('\n'));
        TimedRow row;
        bool startRead = false;
        bool endRead = false;
        row.startMs = start.toLongLong(&startRead) % 100000000;
        row.endMs = end.toLongLong(&endRead) % 100000000;
        if (!startRead || row.startMs < 0) {
            row.startUnread = true;
            row.startTyped = start;
            row.startMs = 0;
        }
        if (!endRead || row.endMs < 0) {
            row.endUnread = true;
            row.endTyped = end;
            row.endMs = 0;
        }
        row.text = text;
        rows.append(row);

        const QStringList pieces = cuttext(text, rules);
        fuzzsupport::check(essence(pieces.join(QString())) == essence(text), "a cut changed the text", text);
        for (const QString &piece : pieces)
            fuzzsupport::check(longestline(piece) <= rules.maxLineCharacters || !piece.trimmed().contains(QLatin1Char(' ')),
                               "a piece longer than a line", piece);
        if (row.readable()) {
            const QList<TimedCut> cuts =
                cutsegment(text, row.startMs, row.endMs, rules, {SpeechPause{row.startMs + 200, row.startMs + 450}});
            fuzzsupport::check(!cuts.isEmpty() && cuts.first().startMs == row.startMs
                                   && cuts.last().endMs == std::max(row.startMs, row.endMs),
                               "the pieces do not span the segment", text);
            for (int i = 1; i < cuts.size(); ++i)
                fuzzsupport::check(cuts.at(i).startMs == cuts.at(i - 1).endMs && cuts.at(i).startMs >= cuts.at(i - 1).startMs,
                                   "the pieces do not follow each other", text);
        }
    }

    ReadingLimits limits;
    limits.maxLineCharacters = rules.maxLineCharacters;
    const TidyResult tidied = tidyrows(rows, limits, rules.punctuation);
    fuzzsupport::check(essence(tidied.rows) == essence(rows), "tidying changed the text", input);
    SubtitleModel model;
    model.reset(rows);
    applyhunks(model, tidied.hunks);
    fuzzsupport::check(model.rows() == tidied.rows, "the hunks did not make the tidied rows", input);
    revokehunks(model, tidied.hunks);
    fuzzsupport::check(model.rows() == rows, "the hunks did not take the change back", input);
    return 0;
}
