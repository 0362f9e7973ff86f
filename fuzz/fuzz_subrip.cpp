// SubRip files from anywhere, in any encoding: SubRip::read either refuses
// the bytes with SubtitlesError or gives rows whose times the table reads and
// whose texts hold no control characters and no formatting tags; what
// document() writes of them reads back, as UTF-8 and with nothing skipped,
// as the same rows, texts with blank lines aside (the writer drops those).
#include "assdocument.h"
#include "fuzzsupport.h"
#include "plaintext.h"
#include "subrip.h"
#include "subtitleserror.h"

namespace {

bool hasBlankLine(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.trimmed().isEmpty())
            return true;
    return false;
}

bool hasMarkup(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (withoutMarkup(line) != line)
            return true;
    return false;
}

QString shown(const SubtitleRow &row)
{
    return row.start_time + QStringLiteral(" --> ") + row.end_time + QLatin1Char('|') + row.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SubtitleImport read;
    try {
        read = SubRip::read(fuzzsupport::bytes(data, size), QStringLiteral("fuzz.srt"));
    } catch (const SubtitlesError &) {
        return 0;
    }
    const SubtitleRows &rows = read.rows;
    fuzzsupport::check((read.skippedEntries > 0) == (read.firstSkippedLine > 0) && read.skippedEntries >= 0,
                       "the skipped entries and the line of the first disagree");
    bool exact = true;
    for (const SubtitleRow &row : rows) {
        try {
            AssDocument::timemillis(row.start_time);
            AssDocument::timemillis(row.end_time);
        } catch (const SubtitlesError &error) {
            fuzzsupport::fail("a row time is not a table time", QString::fromUtf8(error.what()));
        }
        fuzzsupport::check(!hasControls(row.text) && !row.text.contains(QLatin1Char('\r')),
                           "a row text holds control characters", shown(row));
        fuzzsupport::check(!hasMarkup(row.text), "a row text holds a formatting tag", shown(row));
        exact = exact && !hasBlankLine(row.text);
    }

    SubtitleImport again;
    try {
        again = SubRip::read(SubRip::document(rows), QStringLiteral("again.srt"));
    } catch (const SubtitlesError &error) {
        fuzzsupport::fail("the rows as written are refused", QString::fromUtf8(error.what()));
    }
    fuzzsupport::check(again.encoding.isEmpty() && again.undecodable == 0 && again.skippedEntries == 0,
                       "the rows as written do not read back whole as UTF-8");
    fuzzsupport::check(again.rows.size() == rows.size(), "the rows as written read back as another number of rows",
                       QStringLiteral("%1 -> %2").arg(rows.size()).arg(again.rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const SubtitleRow &back = again.rows.at(i);
        const bool same = back.start_time == rows.at(i).start_time && back.end_time == rows.at(i).end_time
            && (!exact || back.text == rows.at(i).text);
        fuzzsupport::check(same, "a row reads back changed", shown(rows.at(i)) + QStringLiteral(" -> ") + shown(back));
    }
    return 0;
}
