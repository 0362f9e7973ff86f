#include "rowfollower.h"

#include "subtitletable.h"

#include <QScrollBar>
#include <QTableView>

namespace {

constexpr qint64 scrollRestMillis = 3000;

} // namespace

RowFollower::RowFollower(SubtitleTable *table, QObject *parent)
    : QObject(parent)
    , m_table(table)
{
    QTableView *widget = table->widget();
    connect(table, &SubtitleTable::changed, this, [this] { m_stale = true; });
    connect(table, &SubtitleTable::currentrowchanged, this, [this](int row, int previousRow) {
        if (m_active && !m_moving && row >= 0 && row != previousRow)
            emit picked(row);
    });
    // Every scrolling by the user (wheel, dragging, clicks on the bar) comes
    // as an action of the bar; the program's own scrolling does not.
    for (QScrollBar *bar : {widget->verticalScrollBar(), widget->horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_userScrolled.start(); });
}

const QVector<RowSpan> &RowFollower::spans()
{
    if (m_stale) {
        m_spans = rowspans(m_table->rows());
        m_stale = false;
    }
    return m_spans;
}

RowSpan RowFollower::span(int row)
{
    const QVector<RowSpan> &all = spans();
    return row >= 0 && row < all.size() ? all.at(row) : RowSpan{};
}

// An editor is a child of the table's viewport while it is open.
bool RowFollower::editing() const
{
    const QWidget *viewport = m_table->widget()->viewport();
    for (const QWidget *child : viewport->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            return true;
    return false;
}

void RowFollower::follow(double seconds)
{
    const int current = m_table->currentRow();
    const int row = rowholding(spans(), seconds, current);
    if (row < 0 || row == current || editing())
        return;

    // Scrolled to only when the user has not scrolled the table meanwhile.
    const bool userScrolling = m_userScrolled.isValid() && m_userScrolled.elapsed() < scrollRestMillis;
    m_moving = true;
    m_table->setcurrentrow(row, !userScrolling);
    m_moving = false;
}
