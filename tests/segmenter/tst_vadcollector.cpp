// The segmenter's framing and its ring state machine, driven by a scripted
// detector so that every answer and every call can be checked.

#include "fixtures.h"
#include "scripteddetector.h"
#include "segmentererror.h"
#include "timestamps.h"
#include "vadsegmenter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <sstream>

namespace {

// Compared as text so that a failure shows the digits: frame 10 is expected as
// "0.30000000000000004", which is a different double from 0.3 and would look the same when rounded
// for print.
QString text(double value)
{
    return QString::fromStdString(formatSeconds(value));
}

// Order and duplicates are kept, because the end of one segment and the start of the next can be
// the same time and both entries count.
QStringList texts(const std::vector<double> &values)
{
    QStringList list;
    for (double value : values)
        list << text(value);
    return list;
}

// A working folder laid out as a generation job leaves it before segmenting.
void makeWorkingFolders()
{
    // Both paths are relative to the current folder, so a test creates its WorkDir before calling
    // this. The track and test.txt live under cache, the numbered segment files under wavcache.
    QVERIFY(QDir().mkpath(QStringLiteral("cache")));
    QVERIFY(QDir().mkpath(QStringLiteral("wavcache")));
}

QString repeated(const char *piece, int times)
{
    return QString::fromLatin1(piece).repeated(times);
}

} // namespace

// Two ways in are used. Whole runs write a track file and call vadmain, which gets its detector
// through the factory lambda; ringRules and traceShowsFirstAnswer hand frames and a detector
// straight to vad_collector and pull segments with next(). The ring spans 300 ms of 30 ms frames,
// so 10 frames, and the tests count on that size.
class TestVadCollector : public QObject {
    Q_OBJECT

private slots:
    void workedExample();
    void framing_data();
    void framing();
    void timestampsDriftByAddition_data();
    void timestampsDriftByAddition();
    void shortTrackGivesNoFrame_data();
    void shortTrackGivesNoFrame();
    void ringRules_data();
    void ringRules();
    void traceShowsFirstAnswer();
    void invalidAnswerFailsRun();
    void unwritableSegmentStopsRun();
    void framesTellThePausesInsideSegments();
    void unreadableTrackWritesNothing();
};

