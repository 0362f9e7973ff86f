/*
 * Builds the main window anew for each test and checks it from outside: geometry, grid cells,
 * contents of the controls, palette, font list and pictures, and what its buttons and logo ask of
 * the desktop. init() makes a work folder, and makeWindow() builds a window whose launcher and
 * fileDialog hooks end the program when called. A test that expects such a request replaces the
 * hook after building the window and before acting. Many data rows name a widget by its object
 * name, so renaming one in the form breaks its rows.
 */
#include "apptesthelpers.h"
#include "mylabel.h"
#include "screenkeeper.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include "tablecells.h"
#include <QtTest>

using apptest::Cell;

namespace {

// Records the mouse releases that reach it.
class ReleaseCounter : public QWidget {
public:
    // Releases that a child did not keep: Qt passes a mouse event that a child ignores on to its
    // parent.
    int releases = 0;

protected:
    // Does not call the base class, so the event stays accepted and goes no further up. The button
    // is not looked at.
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowItself();
    void widgets_data();
    void widgets();
    void widgetsAreCreatedInTableOrder();
    void comboItems_data();
    void comboItems();
    void sliders_data();
    void sliders();
    void tableAndHeader();
    void filedirLook();
    void filedirPalette_data();
    void filedirPalette();
    void progressBarAtStart();
    void fieldsAtStart();

    void fontListFromFolder();
    void fontListOfEmptyFolderIsArialAlone();
    void fontListFromAChineseFolderInTheSettingsFile();
    void unlistableFontFolderLeavesArialAndTraces();

    void sliderHandlers_data();
    void sliderHandlers();

    void myLabelClicksOnLeftReleaseOnly_data();
    void myLabelClicksOnLeftReleaseOnly();
    void logoOpensHomePage();
    void homePageMustBeAWebAddress_data();
    void homePageMustBeAWebAddress();

    void queryokStoresTheChosenVideo();
    void cancelledDialogKeepsTheChoice();
    void openpathCreatesAndOpensTheOutputFolder();

    void picturesAreOursAndLoad_data();
    void picturesAreOursAndLoad();
    void windowShowsThePictures();

private:
    std::unique_ptr<MyMainWindow> makeWindow(const AppSettings &settings);
    // For tests content with the plain settings. Those that need another font folder or home page
    // start from quietSettings() too, change one field and call the other overload.
    std::unique_ptr<MyMainWindow> makeWindow() { return makeWindow(apptest::quietSettings(*m_work)); }

    // Held by pointer because the test object lives through all tests, while the folder is made in
    // init() and dropped in cleanup().
    std::unique_ptr<testsupport::WorkDir> m_work;
};

void MainWindowTest::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    QVERIFY(m_work->isValid());
}

void MainWindowTest::cleanup()
{
    // The windows are locals of their tests and are already destroyed here, so none of them still
    // uses the folder.
    m_work.reset();
}

std::unique_ptr<MyMainWindow> MainWindowTest::makeWindow(const AppSettings &settings)
{
    // No test in this file starts a job, so both job bodies are idle ones.
    auto window = std::make_unique<MyMainWindow>(settings, apptest::idleBody(), apptest::idleBody());
    // qFatal() ends the process, which makes an unplanned request impossible to overlook. The
    // return after it only gives the lambda its result type.
    window->launcher = [](const QUrl &url) {
        qFatal("unexpected desktop request for %s", qPrintable(url.toString()));
        return false;
    };
    // The same guard for the file dialog, which would otherwise wait for a user who is not there.
    window->fileDialog = [](QWidget *, const QString &, const QString &, const QString &) {
        qFatal("unexpected file dialog");
        return QString();
    };
    return window;
}

