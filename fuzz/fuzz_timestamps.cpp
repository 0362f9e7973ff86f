// The segment boundaries file cache/test.txt: readtxt either refuses it with
// SegmenterError or returns finite numbers that writetxt's format reads back
// bit for bit.
#include "fuzzsupport.h"
#include "segmentererror.h"
#include "timestamps.h"
#include "vadsegmenter.h"
#include "workspace.h"

#include <QDir>
#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzzsupport::InScratchDir here;
    QDir().mkdir(Workspace::newDirName());
    fuzzsupport::writeFile(Workspace::timestampsPath(), fuzzsupport::bytes(data, size));
    std::vector<double> values;
    try {
        values = VadSegmenter::readtxt();
    } catch (const SegmenterError &) {
        return 0;
    }
    for (const double value : values) {
        fuzzsupport::check(std::isfinite(value), "readtxt returned a number that is not finite");
        const std::string text = formatSeconds(value);
        double back = 0.0;
        fuzzsupport::check(parseSeconds(QByteArray::fromStdString(text), back)
                               && std::memcmp(&back, &value, sizeof value) == 0,
                           "a timestamp does not read back as written", QString::fromStdString(text));
    }
    return 0;
}
