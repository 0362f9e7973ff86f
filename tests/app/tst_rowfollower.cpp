// The table's current row and the playhead, without a player: a row the
// user picks is announced, the playhead's row becomes current without
// taking the keyboard from a cell being typed into, and the table scrolls
// to it only while the user leaves the scrolling alone.

#include "rowfollower.h"
#include "screenkeeper.h"
#include "subtitletable.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include "tablecells.h"
#include <QtTest>

namespace {

constexpr int kPatience = 60000;

// Sixty rows of a second each, from 00:00:00.
SubtitleRows minuteOfRows()
{
    SubtitleRows rows;
    for (int second = 0; second < 60; ++second)
        rows.append({QStringLiteral("00:00:%1.00").arg(second, 2, 10, QLatin1Char('0')),
                     QStringLiteral("00:%1:%2.00").arg((second + 1) / 60, 2, 10, QLatin1Char('0')).arg((second + 1) % 60, 2, 10, QLatin1Char('0')),
                     QStringLiteral("第 %1 行").arg(second)});
    return rows;
}

bool rowInView(QTableView &table, int row)
{
    const QRect cell = table.visualRect(table.model()->index(row, 0));
    return cell.isValid() && table.viewport()->rect().contains(cell);
}

} // namespace

class RowFollowerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pickedRowsAreAnnouncedFollowedOnesAreNot();
    void playheadRowBecomesCurrentAndInView();
    void userScrollingIsLeftAlone();
    void cellBeingTypedIntoKeepsTheKeyboard();

private:
    std::unique_ptr<QTableView> m_widget;
    std::unique_ptr<SubtitleTable> m_table;
    std::unique_ptr<RowFollower> m_follower;
};

void RowFollowerTest::init()
{
    m_widget = std::make_unique<QTableView>();
    m_widget->resize(500, 300);
    m_table = std::make_unique<SubtitleTable>(m_widget.get());
    m_table->fill(minuteOfRows());
    m_follower = std::make_unique<RowFollower>(m_table.get());
    m_follower->setactive(true);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QVERIFY(!rowInView(*m_widget, 40));
}

void RowFollowerTest::cleanup()
{
    m_follower.reset();
    m_table.reset();
    m_widget.reset();
}

void RowFollowerTest::pickedRowsAreAnnouncedFollowedOnesAreNot()
{
    tablecells::setCurrent(m_widget.get(), 0, 0);
    m_widget->setFocus();
    QSignalSpy picked(m_follower.get(), &RowFollower::picked);
    QTest::keyClick(m_widget.get(), Qt::Key_Down);
    QCOMPARE(tablecells::currentRow(m_widget.get()), 1);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 1);

    // Another column of the same row is no new pick.
    QTest::keyClick(m_widget.get(), Qt::Key_Right);
    QCOMPARE(picked.size(), 1);

    m_follower->follow(5.5);
    QCOMPARE(tablecells::currentRow(m_widget.get()), 5);
    QCOMPARE(picked.size(), 1);

    // Inactive (the window closed): picks go unannounced.
    m_follower->setactive(false);
    QTest::keyClick(m_widget.get(), Qt::Key_Down);
    QCOMPARE(picked.size(), 1);
}

void RowFollowerTest::playheadRowBecomesCurrentAndInView()
{
    tablecells::setCurrent(m_widget.get(), 3, 2);
    m_follower->follow(40.2);
    QCOMPARE(tablecells::currentRow(m_widget.get()), 40);
    QCOMPARE(m_widget->currentIndex().column(), 2);
    QVERIFY(rowInView(*m_widget, 40));

    // A gap or a moment past every row leaves the current row.
    m_follower->follow(75.0);
    QCOMPARE(tablecells::currentRow(m_widget.get()), 40);

    // An edited time counts at once.
    QVERIFY(m_table->editcell(50, 0, QStringLiteral("00:01:10.00")));
    QVERIFY(m_table->editcell(50, 1, QStringLiteral("00:01:20.00")));
    QVERIFY(m_table->edited());
    m_follower->follow(75.0);
    QCOMPARE(tablecells::currentRow(m_widget.get()), 50);
}

void RowFollowerTest::userScrollingIsLeftAlone()
{
    tablecells::setCurrent(m_widget.get(), 0, 0);
    QScrollBar *bar = m_widget->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd); // the user scrolls
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);

    m_follower->follow(45.5);
    QCOMPARE(tablecells::currentRow(m_widget.get()), 45);
    QCOMPARE(bar->value(), scrolled);
    QVERIFY(!rowInView(*m_widget, 45));
}

void RowFollowerTest::cellBeingTypedIntoKeepsTheKeyboard()
{
    m_widget->activateWindow();
    tablecells::setCurrent(m_widget.get(), 2, 2);
    m_widget->edit(tablecells::cell(m_widget.get(), 2, 2));
    QLineEdit *editor = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((editor = m_widget->viewport()->findChild<QLineEdit *>()) != nullptr, kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isVisible(), kPatience);

    m_follower->follow(30.5);
    QCOMPARE(tablecells::currentRow(m_widget.get()), 2);
    QVERIFY(editor->isVisible());
    QTest::keyClicks(editor, QStringLiteral("typed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(tablecells::text(m_widget.get(), 2, 2), QStringLiteral("typed"), kPatience);

    // The editor closed: following goes on.
    m_follower->follow(30.5);
    QCOMPARE(tablecells::currentRow(m_widget.get()), 30);
}

APPTEST_MAIN(RowFollowerTest)
#include "tst_rowfollower.moc"