void MainWindowTest::windowItself()
{
    auto window = makeWindow();
    QCOMPARE(window->objectName(), QStringLiteral("Form"));
    QCOMPARE(window->windowTitle(), QStringLiteral("OrvendelAI字幕生成软件"));
    // The selector #Form matches the object name checked above; with another name the style would
    // no longer apply to the window.
    QCOMPARE(window->styleSheet(), QStringLiteral("#Form{border-image:url(./system/111.jpg);}"));
    QCOMPARE(window->size(), QSize(981, 841));
    // Equal minimum and maximum sizes fix the window, so the resize to 1200 by 900 below has to
    // leave it at 981 by 841.
    QCOMPARE(window->minimumSize(), QSize(981, 841));
    QCOMPARE(window->maximumSize(), QSize(981, 841));
    window->resize(1200, 900);
    QCOMPARE(window->size(), QSize(981, 841));

    QCOMPARE(window->gridLayoutWidget->objectName(), QStringLiteral("gridLayoutWidget"));
    QCOMPARE(window->gridLayoutWidget->parentWidget(), window.get());
    // The grid leaves a margin of 10 on every side: 10 + 961 + 10 = 981 across and 10 + 821 + 10 =
    // 841 down.
    QCOMPARE(window->gridLayoutWidget->geometry(), QRect(10, 10, 961, 821));
    QVERIFY(!window->gridLayoutWidget->autoFillBackground());
    QCOMPARE(window->gridLayout->objectName(), QStringLiteral("gridLayout"));
    QCOMPARE(window->gridLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    // Rows 0 to 6 and columns 0 to 3; the cells in widgets_data() have to stay within them.
    QCOMPARE(window->gridLayout->rowCount(), 7);
    QCOMPARE(window->gridLayout->columnCount(), 4);

    // The logo label has no object name, so tests reach it through the field, and
    // widgetsAreCreatedInTableOrder() has to recognise it by its type.
    QVERIFY(window->label->objectName().isEmpty());
    QCOMPARE(window->label->parentWidget(), window->gridLayoutWidget);
    // The parentheses round Cell{...} keep the preprocessor from taking its commas as separators
    // between macro arguments.
    QCOMPARE(apptest::cellOf(*window, window->label), (Cell{0, 0, 1, 1}));
    QCOMPARE(window->label->movie(), window->logo);
    QCOMPARE(window->logo->fileName(), QStringLiteral("./system/orvendellogo.gif"));
}

void MainWindowTest::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("columnSpan");
    QTest::addColumn<QString>("text");

    // Values follow the order of the columns above: name, class, row, column, row span, column
    // span, text. QtTest turns the plain string literals into QString as the row is filled.
    QTest::newRow("pushButton") << "pushButton" << "QPushButton" << 3 << 2 << 1 << 1 << "选择视频";
    // Spans all four columns. The text stays empty for the table, the sliders and the progress
    // bar, because widgets() compares text only for buttons, labels and combo boxes.
    QTest::newRow("tableWidget") << "tableWidget" << "QTableView" << 2 << 0 << 1 << 4 << "";
    QTest::newRow("filedir") << "filedir" << "QLabel" << 3 << 0 << 1 << 2 << "视频文件路径";
    QTest::newRow("comboBox_1") << "comboBox_1" << "QComboBox" << 4 << 0 << 1 << 1 << "Arial";
    // The number in this text is the spacing slider's start value, as the 15 in label_21 is the
    // size slider's; sliders_data() holds the same two numbers.
    QTest::newRow("label_20") << "label_20" << "QLabel" << 4 << 1 << 1 << 1 << "选择字间距：0";
    QTest::newRow("horizontalSlider") << "horizontalSlider" << "QSlider" << 4 << 2 << 1 << 1 << "";
    QTest::newRow("horizontalSlider_1") << "horizontalSlider_1" << "QSlider" << 5 << 2 << 1 << 1 << "";
    QTest::newRow("label_21") << "label_21" << "QLabel" << 5 << 1 << 1 << 1 << "选择字体大小：15";
    QTest::newRow("comboBox_2") << "comboBox_2" << "QComboBox" << 4 << 3 << 1 << 1 << "卡拉OK模式";
    QTest::newRow("comboBox_3") << "comboBox_3" << "QComboBox" << 5 << 3 << 1 << 1 << "字幕颜色-黑色";
    QTest::newRow("comboBox_4") << "comboBox_4" << "QComboBox" << 5 << 0 << 1 << 1 << "字幕位置-下";
    QTest::newRow("pushButton_2") << "pushButton_2" << "QPushButton" << 3 << 3 << 1 << 1 << "打开目录";
    QTest::newRow("pushButton_3") << "pushButton_3" << "QPushButton" << 6 << 3 << 1 << 1 << "转换视频";
    QTest::newRow("pushButton_4") << "pushButton_4" << "QPushButton" << 6 << 2 << 1 << 1 << "生成字幕";
    QTest::newRow("progressBar") << "progressBar" << "QProgressBar" << 6 << 0 << 1 << 2 << "";
}

