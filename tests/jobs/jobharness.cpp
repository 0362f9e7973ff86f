/*
 * Builds the inputs and the expected results for tests of the subtitle jobs, and records what a
 * job does while it runs. Spoken, pausing and silent videos are made with ffmpeg along with the
 * time spans of their speech, and expected documents and rows are worked out from segment times
 * and texts. OutletRecorder and WaitLog stand in for the window and the clock: both keep lists
 * behind a lock, hand out callbacks bound to themselves and so must outlive the job that uses
 * them. The remaining helpers probe finished videos, compare frames and replace ffmpeg with a
 * script.
 */
#include "jobharness.h"

#include "fixtures.h"
#include "timeline.h"
#include "vadsegmenter.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <sstream>

namespace jobtest {

namespace {

// The options go in front of a caller's inputs. With -nostdin and -y ffmpeg cannot stop at a
// prompt, and the error log level leaves just real problems in the output, which decodeProblems
// relies on.
QStringList quietFfmpeg()
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
            QStringLiteral("error"), QStringLiteral("-y")};
}

bool runFfmpeg(const QStringList &arguments)
{
    const testsupport::ProgramResult result = testsupport::runProgram(QStringLiteral("ffmpeg"), arguments);
    if (result.started && result.exitCode == 0)
        return true;
    qWarning("ffmpeg %s failed (exit %d): %s", qPrintable(arguments.join(QLatin1Char(' '))), result.exitCode,
             result.output.constData());
    return false;
}

// Seconds of 16-bit mono PCM in a WAV file written by ffmpeg.
double wavSeconds(const QString &path, int rate)
{
    const QByteArray data = testsupport::readAll(path);
    // Eight bytes, the chunk name and its size, come before the samples, which are taken to run to
    // the end of the file. With "data" at 36, a file of 32044 bytes at 16000 Hz gives 32000 / 2 /
    // 16000 = 1 second.
    const int at = data.indexOf("data");
    if (at < 0)
        return -1;
    return double(data.size() - (at + 8)) / 2.0 / rate;
}

} // namespace

// The callbacks hold this recorder by pointer and take its lock, so a job may call them from a
// worker thread while the test reads. Progress, rows and notices also go into the journal, which
// keeps their order across the kinds.
JobOutlet OutletRecorder::outlet()
{
    JobOutlet outlet;
    outlet.signal1 = [this](const QString &percent) {
        const std::lock_guard guard(m_lock);
        m_progress.append(percent);
        m_journal.append(QStringLiteral("progress ") + percent);
    };
    outlet.rowsready = [this](const SubtitleRows &rows) {
        const std::lock_guard guard(m_lock);
        m_rows.append(rows);
        m_journal.append(QStringLiteral("rows %1").arg(rows.size()));
    };
    outlet.notice = [this](const QString &message) {
        const std::lock_guard guard(m_lock);
        m_notices.append(message);
        m_journal.append(QStringLiteral("notice"));
    };
    // Status texts stay out of the journal, so a test that compares the order of events does not
    // depend on them.
    outlet.status = [this](const QString &text) {
        const std::lock_guard guard(m_lock);
        m_statuses.append(text);
    };
    // Outlets from the same recorder share one stop source, so a stop request reaches them all.
    outlet.cancel = m_stop.get_token();
    return outlet;
}

// Like the getters below it returns a copy made under the lock, so the caller's list stays as it
// was while the job goes on.
QStringList OutletRecorder::statuses() const
{
    const std::lock_guard guard(m_lock);
    return m_statuses;
}

QStringList OutletRecorder::progress() const
{
    const std::lock_guard guard(m_lock);
    return m_progress;
}

QList<SubtitleRows> OutletRecorder::rowsSent() const
{
    const std::lock_guard guard(m_lock);
    return m_rows;
}

QStringList OutletRecorder::notices() const
{
    const std::lock_guard guard(m_lock);
    return m_notices;
}

QStringList OutletRecorder::journal() const
{
    const std::lock_guard guard(m_lock);
    return m_journal;
}

