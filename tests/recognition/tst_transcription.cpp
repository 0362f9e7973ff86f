// The pool of transcription workers over a scripted recognizer: the split of
// the segments, the progress values, the retries and their pauses, and one
// entry per segment whatever the order of finishing.
#include "fixtures.h"
#include "transcription.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QtTest>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

Q_DECLARE_METATYPE(WorkerRange)

namespace {

QByteArray segmentBody(int index)
{
    return "RIFF segment " + QByteArray::number(index);
}

// Undoes segmentBody(): the prefix is 13 characters, so "RIFF segment 7" leaves "7". A body
// without a number would give 0 and be taken for segment 0.
int segmentOf(const QByteArray &body)
{
    return body.mid(QByteArray("RIFF segment ").size()).toInt();
}

AttemptOutcome success(const QString &text)
{
    AttemptOutcome outcome;
    outcome.has_text = true;
    outcome.text = text;
    outcome.reply = QJsonValue(text);
    return outcome;
}

// A failed attempt may still carry a JSON reply, for instance when the service answers but gives
// no text. The tests mix both kinds, since both have to be retried.
AttemptOutcome failure(bool withJsonReply)
{
    AttemptOutcome outcome;
    outcome.failure = QStringLiteral("scripted failure");
    if (withJsonReply)
        outcome.reply = QJsonValue(QStringLiteral("busy"));
    return outcome;
}

// Answers each segment from its script, then with "text <index>". Records
// every attempt and the thread that made it.
class ScriptedRecognizer : public Recognizer {
public:
    // Outcomes are taken from the front, one per attempt. Whatever is left at the end was not
    // asked for.
    std::map<int, QList<AttemptOutcome>> scripts;
    std::function<void(int segment)> beforeAnswer; // may block, runs outside the lock
    // Segments whose attempts end in an exception instead of an outcome.
    std::set<int> throwFor;

    // Called by several workers at once. The segment is known only from the bytes of the body, so
    // a worker that sent the wrong file would get the wrong text back.
    AttemptOutcome transcribeone(const QByteArray &body) override
    {
        const int segment = segmentOf(body);
        // Runs before the lock is taken, so that a segment held back here does not keep the others
        // from answering. It is read without a lock and therefore has to be set before the workers
        // start.
        if (beforeAnswer)
            beforeAnswer(segment);
        const std::lock_guard<std::mutex> guard(m_lock);
        // Counted before the throw below, so an attempt that breaks down is counted as well.
        m_attempts[segment] += 1;
        m_threads[segment] = std::this_thread::get_id();
        if (throwFor.count(segment) != 0)
            throw std::runtime_error("scripted breakdown");
        // operator[] inserts an empty list for a segment without a script. That changes the map,
        // so the access has to stay under the lock.
        QList<AttemptOutcome> &script = scripts[segment];
        if (!script.isEmpty())
            return script.takeFirst();
        return success(QStringLiteral("text %1").arg(segment));
    }

    // A segment that was not asked about gives 0, which unreadableSegment() depends on. find() is
    // used because operator[] would insert and is not available on a const map.
    int attempts(int segment) const
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_attempts.find(segment);
        return found == m_attempts.end() ? 0 : found->second;
    }
    std::map<int, std::thread::id> threads() const
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_threads;
    }

private:
    mutable std::mutex m_lock;
    std::map<int, int> m_attempts;
    std::map<int, std::thread::id> m_threads;
};

// Collects what the workers send and ask for, from any thread.
struct Recorder {
    std::mutex lock;
    QStringList progress;
    QList<qint64> pauses;
    std::function<void()> onProgress; // called under `lock`