void MainWindowTest::widgets()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowSpan);
    QFETCH(int, columnSpan);
    QFETCH(QString, text);

    auto window = makeWindow();
    auto *widget = window->findChild<QWidget *>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    // inherits() also accepts a subclass, so the form may use a class derived from the one named
    // here.
    QVERIFY(widget->inherits(kind.toLatin1().constData()));
    QCOMPARE(widget->parentWidget(), window->gridLayoutWidget);
    QCOMPARE(apptest::cellOf(*window, widget), (Cell{row, column, rowSpan, columnSpan}));
    QVERIFY(widget->isEnabled());
    // The kinds are tried in turn and a widget that is none of them passes without a text check.
    // For a combo box it is the chosen entry that counts, not the list.
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), text);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        QCOMPARE(combo->currentText(), text);
}

// The form's widgets in the table's order, then the tool strip the window
// puts beside the logo.
void MainWindowTest::widgetsAreCreatedInTableOrder()
{
    auto window = makeWindow();
    QStringList order;
    // children() keeps the order in which children were added, unless raise() or lower() moves
    // one, so it shows the order of creation.
    for (QObject *child : window->gridLayoutWidget->children()) {
        // A layout is a child object as well, so anything that is not a widget is passed over.
        if (child->isWidgetType())
            order << (qobject_cast<myLabel *>(child) ? QStringLiteral("<logo>") : child->objectName());
    }
    // Qt's default tab order follows the order of creation, so moving a line in the form's
    // construction also changes where the Tab key goes.
    QCOMPARE(order, (QStringList{"<logo>", "pushButton", "tableWidget", "filedir", "comboBox_1", "label_20",
                                 "horizontalSlider", "horizontalSlider_1", "label_21", "comboBox_2", "comboBox_3",
                                 "comboBox_4", "pushButton_2", "pushButton_3", "pushButton_4", "progressBar",
                                 "toolStrip"}));
}

// These texts are data as well as labels: fieldsAtStart() finds the chosen ones in the snapshot,
// so rewording an entry changes what the snapshot carries.
void MainWindowTest::comboItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("mode") << "comboBox_2" << QStringList{"卡拉OK模式", "普通模式"};
    QTest::newRow("colour") << "comboBox_3"
                            << QStringList{"字幕颜色-黑色", "字幕颜色-红色", "字幕颜色-蓝色", "字幕颜色-金黄色"};
    QTest::newRow("position") << "comboBox_4" << QStringList{"字幕位置-下", "字幕位置-上"};
}

void MainWindowTest::comboItems()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    auto window = makeWindow();
    auto *combo = window->findChild<QComboBox *>(name);
    QVERIFY(combo != nullptr);
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    QCOMPARE(texts, items);
    // The first entry of each list is the one chosen at the start, so the order of the items sets
    // the defaults.
    QCOMPARE(combo->currentIndex(), 0);
}

void MainWindowTest::sliders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::newRow("spacing") << "horizontalSlider" << 0 << 10 << 0;
    // Unlike the spacing, the size starts at 1 and not 0; sliderHandlers_data() relies on that
    // limit for its row below the minimum.
    QTest::newRow("size") << "horizontalSlider_1" << 1 << 50 << 15;
}

void MainWindowTest::sliders()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    auto window = makeWindow();
    auto *slider = window->findChild<QSlider *>(name);
    QVERIFY(slider != nullptr);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), minimum);
    QCOMPARE(slider->maximum(), maximum);
    QCOMPARE(slider->value(), value);
    // With NoTicks set the interval draws nothing; the two checks hold the properties apart from
    // each other.
    QCOMPARE(slider->tickInterval(), 1);
    QCOMPARE(slider->tickPosition(), QSlider::NoTicks);
}

