// The peak pyramid against the samples themselves, as ffmpeg decodes the
// files it generated: every column's low and high equal a brute-force scan of
// the samples it says it covers, and those samples are the column's range
// moved by less than one bucket.

#include "fixtures.h"
#include "peakpyramid.h"
#include "waveformerror.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 16000;
// That is 134 full buckets of 400 samples and a last one of 320.
constexpr double kSeconds = 3.37; // 53,920 samples: the last bucket of level 0 is partial

// The -y lets ffmpeg replace an output file that exists instead of stopping to ask.
QStringList quiet()
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
}

// The samples of a file as ffmpeg decodes them, not through the code tested.
std::vector<qint16> decoded(const QString &path)
{
    const QString raw = path + QStringLiteral(".pcm");
    QStringList args = quiet();
    args << QStringLiteral("-i") << path << QStringLiteral("-f") << QStringLiteral("s16le") << raw;
    const testsupport::ProgramResult result = testsupport::runProgram(QStringLiteral("ffmpeg"), args);
    if (result.exitCode != 0) {
        qWarning("ffmpeg: %s", result.output.constData());
        // An empty result is caught by the length check in initTestCase.
        return {};
    }
    const QByteArray bytes = testsupport::readAll(raw);
    // Two bytes make a sample. The bytes are copied as they are, so the little-endian output of
    // ffmpeg must match the byte order of the host.
    std::vector<qint16> samples(std::size_t(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// The signals, by name: aevalsrc expressions.
const QHash<QString, QString> &signalExpressions()
{
    // Each key is also the stem of the signal's WAV file and its key in m_samples.
    static const QHash<QString, QString> expressions{
        {QStringLiteral("sine"), QStringLiteral("0.8*sin(2*PI*440*t)")},
        {QStringLiteral("square"), QStringLiteral("0.6*gt(sin(2*PI*3*t),0)-0.3")},
        {QStringLiteral("silence"), QStringLiteral("0")},
        // One sample up and one down, far apart, in silence.
        {QStringLiteral("click"), QStringLiteral("if(eq(n,20011),0.9,if(eq(n,41234),-0.7,0))")},
        // A swelling tone: every bucket has its own peak.
        {QStringLiteral("swell"), QStringLiteral("(t/3.37)*sin(2*PI*97*t)+0.01*sin(2*PI*5003*t)")},
    };
    return expressions;
}

} // namespace

// initTestCase makes one WAV file per signal and keeps its samples as the reference; the tests
// build pyramids from those files and compare. The files are shared by all tests, so a test that
// needs a damaged or changed file works on a copy.
class TestPeakPyramid : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void levelsHalveTheOneBefore_data();
    void levelsHalveTheOneBefore();
    void columnsEqualTheSamples_data();
    void columnsEqualTheSamples();
    void levelPicked_data();
    void levelPicked();
    void narrowerThanASample();
    void silenceAndAnEmptyTrack();
    void samplesReadAfterTheFileChanged();
    void stopsWhenAsked();
    void readFromSeveralThreads();
    void refused_data();
    void refused();

private:
    QString wav(const QString &signal) const { return m_dir.filePath(signal + QStringLiteral(".wav")); }

    QTemporaryDir m_dir;
    // Filled once in initTestCase. Looking up an unknown name with [] would quietly add an empty
    // vector, so tests must use the names in signalExpressions().
    QHash<QString, std::vector<qint16>> m_samples;
};

// Qt Test runs this before the other tests and skips them if it fails, so they can rely on every
// file and its samples being there.
void TestPeakPyramid::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (auto it = signalExpressions().cbegin(); it != signalExpressions().cend(); ++it) {
        QVERIFY(testsupport::makeSignalWav(wav(it.key()), it.value(), kSeconds, kRate));
        m_samples.insert(it.key(), decoded(wav(it.key())));
        // Rounded, because 3.37 has no exact binary form and plain truncation could come out one
        // sample short of 53,920.
        QCOMPARE(qint64(m_samples.value(it.key()).size()), qint64(std::llround(kSeconds * kRate)));
    }
}