// Follows one track of 37 frames through the whole run and checks what it leaves: the trace, the
// detector calls, test.txt and the segment files. A change to the ring's size, to its clearing or
// to the end-time sum shows up in several of these at once.
void TestVadCollector::workedExample()
{
    testsupport::WorkDir dir;
    makeWorkingFolders();
    // The 480 bytes after frame 36 are half a frame. They let frame 36 out, since a frame that
    // ends exactly where the data ends is not given, and they are too few to make a frame 37.
    const QByteArray track = numberedTrack(37, 960, 480);
    VadSegmenter::write_wave(QStringLiteral("cache/track.wav"), track, 16000);

    // Frames 0-2 silent, 3-14 speech, 15-24 silent, 25-36 speech.
    ScriptedDetector detector(ScriptedDetector::pattern(QStringLiteral("000") + repeated("1", 12) + repeated("0", 10)
                                                        + repeated("1", 12)));
    std::vector<std::pair<int, int>> made;
    std::ostringstream trace;
    // The run owns the detector that the factory returns, so it gets a thin wrapper, while the
    // scripted detector stays on the test's stack and its call log can be read after vadmain.
    VadSegmenter segmenter(trace, [&](int mode, int rate) {
        made.emplace_back(mode, rate);
        return std::make_unique<BorrowedDetector>(detector);
    });
    segmenter.vadmain(QStringLiteral("cache/track.wav"));

    // Frame 12 is the first with ten speech answers in the ring (frames 3 to 12), so "+" follows
    // its character and shows the time of the oldest of them, 3 x 0.03. Frames 15 to 24 fill the
    // ring with silence, and "-" shows the end of frame 24. The second segment is still open when
    // the frames run out, so its "-" comes after the last character.
    const std::string expectedTrace = "000111111111" "1+(0.09)" "11" "000000000" "0-(0.7500000000000004)" "--end\n"
                                      "1111111111+(0.7500000000000004)" "11" "-(1.1100000000000008)\n" "--end\n";
    QCOMPARE(QByteArray::fromStdString(trace.str()), QByteArray::fromStdString(expectedTrace));
    // One detector serves the whole track, made with mode 3 and the rate read from the file.
    QVERIFY(made == (std::vector<std::pair<int, int>>{{3, 16000}}));
    // A frame costs one call plus one for each frame then in the ring, and the ring is emptied at
    // each start and end. Frames 0 to 12 cost 2+3+...+10 and 4 x 11, so 98; frames 13 to 24 cost
    // 54 + 33 = 87; frames 25 to 34 cost 54 + 11 = 65; frames 35 and 36 cost 2 + 3. Together 255.
    QCOMPARE(int(detector.calls.size()), 255);
    // The first frame is asked twice, then each new frame once plus the ring again.
    QCOMPARE(QList<int>(detector.calls.begin(), detector.calls.begin() + 12),
             (QList<int>{0, 0, 1, 0, 1, 2, 0, 1, 2, 3, 0, 1}));

    QCOMPARE(testsupport::readAll(QStringLiteral("cache/test.txt")),
             QByteArray("0.09\n0.7500000000000004\n0.7500000000000004\n1.1100000000000008\n"));
    const std::vector<double> stamps = VadSegmenter::readtxt();
    QCOMPARE(stamps.size(), size_t(4));
    // Exact == on purpose: QCOMPARE lets doubles differ by a tiny relative amount, which would
    // hide the drift that these sums carry. An end is the last frame's timestamp plus its
    // duration.
    QVERIFY(stamps[0] == 0.09);
    QVERIFY(stamps[1] == 0.7200000000000004 + 0.03);
    QVERIFY(stamps[2] == stamps[1]);
    QVERIFY(stamps[3] == 1.0800000000000007 + 0.03);

    QCOMPARE(QDir(QStringLiteral("wavcache")).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("0.wav"), QStringLiteral("1.wav")}));
    // A 44-byte WAV header, then 22 frames of 960 bytes (3 to 24) here and 12 frames (25 to 36) in
    // the next file.
    QCOMPARE(QFileInfo(QStringLiteral("wavcache/0.wav")).size(), qint64(44 + 21120));
    QCOMPARE(QFileInfo(QStringLiteral("wavcache/1.wav")).size(), qint64(44 + 11520));
    const WaveAudio first = VadSegmenter::read_wave(QStringLiteral("wavcache/0.wav"));
    const WaveAudio second = VadSegmenter::read_wave(QStringLiteral("wavcache/1.wav"));
    QCOMPARE(first.sample_rate, 16000);
    // The segment reaches back to the first frame of the ring that started it and keeps the ten
    // silent frames that ended it, so no frame between 3 and 36 is lost or stored twice.
    QCOMPARE(first.pcm, track.mid(3 * 960, 22 * 960));
    QCOMPARE(second.pcm, track.mid(25 * 960, 12 * 960));
}

// A frame is 30 ms of 16-bit samples: 16000 x 0.03 x 2 = 960 bytes. It is given only if data is
// left after it, so 960 x 37 bytes make 36 frames and two bytes more make 37. The rows sit on both
// sides of that edge at three rates.
void TestVadCollector::framing_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("frameBytes");

    QTest::newRow("16 kHz, empty") << 16000 << 0 << 0 << 960;
    QTest::newRow("16 kHz, one sample") << 16000 << 2 << 0 << 960;
    QTest::newRow("16 kHz, exactly one frame") << 16000 << 960 << 0 << 960;
    QTest::newRow("16 kHz, one frame and a byte") << 16000 << 961 << 1 << 960;
    QTest::newRow("16 kHz, 960 x 2") << 16000 << 1920 << 1 << 960;
    QTest::newRow("16 kHz, 960 x 2 + 2") << 16000 << 1922 << 2 << 960;
    QTest::newRow("16 kHz, 960 x 37") << 16000 << 960 * 37 << 36 << 960;
    QTest::newRow("16 kHz, 960 x 37 + 2") << 16000 << 960 * 37 + 2 << 37 << 960;
    QTest::newRow("16 kHz, 960 x 38 - 2") << 16000 << 960 * 38 - 2 << 37 << 960;
    QTest::newRow("8 kHz, 480 x 5") << 8000 << 480 * 5 << 4 << 480;
    QTest::newRow("8 kHz, 480 x 5 + 2") << 8000 << 480 * 5 + 2 << 5 << 480;
    QTest::newRow("32 kHz, 1920 x 3") << 32000 << 1920 * 3 << 2 << 1920;
    QTest::newRow("32 kHz, 1920 x 3 + 2") << 32000 << 1920 * 3 + 2 << 3 << 1920;
}