void MainWindowTest::tableAndHeader()
{
    auto window = makeWindow();
    QTableView *table = window->tableWidget;
    QCOMPARE(table->model()->columnCount(), 3);
    QCOMPARE(tablecells::rows(table), 0);
    // Only the text column has a width of its own; the two time columns keep the header's default,
    // whatever the style makes that.
    QCOMPARE(table->columnWidth(2), 705);
    QCOMPARE(table->columnWidth(0), table->horizontalHeader()->defaultSectionSize());
    QCOMPARE(table->columnWidth(1), table->horizontalHeader()->defaultSectionSize());
    // A newly made table view supplies the expected value, so the check says that Qt's default was
    // left alone without spelling it out.
    QCOMPARE(table->editTriggers(), QTableView().editTriggers());

    const QStringList texts{"开始时间", "结束时间", "字幕文本"};
    for (int column = 0; column < 3; ++column) {
        // Asks the model and not the header view, so the font, colour and alignment must come from
        // headerData() under their roles.
        const auto header = [table, column](int role) { return table->model()->headerData(column, Qt::Horizontal, role); };
        QCOMPARE(header(Qt::DisplayRole).toString(), texts.at(column));
        const QFont font = header(Qt::FontRole).value<QFont>();
        // family() gives the name that was asked for, not the font the system found for it, so
        // this holds where no such font is installed.
        QCOMPARE(font.family(), QStringLiteral("song"));
        QCOMPARE(font.pointSize(), 8);
        QVERIFY(font.bold());
        QCOMPARE(header(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        // The role arrives as a plain int inside the QVariant and is turned back into alignment
        // flags before the comparison.
        QCOMPARE(Qt::Alignment(header(Qt::TextAlignmentRole).toInt()), Qt::AlignHCenter | Qt::AlignVCenter);
    }
}

void MainWindowTest::filedirLook()
{
    auto window = makeWindow();
    QCOMPARE(window->filedir->styleSheet(), QStringLiteral("background-color: rgb(255, 255, 255);\n"
                                                           "border-color: rgb(192, 192, 192);\n"
                                                           "border-width:1px;\n"
                                                           "border-style: solid;"));
    // Only the width is capped; QWIDGETSIZE_MAX is Qt's value for no limit.
    QCOMPARE(window->filedir->maximumWidth(), 610);
    QCOMPARE(window->filedir->maximumHeight(), QWIDGETSIZE_MAX);
    QVERIFY(!window->filedir->autoFillBackground());
}

// The group and the role travel as int and are cast back in filedirPalette(). The loop gives nine
// roles for each of two groups and five disabled rows follow, 23 in all.
void MainWindowTest::filedirPalette_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("colour");
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor dark(88, 55, 127);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        // The prefix keeps the row names distinct and tells from a failure which group was wrong.
        const QByteArray g = group == QPalette::Active ? "active " : "inactive ";
        QTest::newRow(g + "window text") << int(group) << int(QPalette::WindowText) << black;
        QTest::newRow(g + "text") << int(group) << int(QPalette::Text) << black;
        QTest::newRow(g + "base") << int(group) << int(QPalette::Base) << white;
        QTest::newRow(g + "light") << int(group) << int(QPalette::Light) << QColor(246, 239, 255);
        QTest::newRow(g + "midlight") << int(group) << int(QPalette::Midlight) << QColor(211, 175, 255);
        QTest::newRow(g + "mid") << int(group) << int(QPalette::Mid) << QColor(117, 74, 170);
        QTest::newRow(g + "alternate base") << int(group) << int(QPalette::AlternateBase) << QColor(215, 183, 255);
        QTest::newRow(g + "tool-tip base") << int(group) << int(QPalette::ToolTipBase) << QColor(255, 255, 220);
        // Black at an alpha of 128 out of 255, about half transparent.
        QTest::newRow(g + "placeholder") << int(group) << int(QPalette::PlaceholderText) << QColor(0, 0, 0, 128);
    }
    // Disabled text is dark purple where the other two groups have black; the same colour serves
    // three roles.
    QTest::newRow("disabled window text") << int(QPalette::Disabled) << int(QPalette::WindowText) << dark;
    QTest::newRow("disabled text") << int(QPalette::Disabled) << int(QPalette::Text) << dark;
    QTest::newRow("disabled button text") << int(QPalette::Disabled) << int(QPalette::ButtonText) << dark;
    // A deeper shade than the (215, 183, 255) of the other groups, so the groups cannot be set
    // with one call for all.
    QTest::newRow("disabled alternate base") << int(QPalette::Disabled) << int(QPalette::AlternateBase)
                                             << QColor(176, 111, 255);
    QTest::newRow("disabled window") << int(QPalette::Disabled) << int(QPalette::Window) << white;
}

void MainWindowTest::filedirPalette()
{
    QFETCH(int, group);
    QFETCH(int, role);
    QFETCH(QColor, colour);
    auto window = makeWindow();
    // Reading a colour by group does not depend on the widget's state, so the disabled colours are
    // checked without disabling the label.
    QCOMPARE(window->filedir->palette().color(QPalette::ColorGroup(group), QPalette::ColorRole(role)), colour);
}

