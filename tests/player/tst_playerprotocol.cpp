// What is said to mpv and read from it, and the times between the table and
// the player, without running mpv.

#include "mpvmessage.h"
#include "mpvplayer.h"
#include "playererror.h"
#include "playertimes.h"
#include "shownsubtitles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Lets the enum be stored in a QVariant, which the test table's column and QFETCH need.
Q_DECLARE_METATYPE(MpvMessage::Kind)

class PlayerProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void commandLines();
    void readsWhatMpvSends_data();
    void readsWhatMpvSends();
    void refusesLinesThatAreNotMessages_data();
    void refusesLinesThatAreNotMessages();
    void commandLineOfMpv();
    void rowHoldingThePlayhead_data();
    void rowHoldingThePlayhead();
    void modelRowSpansAreThoseOfTheirTexts();
    void seekTargetsShowTheRowsFirstFrame();
    void playheadTexts_data();
    void playheadTexts();
    void shownSubtitlesAreWrittenWhole();
};

void PlayerProtocolTest::commandLines()
{
    // mpv takes one JSON command per line, so the only newline may be the one at the end.
    const QByteArray line = mpvcommandline({QStringLiteral("seek"), 1.005, QStringLiteral("absolute+exact")}, 42);
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);
    const QJsonObject sent = QJsonDocument::fromJson(line).object();
    // mpv repeats this number in its reply, and that is how an answer finds its command.
    QCOMPARE(sent.value(QStringLiteral("request_id")).toInt(), 42);
    const QJsonArray command = sent.value(QStringLiteral("command")).toArray();
    QCOMPARE(command.size(), 3);
    QCOMPARE(command.at(0).toString(), QStringLiteral("seek"));
    QCOMPARE(command.at(1).toDouble(), 1.005);

    // A path with quotes, a newline and Chinese stays one line.
    const QString path = QStringLiteral("/tmp/字幕 \"a\"\nb.ass");
    // JSON writes the newline in the path as an escape, so the command is not split in two, and
    // parsing it gives back the same path.
    const QByteArray added = mpvcommandline({QStringLiteral("sub-add"), path}, 1);
    QCOMPARE(added.count('\n'), 1);
    QCOMPARE(QJsonDocument::fromJson(added).object().value(QStringLiteral("command")).toArray().at(1).toString(), path);
}

void PlayerProtocolTest::readsWhatMpvSends_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<MpvMessage::Kind>("kind");
    QTest::addColumn<qint64>("requestId");
    QTest::addColumn<QString>("name"); // the event, or the property
    QTest::addColumn<QString>("text");
    // An invalid QVariant stands for a message that carries no data.
    QTest::addColumn<QVariant>("data");

    using K = MpvMessage::Kind;
    QTest::newRow("reply with data") << QByteArray(R"({"data":1.0,"request_id":5,"error":"success"})") << K::Reply
                                     << qint64(5) << QString() << QString() << QVariant(1.0);
    QTest::newRow("reply without data") << QByteArray(R"({"request_id":7,"error":"success"})") << K::Reply << qint64(7)
                                        << QString() << QString() << QVariant();
    // A command that failed is still a reply and not a parse error, so its sender gets the answer.
    QTest::newRow("failed reply") << QByteArray(R"({"request_id":8,"error":"property unavailable"})") << K::Reply
                                  << qint64(8) << QString() << QString() << QVariant();
    // Events answer no command, and their request number is 0.
    QTest::newRow("event") << QByteArray(R"({"event":"playback-restart"})") << K::Event << qint64(0)
                           << QStringLiteral("playback-restart") << QString() << QVariant();
    // The file_error becomes the message's text; the plain reason, "error", would not say why.
    QTest::newRow("end of a file that failed")
        << QByteArray(R"({"event":"end-file","reason":"error","playlist_entry_id":1,"file_error":"unrecognized file format"})")
        << K::Event << qint64(0) << QStringLiteral("end-file") << QStringLiteral("unrecognized file format") << QVariant();
    // The line break that ends mpv's log text is removed, so "no display\n" is read as "no
    // display".
    QTest::newRow("log message") << QByteArray(R"({"event":"log-message","prefix":"vo","level":"error","text":"no display\n"})")
                                 << K::Event << qint64(0) << QStringLiteral("log-message") << QStringLiteral("no display")
                                 << QVariant();
    QTest::newRow("property change") << QByteArray(R"({"event":"property-change","id":1,"name":"time-pos","data":13.1})")
                                     << K::PropertyChange << qint64(0) << QStringLiteral("time-pos") << QString()
                                     << QVariant(13.1);
    // A property without a value comes with no data field. It must still be reported, as it says
    // that the earlier value no longer holds.
    QTest::newRow("property unavailable") << QByteArray(R"({"event":"property-change","id":1,"name":"time-pos"})")
                                          << K::PropertyChange << qint64(0) << QStringLiteral("time-pos") << QString()
                                          << QVariant();
}