void TestPeakPyramid::levelsHalveTheOneBefore_data()
{
    QTest::addColumn<QString>("signal");
    for (const QString &signal : {QStringLiteral("sine"), QStringLiteral("click"), QStringLiteral("swell")})
        QTest::newRow(qPrintable(signal)) << signal;
}

void TestPeakPyramid::levelsHalveTheOneBefore()
{
    QFETCH(QString, signal);
    const std::vector<qint16> &samples = m_samples[signal];
    const auto count = qint64(samples.size());
    const auto pyramid = PeakPyramid::build(wav(signal));
    QVERIFY(pyramid);
    QCOMPARE(pyramid->sampleRate(), kRate);
    QCOMPARE(pyramid->sampleCount(), count);
    // At 16 samples a millisecond, 53,920 samples last exactly 3370 ms.
    QCOMPARE(pyramid->durationMs(), qint64(3370));

    // 135 buckets of 400, then 68, 34, 17, 9, 5, 3, 2, 1.
    QCOMPARE(pyramid->levelCount(), 9);
    for (int level = 0; level < pyramid->levelCount(); ++level) {
        const qint64 size = pyramid->bucketSize(level);
        QCOMPARE(size, qint64(400) << level);
        const std::vector<PeakPair> &buckets = pyramid->level(level);
        // The division rounds up so that a partial bucket counts: at level 3, 53,920 / 3200 =
        // 16.85 makes 17 buckets.
        QCOMPARE(qint64(buckets.size()), (count + size - 1) / size);
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            const auto begin = samples.begin() + qint64(i) * size;
            // The last bucket stops at the track's end: bucket 134 of level 0 covers 53,600 to
            // 53,920, not 54,000.
            const auto end = samples.begin() + std::min(count, qint64(i + 1) * size);
            const auto [low, high] = std::minmax_element(begin, end);
            QCOMPARE(buckets[i].low, *low);
            QCOMPARE(buckets[i].high, *high);
        }
    }
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    // Negated as an int, since 32768, the opposite of the lowest sample, does not fit in 16 bits.
    QCOMPARE(pyramid->loudest(), std::max(-int(*low), int(*high)));
    // The levels hold 274 buckets together, so this leaves just under 15 bytes for each. The
    // samples alone would take 107,840 bytes, so they cannot be part of the count.
    QVERIFY(pyramid->memoryBytes() < 4096);
}

// `first` and `perColumn` are in samples and may be fractional; `first` may also be negative.
// `level` is the level that levelFor must choose, with -1 for reading the samples themselves.
void TestPeakPyramid::columnsEqualTheSamples_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("perColumn");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("level");

    struct Zoom {
        const char *name;
        double first;
        double perColumn;
        int columns;
        int level;
    };
    // The rows cover whole and fractional widths, ranges that begin before the track or run past
    // its end, and columns wider than the track. The level follows from the width: 1700 lies
    // between 1600 and 3200, hence level 2.
    const Zoom zooms[] = {
        {"samples, 50 per column", 1000, 50, 1601, -1},
        {"samples, odd fraction", 17.3, 37.7, 333, -1},
        {"samples over the end", 50000.5, 99.9, 101, -1},
        {"level 0, exact buckets", 0, 400, 135, 0},
        {"level 0, odd width", 3333.3, 555.5, 77, 0},
        {"level 1, over the end", 40000, 1000, 31, 1},
        {"level 2, before the start", -5000, 1700, 37, 2},
        {"whole track in 7 columns", 0, 53920.0 / 7, 7, 4},
        {"whole track in one column", 0, 53920, 1, 7},
        {"coarsest level, wider than the track", -100000, 200000, 3, 8},
    };
    for (const QString &signal : signalExpressions().keys()) {
        for (const Zoom &zoom : zooms)
            QTest::addRow("%s, %s", qPrintable(signal), zoom.name)
                << signal << zoom.first << zoom.perColumn << zoom.columns << zoom.level;
    }
}