void OutletRecorder::note(const QString &event)
{
    const std::lock_guard guard(m_lock);
    m_journal.append(event);
}

WaitLog::WaitLog(Hook hook)
    : m_hook(std::move(hook))
{
}

// The returned function records the wait and returns without sleeping; any real delay or side
// effect comes from the hook.
Sleeper WaitLog::sleeper()
{
    return [this](std::chrono::milliseconds duration) {
        {
            // The lock is given up before the hook runs, so the hook may call waits() or count()
            // without waiting for a lock its own thread holds.
            const std::lock_guard guard(m_lock);
            m_waits.append(qint64(duration.count()));
        }
        if (m_hook)
            m_hook(duration);
    };
}

QList<qint64> WaitLog::waits() const
{
    const std::lock_guard guard(m_lock);
    return m_waits;
}

int WaitLog::count(qint64 milliseconds) const
{
    const std::lock_guard guard(m_lock);
    return int(m_waits.count(milliseconds));
}

// Puts waits into the recorder's journal among the job's events, a wait of 3 s as "wait 3000". The
// recorder is held by reference and must outlive the hook.
WaitLog::Hook journalInto(OutletRecorder &recorder, WaitLog::Hook then)
{
    return [&recorder, then = std::move(then)](std::chrono::milliseconds duration) {
        // Noted before the next hook runs, so anything that hook triggers comes later in the
        // journal.
        recorder.note(QStringLiteral("wait %1").arg(duration.count()));
        if (then)
            then(duration);
    };
}

// Turns a wait of exactly 3 s into a real pause of 10 ms, which gives other threads time to get
// on; waits of any other length return at once.
WaitLog::Hook briefPauseOnPoll()
{
    return [](std::chrono::milliseconds duration) {
        if (duration == std::chrono::seconds(3))
            QThread::msleep(10);
    };
}

QStringList burninProgress(int changedSamples, bool finished)
{
    QStringList values{QStringLiteral("0"), QStringLiteral("20")};
    // Half a point per sample, rounded down and held at 99. Three samples, finished, give 0, 20,
    // 20, 20, 21, 100; from i = 158 on the value stays 99.
    for (int i = 0; i < changedSamples; ++i)
        values << QString::number(std::min(99, int(std::floor(20 + 0.5 * i))));
    if (finished)
        values << QStringLiteral("100");
    return values;
}

int changedSamplesIn(const QStringList &progress)
{
    // The fixed entries 0, 20 and 100 are taken off to get the count, then the whole list is
    // rebuilt and compared. A list that is too short or differs anywhere gives -1.
    const int samples = int(progress.size()) - 3;
    return samples >= 0 && progress == burninProgress(samples) ? samples : -1;
}

// Joins the lead and then phrase and pause in turn, so a pause also follows the last phrase. On a
// failure it returns with ok not set, and spans may already be partly filled.
SpokenVideo makeSpokenVideo(const QString &folder, const QString &name, const QStringList &phrases, double lead,
                            double pause)
{
    const int rate = 16000;
    SpokenVideo made;
    const QString leadWav = folder + QStringLiteral("/") + name + QStringLiteral(".lead.wav");
    const QString pauseWav = folder + QStringLiteral("/") + name + QStringLiteral(".pause.wav");
    if (!testsupport::makeSilenceWav(leadWav, lead, rate) || !testsupport::makeSilenceWav(pauseWav, pause, rate))
        return made;

    QStringList arguments = quietFfmpeg() << QStringLiteral("-i") << leadWav;
    QString graph = QStringLiteral("[0:a]");
    double at = lead;
    for (int i = 0; i < phrases.size(); ++i) {
        const QString phraseWav = folder + QStringLiteral("/%1.phrase%2.wav").arg(name).arg(i);
        if (!testsupport::makeSpeechWav(phraseWav, phrases.at(i), rate))
            return made;
        const double seconds = wavSeconds(phraseWav, rate);
        // The span covers the whole phrase file, including any silence at its end. With a lead of
        // 1.0, a pause of 1.5 and a phrase of 0.8 s, the first span is 1.0 to 1.8 and the next
        // starts at 3.3.
        made.spans.append({at, at + seconds});
        at += seconds + pause;
        arguments << QStringLiteral("-i") << phraseWav << QStringLiteral("-i") << pauseWav;
        // Input 0 is the lead, so phrase i is input 1 + 2i and its pause 2 + 2i. The order must
        // match that of the -i arguments; three phrases make 7 inputs for concat.
        graph += QStringLiteral("[%1:a][%2:a]").arg(1 + 2 * i).arg(2 + 2 * i);
    }
    graph += QStringLiteral("concat=n=%1:v=0:a=1").arg(1 + 2 * phrases.size());
    const QString track = folder + QStringLiteral("/") + name + QStringLiteral(".track.wav");
    arguments << QStringLiteral("-filter_complex") << graph << QStringLiteral("-ac") << QStringLiteral("1")
              << QStringLiteral("-ar") << QString::number(rate) << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le")
              << track;
    if (!runFfmpeg(arguments))
        return made;
    made.video = folder + QStringLiteral("/") + name;
    made.ok = testsupport::makeVideoFromWav(made.video, track);
    return made;
}