    ProgressSink sink()
    {
        return [this](const QString &percent) {
            const std::lock_guard<std::mutex> guard(lock);
            progress.append(percent);
            if (onProgress)
                onProgress();
        };
    }
    // Notes the requested pause and returns at once. The tests can check the pauses without
    // spending the time: ten retries would otherwise wait 3 s.
    Sleeper sleeper()
    {
        return [this](std::chrono::milliseconds duration) {
            const std::lock_guard<std::mutex> guard(lock);
            pauses.append(qint64(duration.count()));
        };
    }
};

// Writes wavcache/0.wav, wavcache/1.wav and so on below the current folder, so the caller creates
// its WorkDir first. The returned names lack the folder, which transcribeall() has to add.
QStringList makeSegments(int count)
{
    QDir().mkpath(QStringLiteral("wavcache"));
    QStringList wavlist;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1.wav").arg(i);
        testsupport::writeAll(QStringLiteral("wavcache/") + name, segmentBody(i));
        wavlist.append(name);
    }
    return wavlist;
}

QStringList numbers(std::initializer_list<int> values)
{
    QStringList texts;
    for (const int value : values)
        texts.append(QString::number(value));
    return texts;
}

} // namespace

class TestTranscription : public QObject {
    Q_OBJECT

private slots:
    void partition_data();
    void partition();
    void progressAndEntries_data();
    void progressAndEntries();
    void entriesFollowFinishingOrder();
    void thirdRetrySucceeds();
    void everyAttemptFails();
    void unreadableSegment();
    void secondJobStartsFromTwenty();
    void workerBreakdownReachesCaller();
};

void TestTranscription::partition_data()
{
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("size"); // of every range but the last
    QTest::addColumn<WorkerRange>("last");

    // With no segments there are no ranges. partition() returns before it looks at size and last,
    // so their values in this row do not matter.
    QTest::newRow("0") << 0 << 0 << 0 << WorkerRange{};
    QTest::newRow("1") << 1 << 1 << 1 << WorkerRange{0, 1};
    QTest::newRow("6") << 6 << 6 << 1 << WorkerRange{5, 6};
    QTest::newRow("7") << 7 << 7 << 1 << WorkerRange{6, 7};
    QTest::newRow("14") << 14 << 14 << 1 << WorkerRange{13, 14};
    // From 14 to 15 segments the range size goes from 1 to 2, and the workers drop from 14 to 8.
    // Seven ranges of two cover 0 to 13, and the last one holds segment 14 alone.
    QTest::newRow("15") << 15 << 8 << 2 << WorkerRange{14, 15};
    QTest::newRow("16") << 16 << 8 << 2 << WorkerRange{14, 16};
    QTest::newRow("17") << 17 << 9 << 2 << WorkerRange{16, 17};
    QTest::newRow("21") << 21 << 11 << 2 << WorkerRange{20, 21};
    QTest::newRow("22") << 22 << 11 << 2 << WorkerRange{20, 22};
    // The next step in size: 22 segments are eleven ranges of two, 23 are seven ranges of three
    // and a last one of two.
    QTest::newRow("23") << 23 << 8 << 3 << WorkerRange{21, 23};
    QTest::newRow("24") << 24 << 8 << 3 << WorkerRange{21, 24};
    // Eight ranges of 12 cover 96 segments, and the ninth takes the remaining four.
    QTest::newRow("100") << 100 << 9 << 12 << WorkerRange{96, 100};
}

void TestTranscription::partition()
{
    QFETCH(int, segments);
    QFETCH(int, workers);
    QFETCH(int, size);
    QFETCH(WorkerRange, last);

    const QList<WorkerRange> ranges = workerRanges(segments);
    QCOMPARE(ranges.size(), workers);
    // last() must not be called on an empty list.
    if (workers == 0)
        return;
    QCOMPARE(ranges.last(), last);
    // Carries the end of one range to the start of the next. As end is exclusive, equality means
    // neither gap nor overlap, and the final comparison shows that the last segment is covered.
    int next = 0;
    for (int k = 0; k < ranges.size(); ++k) {
        QCOMPARE(ranges.at(k).start, next);
        if (k + 1 < ranges.size())
            QCOMPARE(ranges.at(k).end - ranges.at(k).start, size);
        next = ranges.at(k).end;
    }
    QCOMPARE(next, segments);
}

