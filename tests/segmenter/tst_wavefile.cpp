// Reading and writing the WAV files of the segmenter, against files that
// ffmpeg writes and reads.

#include "fixtures.h"
#include "segmentererror.h"
#include "vadsegmenter.h"

#include <QDir>
#include <QtTest>

namespace {

// Put first in each ffmpeg command here: the output logged after a failed run is then the error
// itself, and -y overwrites where ffmpeg would ask.
QStringList quiet()
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
}

// A second of a 440 Hz tone at 16 kHz, encoded with `encoding` into `path`.
bool makeTone(const QString &path, const QStringList &encoding, double seconds = 1.0)
{
    QStringList args = quiet();
    // ffmpeg applies options to the next file it is given, so encoding has to stand between the
    // input and path. An -ar in it resamples the tone: one second at 8000 Hz is stored as 8000
    // samples.
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("sine=frequency=440:sample_rate=16000:duration=%1").arg(seconds) << encoding << path;
    const testsupport::ProgramResult result = testsupport::runProgram(QStringLiteral("ffmpeg"), args);
    if (result.exitCode != 0)
        qWarning("ffmpeg: %s", result.output.constData());
    return result.exitCode == 0;
}

// The samples of any audio file as ffmpeg decodes them: 16-bit mono.
QByteArray decoded(const QString &path)
{
    QStringList args = quiet();
    // s16le has no header, so raw.pcm holds nothing but samples and compares byte for byte with a
    // pcm field. The name is relative: the file appears in the current folder.
    args << QStringLiteral("-i") << path << QStringLiteral("-f") << QStringLiteral("s16le") << QStringLiteral("-ac")
         << QStringLiteral("1") << QStringLiteral("raw.pcm");
    const testsupport::ProgramResult result = testsupport::runProgram(QStringLiteral("ffmpeg"), args);
    if (result.exitCode != 0) {
        qWarning("ffmpeg: %s", result.output.constData());
        // A text instead of an empty array, because the "no samples" row expects empty audio and
        // would otherwise pass when ffmpeg fails.
        return QByteArray("ffmpeg failed");
    }
    const QByteArray samples = testsupport::readAll(QStringLiteral("raw.pcm"));
    QFile::remove(QStringLiteral("raw.pcm"));
    return samples;
}

// Builds repeatable samples. 7919 has no factor in common with 65536, so no value repeats within
// 65536 samples, and a smaller count gives a prefix of a larger one. The product i * 7919 has to
// fit an int, which holds for counts up to about 271000.
QByteArray someSamples(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const qint16 value = qint16((i * 7919) % 65536 - 32768);
        // Low byte first, as WAV stores it: i = 1 gives 7919 - 32768 = -24849, which is 0x9EEF and
        // is appended as EF 9E.
        bytes.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
    }
    return bytes;
}

} // namespace

// Qt Test calls a slot ending in _data first, then runs its namesake once for each row, where
// QFETCH picks the columns up by name. Column names and types in both must agree.
class TestWaveFile : public QObject {
    Q_OBJECT

private slots:
    void readsWhatFfmpegWrites_data();
    void readsWhatFfmpegWrites();
    void writesWhatFfmpegReads_data();
    void writesWhatFfmpegReads();
    void writeReplacesFile();
    void writeRefusesHalfSample();
    void rejects_data();
    void rejects();
};

void TestWaveFile::readsWhatFfmpegWrites_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("8 kHz") << 8000;
    QTest::newRow("16 kHz") << 16000;
    QTest::newRow("32 kHz") << 32000;
}

void TestWaveFile::readsWhatFfmpegWrites()
{
    QFETCH(int, rate);
    testsupport::WorkDir dir;
    // ffmpeg puts a LIST chunk before the data.
    QVERIFY(makeTone(QStringLiteral("tone.wav"), {QStringLiteral("-ar"), QString::number(rate), QStringLiteral("-c:a"),
                                                  QStringLiteral("pcm_s16le")}));
    // Guards the fixture itself. Without the extra chunk, a reader that simply takes the samples
    // from byte 44 would pass as well.
    QVERIFY(testsupport::readAll(QStringLiteral("tone.wav")).contains("LIST"));

    const WaveAudio wave = VadSegmenter::read_wave(QStringLiteral("tone.wav"));
    QCOMPARE(wave.sample_rate, rate);
    // One second at two bytes a sample: 8000 Hz gives 16000 bytes.
    QCOMPARE(wave.pcm.size(), rate * 2);
    QCOMPARE(wave.pcm, decoded(QStringLiteral("tone.wav")));
}

