// Time texts of the subtitle table and of ASS documents, as typed or read.
// timech and timemillis accept the same texts, refusing the others with
// SubtitlesError, and agree on the whole seconds; what timetext and
// centitext write of an accepted time reads back as that time, to the
// precision they write.
#include "assdocument.h"
#include "fuzzsupport.h"
#include "subtitleserror.h"

#include <climits>

namespace {

// Hours of up to twelve digits read back; centitext may write more.
constexpr qint64 maxReadableMillis = 999'999'999'999LL * 3'600'000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzsupport::bytes(data, size));
    qint64 seconds = -1;
    qint64 millis = -1;
    try {
        seconds = AssDocument::timech(text);
    } catch (const SubtitlesError &) {
    }
    try {
        millis = AssDocument::timemillis(text);
    } catch (const SubtitlesError &) {
    }
    fuzzsupport::check((seconds < 0) == (millis < 0), "timech and timemillis disagree on accepting", text);
    if (seconds < 0)
        return 0;
    fuzzsupport::check(millis / 1000 == seconds, "timech and timemillis disagree on the seconds", text);

    if (seconds <= INT_MAX) {
        const QString written = AssDocument::timetext(static_cast<int>(seconds));
        fuzzsupport::check(AssDocument::timech(written) == seconds % 86400, "timetext does not read back",
                           text + QStringLiteral(" -> ") + written);
    }
    const QString shown = AssDocument::centitext(millis);
    const qint64 centis = (millis + 5) / 10 * 10;
    if (centis <= maxReadableMillis)
        fuzzsupport::check(AssDocument::timemillis(shown) == centis, "centitext does not read back",
                           text + QStringLiteral(" -> ") + shown);
    return 0;
}
