// The command line's progress lines: on a terminal the video's line fits
// the width, wide characters counted as two columns, and what ffmpeg reports
// is the last thing given up; elsewhere that report is a line of its own at
// once and again while the work goes on, never one per report.

#include "progressprinter.h"

#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// In columns the parts are 32 for the name, 24 for the step, 3, 4 and 32 for the report. With two
// spaces between parts the full line takes 103, the sum the widths in linesFitTheTerminal_data are
// chosen against.
const StatusLine burning{QStringLiteral("lecture-week-01-introduction.mp4"), QStringLiteral("burning the subtitles in"),
                         QStringLiteral("42%"), QStringLiteral("1:05"),
                         QStringLiteral("编码 04:10 / 20:00，剩余约 03:25")};

// A pipe whose read end never blocks: what the printer wrote so far.
class Pipe {
public:
    // Only the read end is made non-blocking. Once the pipe is empty, read then returns -1 and the
    // loop in lines() ends instead of waiting for the printer.
    Pipe()
    {
        m_ok = ::pipe2(m_ends, O_CLOEXEC) == 0;
        if (m_ok)
            ::fcntl(m_ends[0], F_SETFL, ::fcntl(m_ends[0], F_GETFL) | O_NONBLOCK);
    }
    // The ends start at -1, so nothing is closed when pipe2 failed.
    ~Pipe()
    {
        for (const int end : m_ends)
            if (end >= 0)
                ::close(end);
    }
    bool ok() const { return m_ok; }
    int writer() const { return m_ends[1]; }
    // Returns every complete line since the pipe was made, not only the new ones, because m_read
    // keeps growing from call to call.
    QStringList lines()
    {
        char buffer[4096];
        for (ssize_t n; (n = ::read(m_ends[0], buffer, sizeof buffer)) > 0;)
            m_read.append(buffer, int(n));
        // All bytes are decoded again on each call, so a multi-byte character split between two
        // reads still comes out whole.
        QStringList all = QString::fromUtf8(m_read).split(QLatin1Char('\n'));
        // A line only half written is dropped from this result but stays in m_read and appears
        // once its end arrives. split gives at least one element, so there is one to remove.
        all.removeLast(); // what follows the last line end
        return all;
    }

private:
    int m_ends[2] = {-1, -1};
    bool m_ok = false;
    QByteArray m_read;
};

} // namespace

class TestProgressPrinter : public QObject {
    Q_OBJECT

private slots:
    void widthsCountWideCharacters_data();
    void widthsCountWideCharacters();
    void linesFitTheTerminal_data();
    void linesFitTheTerminal();
    void reportIsOneLineNotOnePerReport();
    void reportIsToldAgainWhileTheWorkGoesOn();
    void notesAreWarnings();
};

void TestProgressPrinter::widthsCountWideCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");

    QTest::newRow("ASCII") << QStringLiteral("talk.mp4  42%") << 13;
    QTest::newRow("Chinese") << QStringLiteral("编码") << 4;
    QTest::newRow("full-width comma") << QStringLiteral("，") << 2;
    // Seven wide characters, the comma among them, make 14 columns, and the 18 ASCII ones bring
    // the sum to 32.
    QTest::newRow("status") << QStringLiteral("编码 04:10 / 20:00，剩余约 03:25") << 32;
    // Two code units but one column, as the accent is drawn over the letter.
    QTest::newRow("combining accent") << QStringLiteral("e\u0301") << 1;
    // One character stored as a surrogate pair: it counts as two columns in all, not two for each
    // half.
    QTest::newRow("emoji beyond the BMP") << QString::fromUcs4(U"\U0001F600") << 2;
}

void TestProgressPrinter::widthsCountWideCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QCOMPARE(terminalwidth(text), columns);
}

void TestProgressPrinter::linesFitTheTerminal_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");

    QTest::newRow("wide enough") << 200
                                 << QStringLiteral("lecture-week-01-introduction.mp4  burning the subtitles in  42%  1:05  "
                                                   "编码 04:10 / 20:00，剩余约 03:25");
    // Without the step the line takes 77 columns, which fits 80.
    QTest::newRow("the step goes first") << 80
                                         << QStringLiteral("lecture-week-01-introduction.mp4  42%  1:05  "
                                                           "编码 04:10 / 20:00，剩余约 03:25");
    // 77 is too wide for 75; dropping the time as well leaves 71.
    QTest::newRow("then the time spent") << 75
                                         << QStringLiteral("lecture-week-01-introduction.mp4  42%  "
                                                           "编码 04:10 / 20:00，剩余约 03:25");
    // Percent, report and gaps take 39 columns, leaving 21 for the name: ten at each end and one
    // for the ellipsis.
    QTest::newRow("then the middle of the name") << 60
                                                 << QStringLiteral("lecture-we…uction.mp4  42%  "
                                                                   "编码 04:10 / 20:00，剩余约 03:25");
    // 48 less 39 leaves 9 columns: four, the ellipsis and four.
    QTest::newRow("down to eight columns of it") << 48
                                                 << QStringLiteral("lect….mp4  42%  编码 04:10 / 20:00，剩余约 03:25");
    // Too narrow for the report: cut, never inside a wide character.
    QTest::newRow("cut before a wide character") << 40 << QStringLiteral("lecture-week-01-introduction.mp4  42%  ");
    QTest::newRow("cut at a column") << 26 << QStringLiteral("lecture-week-01-introducti");
}