void PlayerProtocolTest::readsWhatMpvSends()
{
    QFETCH(QByteArray, line);
    QFETCH(MpvMessage::Kind, kind);
    QFETCH(qint64, requestId);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QVariant, data);

    const MpvMessage message = readmpvmessage(line);
    QCOMPARE(message.kind, kind);
    QCOMPARE(message.requestId, requestId);
    // The column holds the property's name for a change and the event's name otherwise, so the
    // field to compare depends on the kind. For a reply it is empty.
    QCOMPARE(kind == MpvMessage::Kind::PropertyChange ? message.name : message.event, name);
    QCOMPARE(message.text, text);
    // A null JSON value is turned into an invalid QVariant before comparing, to match the rows
    // that expect no data.
    QCOMPARE(message.data.isNull() ? QVariant() : message.data.toVariant(), data);
    // Only the exact word "success" counts, so "property unavailable" must give false.
    if (kind == MpvMessage::Kind::Reply)
        QCOMPARE(message.succeeded(), message.error == QLatin1String("success"));
}

void PlayerProtocolTest::refusesLinesThatAreNotMessages_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("not JSON") << QByteArray("AV: 00:00:01");
    QTest::newRow("an array") << QByteArray("[1,2]");
    // Good JSON, but with neither a request number nor an event there is no telling what it is.
    QTest::newRow("neither reply nor event") << QByteArray(R"({"data":1})");
    QTest::newRow("nameless event") << QByteArray(R"({"event":""})");
    // The closing brace is missing, as when only part of a line has been read.
    QTest::newRow("cut short") << QByteArray(R"({"event":"seek")");
}

void PlayerProtocolTest::refusesLinesThatAreNotMessages()
{
    QFETCH(QByteArray, line);
    try {
        // The parser throws and returns no half-filled message. QFAIL is no exception, so a line
        // that was wrongly taken is not caught below.
        readmpvmessage(line);
        QFAIL("the line was taken");
    } catch (const PlayerError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).startsWith(QStringLiteral("mpv sent ")), error.what());
    }
}

void PlayerProtocolTest::commandLineOfMpv()
{
    PlayerOptions options;
    // Default options first: with no window and no video output set, neither argument may appear
    // at all.
    QStringList arguments = mpvarguments(options);
    for (const char *wanted : {"--no-config", "--sub-ass-override=no", "--sub-scale=1", "--sub-auto=no", "--pause",
                               "--input-ipc-client=fd://0", "--audio-fallback-to-null=yes", "--keep-open=always"})
        QVERIFY2(arguments.contains(QLatin1String(wanted)), wanted);
    QVERIFY(!arguments.filter(QStringLiteral("--wid")).size());
    QVERIFY(!arguments.filter(QStringLiteral("--vo")).size());
    QVERIFY(!arguments.filter(QStringLiteral("font-size")).size());

    // The window number is passed in decimal: 0x2a00007 is 44040192 + 7 = 44040199.
    options.window = 0x2a00007;
    options.videoOutput = QStringLiteral("x11");
    arguments = mpvarguments(options);
    QVERIFY(arguments.contains(QStringLiteral("--wid=44040199")));
    QVERIFY(arguments.contains(QStringLiteral("--vo=x11")));

    // The spaces around the value must be trimmed, or mpv would be given an output name it does
    // not know.
    qputenv("ORVENDEL_PLAYER_VO", " x11 ");
    QCOMPARE(playervideooutput(), QStringLiteral("x11"));
    // Unset: GPU output where it is accelerated, else X11's, never mpv's
    // own choice, which draws nowhere with software OpenGL.
    qunsetenv("ORVENDEL_PLAYER_VO");
    QCOMPARE(playervideooutput(), QStringLiteral("gpu,x11"));

    // The sound outputs: never mpv's own list, which reaches JACK.
    QVERIFY(arguments.contains(QStringLiteral("--ao=pipewire,pulse,alsa")));
    // The variable replaces the whole list of sound outputs. The arguments are built again here
    // because the earlier list was made before it was set.
    qputenv("ORVENDEL_PLAYER_AO", "jack");
    QVERIFY(mpvarguments(options).contains(QStringLiteral("--ao=jack")));
    // Removed again, since the environment is shared by all tests in this process.
    qunsetenv("ORVENDEL_PLAYER_AO");
}