SpokenVideo makeTalkVideo(const QString &folder)
{
    return makeSpokenVideo(folder, QStringLiteral("talk.mp4"),
                           {QStringLiteral("Hello everyone."), QStringLiteral("Today we will talk about making subtitles."),
                            QStringLiteral("Thank you.")},
                           1.0, 1.5);
}

SpokenVideo makePausingVideo(const QString &folder)
{
    const int rate = 16000;
    SpokenVideo made;
    const QString lead = folder + QStringLiteral("/pausing.lead.wav");
    const QString pause = folder + QStringLiteral("/pausing.pause.wav");
    const QString tail = folder + QStringLiteral("/pausing.tail.wav");
    const QString first = folder + QStringLiteral("/pausing.first.wav");
    const QString second = folder + QStringLiteral("/pausing.second.wav");
    if (!testsupport::makeSilenceWav(lead, 1.0, rate) || !testsupport::makeSilenceWav(pause, 0.25, rate)
        || !testsupport::makeSilenceWav(tail, 1.5, rate)
        || !testsupport::makeSpeechWav(first, QStringLiteral("Hello everyone."), rate)
        || !testsupport::makeSpeechWav(second, QStringLiteral("Today we will talk about making subtitles."), rate))
        return made;
    // espeak-ng ends a phrase with 0.4 s of silence, which would end the
    // segment: only the 0.25 s stay between the phrases.
    const QString track = folder + QStringLiteral("/pausing.track.wav");
    QStringList arguments = quietFfmpeg();
    for (const QString &part : {lead, first, pause, second, tail})
        arguments << QStringLiteral("-i") << part;
    // silenceremove is set to trim the start, so the first phrase is reversed, trimmed and
    // reversed back to lose the silence at its end.
    arguments << QStringLiteral("-filter_complex")
              << QStringLiteral("[1:a]areverse,silenceremove=start_periods=1:start_threshold=-50dB,areverse[spoken];"
                                "[0:a][spoken][2:a][3:a][4:a]concat=n=5:v=0:a=1")
              << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-ar") << QString::number(rate)
              << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << track;
    if (!runFfmpeg(arguments))
        return made;
    // One span for both phrases, as the short pause must not split them. The trimmed length is not
    // known beforehand, so the end is the length of the finished track less the 1.5 s tail.
    made.spans.append({1.0, wavSeconds(track, rate) - 1.5});
    made.video = folder + QStringLiteral("/pausing.mp4");
    made.ok = testsupport::makeVideoFromWav(made.video, track);
    return made;
}

bool makeSilentVideo(const QString &path, double seconds)
{
    const QString wav = path + QStringLiteral(".silence.wav");
    return testsupport::makeSilenceWav(wav, seconds) && testsupport::makeVideoFromWav(path, wav);
}