void MainWindowTest::progressBarAtStart()
{
    auto window = makeWindow();
    QCOMPARE(window->progressBar->value(), 0);
    QCOMPARE(window->progressBar->minimum(), 0);
    QCOMPARE(window->progressBar->maximum(), 100);
    // Qt puts the percentage in place of %p, so the bar reads 0% at the start.
    QCOMPARE(window->progressBar->format(), QStringLiteral("%p%"));
    // The window puts its failure messages into this tool tip, so it has to be empty until there
    // is something to report.
    QVERIFY(window->progressBar->toolTip().isEmpty());
}

void MainWindowTest::fieldsAtStart()
{
    auto window = makeWindow();
    QCOMPARE(window->filename, QString());
    QCOMPARE(window->zijianju, 0);
    QCOMPARE(window->zitisize, 15);
    // sliderHandlers() shows the fields following a move; here they must agree with the sliders
    // before anything has moved.
    QCOMPARE(window->zijianju, window->horizontalSlider->value());
    QCOMPARE(window->zitisize, window->horizontalSlider_1->value());
    // The snapshot carries the combo boxes' visible texts, not their indexes, and an empty table
    // gives an empty row list.
    const ControlSnapshot snapshot = window->snapshot(true);
    QCOMPARE(snapshot.zijianju, 0);
    QCOMPARE(snapshot.zitisize, 15);
    QCOMPARE(snapshot.fontx, QStringLiteral("Arial"));
    QCOMPARE(snapshot.ifkaraok, QStringLiteral("卡拉OK模式"));
    QCOMPARE(snapshot.pricolor0, QStringLiteral("字幕颜色-黑色"));
    QCOMPARE(snapshot.alignment0, QStringLiteral("字幕位置-下"));
    QVERIFY(snapshot.rowlist.isEmpty());
}

void MainWindowTest::fontListFromFolder()
{
    // Compared as a multiset after "Arial": the folder's own order is hash
    // order; the exact order is FontList's test.
    QDir fonts(m_work->path());
    // cd() runs only if mkdir() succeeded, and from here on the QDir stands for the new Fonts
    // folder.
    QVERIFY(fonts.mkdir(QStringLiteral("Fonts")) && fonts.cd(QStringLiteral("Fonts")));
    // Needs a file system that tells upper from lower case, since Arial.ttf and arial.ttf are
    // meant to be two files.
    for (const char *name : {"Arial.ttf", "arial.ttf", "simhei.ttf", "SIMSUN.TTC", "msyh.ttc", "Bahnschrift.TTF",
                             "foo.otf", "foo.ttf", "x.y.ttf", "readme.txt"})
        QVERIFY(testsupport::writeAll(fonts.filePath(QString::fromLatin1(name)), "font"));
    // A folder with a font's suffix. It is expected in the list as "old", so entries are picked by
    // name and not by being files.
    QVERIFY(fonts.mkdir(QStringLiteral("old.ttf")));
    AppSettings settings = apptest::quietSettings(*m_work);
    settings.font_directory = fonts.path();

    auto window = makeWindow(settings);
    QComboBox *combo = window->comboBox_1;
    // Arial plus six from the folder. Arial.ttf adds no second Arial, and the .ttc files, the
    // upper-case .TTF and the text file are left out.
    QCOMPARE(combo->count(), 7);
    QCOMPARE(combo->itemText(0), QStringLiteral("Arial"));
    QCOMPARE(combo->currentIndex(), 0);
    QStringList rest;
    for (int i = 1; i < combo->count(); ++i)
        rest << combo->itemText(i);
    rest.sort();
    // foo appears twice, once for foo.otf and once for foo.ttf, as the list does not merge equal
    // names. x.y.ttf loses only its last suffix, and arial differs from Arial by case.
    QCOMPARE(rest, (QStringList{"arial", "foo", "foo", "old", "simhei", "x.y"}));
}

void MainWindowTest::fontListOfEmptyFolderIsArialAlone()
{
    // Started before the window is built, since the font folder is read during construction.
    apptest::StderrCapture errors;
    auto window = makeWindow();
    QCOMPARE(window->comboBox_1->count(), 1);
    QCOMPARE(window->comboBox_1->itemText(0), QStringLiteral("Arial"));
    // A folder without fonts is not an error, so nothing may be traced, unlike in
    // unlistableFontFolderLeavesArialAndTraces().
    QCOMPARE(errors.text(), QString());
}

