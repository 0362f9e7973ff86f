// WAV files as the extraction (or anything put in its place) leaves them: the
// peak pyramid either refuses the file with WaveformError or is built, and
// its columns at any zoom tile the track with values its samples can have.
#include "fuzzsupport.h"
#include "peakpyramid.h"
#include "waveformerror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = fuzzsupport::scratchDir() + QStringLiteral("/input.wav");
    fuzzsupport::writeFile(path, fuzzsupport::bytes(data, size));
    std::shared_ptr<const PeakPyramid> peaks;
    try {
        peaks = PeakPyramid::build(path);
    } catch (const WaveformError &) {
        return 0;
    }
    fuzzsupport::check(peaks != nullptr, "build returned nothing without being stopped");
    fuzzsupport::check(peaks->sampleCount() * 2 < qint64(size), "more samples than the file holds");
    fuzzsupport::check(peaks->sampleCount() == 0 || peaks->level(peaks->levelCount() - 1).size() == 1,
                       "the top level is not one bucket");
    const qint64 count = peaks->sampleCount();
    for (const double perColumn : {0.5, 3.0, 401.0, 1e4}) {
        const std::vector<PeakColumn> columns = peaks->columns(-7.5, perColumn, 17);
        qint64 end = -1;
        for (const PeakColumn &column : columns) {
            fuzzsupport::check(column.from >= 0 && column.to <= count, "a column outside the track");
            if (column.empty())
                continue;
            fuzzsupport::check(column.low <= column.high, "a column's low above its high");
            fuzzsupport::check(perColumn < 1 || end < 0 || column.from == end, "columns that do not tile",
                               QString::number(perColumn));
            end = column.to;
        }
    }
    return 0;
}