void TestWaveFile::writesWhatFfmpegReads_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("samples");
    QTest::newRow("16 kHz") << 16000 << 10560;
    // An odd number of samples still gives an even number of bytes, 666, so the data chunk needs
    // no padding byte and the file is 44 + 666 = 710 bytes long.
    QTest::newRow("8 kHz") << 8000 << 333;
    QTest::newRow("32 kHz") << 32000 << 32000;
    QTest::newRow("no samples") << 16000 << 0;
}

void TestWaveFile::writesWhatFfmpegReads()
{
    QFETCH(int, rate);
    QFETCH(int, samples);
    testsupport::WorkDir dir;
    const QByteArray audio = someSamples(samples);
    VadSegmenter::write_wave(QStringLiteral("out.wav"), audio, rate);

    QCOMPARE(QFileInfo(QStringLiteral("out.wav")).size(), qint64(44 + audio.size()));
    const QByteArray file = testsupport::readAll(QStringLiteral("out.wav"));
    QCOMPARE(file.left(4), QByteArray("RIFF"));
    QCOMPARE(file.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(file.mid(44), audio);
    QCOMPARE(decoded(QStringLiteral("out.wav")), audio);

    // csv=p=0 leaves out the section name, so a 16 kHz file prints as pcm_s16le,16000,1. This
    // checks header fields that the decoded samples do not show, such as the rate.
    const testsupport::ProgramResult probe = testsupport::runProgram(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                    QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                                    QStringLiteral("csv=p=0"), QStringLiteral("out.wav")});
    QCOMPARE(probe.output.trimmed(), QStringLiteral("pcm_s16le,%1,1").arg(rate).toUtf8());

    const WaveAudio back = VadSegmenter::read_wave(QStringLiteral("out.wav"));
    QCOMPARE(back.sample_rate, rate);
    QCOMPARE(back.pcm, audio);
}

void TestWaveFile::writeReplacesFile()
{
    testsupport::WorkDir dir;
    // The longer file goes first, 10044 bytes, so that leftovers would show after the second write
    // of 64 bytes. Since someSamples(10) equals the start of someSamples(5000), it is the size
    // that tells the two apart.
    VadSegmenter::write_wave(QStringLiteral("out.wav"), someSamples(5000), 16000);
    VadSegmenter::write_wave(QStringLiteral("out.wav"), someSamples(10), 16000);
    QCOMPARE(QFileInfo(QStringLiteral("out.wav")).size(), qint64(44 + 20));
    QCOMPARE(VadSegmenter::read_wave(QStringLiteral("out.wav")).pcm, someSamples(10));
}

void TestWaveFile::writeRefusesHalfSample()
{
    testsupport::WorkDir dir;
    QVERIFY_EXCEPTION_THROWN(VadSegmenter::write_wave(QStringLiteral("out.wav"), QByteArray(3, 'x'), 16000),
                             SegmenterError);
    // The four samples are fine; the folder does not exist, and write_wave is expected to report
    // that rather than create it.
    QVERIFY_EXCEPTION_THROWN(VadSegmenter::write_wave(QStringLiteral("missing/out.wav"), someSamples(4), 16000),
                             SegmenterError);
}