QList<double> segmentTimes(const QString &wav)
{
    // Made absolute first, so the path still names the same file if the current directory changes;
    // the two folders below are created relative to it.
    const QString source = QFileInfo(wav).absoluteFilePath();
    testsupport::WorkDir scratch;
    QDir().mkpath(QStringLiteral("cache"));
    QDir().mkpath(QStringLiteral("wavcache"));
    std::ostringstream trace;
    // readtxt takes no argument and so depends on what this run left behind; it must follow
    // vadmain while scratch still exists. The trace stream takes the segmenter's output and is
    // dropped.
    VadSegmenter(trace).vadmain(source);
    const std::vector<double> times = VadSegmenter::readtxt();
    return QList<double>(times.begin(), times.end());
}

// Sets up the folders as segmentTimes does, but returns what vadmain hands back instead of the
// times from readtxt.
DetectorFrames detectorFrames(const QString &wav)
{
    const QString source = QFileInfo(wav).absoluteFilePath();
    testsupport::WorkDir scratch;
    QDir().mkpath(QStringLiteral("cache"));
    QDir().mkpath(QStringLiteral("wavcache"));
    std::ostringstream trace;
    return VadSegmenter(trace).vadmain(source);
}

// The blanks inside the literals belong to the expected text, so tidying them breaks comparisons
// of whole documents. The secondary colour also fills the outline and back colours, the three uses
// of %4.
QString documentHeader(const QString &font, const QString &fontsize, const QString &primary,
                       const QString &secondary, int spacing, const QString &alignment)
{
    return QStringLiteral("[Script Info]\n"
                          "    ; Script generated by FFmpeg/Lavc58.53.100\n"
                          "    ScriptType: v4.00+\n"
                          "PlayResX: 720\n"
                          "PlayResY: 300\n"
                          "\n"
                          "[V4+ Styles]\n"
                          "    Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
                          "BackColour, Bold, Italic, Underline,     StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
                          "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n")
        + QStringLiteral("Style: ok,%1,%2,%3,%4,%4,%4,0,0,0,0,100,100,%5,0,1,1,0,%6,10,10,10,0\n")
              .arg(font, fontsize, primary, secondary, QString::number(spacing), alignment)
        + QStringLiteral("\n"
                         "[Events]\n"
                         "    Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
}

QString timeText(int seconds)
{
    return QStringLiteral("%1:%2:%3.00")
        .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The karaoke tag counts in hundredths of a second, hence the factor of 100.
QString dialogueLine(const QString &start, const QString &end, qint64 seconds, const QString &text, bool karaoke)
{
    return dialogueLineCentis(start, end, seconds * 100, text, karaoke);
}

QString dialogueLineCentis(const QString &start, const QString &end, qint64 centis, const QString &text, bool karaoke)
{
    const QString effect = karaoke ? QStringLiteral("Karaoke") : QString();
    // The text is joined on after arg() has run, so a percent sign with a digit in it is not taken
    // for a placeholder. The duration is used as given and not checked against start and end.
    const QString shown = karaoke ? QStringLiteral("{\\K%1}").arg(centis) + text : text;
    return QStringLiteral("Dialogue: 0,%1,%2,ok,,0,0,0,%3,%4\n").arg(start, end, effect, shown);
}

QString dialogueLine(int start, int end, const QString &text, bool karaoke)
{
    return dialogueLine(timeText(start), timeText(end), end - start, text, karaoke);
}

double videoStreamDuration(const QString &video)
{
    const testsupport::ProgramResult result = testsupport::runProgram(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
         QStringLiteral("-show_entries"), QStringLiteral("stream=duration"), QStringLiteral("-of"),
         QStringLiteral("csv=p=0"), video});
    bool ok = false;
    // ffprobe may print N/A for a stream without a duration; that does not convert and gives -1,
    // as a failed run does.
    const double seconds = result.output.trimmed().toDouble(&ok);
    return result.started && result.exitCode == 0 && ok ? seconds : -1;
}

// Decodes the whole file and throws the frames away. An empty result means that ffmpeg reported
// nothing; messages count as problems even when it exits with 0.
QString decodeProblems(const QString &video)
{
    const testsupport::ProgramResult result = testsupport::runProgram(
        QStringLiteral("ffmpeg"), quietFfmpeg() << QStringLiteral("-i") << video << QStringLiteral("-f")
                                                << QStringLiteral("null") << QStringLiteral("-"));
    if (!result.started)
        return QStringLiteral("ffmpeg did not start");
    if (result.exitCode != 0)
        return QStringLiteral("ffmpeg exited with %1: %2").arg(result.exitCode).arg(QString::fromUtf8(result.output));
    return QString::fromUtf8(result.output).trimmed();
}

QImage frameAt(const QString &video, double second, const QString &scratchPng)
{
    // ffmpeg can succeed without writing a frame when the time lies past the end; a PNG left from
    // an earlier call would then be taken for the new one.
    QFile::remove(scratchPng);
    if (!runFfmpeg(quietFfmpeg() << QStringLiteral("-ss") << QString::number(second) << QStringLiteral("-i") << video
                                 << QStringLiteral("-frames:v") << QStringLiteral("1") << scratchPng))
        return {};
    return QImage(scratchPng).convertToFormat(QImage::Format_RGB32);
}

FrameDifference compareFrames(const QImage &before, const QImage &after, const std::function<bool(QRgb)> &accepts)
{
    FrameDifference difference;
    // Frames of different sizes are not compared, and the result comes back with nothing counted.
    if (before.size() != after.size())
        return difference;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            const int distance = qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
            // The distance adds up three channels and can reach 765. A grey that goes from 100 to
            // 150 gives exactly 150 and is passed over as noise; one more step in any channel
            // counts.
            if (distance <= 150)
                continue;
            ++difference.changed;
            // With an odd height the middle row belongs to the bottom: of 5 rows, 0 and 1 are the
            // top.
            if (y < before.height() / 2)
                ++difference.changedTop;
            else
                ++difference.changedBottom;
            // Judged on the later frame, so matching counts changed pixels that now have the
            // wanted colour, not those that had it before.
            if (accepts && accepts(b))
                ++difference.matching;
        }
    }
    return difference;
}