void TestTranscription::progressAndEntries_data()
{
    // The values rise from 20 towards 60. With 1 or 4 segments the last one is 60, while in the
    // other rows it stays at 59.
    QTest::addColumn<int>("segments");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("0") << 0 << QStringList{};
    QTest::newRow("1") << 1 << numbers({60});
    QTest::newRow("3") << 3 << numbers({33, 46, 59});
    QTest::newRow("4") << 4 << numbers({30, 40, 50, 60});
    QTest::newRow("7") << 7 << numbers({25, 30, 36, 42, 47, 53, 59});
    QTest::newRow("15") << 15 << numbers({22, 24, 27, 30, 32, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59});
    QTest::newRow("17") << 17 << numbers({22, 24, 26, 29, 31, 33, 36, 38, 40, 43, 45, 47, 50, 52, 54, 57, 59});
    // Many neighbours are equal here. A value is sent for each finished segment, even when the
    // number has not changed.
    QTest::newRow("100") << 100
                         << numbers({20, 20, 20, 21, 21, 21, 22, 22, 23, 23, 23, 24, 24, 25, 25, 25, 26, 26, 27, 27,
                                     27, 28, 28, 29, 29, 29, 30, 30, 31, 31, 31, 32, 32, 33, 33, 33, 34, 34, 35, 35,
                                     35, 36, 36, 37, 37, 37, 38, 38, 39, 39, 39, 40, 40, 41, 41, 41, 42, 42, 43, 43,
                                     43, 44, 44, 45, 45, 45, 46, 46, 47, 47, 47, 48, 48, 49, 49, 49, 50, 50, 51, 51,
                                     51, 52, 52, 53, 53, 53, 54, 54, 55, 55, 55, 56, 56, 57, 57, 57, 58, 58, 59, 59});
}

void TestTranscription::progressAndEntries()
{
    QFETCH(int, segments);
    QFETCH(QStringList, values);
    testsupport::WorkDir dir;
    const QStringList wavlist = makeSegments(segments);

    ScriptedRecognizer recognizer;
    Recorder recorder;
    const QList<TranscriptEntry> entries = transcribeall(wavlist, recognizer, recorder.sink(), recorder.sleeper());

    // The workers finish in any order, yet the values have to arrive in exactly this sequence.
    // They depend on how many segments are done, not on which, and two workers must not send
    // theirs in swapped order.
    QCOMPARE(recorder.progress, values);
    // One pause of 200 ms per segment and none of 300, since no attempt failed. All are equal, so
    // the order between workers does not matter.
    QCOMPARE(recorder.pauses, QVector<qint64>(segments, 200).toList());

    // One entry per segment, each with its own text.
    QCOMPARE(entries.size(), segments);
    // The number of entries alone would not show a segment entered twice in place of a missing
    // one; the distinct indexes do.
    QSet<int> seen;
    for (const TranscriptEntry &entry : entries) {
        QCOMPARE(entry.voicetext, QStringLiteral("text %1").arg(entry.index));
        seen.insert(entry.index);
    }
    QCOMPARE(seen.size(), segments);

    // Each range was worked by a thread of its own, one attempt per segment.
    const std::map<int, std::thread::id> threads = recognizer.threads();
    QCOMPARE(int(threads.size()), segments);
    std::set<std::thread::id> distinct;
    for (const WorkerRange &range : workerRanges(segments)) {
        const std::thread::id worker = threads.at(range.start);
        // insert() reports false for an id already present, which means one thread worked two
        // ranges. An id may be used again once its thread has been joined, so this also relies on
        // no worker being joined before the last one has started.
        QVERIFY(distinct.insert(worker).second);
        for (int i = range.start; i < range.end; ++i) {
            QVERIFY(threads.at(i) == worker);
            QCOMPARE(recognizer.attempts(i), 1);
        }
    }
    QCOMPARE(int(distinct.size()), workerRanges(segments).size());
}

