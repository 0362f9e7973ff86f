/*
 * Builds the main window's widgets by hand at a fixed size: setupUi creates them under one grid,
 * sets their icons, ranges and starting values, has retranslateUi write the texts, and last ties
 * their signals to slots of the window. The order matters. Combo boxes get blank entries first
 * because retranslateUi can only rename entries that exist, and the signals are connected last so
 * that setting starting values does not call the window's slots. The widgets hang below Form in
 * Qt's parent tree, which deletes them with the window.
 */
#include "ui_form.h"

#include "mylabel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMovie>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTableView>

namespace {

// Looks `text` up in the "Form" context, which has to match the context name in the translation
// catalogue; with no translation installed the Chinese source text itself comes back.
QString tr(const char *text)
{
    return QCoreApplication::translate("Form", text);
}

// A relative `file` is resolved against the working directory, not the program's folder. If it
// cannot be loaded the pixmap is null, addPixmap ignores it, and the button shows its text alone.
QIcon iconFrom(const QString &file)
{
    QIcon icon;
    icon.addPixmap(QPixmap(file), QIcon::Normal, QIcon::Off);
    return icon;
}

// The frame colours of the path label; its style sheet decides the look.
QPalette filedirPalette()
{
    QPalette palette;
    const QBrush black(QColor(0, 0, 0));
    const QBrush white(QColor(255, 255, 255));
    const QBrush light(QColor(246, 239, 255));
    const QBrush midlight(QColor(211, 175, 255));
    const QBrush dark(QColor(88, 55, 127));
    const QBrush mid(QColor(117, 74, 170));
    const QBrush alternate(QColor(215, 183, 255));
    const QBrush tooltipBase(QColor(255, 255, 220));
    const QBrush placeholder(QColor(0, 0, 0, 128));
    // The three groups differ in four roles only: when disabled, the three text roles turn from
    // black to the dark purple (88, 55, 127), and the alternate base becomes (176, 111, 255).
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setBrush(group, QPalette::WindowText, disabled ? dark : black);
        palette.setBrush(group, QPalette::Button, white);
        palette.setBrush(group, QPalette::Light, light);
        palette.setBrush(group, QPalette::Midlight, midlight);
        palette.setBrush(group, QPalette::Dark, dark);
        palette.setBrush(group, QPalette::Mid, mid);
        palette.setBrush(group, QPalette::Text, disabled ? dark : black);
        palette.setBrush(group, QPalette::BrightText, white);
        palette.setBrush(group, QPalette::ButtonText, disabled ? dark : black);
        palette.setBrush(group, QPalette::Base, white);
        palette.setBrush(group, QPalette::Window, white);
        palette.setBrush(group, QPalette::Shadow, black);
        palette.setBrush(group, QPalette::AlternateBase, disabled ? QBrush(QColor(176, 111, 255)) : alternate);
        palette.setBrush(group, QPalette::ToolTipBase, tooltipBase);
        palette.setBrush(group, QPalette::ToolTipText, black);
        palette.setBrush(group, QPalette::PlaceholderText, placeholder);
    }
    return palette;
}

// Leaves the value to the caller, to be set after the range, since a slider clamps its value to
// the range it has at that moment. Qt makes a slider vertical unless told otherwise, hence the
// explicit orientation.
QSlider *newSlider(QWidget *parent, const char *objectName, int minimum, int maximum)
{
    auto *slider = new QSlider(parent);
    slider->setObjectName(QString::fromLatin1(objectName));
    slider->setMinimum(minimum);
    slider->setMaximum(maximum);
    slider->setOrientation(Qt::Horizontal);
    slider->setTickInterval(1);
    return slider;
}

} // namespace

