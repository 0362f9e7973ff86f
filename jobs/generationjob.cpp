#include "generationjob.h"

#include "documenttext.h"
#include "chinesescript.h"
#include "replacelist.h"

#include "asrclient.h"
#include "joberror.h"
#include "readingsetup.h"
#include "jobnotices.h"
#include "timeline.h"
#include "transcription.h"
#include "vadsegmenter.h"
#include "workspace.h"

#include <QDir>
#include <QFileInfo>
#include <iostream>
#include <QVariant>
#include <chrono>
#include <cmath>
#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr auto pauseBeforeProgress = 1s;

// The segment names come from the count, not from the listing; the folder's
// marker is not a segment.
QStringList segmentnames()
{
    QStringList entries = QDir(Workspace::newWavName())
                              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.removeAll(Workspace::folderMarkerName());
    const int count = int(entries.size());
    QStringList wavlist;
    for (int i = 0; i < count; ++i)
        wavlist.append(QString::number(i) + QStringLiteral(".wav"));
    return wavlist;
}

// The real detector, asked whether the job was cancelled before every frame,
// so that a long track stops within moments.
class StoppableDetector final : public VoiceDetector {
public:
    StoppableDetector(int mode, int sampleRate, std::stop_token stop)
        : m_detector(mode, sampleRate)
        , m_stop(std::move(stop))
    {
    }
    int process(std::span<const char> frame) override
    {
        stopifcancelled(m_stop);
        return m_detector.process(frame);
    }

private:
    FvadDetector m_detector;
    std::stop_token m_stop;
};

VadSegmenter::DetectorFactory stoppableDetectors(const std::stop_token &stop)
{
    return [stop](int mode, int sampleRate) { return std::make_unique<StoppableDetector>(mode, sampleRate, stop); };
}

// The recognised texts corrected by the list; the gaps' blanks are not
// recognised. Returns the replacements made.
int correctvoices(Timeline &timeline, const ReplaceList &list)
{
    int count = 0;
    for (TimelineEntry &entry : timeline)
        if (entry.ifvoice == QLatin1String("true"))
            count += list.apply(entry.text);
    return count;
}

QList<TranscriptEntry> emptytexts(const QStringList &wavlist)
{
    QList<TranscriptEntry> entries;
    for (int i = 0; i < wavlist.size(); ++i)
        entries.append(TranscriptEntry{i, QString()});
    return entries;
}

// Each voice entry of a precise timeline as its rows: the text cut where
// its sense and its speech break, the pieces timed by where they are spoken.
Timeline cutrows(const Timeline &timeline, const std::vector<double> &times, const DetectorFrames &frames,
                 const LineRules &lines)
{
    Timeline rows;
    rows.reserve(timeline.size());
    for (const TimelineEntry &entry : timeline) {
        const std::size_t k = std::size_t(entry.index);
        QList<SpeechPause> pauses;
        if (2 * k + 1 < times.size())
            for (const SilenceSpan &pause : internalpauses(frames, times[2 * k], times[2 * k + 1]))
                pauses.append(SpeechPause{std::llround(pause.start * 1000), std::llround(pause.end * 1000)});
        const QList<TimedCut> pieces =
            cutsegment(entry.text, qint64(entry.start_time) * 10, qint64(entry.end_time) * 10, lines, pauses);
        for (int i = 0; i < pieces.size(); ++i) {
            // Hundredths, the first start and the last end as the timeline has them.
            const int start = i == 0 ? entry.start_time : int((pieces.at(i).startMs + 5) / 10);
            const int end = i + 1 == pieces.size() ? entry.end_time : int((pieces.at(i).endMs + 5) / 10);
            rows.append(TimelineEntry{entry.ifvoice, entry.index, start, end, pieces.at(i).text});
        }
    }
    return rows;
}

} // namespace

SubtitleStyle generationstyle(const ControlSnapshot &snapshot)
{
    SubtitleStyle style;
    style.PrimaryColour = QStringLiteral("&Hffffff");
    style.SecondaryColour = QStringLiteral("&H0");
    style.alignment = QStringLiteral("2");
    style.fontsize = QStringLiteral("22");
    style.font = snapshot.fontx;
    style.fontspace = snapshot.zijianju;
    style.ifkaraok = snapshot.ifkaraok;
    return style;
}

GenerationJob::GenerationJob(Transcoder &transcoder, RecognitionSetup recognition, Sleeper sleeper, SoundChoice sound,
                             SubtitleTiming timing, TextCorrections corrections, LineRules lines)
    : m_transcoder(transcoder)
    , m_recognition(std::move(recognition))
    , m_sleeper(std::move(sleeper))
    , m_sound(sound)
    , m_timing(timing)
    , m_corrections(std::move(corrections))
    , m_lines(lines)
{
}

