/*
 * Turns ffprobe's JSON report on a media file into a MediaInfo record and answers the questions
 * that jobs ask of it. Transcoder::probemedia shows the order: checkreadable refuses hopeless
 * paths, ffprobe runs with probeArguments, and parseprobe reads what it printed. The selectors
 * then work on the finished record alone, without going back to the file. A figure that is absent
 * or unusable becomes an empty optional, while a condition that stops the work is thrown as
 * MediaError. No state is kept between calls.
 */
#include "mediainfo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ffprobe writes numbers as texts; "N/A" and the like are no number.
std::optional<double> seconds(const QJsonValue &value)
{
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0)
        return std::nullopt;
    return number;
}

// Matroska keeps a track's length as a tag, "01:02:03.450000000".
std::optional<double> clockSeconds(const QString &text)
{
    // A missing tag arrives as an empty text, splits into one part and is turned away by the count
    // below.
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    bool okH = false, okM = false, okS = false;
    const double h = parts[0].toDouble(&okH), m = parts[1].toDouble(&okM), s = parts[2].toDouble(&okS);
    if (!okH || !okM || !okS || h < 0 || m < 0 || s < 0)
        return std::nullopt;
    // "01:02:03.450000000" gives 3600 + 120 + 3.45 = 3723.45 seconds.
    const double total = h * 3600 + m * 60 + s;
    return std::isfinite(total) ? std::optional<double>(total) : std::nullopt;
}

// The end is start plus length, so a stream starting at 1.5 and lasting 10 seconds ends at 11.5.
// Without a length there is no end; a start that is missing or negative counts as 0.
std::optional<double> streamEnd(const QJsonObject &stream)
{
    std::optional<double> length = seconds(stream.value(QStringLiteral("duration")));
    if (!length)
        length = clockSeconds(stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("DURATION")).toString());
    if (!length)
        return std::nullopt;
    return seconds(stream.value(QStringLiteral("start_time"))).value_or(0) + *length;
}

// A stream's bits per second: ffprobe's figure, else the BPS tag that
// mkvmerge writes.
std::optional<qint64> bitsPerSecond(const QJsonValue &value)
{
    // Zero is refused along with negative numbers, so a caller holding a rate can rely on it being
    // positive.
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    if (!ok || number <= 0)
        return std::nullopt;
    return number;
}

std::optional<qint64> streamBitRate(const QJsonObject &stream)
{
    if (const std::optional<qint64> rate = bitsPerSecond(stream.value(QStringLiteral("bit_rate"))))
        return rate;
    return bitsPerSecond(stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("BPS")));
}

QString quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// The text follows a colon inside a longer message, hence the small first letter. Both permission
// errors get one fixed wording.
QString systemReason(int error)
{
    if (error == EACCES || error == EPERM)
        return QStringLiteral("permission denied");
    QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (!reason.isEmpty())
        reason[0] = reason[0].toLower();
    return reason;
}

} // namespace

// The entries asked for here and the keys parseprobe looks up must change together: a field left
// out raises no error there, its value just stays unset.
QStringList probeArguments(const QString &video)
{
    return {QStringLiteral("-v"), QStringLiteral("error"),
            QStringLiteral("-show_entries"),
            QStringLiteral("format=duration,bit_rate:stream=index,codec_type,codec_name,width,height,pix_fmt,start_time,"
                           "duration,bit_rate:stream_disposition=default,attached_pic:stream_tags=language,DURATION,BPS"),
            QStringLiteral("-of"), QStringLiteral("json"),
            video};
}

MediaInfo parseprobe(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw MediaError(QStringLiteral("ffprobe's report does not read: %1").arg(error.errorString()));
    const QJsonObject root = document.object();

    MediaInfo media;
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    media.duration = seconds(format.value(QStringLiteral("duration")));
    media.bitRate = bitsPerSecond(format.value(QStringLiteral("bit_rate")));
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QJsonValue index = stream.value(QStringLiteral("index"));
        // Unlike the durations and rates, the index is a JSON number. The range test comes before
        // toInt, and a stream that fails it is left out of every list and count.
        if (!index.isDouble() || index.toDouble() < 0 || index.toDouble() > 1e6)
            continue;
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        const QJsonObject disposition = stream.value(QStringLiteral("disposition")).toObject();
        const std::optional<double> end = streamEnd(stream);
        if (type == QLatin1String("audio")) {
            AudioTrack track;
            track.stream = index.toInt();
            track.codec = stream.value(QStringLiteral("codec_name")).toString();
            track.language = stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString();
            track.isDefault = disposition.value(QStringLiteral("default")).toInt() == 1;
            track.bitRate = streamBitRate(stream);
            media.audio.append(track);
        } else if (type == QLatin1String("video")) {
            // A cover picture is one still image, not the film.
            if (disposition.value(QStringLiteral("attached_pic")).toInt() == 1) {
                media.coverArt = true;
                // Skipping the rest keeps the picture from being taken as the video track and its
                // end from counting towards media.end.
                continue;
            }
            // Counted before the test below, so further video streams show up in the number
            // although only the first is described; their ends are not used.
            ++media.videoTracks;
            if (media.video)
                continue;
            VideoTrack track;
            track.stream = index.toInt();
            track.codec = stream.value(QStringLiteral("codec_name")).toString();
            track.width = stream.value(QStringLiteral("width")).toInt();
            track.height = stream.value(QStringLiteral("height")).toInt();
            track.pixelFormat = stream.value(QStringLiteral("pix_fmt")).toString();
            track.end = end;
            track.bitRate = streamBitRate(stream);
            media.video = track;
        } else {
            if (type == QLatin1String("subtitle"))
                ++media.subtitleTracks;
            else if (type == QLatin1String("attachment"))
                ++media.attachments;
            // Subtitles and attachments must not move media.end: burninArguments holds the last
            // frame until then, so a late subtitle end would add a still picture.
            continue;
        }
        // With video ending at 60.0 and audio at 60.5, media.end becomes 60.5.
        if (end)
            media.end = std::max(media.end.value_or(0), *end);
    }
    // The container's duration stands in only when no audio track nor the chosen video track told
    // its end.
    if (!media.end)
        media.end = media.duration;
    return media;
}