void TestPeakPyramid::columnsEqualTheSamples()
{
    QFETCH(QString, signal);
    QFETCH(double, first);
    QFETCH(double, perColumn);
    QFETCH(int, columns);
    QFETCH(int, level);
    const std::vector<qint16> &samples = m_samples[signal];
    const auto count = qint64(samples.size());
    const auto pyramid = PeakPyramid::build(wav(signal));
    QCOMPARE(pyramid->levelFor(perColumn), level);
    // Without a level the bucket is one sample, so the boundary and distance checks below then
    // demand exact positions.
    const qint64 bucket = level < 0 ? 1 : pyramid->bucketSize(level);

    const std::vector<PeakColumn> shown = pyramid->columns(first, perColumn, columns);
    QCOMPARE(int(shown.size()), columns);
    qint64 previousEnd = -1;
    for (int c = 0; c < columns; ++c) {
        const PeakColumn &column = shown[std::size_t(c)];
        // Both ends use the same formula, so the end of column c is the start of column c + 1.
        // Floor rounds towards minus infinity, which keeps this even for positions before the
        // track.
        const auto exactFrom = qint64(std::floor(first + c * perColumn));
        const auto exactTo = qint64(std::floor(first + (c + 1) * perColumn));
        const QByteArray where = QByteArray("column ") + QByteArray::number(c);
        // With first -5000 and width 1700, columns 0 and 1 end at -3300 and -1600 and must be
        // empty.
        if (exactTo <= 0 || exactFrom >= count) {
            QVERIFY2(column.empty(), where.constData()); // wholly outside the track
            continue;
        }
        // A column fully inside the track is at least one bucket wide, so moving its ends back
        // cannot leave it without samples.
        if (exactFrom >= 0 && exactTo <= count)
            QVERIFY2(!column.empty(), where.constData());
        // A column across an edge may be empty: the range -1600 to 100 at level 2 has its end
        // moved back from 100 to 0.
        if (column.empty())
            continue;
        // Its samples: the range clipped to the track, ends moved back by
        // less than a bucket onto bucket boundaries (or the track's end).
        QVERIFY2(column.from >= 0 && column.to <= count, where.constData());
        QVERIFY2(column.from % bucket == 0, where.constData());
        QVERIFY2(column.to % bucket == 0 || column.to == count, where.constData());
        // At level 0 the range 3333 to 3888 becomes 3200 to 3600: the start moves back by 133 and
        // the end by 288, both less than 400.
        QVERIFY2(column.from <= std::max(exactFrom, qint64(0)), where.constData());
        QVERIFY2(std::max(exactFrom, qint64(0)) - column.from < bucket, where.constData());
        if (column.to != count) {
            QVERIFY2(column.to <= exactTo && exactTo - column.to < bucket, where.constData());
        } else {
            // A column that stops at the track's end may stand for a range reaching far beyond it,
            // so the distance is limited on one side only.
            QVERIFY2(exactTo >= count - bucket, where.constData());
        }
        if (level < 0) {
            QCOMPARE(column.from, std::max(exactFrom, qint64(0)));
            QCOMPARE(column.to, std::min(exactTo, count));
        }
        // No gap and no overlap between neighbours.
        if (previousEnd >= 0)
            QCOMPARE(column.from, previousEnd);
        // Empty columns leave this unchanged, and its starting value of -1 spares the first filled
        // column the comparison with a neighbour.
        previousEnd = column.to;

        // The ranges are half-open, so `to` serves directly as the end iterator. Columns reported
        // empty were skipped above, as minmax_element has no element to point to in an empty
        // range.
        const auto [low, high] = std::minmax_element(samples.begin() + column.from, samples.begin() + column.to);
        QCOMPARE(column.low, *low);
        QCOMPARE(column.high, *high);
    }
    // Fails if every column came back empty, since the loop would then have compared no samples.
    QVERIFY(previousEnd > 0);
}

