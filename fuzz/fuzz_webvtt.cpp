// WebVTT files from anywhere, in any encoding: WebVtt::read either refuses
// the bytes with SubtitlesError or gives rows whose times the table reads and
// whose texts hold no control characters; what document() writes of them
// reads back, as UTF-8 and with nothing skipped, as the same rows in the
// order of their start times, less those that do not end after they start
// (the format holds none), texts with blank lines aside (the writer drops
// those).
#include "fuzzsupport.h"
#include "subtitlechecks.h"
#include "subtitleserror.h"
#include "webvtt.h"

#include <algorithm>

using fuzzsupport::shown;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SubtitleImport read;
    try {
        read = WebVtt::read(fuzzsupport::bytes(data, size), QStringLiteral("fuzz.vtt"));
    } catch (const SubtitlesError &) {
        return 0;
    }
    fuzzsupport::checkSkips(read);
    struct Kept {
        qint64 start;
        SubtitleRow row;
    };
    std::vector<Kept> kept;
    for (const SubtitleRow &row : read.rows) {
        const fuzzsupport::RowMillis millis = fuzzsupport::checkRow(row);
        if (millis.end > millis.start)
            kept.push_back(Kept{millis.start, row});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.start < b.start; });

    QStringList leftOut;
    const QByteArray written = WebVtt::document(read.rows, &leftOut);
    fuzzsupport::check(size_t(leftOut.size()) + kept.size() == size_t(read.rows.size()),
                       "rows other than those without length were left out", leftOut.join(QLatin1Char('\n')));
    SubtitleImport again;
    try {
        again = WebVtt::read(written, QStringLiteral("again.vtt"));
    } catch (const SubtitlesError &error) {
        fuzzsupport::fail("the rows as written are refused", QString::fromUtf8(error.what()));
    }
    fuzzsupport::checkReadsBackWhole(again);
    fuzzsupport::check(size_t(again.rows.size()) == kept.size(), "the rows as written read back as another number of rows",
                       QStringLiteral("%1 -> %2").arg(kept.size()).arg(again.rows.size()));
    for (size_t i = 0; i < kept.size(); ++i) {
        const SubtitleRow &before = kept.at(i).row;
        const SubtitleRow &back = again.rows.at(qsizetype(i));
        const bool same = back.start_time == before.start_time && back.end_time == before.end_time
            && (fuzzsupport::hasBlankLine(before.text) || back.text == before.text);
        fuzzsupport::check(same, "a row reads back changed", shown(before) + QStringLiteral(" -> ") + shown(back));
    }
    return 0;
}
