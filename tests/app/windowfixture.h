#pragma once

#include "fixtures.h"
#include "mymainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QSlider>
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

// Shows the window and waits until it is the active one.
inline void showActive(MyMainWindow &window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window did not become active");
}

// The style the player's and the preview's tests look for: `font` (a name
// the font list need not hold: libass finds the installed font by it) at
// 40, red at the bottom, without karaoke.
inline void chooseRedStyle(MyMainWindow &window, const QString &font)
{
    window.comboBox_1->addItem(font);
    window.comboBox_1->setCurrentText(font);
    window.comboBox_2->setCurrentText(QStringLiteral("普通模式"));
    window.comboBox_3->setCurrentText(QStringLiteral("字幕颜色-红色"));
    window.comboBox_4->setCurrentText(QStringLiteral("字幕位置-下"));
    window.horizontalSlider_1->setValue(40);
}

// A fresh working folder (the current directory) for each test, and windows
// made over it, shown and active; begin() in init(), end() in cleanup(),
// which also closes any dialog a test left open.
class WindowTestFolder {
public:
    bool begin()
    {
        m_work = std::make_unique<testsupport::WorkDir>();
        return m_work->isValid();
    }
    void end()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget) && widget->isVisible())
                widget->close();
        m_work.reset();
    }
    testsupport::WorkDir &work() { return *m_work; }
    std::unique_ptr<MyMainWindow> makeWindow(JobBody generation = idleBody(), JobBody burnin = idleBody())
    {
        auto window = std::make_unique<MyMainWindow>(quietSettings(*m_work), std::move(generation), std::move(burnin));
        showActive(*window);
        return window;
    }

private:
    std::unique_ptr<testsupport::WorkDir> m_work;
};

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