// The level expected is the coarsest whose bucket is no wider than a column. At 2000 samples that
// is level 2, since 1600 fits and 3200 does not; below 400 no level fits, and beyond the last
// level the answer stays at 8.
void TestPeakPyramid::levelPicked_data()
{
    QTest::addColumn<double>("perColumn");
    QTest::addColumn<int>("level");
    QTest::newRow("one sample") << 1.0 << -1;
    QTest::newRow("just under a bucket") << 399.99 << -1;
    QTest::newRow("one bucket") << 400.0 << 0;
    QTest::newRow("just under two") << 799.0 << 0;
    QTest::newRow("two buckets") << 800.0 << 1;
    QTest::newRow("five buckets") << 2000.0 << 2;
    QTest::newRow("far wider than the track") << 1e9 << 8;
}

void TestPeakPyramid::levelPicked()
{
    QFETCH(double, perColumn);
    QFETCH(int, level);
    const auto pyramid = PeakPyramid::build(wav(QStringLiteral("sine")));
    QCOMPARE(pyramid->levelFor(perColumn), level);
}

// Columns this narrow cannot split the track between them, so each one shows the whole sample it
// falls in and neighbours repeat it.
void TestPeakPyramid::narrowerThanASample()
{
    const std::vector<qint16> &samples = m_samples[QStringLiteral("click")];
    const auto pyramid = PeakPyramid::build(wav(QStringLiteral("click")));
    // A quarter of a sample per column: four columns show each sample.
    const std::vector<PeakColumn> shown = pyramid->columns(20010, 0.25, 12);
    for (int c = 0; c < 12; ++c) {
        // Integer division keeps four columns on one sample: c from 4 to 7 gives 20011.
        const qint64 sample = 20010 + c / 4;
        QCOMPARE(shown[std::size_t(c)].from, sample);
        QCOMPARE(shown[std::size_t(c)].to, sample + 1);
        QCOMPARE(shown[std::size_t(c)].high, samples[std::size_t(sample)]);
    }
    // Column 4 starts at 20010 + 4 * 0.25 = 20011, where the click is; 0.9 * 32768 = 29491.2 is
    // stored as 29491.
    QCOMPARE(shown[4].high, qint16(29491)); // the click, 0.9 of full scale
}

void TestPeakPyramid::silenceAndAnEmptyTrack()
{
    const auto silence = PeakPyramid::build(wav(QStringLiteral("silence")));
    QCOMPARE(silence->loudest(), 0);
    // The widths take three routes: the samples themselves, level 0 and level 3. Eight columns of
    // 6000 end at 48,000, inside the track, so no column is empty for lack of samples.
    for (double perColumn : {10.0, 500.0, 6000.0}) {
        for (const PeakColumn &column : silence->columns(0, perColumn, 8)) {
            QCOMPARE(column.low, qint16(0));
            QCOMPARE(column.high, qint16(0));
        }
    }

    // A WAV file without a sample: nothing to show, but no error.
    const QString empty = m_dir.filePath(QStringLiteral("empty.wav"));
    QByteArray file = testsupport::readAll(wav(QStringLiteral("silence")));
    // The file is cut right after the four letters of the chunk's name, and four zero bytes then
    // declare a length of 0.
    const qsizetype data = file.indexOf("data");
    QVERIFY(data > 0);
    file.truncate(data + 4);
    file.append(QByteArray(4, '\0'));
    // The RIFF size at offset 4 leaves out the first eight bytes of the file. It has to be
    // corrected, or the header would still promise the audio that was cut off.
    const quint32 riffSize = quint32(file.size() - 8);
    std::memcpy(file.data() + 4, &riffSize, 4);
    QVERIFY(testsupport::writeAll(empty, file));
    const auto nothing = PeakPyramid::build(empty);
    QCOMPARE(nothing->sampleCount(), qint64(0));
    QCOMPARE(nothing->durationMs(), qint64(0));
    QCOMPARE(nothing->levelCount(), 0);
    // With no levels at all, the wide columns must come back empty just like the narrow ones.
    for (double perColumn : {10.0, 500.0})
        for (const PeakColumn &column : nothing->columns(0, perColumn, 5))
            QVERIFY(column.empty());
}