void MainWindowTest::fontListFromAChineseFolderInTheSettingsFile()
{
    const QString folder = m_work->filePath(QStringLiteral("张三/字体"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(testsupport::writeAll(folder + QStringLiteral("/文泉驿正黑.ttf"), "font"));
    const QString file = m_work->filePath(QStringLiteral("subtitler.ini"));
    // The folder goes in as raw UTF-8 with CRLF line ends, so loading must decode the bytes as
    // UTF-8 and must not keep the carriage return as part of the path.
    QVERIFY(testsupport::writeAll(file, "[General]\r\nfont_directory=" + folder.toUtf8() + "\r\n"));

    apptest::StderrCapture errors;
    // The settings are loaded while the capture runs, so a complaint from the loader would fail
    // the next check too.
    auto window = makeWindow(Settings::load(file));
    QCOMPARE(errors.text(), QString());
    // Arial and the one font in the folder; a path decoded wrongly would leave Arial alone.
    QCOMPARE(window->comboBox_1->count(), 2);
    QCOMPARE(window->comboBox_1->itemText(1), QStringLiteral("文泉驿正黑"));
}

void MainWindowTest::unlistableFontFolderLeavesArialAndTraces()
{
    AppSettings settings = apptest::quietSettings(*m_work);
    // Nothing creates this folder, so it cannot be listed.
    settings.font_directory = m_work->filePath(QStringLiteral("C:/Windows/Fonts"));
    apptest::StderrCapture errors;
    auto window = makeWindow(settings);
    const QString trace = errors.text();
    QCOMPARE(window->comboBox_1->count(), 1);
    QCOMPARE(window->comboBox_1->itemText(0), QStringLiteral("Arial"));
    // Exactly one line of trace, and the next check wants the folder in it, so a user can tell
    // which setting to correct.
    QCOMPARE(trace.count(QLatin1Char('\n')), 1);
    QVERIFY2(trace.contains(settings.font_directory), qPrintable(trace));
}

// moveTo is the value asked for and field the one that must arrive. QSlider clamps to its range:
// 11 becomes 10 for the spacing, 0 becomes 1 and 99 becomes 50 for the size.
void MainWindowTest::sliderHandlers_data()
{
    QTest::addColumn<bool>("sizeSlider");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("labelText");
    QTest::newRow("spacing to max") << false << 10 << 10 << "选择字间距：10";
    QTest::newRow("spacing above max") << false << 11 << 10 << "选择字间距：10";
    QTest::newRow("spacing to 3") << false << 3 << 3 << "选择字间距：3";
    QTest::newRow("size to 1") << true << 1 << 1 << "选择字体大小：1";
    QTest::newRow("size below min") << true << 0 << 1 << "选择字体大小：1";
    QTest::newRow("size to max") << true << 50 << 50 << "选择字体大小：50";
    QTest::newRow("size above max") << true << 99 << 50 << "选择字体大小：50";
}

void MainWindowTest::sliderHandlers()
{
    QFETCH(bool, sizeSlider);
    QFETCH(int, moveTo);
    QFETCH(int, field);
    QFETCH(QString, labelText);
    auto window = makeWindow();
    QSlider *slider = sizeSlider ? window->horizontalSlider_1 : window->horizontalSlider;
    QLabel *label = sizeSlider ? window->label_21 : window->label_20;
    QLabel *other = sizeSlider ? window->label_20 : window->label_21;
    // Kept so that a handler connected to the wrong label shows up as a change in the other one.
    const QString otherText = other->text();

    slider->setValue(moveTo);
    QCOMPARE(sizeSlider ? window->zitisize : window->zijianju, field);
    QCOMPARE(label->text(), labelText);
    QCOMPARE(other->text(), otherText);

    // A key press moves the slider like a drag does.
    slider->setValue(slider->minimum());
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(sizeSlider ? window->zitisize : window->zijianju, slider->minimum() + 1);
}

void MainWindowTest::myLabelClicksOnLeftReleaseOnly_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left") << int(Qt::LeftButton) << 1;
    QTest::newRow("right") << int(Qt::RightButton) << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
}

void MainWindowTest::myLabelClicksOnLeftReleaseOnly()
{
    QFETCH(int, button);
    QFETCH(int, clicks);
    ReleaseCounter parent;
    // Both labels belong to the parent, which deletes them when it goes out of scope.
    auto *label = new myLabel(&parent);
    label->setText(QStringLiteral("logo"));
    // The control for the test: it proves that a release does reach the parent when a child
    // ignores it, so the count of zero for myLabel means something.
    auto *plain = new QLabel(QStringLiteral("plain"), &parent);
    QSignalSpy clicked(label, &myLabel::clicked);

    // Sent without a press before it: the release alone decides whether clicked is emitted.
    QTest::mouseRelease(label, Qt::MouseButton(button));
    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(parent.releases, 0); // kept by the label, whichever the button

    QTest::mouseRelease(plain, Qt::MouseButton(button));
    QCOMPARE(parent.releases, 1); // a plain label would have passed it on
}

void MainWindowTest::logoOpensHomePage()
{
    auto window = makeWindow();
    QList<QUrl> opened;
    window->launcher = [&opened](const QUrl &url) {
        opened << url;
        return true;
    };
    // The other buttons come first, so the empty list shows that they open nothing before the left
    // button adds its one entry.
    QTest::mouseRelease(window->label, Qt::RightButton);
    QTest::mouseRelease(window->label, Qt::MiddleButton);
    QCOMPARE(opened, QList<QUrl>());
    QTest::mouseRelease(window->label, Qt::LeftButton);
    // The address comes from the settings the window was built with; this test sets none of its
    // own.
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://home.example.test/start"))});
}

// Only the http and https schemes may reach the desktop. The scheme counts in any case, and an
// address without one, such as a bare path or an empty setting, is refused.
void MainWindowTest::homePageMustBeAWebAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://home.example.test/" << true;
    QTest::newRow("http") << "http://127.0.0.1:8080/a?b=c" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://home.example.test/" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("bare path") << "/usr/bin/xterm" << false;
    QTest::newRow("other handler") << "mailto:someone@example.test" << false;
    QTest::newRow("empty") << "" << false;
}

