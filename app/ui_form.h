#pragma once

class myLabel;
class QComboBox;
class QGridLayout;
class QLabel;
class QMainWindow;
class QMovie;
class QProgressBar;
class QPushButton;
class QSlider;
class QTableView;
class QWidget;

// The form: every widget of the window under its object name. The window
// owns them all through the Qt parent chain; these are plain pointers.
class Ui_Form {
public:
    myLabel *label = nullptr; // the logo, made by the window before setupUi
    QWidget *gridLayoutWidget = nullptr;
    QGridLayout *gridLayout = nullptr;
    QMovie *logo = nullptr;
    QPushButton *pushButton = nullptr;
    QTableView *tableWidget = nullptr;
    QLabel *filedir = nullptr;
    QComboBox *comboBox_1 = nullptr;
    QLabel *label_20 = nullptr;
    QSlider *horizontalSlider = nullptr;
    QSlider *horizontalSlider_1 = nullptr;
    QLabel *label_21 = nullptr;
    QComboBox *comboBox_2 = nullptr;
    QComboBox *comboBox_3 = nullptr;
    QComboBox *comboBox_4 = nullptr;
    QPushButton *pushButton_2 = nullptr;
    QPushButton *pushButton_3 = nullptr;
    QPushButton *pushButton_4 = nullptr;
    QProgressBar *progressBar = nullptr;

    // Builds the widgets into Form and connects them to its handlers (by
    // their names, as a form builder does) last, so that the initial values
    // run no handler.
    void setupUi(QMainWindow *Form);
    void retranslateUi(QMainWindow *Form);
};