void TestPeakPyramid::samplesReadAfterTheFileChanged()
{
    const std::vector<qint16> &samples = m_samples[QStringLiteral("click")];
    const QString copy = m_dir.filePath(QStringLiteral("changing.wav"));
    // QFile::copy refuses to overwrite, so a file left under this name has to go first.
    QFile::remove(copy);
    QVERIFY(QFile::copy(wav(QStringLiteral("click")), copy));
    const auto pyramid = PeakPyramid::build(copy);

    // Replaced by another file: the pyramid still shows its own track.
    QVERIFY(QFile::remove(copy));
    // The new file is silent, so a pyramid that opened the path again would not find the click.
    QVERIFY(testsupport::makeSignalWav(copy, QStringLiteral("0"), 1.0));
    std::vector<PeakColumn> shown = pyramid->columns(20000, 50, 4);
    // The first column covers samples 20,000 to 20,050 and so holds the click at 20011.
    QCOMPARE(shown[0].high, samples[20011]);

    // Cut short where it lies: the columns past the cut are empty, no crash.
    const QString again = m_dir.filePath(QStringLiteral("shrinking.wav"));
    QFile::remove(again);
    QVERIFY(QFile::copy(wav(QStringLiteral("click")), again));
    const auto shrinking = PeakPyramid::build(again);
    QFile file(again);
    // This changes the very file the pyramid was built from, not just what its name leads to.
    // Sample 20,000 lies about 40,000 bytes in, far past the 1000 that remain.
    QVERIFY(file.resize(1000));
    // At 50 samples a column no level is fine enough, so this has to read the file; the single
    // wide column checked last is answered from level 7.
    shown = shrinking->columns(20000, 50, 4);
    for (const PeakColumn &column : shown)
        QVERIFY(column.empty());
    // The levels, built before, are whole.
    QCOMPARE(shrinking->columns(0, 53920, 1).front().high, qint16(29491));
}

// The stop is requested before the build begins, so the outcome does not depend on timing. A
// stopped build gives a null result, whereas an unreadable file throws, as refused() shows.
void TestPeakPyramid::stopsWhenAsked()
{
    std::stop_source stop;
    stop.request_stop();
    QVERIFY(!PeakPyramid::build(wav(QStringLiteral("sine")), stop.get_token()));
}

void TestPeakPyramid::readFromSeveralThreads()
{
    // Zoomed in: every read goes to the file, which the threads share.
    const auto pyramid = PeakPyramid::build(wav(QStringLiteral("swell")));
    // Widths run from 20 to 26 samples, below the smallest bucket. The last round starts at
    // 19,303, and even at the greatest width 301 columns would end by 27,129, so every column lies
    // inside the track.
    const auto read = [&](int round) { return pyramid->columns(round * 97.0, 20 + round % 7, 301); };
    std::vector<std::thread> readers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            // Thread t takes rounds t, t + 4, t + 8 and so on, so the threads read different
            // places at the same time, 50 rounds each.
            for (int round = t; round < 200; round += 4) {
                // Reading the same range twice shows interference: if another thread moved a
                // shared file position between seek and read, the two results could differ.
                const std::vector<PeakColumn> first = read(round);
                const std::vector<PeakColumn> again = read(round);
                for (std::size_t c = 0; c < first.size(); ++c)
                    if (first[c].from != again[c].from || first[c].low != again[c].low
                        || first[c].high != again[c].high)
                        ++wrong;
            }
        });
    }
    // Joined before any check, because a failed QCOMPARE returns from the function and destroying
    // a thread that is still joinable ends the program.
    for (std::thread &reader : readers)
        reader.join();
    QCOMPARE(wrong.load(), 0);
    const std::vector<qint16> &samples = m_samples[QStringLiteral("swell")];
    // Two equal answers could both be wrong, so one round is also held against the reference
    // samples.
    for (const PeakColumn &column : read(199)) {
        const auto [low, high] = std::minmax_element(samples.begin() + column.from, samples.begin() + column.to);
        QCOMPARE(column.low, *low);
        QCOMPARE(column.high, *high);
    }
}