void checkreadable(const QString &video)
{
    if (video.isEmpty())
        throw MediaError(QStringLiteral("no video chosen"));
    // The system calls below take the path as bytes in the file system's encoding, not as a
    // QString.
    const QByteArray native = QFile::encodeName(video);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw MediaError(QStringLiteral("%1 does not exist").arg(quoted(video)));
        throw MediaError(QStringLiteral("cannot read %1: %2").arg(quoted(video), systemReason(errno)));
    }
    if (S_ISDIR(info.st_mode))
        throw MediaError(QStringLiteral("%1 is a folder, not a video file").arg(quoted(video)));
    // stat follows links, so the target is what is judged. Pipes, sockets and devices are turned
    // away before the open.
    if (!S_ISREG(info.st_mode))
        throw MediaError(QStringLiteral("%1 is not a video or audio file").arg(quoted(video)));
    // Opened as ffmpeg will open it, so that a refusal is ours to name.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw MediaError(QStringLiteral("cannot read %1: %2").arg(quoted(video), systemReason(errno)));
    // Reading one byte tells an empty file (0) from one that opens but fails to read (-1).
    char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    // Saved at once because close may overwrite errno.
    const int readError = errno;
    ::close(fd);
    if (got < 0)
        throw MediaError(QStringLiteral("cannot read %1: %2").arg(quoted(video), systemReason(readError)));
    if (got == 0)
        throw MediaError(QStringLiteral("%1 is empty").arg(quoted(video)));
}

// The reference points into `media`, which must outlive it and keep its audio list unchanged. A
// negative `chosen` acts like 0.
const AudioTrack &soundtrack(const MediaInfo &media, int chosen)
{
    if (media.audio.isEmpty())
        throw MediaError(QStringLiteral("no sound track: nothing to make subtitles from"));
    if (chosen > 0) {
        if (chosen > media.audio.size())
            throw MediaError(QStringLiteral("no audio track %1: the video has %2")
                                 .arg(chosen)
                                 .arg(media.audio.size() == 1 ? QStringLiteral("one audio track")
                                                              : QStringLiteral("%1 audio tracks").arg(media.audio.size())));
        // The user's count starts at 1 and the list's at 0: track 2 is at(1).
        return media.audio.at(chosen - 1);
    }
    // When several tracks carry the default flag, the first in file order wins.
    const auto flagged = std::find_if(media.audio.cbegin(), media.audio.cend(),
                                      [](const AudioTrack &track) { return track.isDefault; });
    return flagged != media.audio.cend() ? *flagged : media.audio.first();
}

const VideoTrack &videotrack(const MediaInfo &media)
{
    if (!media.video)
        throw MediaError(QStringLiteral("no video track: nothing to burn the subtitles into"));
    return *media.video;
}

std::optional<qint64> videobitrate(const MediaInfo &media)
{
    if (!media.video)
        return std::nullopt;
    if (media.video->bitRate)
        return media.video->bitRate;
    if (!media.bitRate)
        return std::nullopt;
    // Matroska written by ffmpeg tells no stream's rate: a sound track of
    // unknown rate counts as the usual 128 kb/s of stereo AAC.
    constexpr qint64 usualSound = 128000;
    // For a 5,000,000 b/s file with one track at 192,000 and one of unknown rate, 4,680,000 is
    // left for the video.
    qint64 rest = *media.bitRate;
    for (const AudioTrack &track : media.audio)
        rest -= track.bitRate.value_or(usualSound);
    // The assumed audio rates can exceed the whole: 200,000 less two unknown tracks is -56,000,
    // and the floor makes that 20,000.
    return std::max(rest, *media.bitRate / 10);
}

QString tracktext(const MediaInfo &media, const AudioTrack &track)
{
    // The position is found by stream index, so `track` must come from this `media`; the number
    // shown is the one soundtrack accepts as `chosen`.
    qsizetype number = 0;
    while (number < media.audio.size() && media.audio.at(number).stream != track.stream)
        ++number;
    QString text = QStringLiteral("audio track %1 of %2").arg(number + 1).arg(media.audio.size());
    if (!track.language.isEmpty() && track.language != QLatin1String("und"))
        text += QStringLiteral(" (%1)").arg(track.language);
    return text;
}