void PlayerProtocolTest::rowHoldingThePlayhead_data()
{
    QTest::addColumn<double>("seconds");
    // The row that is current now, or -1 for none.
    QTest::addColumn<int>("preferred");
    QTest::addColumn<int>("row");

    // The expected row is an index into the list in the test itself, with -1 when no row holds the
    // time.
    QTest::newRow("inside the first") << 0.5 << -1 << 0;
    // A span includes its start and not its end: at 2.0 the first row, 0 to 2, is over and the
    // second, 2 to 4, has begun.
    QTest::newRow("its end belongs to the next") << 2.0 << -1 << 1;
    QTest::newRow("a gap") << 4.5 << -1 << -1;
    // 6.5 lies in row 3 (6 to 8) and in row 4 (6 to 7). Without a preference the lower index wins;
    // with 4 preferred, the selection stays where it is.
    QTest::newRow("overlap: the first") << 6.5 << -1 << 3;
    QTest::newRow("overlap: the current one stays") << 6.5 << 4 << 4;
    // The preference counts only if that row holds the time. Row 4 does not hold 0.5, so the
    // search falls back to row 0.
    QTest::newRow("current elsewhere") << 0.5 << 4 << 0;
    // That row's start has the letter O in place of a zero, so it has no span, although its end, 9
    // s, would read.
    QTest::newRow("a row that does not read holds nothing") << 8.5 << -1 << -1;
    QTest::newRow("a reversed row holds nothing") << 10.5 << -1 << -1;
    QTest::newRow("before everything") << -1.0 << -1 << -1;
}