// Each reason is a part of the message the error must carry, so a file refused for a different
// cause fails the test.
void TestPeakPyramid::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("missing.wav") << QStringLiteral("no such file");
    // The header still declares 53,920 * 2 = 107,840 bytes; cutting 2000 off the end leaves
    // 105,840.
    QTest::newRow("truncated") << QStringLiteral("truncated.wav")
                               << QStringLiteral("truncated: the header declares 107840 bytes of audio, the file holds 105840");
    QTest::newRow("stereo") << QStringLiteral("stereo.wav") << QStringLiteral("2 channels, only mono is accepted");
    QTest::newRow("8-bit") << QStringLiteral("u8.wav") << QStringLiteral("the data is not 16-bit PCM (format 0x5)");
    QTest::newRow("24-bit") << QStringLiteral("s24.wav") << QStringLiteral("the data is not 16-bit PCM (format 0x3)");
    QTest::newRow("float") << QStringLiteral("float.wav") << QStringLiteral("the data is not 16-bit PCM (format 0x6)");
    QTest::newRow("text") << QStringLiteral("notes.wav") << QStringLiteral("not a readable RIFF WAVE file");
    QTest::newRow("FLAC") << QStringLiteral("sound.flac") << QStringLiteral("not a RIFF WAVE file");
}

void TestPeakPyramid::refused()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    testsupport::WorkDir dir;
    const QString tone = QStringLiteral("0.5*sin(2*PI*440*t)");
    // "missing.wav" matches none of these branches, so no file is made for it.
    if (name == QLatin1String("truncated.wav")) {
        QVERIFY(QFile::copy(wav(QStringLiteral("sine")), name));
        QFile file(name);
        QVERIFY(file.resize(file.size() - 2000));
    } else if (name == QLatin1String("stereo.wav")) {
        // In aevalsrc a bar separates the channels, so the same tone twice makes a stereo file.
        QVERIFY(testsupport::makeSignalWav(name, tone + QLatin1Char('|') + tone, 1.0));
    } else if (name == QLatin1String("u8.wav")) {
        // The codec options override the sample format, leaving a proper WAV file that is refused
        // for its format alone.
        QVERIFY(testsupport::makeSignalWav(name, tone, 1.0, kRate, {QStringLiteral("-c:a"), QStringLiteral("pcm_u8")}));
    } else if (name == QLatin1String("s24.wav")) {
        QVERIFY(testsupport::makeSignalWav(name, tone, 1.0, kRate, {QStringLiteral("-c:a"), QStringLiteral("pcm_s24le")}));
    } else if (name == QLatin1String("float.wav")) {
        QVERIFY(testsupport::makeSignalWav(name, tone, 1.0, kRate, {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    } else if (name == QLatin1String("notes.wav")) {
        QVERIFY(testsupport::writeAll(name, "these are not samples\n"));
    } else if (name == QLatin1String("sound.flac")) {
        QVERIFY(testsupport::makeSignalWav(name, tone, 1.0, kRate, {QStringLiteral("-c:a"), QStringLiteral("flac")}));
    }
    try {
        PeakPyramid::build(name);
        // Reached only if build did not throw; QFAIL then records the failure and returns.
        QFAIL("the file was read");
    } catch (const WaveformError &error) {
        const QString message = QString::fromUtf8(error.what());
        // The message must name the file just as it was passed in, ahead of the reason.
        QVERIFY2(message.startsWith(QStringLiteral("cannot read WAV file %1: ").arg(name)), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }
}

// Runs with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestPeakPyramid)
#include "tst_peakpyramid.moc"