void TestVadCollector::framing()
{
    QFETCH(int, rate);
    QFETCH(int, bytes);
    QFETCH(int, frames);
    QFETCH(int, frameBytes);

    // The frames point into this array, so it must live as long as the list. Being const, it
    // cannot detach and move its bytes while the addresses are compared.
    const QByteArray audio(bytes, '\0');
    QCOMPARE(frameByteCount(rate, 30), qsizetype(frameBytes));
    const std::vector<Frame> list = VadSegmenter::frame_generator(30, audio, rate).rest();
    QCOMPARE(int(list.size()), frames);
    for (int k = 0; k < frames; ++k) {
        const Frame &frame = list[size_t(k)];
        // Views of the track itself, back to back, never copies.
        QVERIFY(frame.bytes.data() == audio.constData() + qsizetype(k) * frameBytes);
        QCOMPARE(int(frame.bytes.size()), frameBytes);
        QVERIFY(frame.duration == 0.03);
    }
}

// The timestamps come from adding 0.03 once per frame, not from index x 0.03, so rounding errors
// pile up: frame 100 lands just under 3 and frame 400 further under 12. Replacing the sum by a
// product would change these texts and with them the stored times.
void TestVadCollector::timestampsDriftByAddition_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("timestamp");

    QTest::newRow("frame 0") << 0 << QStringLiteral("0.0");
    QTest::newRow("frame 3") << 3 << QStringLiteral("0.09");
    QTest::newRow("frame 10") << 10 << QStringLiteral("0.30000000000000004");
    QTest::newRow("frame 25") << 25 << QStringLiteral("0.7500000000000004");
    QTest::newRow("frame 100") << 100 << QStringLiteral("2.999999999999995");
    QTest::newRow("frame 400") << 400 << QStringLiteral("11.999999999999936");
}

void TestVadCollector::timestampsDriftByAddition()
{
    QFETCH(int, index);
    QFETCH(QString, timestamp);

    // Index 400 is the last one asked for, so 401 frames are needed; the two extra bytes let the
    // last of them out.
    const QByteArray audio(960 * 401 + 2, '\0');
    const std::vector<Frame> frames = VadSegmenter::frame_generator(30, audio, 16000).rest();
    QCOMPARE(frames.size(), size_t(401));
    QCOMPARE(text(frames[size_t(index)].timestamp), timestamp);
    if (index == 100)
        QVERIFY(frames[100].timestamp < 3.0);
}

void TestVadCollector::shortTrackGivesNoFrame_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("no audio") << 0;
    QTest::newRow("one sample") << 2;
    QTest::newRow("one frame exactly") << 960;
}

// With no frame the detector is not asked and the trace is a bare line end without "--end". An
// empty test.txt is still written, and readtxt turns it into an empty list instead of failing.
void TestVadCollector::shortTrackGivesNoFrame()
{
    QFETCH(int, bytes);

    testsupport::WorkDir dir;
    makeWorkingFolders();
    VadSegmenter::write_wave(QStringLiteral("cache/track.wav"), QByteArray(bytes, '\x11'), 16000);
    ScriptedDetector detector(ScriptedDetector::pattern(QStringLiteral("1")));
    std::ostringstream trace;
    VadSegmenter segmenter(trace, [&](int, int) { return std::make_unique<BorrowedDetector>(detector); });
    segmenter.vadmain(QStringLiteral("cache/track.wav"));

    QCOMPARE(QByteArray::fromStdString(trace.str()), QByteArray("\n"));
    QVERIFY(detector.calls.empty());
    QVERIFY(QDir(QStringLiteral("wavcache")).isEmpty());
    QVERIFY(QFileInfo::exists(QStringLiteral("cache/test.txt")));
    QCOMPARE(QFileInfo(QStringLiteral("cache/test.txt")).size(), qint64(0));
    QVERIFY(VadSegmenter::readtxt().empty());
}