void PlayerProtocolTest::rowHoldingThePlayhead()
{
    QFETCH(double, seconds);
    QFETCH(int, preferred);
    QFETCH(int, row);
    const SubtitleRows rows = {
        {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("a")},
        {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:04.00"), QStringLiteral("b")},
        {QStringLiteral("00:00:05.00"), QStringLiteral("00:00:05.50"), QStringLiteral("c")},
        {QStringLiteral("00:00:06.00"), QStringLiteral("00:00:08.00"), QStringLiteral("d")},
        {QStringLiteral("00:00:06.00"), QStringLiteral("00:00:07.00"), QStringLiteral("e")},
        {QStringLiteral("00:00:O8.00"), QStringLiteral("00:00:09.00"), QStringLiteral("f")},
        {QStringLiteral("00:00:11.00"), QStringLiteral("00:00:10.00"), QStringLiteral("g")},
    };
    // There is one span for each row, including rows that cannot be read, so that an index into
    // the spans is also the row's number in the table.
    const QVector<RowSpan> spans = rowspans(rows);
    QCOMPARE(spans.size(), rows.size());
    QCOMPARE(rowholding(spans, seconds, preferred), row);
}

// A model row's span is read from its times as the table shows them: the
// same as from its texts.
void PlayerProtocolTest::modelRowSpansAreThoseOfTheirTexts()
{
    // The texts cover a comma, a single decimal, a letter O, an empty end and reversed times.
    // 8.004 to 8.001 is reversed in milliseconds only: both are 8.00 in hundredths.
    QVector<TimedRow> rows;
    for (const auto &[start, end] : std::initializer_list<std::pair<const char *, const char *>>{
             {"00:00:01.00", "00:00:02.00"}, {"00:00:03,567", "0:00:04.5"}, {"00:00:08.004", "00:00:08.001"},
             {"00:00:09.00", "00:00:08.00"}, {"00:00:O1.00", "00:00:02.00"}, {"01:02:03.45", ""}})
        rows.append(timedrow({QString::fromLatin1(start), QString::fromLatin1(end), QStringLiteral("t")}));
    // Times set as milliseconds (a drag), on and between the hundredths.
    for (const auto &[start, end] : std::initializer_list<std::pair<qint64, qint64>>{{1234, 1235}, {1995, 2004}, {0, 4}, {5, 4}}) {
        // Set directly, without going through a text, so finer values than the table shows can
        // occur, such as 5 ms to 4 ms.
        TimedRow timed;
        timed.startMs = start;
        timed.endMs = end;
        rows.append(timed);
    }
    for (const TimedRow &timed : rows) {
        // The reference way: the times are first written as the table's texts and then read back.
        // The model's shortcut must give the same answer without that detour.
        const RowSpan fromTexts = rowspans({subtitlerow(timed)}).at(0);
        const RowSpan fromModel = rowspan(timed);
        const QString row = subtitlerow(timed).start_time + QLatin1Char(' ') + subtitlerow(timed).end_time;
        QVERIFY2(fromModel.valid == fromTexts.valid, qPrintable(row));
        // Start and end mean something only for a valid span. They are compared exactly, as even a
        // tiny difference could put the playhead in another row at a boundary.
        if (fromTexts.valid) {
            QVERIFY2(fromModel.start == fromTexts.start, qPrintable(row));
            QVERIFY2(fromModel.end == fromTexts.end, qPrintable(row));
        }
    }
}

void PlayerProtocolTest::seekTargetsShowTheRowsFirstFrame()
{
    // mpv shows the first frame from 5 ms before its target on: a frame
    // right at the start is shown, one just before it is not.
    for (const double start : {0.0, 1.0, 13.07, 3599.99}) {
        // The three checks hold the target between 4.99 and 5 ms after the start: for 1.0, from
        // just over 1.00499 to 1.005. A larger offset would skip a frame right at the start, and a
        // smaller one could show the frame before.
        const double target = seektarget(start);
        QVERIFY(target - 0.005 <= start);
        QVERIFY(target - 0.005 > start - 0.00001);
        QVERIFY(target > start);
    }
}

void PlayerProtocolTest::playheadTexts_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("label");
    // The text for a table cell is the position alone; the label adds the duration.
    QTest::addColumn<QString>("cell");

    QTest::newRow("start") << 0.0 << 4.0 << QStringLiteral("00:00:00.00 / 00:00:04.00") << QStringLiteral("00:00:00.00");
    // Rounding would give 13.07 and 00:01:01.00, a time that has not been reached. Cutting gives
    // 13.06 and, for 60.999, one minute and 0.99.
    QTest::newRow("cut, not rounded") << 13.0667 << 60.999 << QStringLiteral("00:00:13.06 / 00:01:00.99")
                                      << QStringLiteral("00:00:13.06");
    // A plain cut would give 13.09 here, because the double lies just under 13.10. Such a tiny
    // shortfall must be forgiven while 13.0667 is still cut.
    QTest::newRow("a hundredth that is a hair under") << 13.099999999 << 3600.0
                                                      << QStringLiteral("00:00:13.10 / 01:00:00.00")
                                                      << QStringLiteral("00:00:13.10");
    // A position slightly before zero must not give a minus sign or wrap round.
    QTest::newRow("negative is the start") << -0.02 << 0.0 << QStringLiteral("00:00:00.00 / 00:00:00.00")
                                           << QStringLiteral("00:00:00.00");
}

void PlayerProtocolTest::playheadTexts()
{
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(QString, label);
    QFETCH(QString, cell);
    QCOMPARE(positiontext(position, duration), label);
    QCOMPARE(playheadtext(position), cell);
}

void PlayerProtocolTest::shownSubtitlesAreWrittenWhole()
{
    // Kept outside the block, so that the path can still be checked once the object is gone.
    QString path;
    {
        ShownSubtitles shown;
        path = shown.path();
        // The path is fixed from the start, but no file exists until the first write().
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(shown.write(QStringLiteral("[Script Info]\n字幕\n")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("[Script Info]\n字幕\n"));
        // The mask keeps the read permissions of group and others, and neither may be set: only
        // the owner can read the subtitles.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        QVERIFY(!shown.write(QStringLiteral("[Script Info]\n字幕\n"))); // the same: not written again
        // A changed document is written and reported with true. That result tells a caller whether
        // there is anything for mpv to read again.
        QVERIFY(shown.write(QStringLiteral("[Script Info]\n")));
        QCOMPARE(shown.document(), QStringLiteral("[Script Info]\n"));
    }
    // The destructor removes the file and also the folder that held it.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
}

// Runs with a QCoreApplication: the messages, times and files tested here need no display.
QTEST_GUILESS_MAIN(PlayerProtocolTest)
#include "tst_playerprotocol.moc"
