// ASS and SSA documents of any editor: AssImport::parse either refuses the
// bytes with SubtitlesError or gives rows whose times the table reads and
// whose texts hold no control characters but line breaks.
#include "assdocument.h"
#include "assimport.h"
#include "fuzzsupport.h"
#include "plaintext.h"
#include "subtitleserror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SubtitleRows rows;
    try {
        rows = AssImport::parse(fuzzsupport::bytes(data, size), QStringLiteral("fuzz.ass"));
    } catch (const SubtitlesError &) {
        return 0;
    }
    for (const SubtitleRow &row : rows) {
        try {
            AssDocument::timemillis(row.start_time);
            AssDocument::timemillis(row.end_time);
        } catch (const SubtitlesError &error) {
            fuzzsupport::fail("a row time is not a table time", QString::fromUtf8(error.what()));
        }
        fuzzsupport::check(!hasControls(row.text) && !row.text.contains(QLatin1Char('\r')),
                           "a row text holds control characters", row.text);
    }
    return 0;
}
