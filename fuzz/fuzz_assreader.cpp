// ASS documents from anywhere: parseass either refuses the bytes with
// SubtitlesError or gives rows whose times are single lines free of commas,
// as a row of the table must be, and whose texts break lines only where the
// document wrote \N.
#include "assdocument.h"
#include "fuzzsupport.h"
#include "subtitleserror.h"

namespace {

bool oneLine(const QString &field)
{
    return !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r'))
        && !field.contains(QChar(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SubtitleRows rows;
    try {
        rows = AssDocument::parseass(fuzzsupport::bytes(data, size), QStringLiteral("fuzz.ass"));
    } catch (const SubtitlesError &) {
        return 0;
    }
    for (const SubtitleRow &row : rows) {
        QString text = row.text;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        fuzzsupport::check(oneLine(row.start_time) && oneLine(row.end_time) && oneLine(text),
                           "a row field spans lines", row.start_time + QLatin1Char('|') + row.end_time + QLatin1Char('|') + row.text);
        fuzzsupport::check(!row.start_time.contains(QLatin1Char(',')) && !row.end_time.contains(QLatin1Char(',')),
                           "a row time holds a comma", row.start_time + QLatin1Char('|') + row.end_time);
    }
    return 0;
}
