#include "rowfollower.h"

#include "subtitlemodel.h"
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
    connect(table, &SubtitleTable::currentrowchanged, this, [this](int row, int previousRow) {
        if (m_active && !m_moving && row >= 0 && row != previousRow)
            emit picked(row);
    });
    // Every scrolling by the user (wheel, dragging, clicks on the bar) comes
    // as an action of the bar; the program's own scrolling does not.
    for (QScrollBar *bar : {widget->verticalScrollBar(), widget->horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_userScrolled.start(); });
}

RowSpan RowFollower::span(int row) const
{
    const SubtitleModel *model = m_table->model();
    return row >= 0 && row < model->size() ? rowspan(model->row(row)) : RowSpan{};
}

int RowFollower::rowholding(double seconds, int current) const
{
    const auto holds = [seconds](const RowSpan &span) {
        return span.valid && span.start <= seconds && seconds < span.end;
    };
    if (holds(span(current)))
        return current;
    const QVector<TimedRow> &rows = m_table->model()->rows();
    for (int row = 0; row < rows.size(); ++row)
        if (holds(rowspan(rows.at(row))))
            return row;
    return -1;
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
    const int row = rowholding(seconds, current);
    if (row < 0 || row == current || editing())
        return;

    // Scrolled to only when the user has not scrolled the table meanwhile.
    const bool userScrolling = m_userScrolled.isValid() && m_userScrolled.elapsed() < scrollRestMillis;
    m_moving = true;
    m_table->setcurrentrow(row, !userScrolling);
    m_moving = false;
}
