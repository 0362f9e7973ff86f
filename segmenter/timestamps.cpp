/*
 * Keeps a list of seconds in a text file, one number per line, so that each finite value reads
 * back as the very same double. writetxt formats the values and appends them to the file at
 * Workspace::timestampsPath(); readtxt loads that file whole and parses it strictly, throwing at
 * the first line that is not a number.
 */
#include "timestamps.h"

#include "segmentererror.h"
#include "vadsegmenter.h"

#include <QDir>
#include <QFile>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "workspace.h"

std::string formatSeconds(double value)
{
    // Fixed notation of a double needs at most 309 integer digits and 17
    // significant ones after the point.
    std::array<char, 400> buffer;
    // Without a precision, to_chars gives the shortest digits that read back as the same double:
    // 0.1 + 0.2 becomes 0.30000000000000004, while 20.0 becomes 20 and gets its ".0" below.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), ec == std::errc() ? end : buffer.data());
    if (std::isfinite(value) && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

bool parseSeconds(const QByteArray &line, double &value)
{
    const char *first = line.constData();
    const char *last = first + line.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // The number must fill the whole line, so "1.5 " fails, and the finite check is needed because
    // from_chars accepts "inf" and "nan". On failure value may already have been changed.
    return line.size() > 0 && ec == std::errc() && end == last && std::isfinite(value);
}

void VadSegmenter::writetxt(const std::vector<double> &values)
{
    QByteArray text;
    for (double value : values) {
        text += formatSeconds(value).c_str();
        text += '\n';
    }
    const QString path = Workspace::timestampsPath();
    QFile file(path);
    // Append mode means a second call adds its values after those already there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw SegmenterError(QStringLiteral("cannot open timestamps file %1 for appending: %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (file.write(text) != text.size() || !file.flush())
        throw SegmenterError(QStringLiteral("cannot write timestamps file %1: %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
}

std::vector<double> VadSegmenter::readtxt()
{
    const QString path = Workspace::timestampsPath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SegmenterError(QStringLiteral("cannot read timestamps file %1: %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray text = file.readAll();
    // readAll has no error result of its own; without this check a failed read would pass for a
    // shorter file.
    if (file.error() != QFileDevice::NoError)
        throw SegmenterError(QStringLiteral("cannot read timestamps file %1: %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    file.close();

    std::vector<double> values;
    qsizetype start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        // For "1.5\r\n2.0" the newline is at 4, so next is 5 and stop drops to 3, leaving "1.5";
        // the last line needs no newline. A blank line is rejected like any other non-number,
        // while an empty file gives an empty list.
        qsizetype stop = text.indexOf('\n', start);
        const qsizetype next = stop < 0 ? text.size() : stop + 1;
        if (stop < 0)
            stop = text.size();
        else if (stop > start && text.at(stop - 1) == '\r')
            --stop;
        ++lineNumber;
        const QByteArray line = text.mid(start, stop - start);
        double value = 0.0;
        if (!parseSeconds(line, value))
            throw SegmenterError(QStringLiteral("timestamps file %1, line %2: \"%3\" is not a number")
                                     .arg(QDir::toNativeSeparators(path))
                                     .arg(lineNumber)
                                     .arg(QString::fromUtf8(line.left(80))));
        values.push_back(value);
        start = next;
    }
    return values;
}
