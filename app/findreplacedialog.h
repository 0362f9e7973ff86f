#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The small non-modal dialog of 查找 and 替换: what to find and what to put
// in its place, how to match, where, and what came of it. Only widgets;
// FindReplace gives them their work.
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindReplaceDialog(QWidget *parent);

    QLineEdit *findText = nullptr;      // 查找内容
    QLineEdit *replaceText = nullptr;   // 替换为
    QCheckBox *regex = nullptr;         // 正则表达式
    QCheckBox *matchCase = nullptr;     // 区分大小写
    QRadioButton *wholeTable = nullptr; // 整个表格
    QRadioButton *selectedRows = nullptr; // 选中的行
    QPushButton *findNext = nullptr;    // 下一个
    QPushButton *replaceOne = nullptr;  // 替换
    QPushButton *replaceAll = nullptr;  // 全部替换
    QPushButton *closeButton = nullptr; // 关闭
    QLabel *status = nullptr;           // what the last search or replacement came to
};