void TestTranscription::entriesFollowFinishingOrder()
{
    // Segment s answers only once the segments before it in `order` are done.
    testsupport::WorkDir dir;
    const QStringList wavlist = makeSegments(3);
    // This order works only if each of the three segments has its own worker. Were 0 and 2 worked
    // one after the other by the same thread, 0 would wait for a segment that cannot start.
    const QList<int> order = {2, 0, 1};

    std::mutex gateLock;
    std::condition_variable gate;
    int finished = 0;
    // Set by a worker and checked later on the test's own thread, because a QVERIFY inside the
    // callback would only return from the callback.
    bool stuck = false;

    Recorder recorder;
    // Counts a segment when its progress is sent, not when the recognizer answers. The next one is
    // released only then, so an entry has to be stored no later than its progress for the order
    // below to hold. The recorder's lock is held here and gateLock is taken second; the waiting
    // side takes gateLock alone, so the two cannot block each other.
    recorder.onProgress = [&] {
        const std::lock_guard<std::mutex> guard(gateLock);
        ++finished;
        gate.notify_all();
    };
    ScriptedRecognizer recognizer;
    recognizer.beforeAnswer = [&](int segment) {
        std::unique_lock<std::mutex> guard(gateLock);
        // Segment 2 has turn 0 and passes at once. Segment 0 has turn 1 and waits for one finished
        // segment, and segment 1 has turn 2 and waits for two.
        const int turn = int(order.indexOf(segment));
        // Only a guard against a hang if the pool were broken, not a timing check.
        if (!gate.wait_for(guard, std::chrono::minutes(2), [&] { return finished >= turn; }))
            stuck = true;
    };

    const QList<TranscriptEntry> entries = transcribeall(wavlist, recognizer, recorder.sink(), recorder.sleeper());
    QVERIFY(!stuck);
    QCOMPARE(entries, (QList<TranscriptEntry>{{2, QStringLiteral("text 2")},
                                              {0, QStringLiteral("text 0")},
                                              {1, QStringLiteral("text 1")}}));
    QCOMPARE(recorder.progress, numbers({33, 46, 59}));
}

void TestTranscription::thirdRetrySucceeds()
{
    testsupport::WorkDir dir;
    const QStringList wavlist = makeSegments(1);
    ScriptedRecognizer recognizer;
    // The fifth outcome is there to show that asking stops at the first text.
    recognizer.scripts[0] = {failure(false), failure(true), failure(false), success(QStringLiteral("第三次")),
                             success(QStringLiteral("never asked"))};
    Recorder recorder;
    const QList<TranscriptEntry> entries = transcribeall(wavlist, recognizer, recorder.sink(), recorder.sleeper());

    QCOMPARE(entries, (QList<TranscriptEntry>{{0, QStringLiteral("第三次")}}));
    QCOMPARE(recognizer.attempts(0), 4);
    // A pause of 300 follows each of the three failures, and 200 follows the finished segment. The
    // four attempts still send a single progress value.
    QCOMPARE(recorder.pauses, (QList<qint64>{300, 300, 300, 200}));
    QCOMPARE(recorder.progress, numbers({60}));
}

