// How a job ended, as both front ends tell it: done, cancelled (whatever a
// stopped step threw) or failed with the failure's type and message.

#include "jobend.h"
#include "joberror.h"

#include <QtTest>
#include <stdexcept>
#include <system_error>

class TestJobEnd : public QObject {
    Q_OBJECT

private slots:
    void ends_data();
    void ends();
};

void TestJobEnd::ends_data()
{
    QTest::addColumn<int>("thrown"); // 0 nothing, 1 runtime_error, 2 JobError, 3 system_error, 4 an int, 5 JobCancelled
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    const auto row = [](const char *name, int thrown, bool stopped, JobEnd::How how, const char *kind, const char *message) {
        QTest::newRow(name) << thrown << stopped << int(how) << QString::fromUtf8(kind) << QString::fromUtf8(message);
    };
    row("returned", 0, false, JobEnd::How::Done, "", "");
    // Work that finished although the stop came late is done.
    row("returned after the stop", 0, true, JobEnd::How::Done, "", "");
    row("a failure", 1, false, JobEnd::How::Failed, "std::runtime_error", "ffmpeg failed: no space");
    row("the job's own kind", 2, false, JobEnd::How::Failed, "JobError", "the video has no sound track");
    row("a system error", 3, false, JobEnd::How::Failed, "std::system_error", "cannot start: Resource temporarily unavailable");
    row("not an exception", 4, false, JobEnd::How::Failed, "int", "(no message)");
    // A stopped step fails in its own words (ffmpeg killed, a transfer
    // abandoned); the run was still cancelled.
    row("a failure after the stop", 1, true, JobEnd::How::Cancelled, "", "");
    row("not an exception after the stop", 4, true, JobEnd::How::Cancelled, "", "");
    row("cancelled", 5, true, JobEnd::How::Cancelled, "", "");
}

void TestJobEnd::ends()
{
    QFETCH(int, thrown);
    QFETCH(bool, stopped);
    QFETCH(int, how);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    std::stop_source stop;
    const JobEnd end = runtoend(stop.get_token(), [&] {
        if (stopped)
            stop.request_stop();
        switch (thrown) {
        case 1:
            throw std::runtime_error("ffmpeg failed: no space");
        case 2:
            throw JobError(QStringLiteral("the video has no sound track"));
        case 3:
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "cannot start");
        case 4:
            throw 7;
        case 5:
            stopifcancelled(stop.get_token());
        }
    });
    QCOMPARE(int(end.how), how);
    QCOMPARE(end.kind, kind);
    QCOMPARE(end.message, message);
    QCOMPARE(end.done(), how == int(JobEnd::How::Done));
    QCOMPARE(end.failed(), how == int(JobEnd::How::Failed));
    QCOMPARE(end.cancelled(), how == int(JobEnd::How::Cancelled));
}

QTEST_APPLESS_MAIN(TestJobEnd)
#include "tst_jobend.moc"
