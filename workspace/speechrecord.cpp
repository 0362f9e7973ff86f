/*
 * Keeps one generation's speech stretches in a small text file and hands them back only when they
 * still fit the video asked for. The file's path does not depend on the video, so a record speaks
 * for one video at a time. Reading checks the header lines, the video's path, the WAV file and its
 * age before any stretch is parsed.
 */
#include "speechrecord.h"

#include "wholefile.h"
#include "workspace.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

namespace {

// Lines: "video\t<path>", "wav\t<path>", then "<start> <end>" per stretch.
const QString videoKey = QStringLiteral("video\t");
const QString wavKey = QStringLiteral("wav\t");

QString absolute(const QString &path)
{
    // Both writer and reader pass paths through here, so they compare as plain text. Symbolic
    // links are not resolved: two links to one video count as different.
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

QString speechRecordPath()
{
    return Workspace::ospath() + QStringLiteral("/.orvendel-speech");
}

void writespeechrecord(const SpeechRecord &record)
{
    QByteArray bytes;
    bytes += (videoKey + absolute(record.video) + QLatin1Char('\n')).toUtf8();
    bytes += (wavKey + absolute(record.wav) + QLatin1Char('\n')).toUtf8();
    // Times are rounded to milliseconds: 1.2 and 3.45678 become "1.200 3.457".
    for (const auto &[start, end] : record.speech)
        bytes += QByteArray::number(start, 'f', 3) + ' ' + QByteArray::number(end, 'f', 3) + '\n';
    WholeFile::write(speechRecordPath(), bytes);
}

std::optional<SpeechRecord> readspeechrecord(const QString &video)
{
    QFile file(speechRecordPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two lines are enough: a record without stretches is valid.
    if (lines.size() < 2 || !lines.at(0).startsWith(videoKey) || !lines.at(1).startsWith(wavKey))
        return std::nullopt;
    SpeechRecord record;
    record.video = lines.at(0).mid(videoKey.size());
    record.wav = lines.at(1).mid(wavKey.size());
    if (record.video != absolute(video) || !QFileInfo(record.wav).isFile())
        return std::nullopt;
    // The WAV is newer than the record only when another generation has
    // started since: its speech may not be this.
    if (QFileInfo(record.wav).lastModified() > QFileInfo(file).lastModified())
        return std::nullopt;
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList pair = lines.at(i).split(QLatin1Char(' '));
        bool startRead = false;
        bool endRead = false;
        const double start = pair.value(0).toDouble(&startRead);
        const double end = pair.value(1).toDouble(&endRead);
        // One malformed line rejects the whole record, not just that stretch. A stretch of zero
        // length is accepted.
        if (pair.size() != 2 || !startRead || !endRead || end < start)
            return std::nullopt;
        record.speech.emplace_back(start, end);
    }
    return record;
}
