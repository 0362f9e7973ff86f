#pragma once

#include "fixtures.h"
#include "mymainwindow.h"

#include <QDir>
#include <QGridLayout>
#include <QtTest>
#include <memory>

namespace apptest {

struct Cell {
    int row = -1;
    int column = -1;
    int rowSpan = -1;
    int columnSpan = -1;
    friend bool operator==(const Cell &, const Cell &) = default;
};

inline Cell cellOf(const MyMainWindow &window, QWidget *widget)
{
    Cell cell;
    const int index = window.gridLayout->indexOf(widget);
    if (index >= 0)
        window.gridLayout->getItemPosition(index, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
    return cell;
}

// Settings whose font folder is an empty folder inside `work`.
inline AppSettings quietSettings(const testsupport::WorkDir &work)
{
    AppSettings settings = Settings::defaults();
    const QString fonts = work.filePath(QStringLiteral("no-fonts"));
    QDir().mkpath(fonts);
    settings.font_directory = fonts;
    settings.home_page_url = QStringLiteral("https://home.example.test/start");
    return settings;
}

inline JobBody idleBody()
{
    return [](const ControlSnapshot &, const JobOutlet &) {};
}

// Lets QCOMPARE print a cell.
inline char *toString(const apptest::Cell &cell)
{
    return QTest::toString(QStringLiteral("(%1, %2, %3, %4)")
                               .arg(cell.row)
                               .arg(cell.column)
                               .arg(cell.rowSpan)
                               .arg(cell.columnSpan));
}

} // namespace apptest

