// SubRip files from anywhere: SubRip::parse either refuses the bytes with
// SubtitlesError or gives rows whose times the table reads and whose texts
// hold no control characters; what document() writes of them reads back as
// the same rows, texts with blank lines aside (the writer drops those).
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

QString shown(const SubtitleRow &row)
{
    return row.start_time + QStringLiteral(" --> ") + row.end_time + QLatin1Char('|') + row.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SubtitleRows rows;
    try {
        rows = SubRip::parse(fuzzsupport::bytes(data, size), QStringLiteral("fuzz.srt"));
    } catch (const SubtitlesError &) {
        return 0;
    }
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
        exact = exact && !hasBlankLine(row.text);
    }

    SubtitleRows again;
    try {
        again = SubRip::parse(SubRip::document(rows), QStringLiteral("again.srt"));
    } catch (const SubtitlesError &error) {
        fuzzsupport::fail("the rows as written are refused", QString::fromUtf8(error.what()));
    }
    fuzzsupport::check(again.size() == rows.size(), "the rows as written read back as another number of rows",
                       QStringLiteral("%1 -> %2").arg(rows.size()).arg(again.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const bool same = again.at(i).start_time == rows.at(i).start_time && again.at(i).end_time == rows.at(i).end_time
            && (!exact || again.at(i).text == rows.at(i).text);
        fuzzsupport::check(same, "a row reads back changed", shown(rows.at(i)) + QStringLiteral(" -> ") + shown(again.at(i)));
    }
    return 0;
}