void MainWindowTest::homePageMustBeAWebAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    AppSettings settings = apptest::quietSettings(*m_work);
    settings.home_page_url = address;
    auto window = makeWindow(settings);
    int requests = 0;
    window->launcher = [&requests](const QUrl &) {
        ++requests;
        return true;
    };
    // Started after the window is built, so that only what open_url() writes is counted.
    apptest::StderrCapture errors;
    window->open_url();
    const QString trace = errors.text();
    QCOMPARE(requests, opened ? 1 : 0);
    // An address that is opened leaves no trace, and a refused one must leave some, so the refusal
    // is never silent.
    QCOMPARE(trace.isEmpty(), opened);
}

void MainWindowTest::queryokStoresTheChosenVideo()
{
    auto window = makeWindow();
    QWidget *dialogParent = nullptr;
    QStringList dialogArguments;
    // Stands in for the dialog: it records the arguments for the checks below and returns a path
    // with forward slashes, as Qt's own dialog does.
    window->fileDialog = [&](QWidget *parent, const QString &caption, const QString &directory,
                             const QString &filter) {
        dialogParent = parent;
        dialogArguments = QStringList{caption, directory, filter};
        return QStringLiteral("/videos/talk one.mp4");
    };
    QTest::mouseClick(window->pushButton, Qt::LeftButton);
    QCOMPARE(dialogParent, window.get());
    QCOMPARE(dialogArguments, (QStringList{"选择文件", "./", "mp4文件 (*.mp4);;MP4文件 (*MP4);;全部文件 (*)"}));
    // On Windows this turns the slashes into backslashes; elsewhere the path stays as it is. The
    // field, the label and the snapshot must all hold this form.
    const QString native = QDir::toNativeSeparators(QStringLiteral("/videos/talk one.mp4"));
    QCOMPARE(window->filename, native);
    QCOMPARE(window->filedir->text(), native);
    QCOMPARE(window->snapshot(false).filename, native);
}

