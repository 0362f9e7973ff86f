/*
 * Collects one record per video and turns them into a JSON document with a list of videos and
 * their totals. Each write builds the whole document again from the records held so far, so a
 * record must be added before the write that should show it. One table of state names serves both
 * the videos' entries and the keys of the totals.
 */
#include "runreport.h"

#include "wholefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

struct StateName {
    VideoRecord::State state;
    const char *name;
};

// Every State needs an entry here: one without would get an empty name, and its videos would be
// counted under an empty key.
constexpr StateName stateNames[] = {
    {VideoRecord::State::Done, "done"},
    {VideoRecord::State::Skipped, "skipped"},
    {VideoRecord::State::Failed, "failed"},
    {VideoRecord::State::NoSpeech, "no-speech"},
    {VideoRecord::State::Cancelled, "cancelled"},
};

// Seconds to the millisecond: the report is read by people and scripts,
// not for the last digits of a double.
QJsonValue secondsValue(double seconds)
{
    // 1.23456 becomes 1234.56, is rounded to 1235 and comes out as 1.235.
    return QJsonValue(qRound64(seconds * 1000.0) / 1000.0);
}

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonObject videoJson(const VideoRecord &record)
{
    QJsonObject video;
    video.insert(QStringLiteral("video"), record.video);
    // value(0) gives an empty string when there are no outputs, so "output" is then null while
    // "outputs" is an empty array.
    video.insert(QStringLiteral("output"), textOrNull(record.outputs.value(0)));
    video.insert(QStringLiteral("outputs"), QJsonArray::fromStringList(record.outputs));
    video.insert(QStringLiteral("state"), statename(record.state));
    video.insert(QStringLiteral("rows"), record.rows);
    // Null tells a length never learned from a length of 0.
    video.insert(QStringLiteral("duration"),
                 record.duration ? secondsValue(*record.duration) : QJsonValue(QJsonValue::Null));
    video.insert(QStringLiteral("seconds"), secondsValue(record.seconds));
    video.insert(QStringLiteral("error"), textOrNull(record.error));
    return video;
}

} // namespace

QString statename(VideoRecord::State state)
{
    for (const StateName &entry : stateNames)
        if (entry.state == state)
            return QString::fromLatin1(entry.name);
    return QString();
}

RunReport::RunReport(QString path)
    : m_path(std::move(path))
{
}

void RunReport::add(const VideoRecord &record)
{
    m_videos.append(record);
}

QJsonObject RunReport::json(bool finished) const
{
    QJsonArray videos;
    QJsonObject totals;
    // Starting each state at 0 keeps its key in the report even when no video ended that way.
    for (const StateName &entry : stateNames)
        totals.insert(QString::fromLatin1(entry.name), 0);
    int rows = 0;
    double duration = 0;
    double seconds = 0;
    for (const VideoRecord &record : m_videos) {
        videos.append(videoJson(record));
        const QString state = statename(record.state);
        totals.insert(state, totals.value(state).toInt() + 1);
        rows += record.rows;
        // An unknown length adds nothing, so this total covers only the videos whose sound was
        // measured.
        duration += record.duration.value_or(0);
        seconds += record.seconds;
    }
    // These keys share one object with the state names, so no state may be called "videos",
    // "rows", "duration" or "seconds".
    totals.insert(QStringLiteral("videos"), int(m_videos.size()));
    totals.insert(QStringLiteral("rows"), rows);
    // The exact sums are rounded once, here, so a total can differ from its rounded parts: two
    // videos of 0.0004 show 0 each, but 0.001 together.
    totals.insert(QStringLiteral("duration"), secondsValue(duration));
    totals.insert(QStringLiteral("seconds"), secondsValue(seconds));

    QJsonObject report;
    report.insert(QStringLiteral("program"), QStringLiteral("orvendel-subtitler %1").arg(QStringLiteral(SUBTITLER_VERSION)));
    report.insert(QStringLiteral("finished"), finished);
    report.insert(QStringLiteral("error"), textOrNull(m_error));
    report.insert(QStringLiteral("videos"), videos);
    report.insert(QStringLiteral("totals"), totals);
    return report;
}

void RunReport::write(bool finished) const
{
    if (!wanted())
        return;
    WholeFile::write(m_path, QJsonDocument(json(finished)).toJson(QJsonDocument::Indented));
}