void TestProgressPrinter::linesFitTheTerminal()
{
    QFETCH(int, columns);
    QFETCH(QString, expected);
    const QString line = fitline(burning, columns);
    QCOMPARE(line, expected);
    QVERIFY(terminalwidth(line) <= columns);
}

void TestProgressPrinter::reportIsOneLineNotOnePerReport()
{
    Pipe pipe;
    QVERIFY(pipe.ok());
    {
        // With false the printer writes whole lines. The interval of an hour keeps repeats out of
        // the test, and the inner scope destroys the printer before the pipe is read.
        ProgressPrinter printer(pipe.writer(), false, std::chrono::hours(1));
        printer.begin(QStringLiteral("clip.mp4"));
        printer.percent(QStringLiteral("20"));
        printer.step(QStringLiteral("burning the subtitles in"));
        for (int second = 1; second <= 50; ++second)
            printer.status(QStringLiteral("编码 00:%1 / 01:00").arg(second, 2, 10, QLatin1Char('0')));
        printer.done(QStringLiteral("wrote out.mp4"));
    }
    // begin and percent print nothing themselves: the 20% first shows with the step. Of the 50
    // reports only the first gets a line.
    QCOMPARE(pipe.lines(), (QStringList{QStringLiteral("clip.mp4: burning the subtitles in (20%)"),
                                        QStringLiteral("clip.mp4: burning the subtitles in (20%) 编码 00:01 / 01:00"),
                                        QStringLiteral("clip.mp4: wrote out.mp4")}));
}

void TestProgressPrinter::reportIsToldAgainWhileTheWorkGoesOn()
{
    Pipe pipe;
    QVERIFY(pipe.ok());
    // No call is made while the test waits, so the repeats must come from the printer itself,
    // every 50 ms.
    ProgressPrinter printer(pipe.writer(), false, 50ms);
    printer.begin(QStringLiteral("clip.mp4"));
    printer.step(QStringLiteral("burning the subtitles in"));
    printer.percent(QStringLiteral("61"));
    printer.status(QStringLiteral("编码 00:30 / 01:00，剩余约 00:20"));
    const QString told = QStringLiteral("clip.mp4: burning the subtitles in (61%) 编码 00:30 / 01:00，剩余约 00:20");
    // The same report, told again and again while nothing else is said.
    QTRY_VERIFY_WITH_TIMEOUT(pipe.lines().count(told) >= 3, 30000);
    printer.done(QStringLiteral("wrote out.mp4"));
    const QStringList lines = pipe.lines();
    // The step was announced before any percent was given, so it shows 0%.
    QCOMPARE(lines.first(), QStringLiteral("clip.mp4: burning the subtitles in (0%)"));
    QCOMPARE(lines.last(), QStringLiteral("clip.mp4: wrote out.mp4"));
    // Everything between the first and the last line must be the repeated report; the percent set
    // after the step gets no line of its own.
    QCOMPARE(lines.count(told), int(lines.size()) - 2);
}

void TestProgressPrinter::notesAreWarnings()
{
    Pipe pipe;
    QVERIFY(pipe.ok());
    {
        ProgressPrinter printer(pipe.writer(), false);
        printer.begin(QStringLiteral("broken.mp4"));
        printer.note(QStringLiteral("视频文件可能已损坏，结果已保留：ffmpeg: partial file"));
        printer.done(QStringLiteral("wrote out.mp4"));
    }
    // No step was announced, so there is no progress line, and the warning leaves the closing line
    // unchanged.
    QCOMPARE(pipe.lines(),
             (QStringList{QStringLiteral("broken.mp4: warning: 视频文件可能已损坏，结果已保留：ffmpeg: partial file"),
                          QStringLiteral("broken.mp4: wrote out.mp4")}));
}

QTEST_GUILESS_MAIN(TestProgressPrinter)
#include "tst_progressprinter.moc"