// A segment starts or ends only when all ten answers in the ring agree; nine are not enough.
// segmentFrames counts the frames of each segment, including the silence that closed it.
void TestVadCollector::ringRules_data()
{
    QTest::addColumn<QString>("answers");    // one per frame, the same at every call
    QTest::addColumn<QString>("trace");      // without the per-frame characters
    QTest::addColumn<QStringList>("stamps");
    QTest::addColumn<QList<int>>("segmentFrames");

    QTest::newRow("nine frames of speech") << repeated("1", 9) << QString() << QStringList() << QList<int>();
    // Any ten frames in a row hold one silence, so the ring reaches nine speech answers and no
    // more, over all 60 frames.
    QTest::newRow("nine of ten speech never starts")
        << repeated("1111111110", 6) << QString() << QStringList() << QList<int>();
    // The same edge for the end: one speech frame in ten keeps the segment open until the track
    // runs out after 50 frames, at about 50 x 0.03 s.
    QTest::newRow("nine of ten silence never ends")
        << repeated("1", 10) + repeated("0000000001", 4) << QStringLiteral("+(0.0)-(1.500000000000001)")
        << QStringList{QStringLiteral("0.0"), QStringLiteral("1.500000000000001")} << QList<int>{50};
    // The silent frame 0 has to leave the ring first, so the start is found at frame 10 and dated
    // to frame 1. The end of the track closes the segment after 13 frames, at about 14 x 0.03 s.
    QTest::newRow("track ends while triggered, short segment")
        << QStringLiteral("0") + repeated("1", 13) << QStringLiteral("+(0.03)-(0.42000000000000015)")
        << QStringList{QStringLiteral("0.03"), QStringLiteral("0.42000000000000015")} << QList<int>{13};
    QTest::newRow("ten silences end at once, the shortest segment")
        << repeated("1", 10) + repeated("0", 10) << QStringLiteral("+(0.0)-(0.6000000000000003)")
        << QStringList{QStringLiteral("0.0"), QStringLiteral("0.6000000000000003")} << QList<int>{20};
    // The ring is empty after an end, so frame 20 is the first frame of the next ring and its time
    // is also the time the first segment ended.
    QTest::newRow("next segment starts on the next frame")
        << repeated("1", 10) + repeated("0", 10) + repeated("1", 10) + repeated("0", 10)
        << QStringLiteral("+(0.0)-(0.6000000000000003)+(0.6000000000000003)-(1.2000000000000008)")
        << QStringList{QStringLiteral("0.0"), QStringLiteral("0.6000000000000003"), QStringLiteral("0.6000000000000003"),
                       QStringLiteral("1.2000000000000008")}
        << QList<int>{20, 20};
    // Nine silences, one speech frame and five silences follow the start, so no ring holds ten
    // silences and the track's end closes the segment at 25 frames.
    QTest::newRow("silence inside the ring after a start does not end early")
        << repeated("1", 10) + repeated("0", 9) + QStringLiteral("1") + repeated("0", 5)
        << QStringLiteral("+(0.0)-(0.7500000000000004)")
        << QStringList{QStringLiteral("0.0"), QStringLiteral("0.7500000000000004")} << QList<int>{25};
}