bool writeFakeFfmpeg(const QString &path, const QByteArray &body)
{
    // The empty loop leaves the last argument in $out, which is where an ffmpeg command line has
    // its output file, so the body can write to "$out".
    const QByteArray script = "#!/bin/sh\n"
                              "for out in \"$@\"; do :; done\n"
                              + body + "\n";
    if (!testsupport::writeAll(path, script))
        return false;
    // Without the execute permission the script could not be started in place of ffmpeg.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The Chinese texts choose plain mode, the gold colour and the bottom position; they stand for the
// labels of the controls and must match them character for character.
ControlSnapshot goldSnapshot(const QString &video, const SubtitleRows &rows, const QString &font, int size)
{
    ControlSnapshot snapshot;
    snapshot.filename = video;
    snapshot.fontx = font;
    snapshot.ifkaraok = QStringLiteral("普通模式");
    snapshot.pricolor0 = QStringLiteral("字幕颜色-金黄色");
    snapshot.alignment0 = QStringLiteral("字幕位置-下");
    snapshot.zitisize = size;
    snapshot.rowlist = rows;
    return snapshot;
}

// The limits leave room for what video compression does to the colour. Gold at 255, 215, 0 passes,
// while white fails on its blue.
bool isGold(QRgb pixel)
{
    return qRed(pixel) > 170 && qGreen(pixel) > 130 && qBlue(pixel) < 100;
}

// An empty result means that work returned normally. Exceptions not derived from std::exception
// pass through to the caller.
QString failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QStringList folderEntries(const QString &path)
{
    // The marker that tells the program's own folders is not a working file.
    QStringList entries =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    entries.removeAll(Workspace::folderMarkerName());
    return entries;
}

GeneratedDocument expectedGeneration(const QList<double> &times, const QStringList &texts, const QString &font,
                                     int spacing, bool karaoke)
{
    const SplitLists lists = splitlist(times);
    GeneratedDocument out;
    out.document = documentHeader(font, QStringLiteral("22"), QStringLiteral("&Hffffff"), QStringLiteral("&H0"),
                                  spacing, QStringLiteral("2"));
    for (const TimelineEntry &entry : maketimeline(lists.voicelist, lists.nulllist)) {
        // Silences get a line and a row too, with a single blank as their text. A voice entry
        // without a text in the list gets an empty one, since value() does not fail on a bad
        // index.
        const QString text = entry.ifvoice == QStringLiteral("true") ? texts.value(entry.index) : QStringLiteral(" ");
        QList<QPair<int, QString>> pieces{{entry.start_time, text}};
        int cut = entry.end_time;
        if (text.size() > 10) {
            const int span = entry.end_time - entry.start_time;
            // The odd second goes to the first piece: an entry from 2 to 7 has a span of 5 and is
            // cut at 2 + 2 + 1 = 5.
            cut = entry.start_time + span / 2 + span % 2;
            // There are two pieces at most, so the second keeps everything after the tenth
            // character, however long it is.
            pieces = {{entry.start_time, text.left(10)}, {cut, text.mid(10)}};
        }
        for (int i = 0; i < pieces.size(); ++i) {
            const int start = pieces[i].first;
            const int end = i + 1 < pieces.size() ? cut : entry.end_time;
            // A split entry is written as karaoke even when the caller asked for plain lines.
            out.document += dialogueLine(start, end, pieces[i].second, karaoke || pieces.size() > 1);
            out.rows << SubtitleRow{timeText(start), timeText(end), pieces[i].second};
        }
    }
    return out;
}

int centisOf(double seconds, bool up)
{
    // Going to whole milliseconds first keeps a tiny floating-point error from moving the result
    // by a hundredth. 1.234 gives 123 down and 124 up, while 1.230 gives 123 both ways.
    const qint64 millis = std::llround(seconds * 1000);
    return int(up ? (millis + 9) / 10 : millis / 10);
}

// Unlike timeText the hours do not wrap at 24. 366101 gives 01:01:01.01.
QString centiText(int centis)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(centis / 360000, 2, 10, QLatin1Char('0'))
        .arg(centis / 6000 % 60, 2, 10, QLatin1Char('0'))
        .arg(centis / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(centis % 100, 2, 10, QLatin1Char('0'));
}

GeneratedDocument expectedPreciseGeneration(const QList<double> &times, const QStringList &texts, const QString &font,
                                            int spacing, bool karaoke)
{
    GeneratedDocument out;
    out.document = documentHeader(font, QStringLiteral("22"), QStringLiteral("&Hffffff"), QStringLiteral("&H0"),
                                  spacing, QStringLiteral("2"));
    // Times come in pairs of start and end, and a last one without a partner is left out. Silences
    // get no line here and long texts are not split.
    for (int k = 0; 2 * k + 1 < times.size(); ++k) {
        // The start is rounded down and the end up, so a line is not shorter than its speech:
        // 1.234 to 2.5 becomes 123 to 250, with a karaoke length of 127.
        const int from = centisOf(times.at(2 * k), false);
        const int to = centisOf(times.at(2 * k + 1), true);
        const QString text = texts.value(k);
        const QString effect = karaoke ? QStringLiteral("Karaoke") : QString();
        const QString tag = karaoke ? QStringLiteral("{\\K%1}").arg(to - from) : QString();
        out.document += QStringLiteral("Dialogue: 0,%1,%2,ok,,0,0,0,%3,%4\n")
                            .arg(centiText(from), centiText(to), effect, tag + text);
        out.rows << SubtitleRow{centiText(from), centiText(to), text};
    }
    return out;
}

// Changes the environment of the whole process, which child processes inherit, so call it before a
// client or another thread starts.
void keepClientOnLoopback()
{
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    // The star is the usual way to exempt every host, in case a proxy is still set by other means.
    qputenv("NO_PROXY", "*");
}

} // namespace jobtest