GenerationResult GenerationJob::producttextmain(const ControlSnapshot &snapshot, const JobOutlet &outlet)
{
    // A malformed setting fails the job before it touches anything.
    const AsrSettings asr = parseAsrSettings(m_recognition.asr_host, QVariant(m_recognition.asr_credentials),
                                             m_recognition.asr_ca_file);
    std::optional<ReplaceList> replaceList;
    if (!m_corrections.replace_list.isEmpty())
        replaceList = ReplaceList::readfile(m_corrections.replace_list);
    std::optional<ScriptConverter> script;
    if (!m_corrections.output_script.isEmpty())
        script.emplace(m_corrections.output_script);
    std::optional<AsrClient> client;
    if (asr.configured())
        client.emplace(asr, outlet.cancel);
    // A cancel ends whatever ffmpeg runs for this job at once.
    const std::stop_callback stopFfmpeg(outlet.cancel, [this] { m_transcoder.stopchildren(); });

    m_transcoder.stopchildren();
    Workspace::resetworkspace();
    outlet.signal1(QStringLiteral("10"));

    outlet.setstage(QStringLiteral("extracting the sound track"));
    const QString wavname = Workspace::wavname(snapshot.filename);
    GenerationResult result;
    std::optional<double> trackLength; // the file's end: how far a short last row may be held on
    try {
        // Refused before ffmpeg runs: a file that cannot be read, or one
        // without sound.
        const MediaInfo media = m_transcoder.probemedia(snapshot.filename, outlet.cancel);
        trackLength = media.end ? media.end : media.duration;
        const AudioTrack &track = soundtrack(media, m_sound.audio_track);
        ExtractionOptions options;
        options.normalizeLoudness = m_sound.normalize_loudness;
        if (media.audio.size() > 1) {
            options.audioStream = track.stream;
            result.track = tracktext(media, track);
        }
        const QString damage = m_transcoder.extractwav(snapshot.filename, wavname, options, outlet.cancel);
        if (!damage.isEmpty())
            outlet.notice(damagednotice({QStringLiteral("ffmpeg: %1").arg(damage)}));
    } catch (const std::exception &) {
        stopifcancelled(outlet.cancel); // ffprobe or ffmpeg was ended by the cancel
        throw;
    }
    stopifcancelled(outlet.cancel);

    outlet.setstage(QStringLiteral("finding the speech"));
    result.frames = VadSegmenter(std::cout, stoppableDetectors(outlet.cancel)).vadmain(wavname);
    const std::vector<double> times = VadSegmenter::readtxt();
    Workspace::removefile(Workspace::timestampsPath());
    result.wav = wavname;
    if (const double seconds = VadSegmenter::wave_seconds(wavname); seconds >= 0)
        result.duration = seconds;
    for (std::size_t i = 0; i + 1 < times.size(); i += 2)
        result.heard.emplace_back(times[i], times[i + 1]);
    const QList<double> timelist(times.begin(), times.end());
    Timeline newlist;
    if (m_timing == SubtitleTiming::Precise) {
        newlist = precisetimeline(timelist, trackendcentis(trackLength));
    } else {
        const SplitLists lists = splitlist(timelist);
        newlist = maketimeline(lists.voicelist, lists.nulllist);
    }
    outlet.signal1(QStringLiteral("20"));
    // Silence, or a voice too quiet to be told from it: no rows to show and
    // no document to write; the table keeps what it held.
    if (times.empty()) {
        outlet.notice(nospeechnotice());
        outlet.signal1(QStringLiteral("100"));
        return result;
    }

    const QStringList wavlist = segmentnames();
    QList<TranscriptEntry> transcripts;
    if (client) {
        outlet.setstage(QStringLiteral("recognising the speech"));
        transcripts = transcribeall(wavlist, *client, outlet.signal1, m_sleeper, outlet.cancel);
        stopifcancelled(outlet.cancel);
    } else {
        // The timed rows are still worth having: the user can type the texts.
        outlet.notice(notconfigurednotice());
        transcripts = emptytexts(wavlist);
    }
    outlet.setstage(QStringLiteral("writing the subtitles"));
    // A text to be cut into rows keeps its ，and 。 until it is cut; the
    // list's rules are written for the recognised script, and the
    // conversion comes after them.
    mergetexts(newlist, transcripts, m_timing == SubtitleTiming::Precise);
    if (replaceList)
        result.replacements = correctvoices(newlist, *replaceList);
    if (script)
        for (TimelineEntry &entry : newlist)
            entry.text = script->convert(entry.text);
    if (m_timing == SubtitleTiming::Precise)
        AssDocument::prodrowsass(generationstyle(snapshot), cutrows(newlist, times, result.frames, m_lines));
    else
        AssDocument::prodass(generationstyle(snapshot), newlist, m_timing);
    m_sleeper(pauseBeforeProgress);
    stopifcancelled(outlet.cancel);
    outlet.signal1(QStringLiteral("80"));

    result.document = DocumentText::readfile(Workspace::finalAssPath());
    result.rows = AssDocument::parseass(result.document, Workspace::finalAssPath());
    outlet.rowsready(result.rows);
    m_sleeper(pauseBeforeProgress);
    stopifcancelled(outlet.cancel);
    outlet.signal1(QStringLiteral("100"));
    result.speech = true;
    return result;
}

QString replacementsnotice(const QString &list, int replacements)
{
    return QStringLiteral("替换表 %1：替换了 %2 处").arg(QFileInfo(list).fileName()).arg(replacements);
}

GenerationSetup generationsetup(const AppSettings &settings)
{
    GenerationSetup setup;
    setup.corrections = TextCorrections{settings.replace_list, settings.output_script};
    setup.recognition = RecognitionSetup{settings.asr_host, settings.asr_credentials, settings.asr_ca_file};
    setup.sound.normalize_loudness = settings.normalize_loudness;
    setup.timing = settings.precise_timing ? SubtitleTiming::Precise : SubtitleTiming::Seconds;
    setup.lines = linerules(settings);
    return setup;
}