void Ui_Form::setupUi(QMainWindow *Form)
{
    Form->setObjectName(QStringLiteral("Form"));
    Form->setWindowTitle(tr("OrvendelAI字幕生成软件"));
    Form->setWindowIcon(iconFrom(QStringLiteral("./system/title.png")));
    // The #Form selector matches the object name set above, so the picture is drawn on the window
    // alone and child widgets do not inherit it. Renaming the object would lose the background.
    Form->setStyleSheet(QStringLiteral("#Form{border-image:url(./system/111.jpg);}"));
    Form->resize(981, 841);
    Form->setFixedSize(981, 841);

    gridLayoutWidget = new QWidget(Form);
    gridLayoutWidget->setObjectName(QStringLiteral("gridLayoutWidget"));
    // Placed by hand rather than as the central widget, so it does not follow the window's size.
    // The numbers belong together: 10 + 961 leaves 10 of the 981 pixels at the right, and 10 + 821
    // leaves 10 of the 841 at the bottom.
    gridLayoutWidget->setGeometry(QRect(10, 10, 961, 821));
    gridLayout = new QGridLayout(gridLayoutWidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    logo = new QMovie(QStringLiteral("./system/orvendellogo.gif"), QByteArray(), Form);
    label->setMovie(logo);
    logo->start();
    gridLayout->addWidget(label, 0, 0, 1, 1);

    pushButton = new QPushButton(gridLayoutWidget);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setIcon(iconFrom(QStringLiteral("./system/添加.png")));
    gridLayout->addWidget(pushButton, 3, 2, 1, 1);

    // Its rows come from the window's model; the text column is 705 pixels
    // wide once they do.
    tableWidget = new QTableView(gridLayoutWidget);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    gridLayout->addWidget(tableWidget, 2, 0, 1, 4);

    filedir = new QLabel(gridLayoutWidget);
    filedir->setObjectName(QStringLiteral("filedir"));
    // Caps the width only, so a long path cannot push the buttons in columns 2 and 3 aside.
    filedir->setMaximumSize(QSize(610, QWIDGETSIZE_MAX));
    filedir->setPalette(filedirPalette());
    filedir->setAutoFillBackground(false);
    filedir->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);\n"
                                          "border-color: rgb(192, 192, 192);\n"
                                          "border-width:1px;\n"
                                          "border-style: solid;"));
    gridLayout->addWidget(filedir, 3, 0, 1, 2);

    // Unlike the other combo boxes, this one gets no entries here or in retranslateUi.
    comboBox_1 = new QComboBox(gridLayoutWidget);
    comboBox_1->setObjectName(QStringLiteral("comboBox_1"));
    gridLayout->addWidget(comboBox_1, 4, 0, 1, 1);

    label_20 = new QLabel(gridLayoutWidget);
    label_20->setObjectName(QStringLiteral("label_20"));
    gridLayout->addWidget(label_20, 4, 1, 1, 1);

    horizontalSlider = newSlider(gridLayoutWidget, "horizontalSlider", 0, 10);
    horizontalSlider->setValue(0);
    gridLayout->addWidget(horizontalSlider, 4, 2, 1, 1);

    horizontalSlider_1 = newSlider(gridLayoutWidget, "horizontalSlider_1", 1, 50);
    // Has to agree with the 15 written into label_21 by retranslateUi: the slider is not connected
    // yet, so this change does not reach slidedata_1.
    horizontalSlider_1->setValue(15);
    gridLayout->addWidget(horizontalSlider_1, 5, 2, 1, 1);

    label_21 = new QLabel(gridLayoutWidget);
    label_21->setObjectName(QStringLiteral("label_21"));
    gridLayout->addWidget(label_21, 5, 1, 1, 1);

    comboBox_2 = new QComboBox(gridLayoutWidget);
    comboBox_2->setObjectName(QStringLiteral("comboBox_2"));
    // Blank entries for retranslateUi to name; setItemText ignores an index that does not exist,
    // so the count must match the texts there. The first entry added becomes the current one,
    // making entry 0 the starting choice.
    for (int i = 0; i < 2; ++i)
        comboBox_2->addItem(QString());
    gridLayout->addWidget(comboBox_2, 4, 3, 1, 1);

    comboBox_3 = new QComboBox(gridLayoutWidget);
    comboBox_3->setObjectName(QStringLiteral("comboBox_3"));
    for (int i = 0; i < 4; ++i)
        comboBox_3->addItem(QString());
    gridLayout->addWidget(comboBox_3, 5, 3, 1, 1);

    comboBox_4 = new QComboBox(gridLayoutWidget);
    comboBox_4->setObjectName(QStringLiteral("comboBox_4"));
    for (int i = 0; i < 2; ++i)
        comboBox_4->addItem(QString());
    gridLayout->addWidget(comboBox_4, 5, 0, 1, 1);

    pushButton_2 = new QPushButton(gridLayoutWidget);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    pushButton_2->setIcon(iconFrom(QStringLiteral("./system/打开.png")));
    gridLayout->addWidget(pushButton_2, 3, 3, 1, 1);

    pushButton_3 = new QPushButton(gridLayoutWidget);
    pushButton_3->setObjectName(QStringLiteral("pushButton_3"));
    pushButton_3->setIcon(iconFrom(QStringLiteral("./system/开始.png")));
    gridLayout->addWidget(pushButton_3, 6, 3, 1, 1);

    pushButton_4 = new QPushButton(gridLayoutWidget);
    pushButton_4->setObjectName(QStringLiteral("pushButton_4"));
    pushButton_4->setIcon(iconFrom(QStringLiteral("./system/字幕.png")));
    gridLayout->addWidget(pushButton_4, 6, 2, 1, 1);

    progressBar = new QProgressBar(gridLayoutWidget);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // A new progress bar stands below its minimum and shows no percentage; this makes it start at
    // 0%.
    progressBar->setValue(0);
    gridLayout->addWidget(progressBar, 6, 0, 1, 2);

    retranslateUi(Form);

    QObject::connect(label, SIGNAL(clicked()), Form, SLOT(open_url()));
    QObject::connect(pushButton, SIGNAL(clicked()), Form, SLOT(queryok()));
    // The slot takes no argument, so the new value is dropped from the call and has to be read
    // from the slider. Connections by name are checked only at run time: if a slot is renamed in
    // the window's class, this still compiles, and Qt merely prints a warning.
    QObject::connect(horizontalSlider, SIGNAL(valueChanged(int)), Form, SLOT(slidedata()));
    QObject::connect(horizontalSlider_1, SIGNAL(valueChanged(int)), Form, SLOT(slidedata_1()));
    QObject::connect(pushButton_2, SIGNAL(clicked()), Form, SLOT(openpath()));
    QObject::connect(pushButton_3, SIGNAL(clicked()), Form, SLOT(starting()));
    QObject::connect(pushButton_4, SIGNAL(clicked()), Form, SLOT(starting1()));
}