void TestVadCollector::ringRules()
{
    QFETCH(QString, answers);
    QFETCH(QString, trace);
    QFETCH(QStringList, stamps);
    QFETCH(QList<int>, segmentFrames);

    testsupport::WorkDir dir;
    makeWorkingFolders();
    const QByteArray track = numberedTrack(int(answers.size()), 960, 2);
    const std::vector<Frame> frames = VadSegmenter::frame_generator(30, track, 16000).rest();
    QCOMPARE(frames.size(), size_t(answers.size()));

    ScriptedDetector detector(ScriptedDetector::pattern(answers));
    std::ostringstream out;
    // No factory is given here, because vad_collector takes the detector as an argument.
    VadSegmenter segmenter(out);
    VadCollector collector = segmenter.vad_collector(16000, 30, 300, detector, frames);
    QList<int> found;
    while (std::optional<QByteArray> segment = collector.next())
        found << int(segment->size() / 960);
    // A drained collector stays drained. The timestamps and test.txt are read only after this
    // point.
    QVERIFY(!collector.next());

    QCOMPARE(found, segmentFrames);
    QCOMPARE(texts(collector.timestamps()), stamps);
    QCOMPARE(texts(VadSegmenter::readtxt()), stamps);

    // Without its markers, the trace is one answer per frame.
    QString body = QString::fromStdString(out.str());
    QVERIFY(body.endsWith(QLatin1Char('\n')));
    body.chop(1);
    // Matches a sign with its time in brackets, such as "+(0.0)". Taking these out of
    // "1111111111+(0.0)00" leaves "111111111100", one character per frame.
    const QRegularExpression marker(QStringLiteral("[+-]\\([^)]*\\)"));
    QString signs;
    for (QRegularExpressionMatchIterator it = marker.globalMatch(body); it.hasNext();)
        signs += it.next().captured();
    body.remove(marker);
    QCOMPARE(body, answers);
    QCOMPARE(signs, trace);
}

// The detector's first answer for every frame comes back from vadmain, as
// the trace shows it; the segment files and timestamps are those of a run
// that never looked. A run of at least five frames called silence with
// speech on both sides is a pause inside the segment; a shorter one, or the
// silence that ends the segment, is not.
void TestVadCollector::framesTellThePausesInsideSegments()
{
    testsupport::WorkDir dir;
    makeWorkingFolders();
    // Frames 3 to 14 are speech, 15 to 20 silent, 21 to 28 speech, 29 to 32 silent, 33 to 40
    // speech and 41 to 52 silent. Frames 41 to 50 end the one segment, at about 51 x 0.03 = 1.53
    // s.
    const QString answers = QStringLiteral("000") + repeated("1", 12) + repeated("0", 6) + repeated("1", 8)
        + repeated("0", 4) + repeated("1", 8) + repeated("0", 12);
    const QByteArray track = numberedTrack(int(answers.size()), 960, 480);
    VadSegmenter::write_wave(QStringLiteral("cache/track.wav"), track, 16000);
    ScriptedDetector detector(ScriptedDetector::pattern(answers));
    std::ostringstream trace;
    VadSegmenter segmenter(trace, [&](int, int) { return std::make_unique<BorrowedDetector>(detector); });
    const DetectorFrames frames = segmenter.vadmain(QStringLiteral("cache/track.wav"));

    QCOMPARE(frames.frameSeconds, 0.03);
    QString calls;
    for (const bool speech : frames.speech)
        calls += speech ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(calls, answers);
    const std::vector<double> stamps = VadSegmenter::readtxt();
    QCOMPARE(stamps.size(), size_t(2));
    QCOMPARE(testsupport::readAll(QStringLiteral("cache/test.txt")), QByteArray("0.09\n1.5300000000000011\n"));

    // The six silent frames from 15 count as a pause of 0.18 s, up to the start of frame 21. The
    // four from 29 are too short, and a least pause of 0.2 s rules out the first as well.
    const std::vector<SilenceSpan> pauses = internalpauses(frames, stamps[0], stamps[1]);
    QCOMPARE(int(pauses.size()), 1);
    QCOMPARE(pauses.front().start, 15 * 0.03);
    QCOMPARE(pauses.front().end, 21 * 0.03);
    // A longer least pause leaves none; a segment of no length has none.
    QVERIFY(internalpauses(frames, stamps[0], stamps[1], 0.2).empty());
    QVERIFY(internalpauses(frames, stamps[0], stamps[0]).empty());
    QVERIFY(internalpauses(DetectorFrames{}, stamps[0], stamps[1]).empty());
}

