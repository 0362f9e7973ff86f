// The segmenter with the real WebRTC detector on spoken sentences separated
// by silence, made with espeak-ng and ffmpeg.

#include "fixtures.h"
#include "segmentererror.h"
#include "timestamps.h"
#include "vadsegmenter.h"
#include "workspace.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>
#include <sstream>

namespace {

// Runs the whole segmenter on synthesized speech and checks its three outputs against one another:
// the segment files, the timestamps file and the trace. makeTrack builds the track and returns
// where each sentence lies. The main test segments that track, cuts it into frames again by itself
// and maps each boundary back to a frame index, so that the bytes of a segment file can be
// compared with the frames between its two boundaries. A second test covers the input that the
// real detector refuses.
const double kLead = 0.5;
// Well above the ten silent 30 ms frames (0.3 s) that close a segment, so that two sentences do
// not end up in one.
const double kGap = 1.5;
const QStringList kSentences{
    QStringLiteral("The quick brown fox jumps over the lazy dog."),
    QStringLiteral("Seven silver swans swam silently along the river."),
    QStringLiteral("Please call me back when you have finished reading."),
};

// Silence, then each sentence followed by silence; returns the sentence
// spans in seconds, or nothing when a tool failed.
std::vector<std::pair<double, double>> makeTrack(const QString &path, int rate)
{
    std::vector<std::pair<double, double>> spans;
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y")};
    if (!testsupport::makeSilenceWav(QStringLiteral("lead.wav"), kLead, rate)
        || !testsupport::makeSilenceWav(QStringLiteral("gap.wav"), kGap, rate))
        return {};
    args << QStringLiteral("-i") << QStringLiteral("lead.wav");
    QString graph = QStringLiteral("[0:a]");
    double at = kLead;
    for (int i = 0; i < kSentences.size(); ++i) {
        const QString name = QStringLiteral("sentence%1.wav").arg(i);
        if (!testsupport::makeSpeechWav(name, kSentences.at(i), rate))
            return {};
        // The subtraction relies on a plain 44-byte WAV header, the division on mono 16-bit
        // samples. At 16000 Hz a file of 64044 bytes gives 64000 / 2 / 16000 = 2.0 s: the first
        // span is then 0.5 to 2.5, and the next sentence starts at 4.0.
        const qint64 bytes = QFileInfo(name).size() - 44;
        const double seconds = double(bytes) / 2.0 / rate;
        spans.emplace_back(at, at + seconds);
        at += seconds + kGap;
        args << QStringLiteral("-i") << name << QStringLiteral("-i") << QStringLiteral("gap.wav");
        // Input 0 is the lead, so sentence i is input 1 + 2i and the gap after it 2 + 2i. This has
        // to match the order of the -i arguments; three sentences make seven inputs for concat.
        graph += QStringLiteral("[%1:a][%2:a]").arg(1 + 2 * i).arg(2 + 2 * i);
    }
    graph += QStringLiteral("concat=n=%1:v=0:a=1").arg(1 + 2 * kSentences.size());
    args << QStringLiteral("-filter_complex") << graph << QStringLiteral("-ac") << QStringLiteral("1")
         << QStringLiteral("-ar") << QString::number(rate) << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le")
         << path;
    const testsupport::ProgramResult result = testsupport::runProgram(QStringLiteral("ffmpeg"), args);
    if (result.exitCode != 0) {
        qWarning("ffmpeg: %s", result.output.constData());
        return {};
    }
    return spans;
}

} // namespace

class TestSpeechSegments : public QObject {
    Q_OBJECT

private slots:
    void segmentsHoldTheirBytes_data();
    void segmentsHoldTheirBytes();
    void detectorRefusesWhatItCannotJudge();
};

void TestSpeechSegments::segmentsHoldTheirBytes_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("8 kHz") << 8000;
    QTest::newRow("16 kHz") << 16000;
    QTest::newRow("32 kHz") << 32000;
}

