#include "rowfollower.h"

#include "subtitletable.h"

#include <QScrollBar>
#include <QTableWidget>

namespace {

constexpr qint64 scrollRestMillis = 3000;

} // namespace

RowFollower::RowFollower(SubtitleTable *table, QObject *parent)
    : QObject(parent)
    , m_table(table)
{
    QTableWidget *widget = table->widget();
    connect(table, &SubtitleTable::changed, this, [this] { m_stale = true; });
    connect(widget, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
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
    QTableWidget *widget = m_table->widget();
    const int current = widget->currentRow();
    const int row = rowholding(spans(), seconds, current);
    if (row < 0 || row == current || editing())
        return;

    m_moving = true;
    const bool autoScroll = widget->hasAutoScroll();
    widget->setAutoScroll(false); // setCurrentCell would scroll to it
    widget->setCurrentCell(row, qMax(widget->currentColumn(), 0));
    widget->setAutoScroll(autoScroll);
    m_moving = false;

    const bool userScrolling = m_userScrolled.isValid() && m_userScrolled.elapsed() < scrollRestMillis;
    if (!userScrolling)
        widget->scrollTo(widget->model()->index(row, qMax(widget->currentColumn(), 0)), QAbstractItemView::EnsureVisible);
}
