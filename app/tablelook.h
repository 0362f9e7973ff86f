#pragma once

#include <QColor>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPixmap>

// How the table view shows the rows' model: marked times in red, the
// horizontal header as the window always had it, and a row's reading-limit
// marker as a square in its header section.
class TableLook : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // While RowHeader has the style paint a section, the row's tint is not
    // given (the header paints it itself).
    void tintwithheld(bool withheld) const { m_tintWithheld = withheld; }

private:
    QPixmap marker(const QColor &colour) const;

    mutable QPixmap m_marker;
    mutable QColor m_markerColour;
    mutable bool m_tintWithheld = false;
};

// The table's row header, tinting the sections of marked rows itself. A
// section's own background brush would give each painted section a palette
// of its own, and the style caches every such section under a new key: a
// few kilobytes more with every change near a marked row.
class RowHeader : public QHeaderView {
public:
    explicit RowHeader(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
