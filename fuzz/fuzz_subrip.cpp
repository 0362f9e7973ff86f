// SubRip files from anywhere, in any encoding: SubRip::read either refuses
// the bytes with SubtitlesError or gives rows whose times the table reads and
// whose texts hold no control characters and no formatting tags; what
// document() writes of them reads back, as UTF-8 and with nothing skipped,
// as the same rows, texts with blank lines aside (the writer drops those).
#include "fuzzsupport.h"
#include "plaintext.h"
#include "subrip.h"
#include "subtitlechecks.h"
#include "subtitleserror.h"

namespace {

using fuzzsupport::shown;

bool hasMarkup(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (withoutMarkup(line) != line)
            return true;
    return false;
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
    fuzzsupport::checkSkips(read);
    bool exact = true;
    for (const SubtitleRow &row : rows) {
        fuzzsupport::checkRow(row);
        fuzzsupport::check(!hasMarkup(row.text), "a row text holds a formatting tag", shown(row));
        exact = exact && !fuzzsupport::hasBlankLine(row.text);
    }

    SubtitleImport again;
    try {
        again = SubRip::read(SubRip::document(rows), QStringLiteral("again.srt"));
    } catch (const SubtitlesError &error) {
        fuzzsupport::fail("the rows as written are refused", QString::fromUtf8(error.what()));
    }
    fuzzsupport::checkReadsBackWhole(again);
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