void TestVadCollector::traceShowsFirstAnswer()
{
    testsupport::WorkDir dir;
    makeWorkingFolders();
    const QByteArray track = numberedTrack(30, 960, 2);
    const std::vector<Frame> frames = VadSegmenter::frame_generator(30, track, 16000).rest();

    // Speech when first asked, silence whenever asked again: the trace shows
    // speech throughout, yet the ring never sees ten speech answers.
    ScriptedDetector detector([](int, int ask) { return ask == 0 ? 1 : 0; });
    std::ostringstream out;
    VadSegmenter segmenter(out);
    VadCollector collector = segmenter.vad_collector(16000, 30, 300, detector, frames);
    QVERIFY(!collector.next());
    QCOMPARE(QByteArray::fromStdString(out.str()), QByteArray(30, '1') + '\n');
    // Nine growing rings cost 2 to 10 calls, then the other 21 frames cost 11 each. No start is
    // found, so the ring is not emptied on the way.
    QCOMPARE(int(detector.calls.size()), 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 21 * 11);
}

// An answer of -1 stops the run with an error that names the frame's time, here frame 25. The
// segment open at that moment leaves no test.txt behind.
void TestVadCollector::invalidAnswerFailsRun()
{
    testsupport::WorkDir dir;
    makeWorkingFolders();
    VadSegmenter::write_wave(QStringLiteral("cache/track.wav"), numberedTrack(40, 960, 2), 16000);
    ScriptedDetector detector([](int frame, int) { return frame == 25 ? -1 : 1; });
    std::ostringstream trace;
    VadSegmenter segmenter(trace, [&](int, int) { return std::make_unique<BorrowedDetector>(detector); });
    try {
        segmenter.vadmain(QStringLiteral("cache/track.wav"));
        QFAIL("an invalid frame was accepted");
    } catch (const SegmenterError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("0.7500000000000004 s")), error.what());
    }
    QVERIFY(!QFileInfo::exists(QStringLiteral("cache/test.txt")));
}

// Segment files are written as the segments are found, test.txt after them: the first file is
// complete when the second fails, and no list of times exists for a run that stopped halfway.
void TestVadCollector::unwritableSegmentStopsRun()
{
    testsupport::WorkDir dir;
    makeWorkingFolders();
    VadSegmenter::write_wave(QStringLiteral("cache/track.wav"), numberedTrack(37, 960, 480), 16000);
    // A folder where the second segment file should go.
    QVERIFY(QDir().mkpath(QStringLiteral("wavcache/1.wav")));
    ScriptedDetector detector(ScriptedDetector::pattern(QStringLiteral("000") + repeated("1", 12) + repeated("0", 10)
                                                        + repeated("1", 12)));
    std::ostringstream trace;
    VadSegmenter segmenter(trace, [&](int, int) { return std::make_unique<BorrowedDetector>(detector); });
    try {
        segmenter.vadmain(QStringLiteral("cache/track.wav"));
        QFAIL("the run went past a segment file it could not write");
    } catch (const SegmenterError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("wavcache/1.wav")), error.what());
    }
    QCOMPARE(QFileInfo(QStringLiteral("wavcache/0.wav")).size(), qint64(44 + 21120));
    QVERIFY(!QFileInfo::exists(QStringLiteral("cache/test.txt")));
}

// The track is read before the detector is made, so a file that is no WAV fails without calling
// the factory, printing a trace or leaving output.
void TestVadCollector::unreadableTrackWritesNothing()
{
    testsupport::WorkDir dir;
    makeWorkingFolders();
    QVERIFY(testsupport::writeAll(QStringLiteral("cache/track.wav"), QByteArray("not a sound track")));
    bool made = false;
    std::ostringstream trace;
    VadSegmenter segmenter(trace, [&](int, int) -> std::unique_ptr<VoiceDetector> {
        made = true;
        return nullptr;
    });
    QVERIFY_EXCEPTION_THROWN(segmenter.vadmain(QStringLiteral("cache/track.wav")), SegmenterError);
    QVERIFY(!made);
    QVERIFY(trace.str().empty());
    QVERIFY(QDir(QStringLiteral("wavcache")).isEmpty());
    QVERIFY(!QFileInfo::exists(QStringLiteral("cache/test.txt")));
}

// The guiless main needs no display. The .moc include follows because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVadCollector)
#include "tst_vadcollector.moc"