// Writes the starting texts, not the current state: called again later, it would put the
// placeholder back over a chosen path and 0 and 15 back into the slider labels, wherever the
// sliders stand. The window title is set in setupUi and is not renewed here.
void Ui_Form::retranslateUi(QMainWindow *)
{
    pushButton->setText(tr("选择视频"));
    filedir->setText(tr("视频文件路径"));
    label_20->setText(tr("选择字间距：0"));
    label_21->setText(tr("选择字体大小：15"));
    comboBox_2->setItemText(0, tr("卡拉OK模式"));
    comboBox_2->setItemText(1, tr("普通模式"));
    // Entries are addressed by position, so inserting or reordering one here changes what each
    // index of the combo box means to code that reads currentIndex.
    comboBox_3->setItemText(0, tr("字幕颜色-黑色"));
    comboBox_3->setItemText(1, tr("字幕颜色-红色"));
    comboBox_3->setItemText(2, tr("字幕颜色-蓝色"));
    comboBox_3->setItemText(3, tr("字幕颜色-金黄色"));
    comboBox_4->setItemText(0, tr("字幕位置-下"));
    comboBox_4->setItemText(1, tr("字幕位置-上"));
    pushButton_2->setText(tr("打开目录"));
    pushButton_3->setText(tr("转换视频"));
    pushButton_4->setText(tr("生成字幕"));
}
