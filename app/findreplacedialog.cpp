/*
 * Builds the find and replace dialog: creates the widgets, names them, and stacks the fields, the
 * options, the reach, the status line and the buttons from top to bottom. Apart from closing, no
 * button is connected here; the public pointers let the owner attach the work and read the input.
 */
#include "findreplacedialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

FindReplaceDialog::FindReplaceDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("findReplaceDialog"));
    setWindowTitle(QStringLiteral("查找替换"));
    // Lets the user go on working in the table, and change the selection, while the dialog is
    // open.
    setModal(false);

    findText = new QLineEdit(this);
    findText->setObjectName(QStringLiteral("findText"));
    replaceText = new QLineEdit(this);
    replaceText->setObjectName(QStringLiteral("replaceText"));
    regex = new QCheckBox(QStringLiteral("正则表达式"), this);
    regex->setObjectName(QStringLiteral("findRegex"));
    // The doubled backslash is C++ escaping; the user sees \1.
    regex->setToolTip(QStringLiteral("Perl 语法，\\1 在替换为中代表第一个括号"));
    matchCase = new QCheckBox(QStringLiteral("区分大小写"), this);
    matchCase->setObjectName(QStringLiteral("findMatchCase"));
    wholeTable = new QRadioButton(QStringLiteral("整个表格"), this);
    wholeTable->setObjectName(QStringLiteral("findWholeTable"));
    // Radio buttons with the same parent exclude one another, so with this one checked at the
    // start exactly one reach is in force, and checking the other clears it.
    wholeTable->setChecked(true);
    selectedRows = new QRadioButton(QStringLiteral("选中的行"), this);
    selectedRows->setObjectName(QStringLiteral("findSelectedRows"));
    findNext = new QPushButton(QStringLiteral("下一个"), this);
    findNext->setObjectName(QStringLiteral("findNext"));
    // Pressing Enter in a text field triggers this button, so a search can be repeated from the
    // keyboard.
    findNext->setDefault(true);
    replaceOne = new QPushButton(QStringLiteral("替换"), this);
    replaceOne->setObjectName(QStringLiteral("replaceOne"));
    replaceAll = new QPushButton(QStringLiteral("全部替换"), this);
    replaceAll->setObjectName(QStringLiteral("replaceAll"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("findClose"));
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("findStatus"));
    // Messages can carry the search text or an error description, so they may need more than one
    // line.
    status->setWordWrap(true);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("查找内容："), this), 0, 0);
    fields->addWidget(findText, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("替换为："), this), 1, 0);
    fields->addWidget(replaceText, 1, 1);
    auto *how = new QHBoxLayout;
    how->addWidget(regex);
    how->addWidget(matchCase);
    // The stretch takes up the spare width and keeps the options together at the left.
    how->addStretch();
    auto *where = new QHBoxLayout;
    where->addWidget(wholeTable);
    where->addWidget(selectedRows);
    where->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(findNext);
    buttons->addWidget(replaceOne);
    buttons->addWidget(replaceAll);
    // Pushes the close button to the far right, apart from the actions.
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(how);
    layout->addLayout(where);
    layout->addWidget(status);
    layout->addLayout(buttons);
    // Closing merely hides the dialog, as it is not set to delete itself, so the texts and the
    // matching options are still there when it is shown again.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}
