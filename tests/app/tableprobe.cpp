// A window for the table-keeping test to kill: it fills its table, commits
// one edit, leaves another being typed, says "edited" and waits.
#include "mymainwindow.h"
#include "screenkeeper.h"

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QTableView>
#include "tablecells.h"
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    apptest::keepPlatformScreens();
    // The folder to work in comes as the first argument; without one, or when it cannot be
    // entered, the program ends with 2. It is entered before the window exists, so relative paths
    // used from then on start there.
    if (argc < 2 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1])))
        return 2;
    QTemporaryDir fonts;
    AppSettings settings = Settings::defaults();
    settings.font_directory = fonts.path();
    const JobBody idle = [](const ControlSnapshot &, const JobOutlet &) {};
    MyMainWindow window(settings, idle, idle);
    window.show();
    window.activateWindow();
    // The editor below is found through the application's focus, which needs an active window; 3
    // tells this failure from the 2 above.
    if (!QTest::qWaitForWindowActive(&window))
        return 3;

    window.filltable({{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral("一")},
                      {QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.00"), QStringLiteral("二")},
                      {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:03.00"), QStringLiteral("第三行\n两行")}});
    tablecells::settext(window.tableWidget, 0, 2, QStringLiteral("提交的修改"));
    tablecells::setCurrent(window.tableWidget, 1, 2);
    window.tableWidget->edit(tablecells::cell(window.tableWidget, 1, 2));
    QWidget *editor = QApplication::focusWidget();
    // Selects the cell's old text, so the committed string replaces it instead of joining it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QInputMethodEvent typed; // Chinese comes from an input method
    typed.setCommitString(QStringLiteral("正在输入"));
    QApplication::sendEvent(editor, &typed);
    std::printf("edited\n");
    // A piped stdout is buffered, and exec() does not return by itself, so the word has to be
    // pushed out here.
    std::fflush(stdout);
    return app.exec();
}