// A row with encoding is made by ffmpeg, one without is written from content. The reason is a
// fragment that the error has to contain. Rows that break several rules fix the order of
// reporting: channels, then sample width, then rate.
void TestWaveFile::rejects_data()
{
    QTest::addColumn<QStringList>("encoding"); // ffmpeg output options; empty: `content` is the file
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    const QString codec = QStringLiteral("-c:a");
    const QString channels = QStringLiteral("-ac");
    const QString rate = QStringLiteral("-ar");
    QTest::newRow("stereo") << QStringList{channels, QStringLiteral("2"), codec, QStringLiteral("pcm_s16le")}
                            << QByteArray() << QStringLiteral("2 channels");
    QTest::newRow("8-bit") << QStringList{codec, QStringLiteral("pcm_u8")} << QByteArray()
                           << QStringLiteral("8-bit samples");
    QTest::newRow("24-bit") << QStringList{codec, QStringLiteral("pcm_s24le")} << QByteArray()
                            << QStringLiteral("24-bit samples");
    QTest::newRow("44.1 kHz") << QStringList{rate, QStringLiteral("44100"), codec, QStringLiteral("pcm_s16le")}
                              << QByteArray() << QStringLiteral("44100 Hz");
    QTest::newRow("48 kHz") << QStringList{rate, QStringLiteral("48000"), codec, QStringLiteral("pcm_s16le")}
                            << QByteArray() << QStringLiteral("48000 Hz");
    QTest::newRow("channels before width and rate")
        << QStringList{channels, QStringLiteral("2"), rate, QStringLiteral("44100"), codec, QStringLiteral("pcm_u8")}
        << QByteArray() << QStringLiteral("2 channels");
    QTest::newRow("width before rate") << QStringList{rate, QStringLiteral("44100"), codec, QStringLiteral("pcm_u8")}
                                       << QByteArray() << QStringLiteral("8-bit samples");
    QTest::newRow("float samples") << QStringList{codec, QStringLiteral("pcm_f32le")} << QByteArray()
                                   << QStringLiteral("not PCM");
    QTest::newRow("a-law") << QStringList{codec, QStringLiteral("pcm_alaw")} << QByteArray()
                           << QStringLiteral("not PCM");
    // -f aiff overrides the format that ffmpeg would choose from the .wav name, so the reader has
    // to judge the content.
    QTest::newRow("AIFF") << QStringList{QStringLiteral("-f"), QStringLiteral("aiff")} << QByteArray()
                          << QStringLiteral("not a RIFF WAVE file");
    // "cut" is a marker, not file content: rejects() shortens the file that ffmpeg made.
    QTest::newRow("truncated data") << QStringList{codec, QStringLiteral("pcm_s16le")} << QByteArray("cut")
                                    << QStringLiteral("truncated");
    // 44 bytes of header and 1000 of samples that claim almost 2 GiB: the
    // claim must not be what memory is taken for.
    QByteArray claim("RIFF\xE4\xFF\xFF\x7FWAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3E\0\0\0\x7D\0\0\x02\0\x10\0"
                     "data\xC0\xFF\xFF\x7F", 44);
    // 1000 bytes are 500 whole samples, so the refusal cannot come from half a sample.
    claim.append(QByteArray(1000, '\x01'));
    QTest::newRow("header claiming gigabytes") << QStringList() << claim << QStringLiteral("truncated");
    QTest::newRow("header only in part") << QStringList() << QByteArray("RIFF\x24\x7d\x00\x00WAVEfmt ", 16)
                                         << QStringLiteral("not a readable RIFF WAVE file");
    QTest::newRow("text") << QStringList() << QByteArray("0.09\n0.75\n") << QStringLiteral("not a readable RIFF WAVE");
    QTest::newRow("empty file") << QStringList() << QByteArray("") << QStringLiteral("not a readable RIFF WAVE");
    // Content is empty as in the row above; rejects() knows this row by its name and creates no
    // file.
    QTest::newRow("missing") << QStringList() << QByteArray() << QStringLiteral("no such file");
}

void TestWaveFile::rejects()
{
    QFETCH(QStringList, encoding);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    testsupport::WorkDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.wav"));
    if (!encoding.isEmpty()) {
        QVERIFY(makeTone(path, encoding));
        if (content == "cut") {
            QByteArray whole = testsupport::readAll(path);
            // The header keeps its old size while 1001 bytes go: of 32000 bytes of samples 30999
            // are left, an odd number, so the last sample is split too.
            QVERIFY(testsupport::writeAll(path, whole.left(whole.size() - 1001)));
        }
    } else if (QTest::currentDataTag() != QByteArray("missing")) {
        QVERIFY(testsupport::writeAll(path, content));
    }

    try {
        const WaveAudio wave = VadSegmenter::read_wave(path);
        QFAIL(qPrintable(QStringLiteral("accepted, %1 bytes at %2 Hz").arg(wave.pcm.size()).arg(wave.sample_rate)));
    } catch (const SegmenterError &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(reason), error.what());
        // The error has to name the file, whatever the reason.
        QVERIFY2(message.contains(path), error.what());
    }
}

QTEST_GUILESS_MAIN(TestWaveFile)
#include "tst_wavefile.moc"