void TestTranscription::everyAttemptFails()
{
    // Segment 1 of three never gets a text; the others are not held up.
    testsupport::WorkDir dir;
    const QStringList wavlist = makeSegments(3);
    ScriptedRecognizer recognizer;
    // Eleven failures are the first attempt and ten retries. The success appended as the twelfth
    // must stay unused, which the count of 11 attempts below confirms.
    for (int i = 0; i < 11; ++i)
        recognizer.scripts[1].append(failure(i % 2 == 0));
    recognizer.scripts[1].append(success(QStringLiteral("too late")));
    Recorder recorder;
    const QList<TranscriptEntry> entries = transcribeall(wavlist, recognizer, recorder.sink(), recorder.sleeper());

    QCOMPARE(recognizer.attempts(1), 11);
    QCOMPARE(recognizer.attempts(0), 1);
    QCOMPARE(recognizer.attempts(2), 1);
    QCOMPARE(entries.size(), 3);
    // A segment given up on keeps its entry with an empty text, so the caller still gets one entry
    // per segment.
    QVERIFY(entries.contains(TranscriptEntry{1, QString()}));
    QCOMPARE(recorder.progress, numbers({33, 46, 59}));
    // Ten, not eleven: after the last failure there is no further try to wait for, only the 200
    // that closes each segment. The pauses are counted rather than compared as a list because the
    // workers' pauses may interleave.
    QCOMPARE(recorder.pauses.count(300), 10);
    QCOMPARE(recorder.pauses.count(200), 3);
    QCOMPARE(recorder.pauses.size(), 13);
}

void TestTranscription::unreadableSegment()
{
    // 1.wav is a folder: opening it for reading fails.
    testsupport::WorkDir dir;
    const QStringList wavlist = makeSegments(3);
    // The file has to go first, since a folder cannot be created under a name that is taken.
    QVERIFY(QFile::remove(QStringLiteral("wavcache/1.wav")));
    QVERIFY(QDir().mkpath(QStringLiteral("wavcache/1.wav")));
    ScriptedRecognizer recognizer;
    Recorder recorder;
    const QList<TranscriptEntry> entries = transcribeall(wavlist, recognizer, recorder.sink(), recorder.sleeper());

    // Without a body the recognizer is not asked and nothing is retried. The segment still gets
    // its empty entry, its progress value and its pause of 200.
    QCOMPARE(recognizer.attempts(1), 0);
    QCOMPARE(entries.size(), 3);
    QVERIFY(entries.contains(TranscriptEntry{1, QString()}));
    QVERIFY(entries.contains(TranscriptEntry{0, QStringLiteral("text 0")}));
    QVERIFY(entries.contains(TranscriptEntry{2, QStringLiteral("text 2")}));
    QCOMPARE(recorder.progress, numbers({33, 46, 59}));
    QCOMPARE(recorder.pauses, QVector<qint64>(3, 200).toList());
}

void TestTranscription::secondJobStartsFromTwenty()
{
    testsupport::WorkDir dir;
    const QStringList wavlist = makeSegments(3);
    // Recognizer and recorder are new for each job, so only state kept inside the pool could carry
    // over. A count of finished segments that survived the first job would make the second start
    // above 33.
    for (int job = 0; job < 2; ++job) {
        ScriptedRecognizer recognizer;
        Recorder recorder;
        QCOMPARE(transcribeall(wavlist, recognizer, recorder.sink(), recorder.sleeper()).size(), 3);
        QCOMPARE(recorder.progress, numbers({33, 46, 59}));
    }
}

void TestTranscription::workerBreakdownReachesCaller()
{
    // The client never throws, but should anything inside a worker do so, it
    // reaches the job's thread after every worker has ended.
    testsupport::WorkDir dir;
    const QStringList wavlist = makeSegments(3);
    ScriptedRecognizer recognizer;
    recognizer.throwFor = {1};
    Recorder recorder;
    QVERIFY_EXCEPTION_THROWN(transcribeall(wavlist, recognizer, recorder.sink(), recorder.sleeper()),
                             std::runtime_error);
    // The other two segments are finished in spite of the exception. Only they send progress,
    // which leaves two values instead of three.
    QCOMPARE(recognizer.attempts(0), 1);
    QCOMPARE(recognizer.attempts(2), 1);
    QCOMPARE(recorder.progress.size(), 2);
}

QTEST_GUILESS_MAIN(TestTranscription)
#include "tst_transcription.moc"