void TestSpeechSegments::segmentsHoldTheirBytes()
{
    QFETCH(int, rate);
    testsupport::WorkDir dir;
    QVERIFY(QDir().mkpath(QStringLiteral("cache")));
    QVERIFY(QDir().mkpath(QStringLiteral("wavcache")));
    const QString track = Workspace::newDirName() + QStringLiteral("/track.wav");
    const std::vector<std::pair<double, double>> spans = makeTrack(track, rate);
    QVERIFY(!spans.empty());

    std::ostringstream trace;
    VadSegmenter(trace).vadmain(track);

    // The reference frames, rebuilt from the same file. They are views into source.pcm, so source
    // has to outlive them.
    const WaveAudio source = VadSegmenter::read_wave(track);
    const std::vector<Frame> frames = VadSegmenter::frame_generator(30, source.pcm, rate).rest();
    const qsizetype n = frameByteCount(rate, 30);
    const std::vector<double> stamps = VadSegmenter::readtxt();
    const int segments = int(stamps.size() / 2);
    qInfo("%d segments: %s", segments, testsupport::readAll(Workspace::newDirName() + QStringLiteral("/test.txt")).replace('\n', ' ').constData());
    // The division above rounds down, so an odd number of stamps fails here: 7 stamps give 3
    // segments, and 6 is not 7.
    QCOMPARE(int(stamps.size()), 2 * segments);
    // Every sentence is speech, and no segment bridges a silence.
    QVERIFY2(segments >= kSentences.size(), qPrintable(QString::number(segments)));
    QCOMPARE(int(QDir(QStringLiteral("wavcache")).entryList(QDir::Files).size()), segments);

    // A frame index for a boundary: the frame starting there, bit for bit.
    const auto frameAt = [&frames](double seconds) -> qsizetype {
        // Exact equality can work because the stamps are written with enough digits to read back
        // as the same double, and these timestamps come from the same additions as those of the
        // run.
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].timestamp == seconds)
                return qsizetype(i);
        // A segment that runs to the end of the track stops where no frame starts; its end maps to
        // one past the last index.
        if (!frames.empty() && frames.back().timestamp + frames.back().duration == seconds)
            return qsizetype(frames.size());
        return -1;
    };
    for (int k = 0; k < segments; ++k) {
        const double start = stamps[size_t(2 * k)];
        const double end = stamps[size_t(2 * k + 1)];
        // Equal is allowed: a segment may start on the frame right after the previous one.
        if (k > 0)
            QVERIFY(start >= stamps[size_t(2 * k - 1)]);
        const qsizetype first = frameAt(start);
        const qsizetype past = frameAt(end);
        QVERIFY2(first >= 0 && past > first, qPrintable(QStringLiteral("segment %1").arg(k)));
        const WaveAudio segment = VadSegmenter::read_wave(QStringLiteral("wavcache/%1.wav").arg(k));
        QCOMPARE(segment.sample_rate, rate);
        QCOMPARE(segment.pcm, source.pcm.mid(first * n, (past - first) * n));
        // Ten speech frames open a segment and ten silent ones close it, hence at least 20 frames
        // unless the track ended first.
        QVERIFY(past - first >= 20 || past == qsizetype(frames.size()));
    }
    for (const auto &[from, to] : spans) {
        const double middle = (from + to) / 2;
        bool covered = false;
        for (int k = 0; k < segments; ++k)
            covered = covered || (stamps[size_t(2 * k)] <= middle && middle < stamps[size_t(2 * k + 1)]);
        QVERIFY2(covered, qPrintable(QStringLiteral("no segment holds the speech at %1 s").arg(middle)));
    }
    for (size_t i = 0; i + 1 < spans.size(); ++i) {
        // The middle of the gap, 0.75 s after the speech. A segment keeps the ten silent frames
        // that closed it, so the beginning of a gap may rightly belong to it.
        const double quiet = spans[i].second + kGap / 2;
        for (int k = 0; k < segments; ++k)
            QVERIFY2(!(stamps[size_t(2 * k)] <= quiet && quiet < stamps[size_t(2 * k + 1)]),
                     qPrintable(QStringLiteral("segment %1 covers the silence at %2 s").arg(k).arg(quiet)));
    }

    // The trace: one answer per frame, each boundary, "--end" per segment.
    QString text = QString::fromStdString(trace.str());
    QCOMPARE(int(text.count(QStringLiteral("--end\n"))), segments);
    // Taken out together with their line feeds, so that the only one left is the line feed that
    // ends the trace.
    text.remove(QStringLiteral("--end\n"));
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    text.chop(1);
    const QRegularExpression marker(QStringLiteral("([+-])\\(([^)]*)\\)"));
    QStringList marks;
    for (QRegularExpressionMatchIterator it = marker.globalMatch(text); it.hasNext();)
        marks << it.next().captured(2);
    QStringList expected;
    for (double value : stamps)
        expected << QString::fromStdString(formatSeconds(value));
    QCOMPARE(marks, expected);
    text.remove(marker);
    QCOMPARE(int(text.size()), int(frames.size()));
    QVERIFY(QRegularExpression(QStringLiteral("^[01]*$")).match(text).hasMatch());
}

void TestSpeechSegments::detectorRefusesWhatItCannotJudge()
{
    QVERIFY_EXCEPTION_THROWN(FvadDetector(3, 44100), SegmenterError);
    QVERIFY_EXCEPTION_THROWN(FvadDetector(4, 16000), SegmenterError);
    FvadDetector detector(3, 16000);
    // The spare byte keeps the shifted 960-byte view below inside the buffer.
    const QByteArray silence(960 + 1, '\0');
    QCOMPARE(detector.process(std::span<const char>(silence.constData(), 960)), 0);
    // Not 2-byte aligned: still judged, from a copy.
    QCOMPARE(detector.process(std::span<const char>(silence.constData() + 1, 960)), 0);
    // At 16 kHz, 960 bytes are 480 samples or 30 ms. 700 bytes are 21.875 ms, which is none of the
    // accepted 10, 20 and 30 ms, and 7 bytes are not whole samples. Both give -1 rather than an
    // exception.
    QCOMPARE(detector.process(std::span<const char>(silence.constData(), 700)), -1);
    QCOMPARE(detector.process(std::span<const char>(silence.constData(), 7)), -1);
}

QTEST_GUILESS_MAIN(TestSpeechSegments)
#include "tst_speechsegments.moc"