void MainWindowTest::cancelledDialogKeepsTheChoice()
{
    auto window = makeWindow();
    QString answer = QStringLiteral("/videos/a.mp4");
    // Captures answer by reference, so changing the variable between the two calls changes what
    // the dialog returns.
    window->fileDialog = [&answer](QWidget *, const QString &, const QString &, const QString &) { return answer; };
    window->queryok();
    // Qt's file dialog returns an empty string when it is cancelled, and the earlier choice has to
    // survive that.
    answer.clear();
    window->queryok();
    QCOMPARE(window->filename, QDir::toNativeSeparators(QStringLiteral("/videos/a.mp4")));
    QCOMPARE(window->filedir->text(), window->filename);

    // A second window covers a cancel before any choice: there is no path to keep, and the label
    // must still show its starting text.
    auto fresh = makeWindow();
    fresh->fileDialog = [](QWidget *, const QString &, const QString &, const QString &) { return QString(); };
    fresh->queryok();
    QCOMPARE(fresh->filename, QString());
    QCOMPARE(fresh->filedir->text(), QStringLiteral("视频文件路径"));
}

void MainWindowTest::openpathCreatesAndOpensTheOutputFolder()
{
    auto window = makeWindow();
    QList<QUrl> opened;
    window->launcher = [&opened](const QUrl &url) {
        opened << url;
        return false; // the desktop's failure is not looked at
    };
    // Taken from the current directory, and checked to be absent first, so that it is the click
    // that creates it.
    const QString folder = QDir::current().filePath(QStringLiteral("新视频"));
    QVERIFY(!QFileInfo::exists(folder));
    QTest::mouseClick(window->pushButton_2, Qt::LeftButton);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});

    // The second call finds the folder already there. It must open it again and leave its content
    // alone, which the file put here shows.
    QVERIFY(testsupport::writeAll(folder + QStringLiteral("/kept.mp4"), "x"));
    window->openpath();
    QCOMPARE(opened.size(), 2);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/kept.mp4")));
}

void MainWindowTest::picturesAreOursAndLoad_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("title") << "title.png" << QByteArray("png");
    // The reader names the format jpeg although the file ends in .jpg.
    QTest::newRow("background") << "111.jpg" << QByteArray("jpeg");
    QTest::newRow("logo") << "orvendellogo.gif" << QByteArray("gif");
    QTest::newRow("add") << "添加.png" << QByteArray("png");
    QTest::newRow("open") << "打开.png" << QByteArray("png");
    QTest::newRow("start") << "开始.png" << QByteArray("png");
    QTest::newRow("subtitles") << "字幕.png" << QByteArray("png");
}

void MainWindowTest::picturesAreOursAndLoad()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, format);
    // SUBTITLER_SYSTEM_DIR has to be a string literal, since it is joined with the slash at
    // compile time.
    const QString path = QStringLiteral(SUBTITLER_SYSTEM_DIR "/") + file;
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    // read() decodes the whole picture, so a file with a good header and damaged data fails here
    // although its format was recognised.
    QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
    QVERIFY(QFileInfo(path).size() < 200 * 1024);
    // The logo must be animated. A new reader counts the frames because the first one has already
    // read from the file.
    if (format == "gif")
        QVERIFY(QImageReader(path).imageCount() > 1);
}

void MainWindowTest::windowShowsThePictures()
{
    {
        // The inner scope ends this window before ./system is made, and a second one is built
        // afterwards, so each is checked against what it found when it was made.
        auto bare = makeWindow(); // no ./system here: nothing drawn, nothing fails
        QVERIFY(bare->windowIcon().isNull());
        QVERIFY(!bare->logo->isValid());
        QVERIFY(bare->pushButton->icon().isNull());
    }
    QDir source(QStringLiteral(SUBTITLER_SYSTEM_DIR));
    // mkdir() fails if the folder already exists, so this also confirms that the first window
    // really had no pictures to find.
    QVERIFY(QDir().mkdir(QStringLiteral("system")));
    for (const QString &name : source.entryList(QDir::Files))
        QVERIFY(QFile::copy(source.filePath(name), QStringLiteral("system/") + name));

    auto window = makeWindow();
    QVERIFY(!window->windowIcon().isNull());
    QVERIFY(window->logo->isValid());
    // Nothing in the test starts the animation or shows the window, so the window must have
    // started it by itself.
    QCOMPARE(window->logo->state(), QMovie::Running);
    QVERIFY(window->logo->frameCount() > 1);
    // All four buttons carry a picture; the message names the one whose icon is missing.
    for (QPushButton *button : {window->pushButton, window->pushButton_2, window->pushButton_3, window->pushButton_4})
        QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
}

// Q_OBJECT stands in this source file, so the code that moc generates has to be included below it.
APPTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
