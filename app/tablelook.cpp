#include "tablelook.h"

#include "subtitlemodel.h"

#include <QBrush>
#include <QFont>
#include <QPainter>

QPixmap TableLook::marker(const QColor &colour) const
{
    // One pixmap for every marked row: the style caches its icon once.
    if (m_marker.isNull() || m_markerColour != colour) {
        m_marker = QPixmap(10, 10);
        m_marker.fill(colour);
        m_markerColour = colour;
    }
    return m_marker;
}

QVariant TableLook::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ForegroundRole)
        return QIdentityProxyModel::data(index, SubtitleModel::MarkedRole).toBool() ? QVariant(QBrush(Qt::red))
                                                                                   : QVariant();
    return QIdentityProxyModel::data(index, role);
}

QVariant TableLook::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::FontRole) {
            QFont font;
            font.setFamily(QStringLiteral("song"));
            font.setPointSize(8);
            font.setBold(true);
            return font;
        }
        if (role == Qt::ForegroundRole)
            return QBrush(QColor(0, 0, 0));
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    switch (role) {
    case Qt::DecorationRole: {
        // A row's marker colour drawn as a square: the header draws icons only.
        const QVariant colour = QIdentityProxyModel::headerData(section, orientation, role);
        if (colour.userType() == QMetaType::QColor)
            return marker(colour.value<QColor>());
        return colour;
    }
    case Qt::BackgroundRole:
        return m_tintWithheld ? QVariant() : QIdentityProxyModel::headerData(section, orientation, role);
    default:
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
}

RowHeader::RowHeader(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    // As QTableView sets up its own row header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

void RowHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const auto *look = dynamic_cast<const TableLook *>(model());
    if (!look) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QVariant tint = look->headerData(logicalIndex, orientation(), Qt::BackgroundRole);
    look->tintwithheld(true);
    QHeaderView::paintSection(painter, rect, logicalIndex);
    look->tintwithheld(false);
    if (tint.userType() != QMetaType::QBrush)
        return;
    // Multiplied over the section as the style drew it: its bevel, number
    // and marker stay as they are, in the tint's colour. The style leaves
    // the painter clipped to the clip it was given: nothing, when none.
    painter->save();
    painter->setClipRect(rect);
    painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    painter->fillRect(rect, tint.value<QBrush>());
    painter->restore();
}
