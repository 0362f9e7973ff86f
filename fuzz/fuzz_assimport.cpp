// ASS and SSA documents of any editor, in any encoding: AssImport::read
// either refuses the bytes with SubtitlesError or gives rows whose times the
// table reads, whose texts are not empty and hold no control characters
// but line breaks, and no two of which agree in start, end and text.
#include "assimport.h"
#include "fuzzsupport.h"
#include "subtitlechecks.h"
#include "subtitleserror.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SubtitleImport read;
    try {
        read = AssImport::read(fuzzsupport::bytes(data, size), QStringLiteral("fuzz.ass"));
    } catch (const SubtitlesError &) {
        return 0;
    }
    fuzzsupport::check(read.drawingEvents >= 0 && read.emptyEvents >= 0 && read.duplicateEvents >= 0,
                       "a count of events left out is negative");
    QSet<QString> seen;
    for (const SubtitleRow &row : read.rows) {
        fuzzsupport::checkRow(row);
        fuzzsupport::check(!row.text.isEmpty(), "a row holds no text", row.text);
        const QString key = row.start_time + QLatin1Char('\n') + row.end_time + QLatin1Char('\n') + row.text;
        fuzzsupport::check(!seen.contains(key), "two rows agree in start, end and text", row.text);
        seen.insert(key);
    }
    return 0;
}
