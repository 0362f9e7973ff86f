// The recovery file written on a thread of its own: the table handed in is
// the one written, whatever the model does meanwhile; of tables handed in
// while a write runs the newest wins; a failure comes back with its message;
// nothing handed in is lost when the writer goes.

#include "recoverywriter.h"

#include "fixtures.h"
#include "recoveryfile.h"
#include "subtitlerows.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(RecoverySnapshot)

namespace {

using subtitlerows::describe;
using subtitlerows::timed;

QVector<TimedRow> table(int count, const QString &text)
{
    QVector<TimedRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append(timed(i * 2000, i * 2000 + 1500, text + QString::number(i)));
    return rows;
}

} // namespace

class TestRecoveryWriter : public QObject {
    Q_OBJECT

private slots:
    void cellsAsTheyStood_data();
    void cellsAsTheyStood();
    void theTableHandedInIsWritten();
    void newestWins();
    void failureIsTold();
    void nothingIsLostWhenTheWriterGoes();
};

void TestRecoveryWriter::cellsAsTheyStood_data()
{
    QTest::addColumn<RecoverySnapshot>("snapshot");
    QTest::addColumn<QStringList>("rows");

    TimedRow unread = timed(0, 2000, QStringLiteral("读不出的开始"));
    unread.startUnread = true;
    unread.startTyped = QStringLiteral("0:0x");
    const QVector<TimedRow> rows = {timed(1000, 2500, QStringLiteral("第一行")), unread};
    const auto snapshot = [&rows](int row, int column, const QString &text) {
        return RecoverySnapshot{QString(), rows, false, row, column, text};
    };
    const QStringList stood = {QStringLiteral("00:00:01.00|00:00:02.50|第一行"), QStringLiteral("0:0x|00:00:02.00|读不出的开始")};
    QTest::newRow("nothing typed") << snapshot(-1, -1, QString()) << stood;
    QTest::newRow("a text typed") << snapshot(0, 2, QStringLiteral("第一行，改"))
                                  << QStringList{QStringLiteral("00:00:01.00|00:00:02.50|第一行，改"), stood.at(1)};
    QTest::newRow("a time typed") << snapshot(1, 0, QStringLiteral("00:00:0"))
                                  << QStringList{stood.at(0), QStringLiteral("00:00:0|00:00:02.00|读不出的开始")};
    QTest::newRow("a row gone since") << snapshot(5, 2, QStringLiteral("x")) << stood;
    QTest::newRow("an empty table") << RecoverySnapshot{} << QStringList{};
}

void TestRecoveryWriter::cellsAsTheyStood()
{
    QFETCH(RecoverySnapshot, snapshot);
    QFETCH(QStringList, rows);
    QCOMPARE(describe(rowsOf(snapshot)), rows);
}

// The model goes on changing its rows; the file holds them as handed in.
void TestRecoveryWriter::theTableHandedInIsWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("recovery.ass"));
    QVector<TimedRow> rows = table(2000, QStringLiteral("原来的第"));
    const QStringList handed = describe(rowsOf({file, rows}));
    RecoveryWriter writer;
    QSignalSpy written(&writer, &RecoveryWriter::written);
    const quint64 number = writer.write({file, rows, false});
    for (TimedRow &row : rows)
        row.text = QStringLiteral("改过");
    rows.remove(0, 1000);
    writer.wait();
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().at(0).value<quint64>(), number);
    QCOMPARE(written.first().at(1).toString(), QString());
    QCOMPARE(describe(RecoveryFile::load(file)), handed);
    QVERIFY(RecoveryFile::read(file).needsAttention());
}

// Tables handed in while one is written: the newest is the file, and its
// outcome comes last; an older one may give way unwritten.
void TestRecoveryWriter::newestWins()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("recovery.ass"));
    RecoveryWriter writer;
    QSignalSpy written(&writer, &RecoveryWriter::written);
    quint64 last = 0;
    for (int i = 0; i < 5; ++i)
        last = writer.write({file, table(20000, QStringLiteral("第%1次的第").arg(i)), i == 4});
    writer.wait();
    QVERIFY(!written.isEmpty());
    QCOMPARE(written.last().at(0).value<quint64>(), last);
    for (int i = 1; i < written.size(); ++i)
        QVERIFY(written.at(i).at(0).value<quint64>() > written.at(i - 1).at(0).value<quint64>());
    QCOMPARE(describe(RecoveryFile::load(file)), describe(rowsOf({file, table(20000, QStringLiteral("第4次的第"))})));
    QVERIFY(!RecoveryFile::read(file).needsAttention()); // the newest was exported
    // Nothing more comes once waited for.
    const int told = written.size();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(written.size(), told);
}

void TestRecoveryWriter::failureIsTold()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("gone/recovery.ass"));
    RecoveryWriter writer;
    QSignalSpy written(&writer, &RecoveryWriter::written);
    writer.write({file, table(3, QStringLiteral("行")), false});
    // Told through the event loop too, not only to wait().
    QTRY_COMPARE(written.size(), 1);
    const QString error = written.first().at(1).toString();
    QVERIFY2(error.contains(file), qPrintable(error));
    QVERIFY(!QFileInfo::exists(file));

    // The next table goes on as before.
    const QString good = dir.filePath(QStringLiteral("recovery.ass"));
    writer.write({good, table(3, QStringLiteral("行")), false});
    writer.wait();
    QCOMPARE(written.last().at(1).toString(), QString());
    QCOMPARE(RecoveryFile::load(good).size(), 3);
}

void TestRecoveryWriter::nothingIsLostWhenTheWriterGoes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("recovery.ass"));
    {
        RecoveryWriter writer;
        writer.write({file, table(20000, QStringLiteral("先的第")), false});
        writer.write({file, table(3, QStringLiteral("后的第")), false});
    }
    QCOMPARE(describe(RecoveryFile::load(file)), describe(rowsOf({file, table(3, QStringLiteral("后的第"))})));
}

QTEST_GUILESS_MAIN(TestRecoveryWriter)
#include "tst_recoverywriter.moc"
