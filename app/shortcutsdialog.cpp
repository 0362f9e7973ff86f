/*
 * Lists the window's actions with their keys and where these work, and shows the list with a link
 * to the guide. shortcutrows reads the actions themselves and finds out by experiment, with a line
 * edit that is never shown, whether a cell being edited would take a key first. ShortcutsHelp
 * gathers the rows and the guide's path at each opening and hands them to a new ShortcutsDialog,
 * which just displays them.
 */
#include "shortcutsdialog.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString guideName = QStringLiteral("使用说明.md");

// Whether a cell being typed into keeps `key` for itself: its line edit, and
// the table's delegate watching it, take the key before any shortcut.
bool cellkeeps(const QKeySequence &key, QAbstractItemView *table)
{
    if (key.isEmpty())
        return false;
    QLineEdit cell;
    cell.setText(QStringLiteral("字幕")); // something to undo, select, delete
    // Between the two characters, so there is text on either side of the cursor to move over or
    // delete.
    cell.setCursorPosition(1);
    // The filter sees the event before the line edit does, so a key the delegate claims counts as
    // kept too.
    if (table && table->itemDelegate())
        cell.installEventFilter(table->itemDelegate());
    // Only the first chord of a sequence is tried. The number holds key and modifiers together:
    // Ctrl+Z is 0x0400005A, which the mask splits into the key 0x5A and the modifier 0x04000000.
    const int combined = key[0];
    QKeyEvent probe(QEvent::ShortcutOverride, combined & ~Qt::KeyboardModifierMask,
                    Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    // Events start out accepted; without this every key would seem to be kept by the cell.
    probe.ignore();
    QApplication::sendEvent(&cell, &probe);
    return probe.isAccepted();
}

QString mark(bool yes)
{
    return yes ? QStringLiteral("✓") : QString();
}

} // namespace

QList<ShortcutRow> shortcutrows(QWidget *window, QAbstractItemView *table)
{
    QList<ShortcutRow> rows;
    // Direct children only, so actions owned by widgets inside the window do not appear.
    for (QAction *action : window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (action->text().isEmpty() || action->isSeparator())
            continue;
        ShortcutRow row;
        row.action = action->text();
        QStringList keys;
        bool typing = false;
        for (const QKeySequence &key : action->shortcuts()) {
            keys << key.toString(QKeySequence::NativeText);
            // One key let through is enough: an action with two keys, of which the cell keeps one,
            // still counts as working while typing.
            typing = typing || !cellkeeps(key, table);
        }
        row.keys = keys.join(QStringLiteral("，"));
        const bool hasKeys = !keys.isEmpty();
        // Being a child of the window does not make a shortcut work there; the action must also
        // have been added to it.
        row.mainWindow = hasKeys && window->actions().contains(action);
        // An action without the property gives an invalid QVariant, which reads as false.
        row.previewWindow = hasKeys && action->property(previewWindowProperty).toBool();
        row.typing = row.mainWindow && typing;
        rows.append(row);
    }
    return rows;
}

// Tries the installed place first. From /usr/bin it goes up to /usr/share/doc; canonicalFilePath
// then removes the dots and follows links, so the path shown is the real one.
QString userguidepath(const QString &programDir)
{
    const QStringList places{
        programDir + QStringLiteral("/../share/doc/orvendel-subtitler/") + guideName, // installed
        programDir + QStringLiteral("/docs/") + guideName,                             // beside the built program
    };
    for (const QString &place : places)
        if (QFileInfo(place).isFile())
            return QFileInfo(place).canonicalFilePath();
    return {};
}

ShortcutsDialog::ShortcutsDialog(const QList<ShortcutRow> &rows, const QString &guide, Launcher launcher, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("shortcutsDialog"));
    setWindowTitle(QStringLiteral("快捷键"));
    auto *layout = new QVBoxLayout(this);

    auto *table = new QTableWidget(int(rows.size()), 5, this);
    table->setObjectName(QStringLiteral("shortcutTable"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("操作"), QStringLiteral("快捷键"), QStringLiteral("主窗口"), QStringLiteral("字幕预览窗口"),
         QStringLiteral("输入单元格时")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    for (int i = 0; i < rows.size(); ++i) {
        const ShortcutRow &row = rows.at(i);
        // The cells follow the order of the header labels. The last has three outcomes: a tick if
        // a key gets through, the words if the main window has the keys but the cell keeps them,
        // and blank if the main window has none.
        const QStringList cells{row.action, row.keys.isEmpty() ? QStringLiteral("—") : row.keys, mark(row.mainWindow),
                                mark(row.previewWindow),
                                row.typing ? mark(true) : (row.mainWindow ? QStringLiteral("单元格自己用") : QString())};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            if (column >= 2)
                item->setTextAlignment(Qt::AlignCenter);
            table->setItem(i, column, item);
        }
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);

    auto *note = new QLabel(QStringLiteral("“单元格自己用”：在单元格里输入时，这个键归输入框（例如 Ctrl+Z 撤销输入的文字）。"), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *link = new QLabel(this);
    link->setObjectName(QStringLiteral("guideLink"));
    link->setWordWrap(true);
    if (guide.isEmpty()) {
        link->setText(QStringLiteral("使用说明（%1）随软件包安装在 /usr/share/doc/orvendel-subtitler/。").arg(guideName));
    } else {
        const QUrl url = QUrl::fromLocalFile(guide);
        // The label reads this as rich text, so the path is escaped and the address encoded. Both
        // go in through one arg call, which keeps percent signs in the encoded address from being
        // taken for further place markers.
        link->setText(QStringLiteral("更多用法见 <a href=\"%1\">使用说明</a>（%2）。")
                          .arg(url.toString(QUrl::FullyEncoded), QDir::toNativeSeparators(guide).toHtmlEscaped()));
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(link, &QLabel::linkActivated, this, [launcher](const QString &address) { launcher(QUrl(address)); });
    }
    layout->addWidget(link);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // Close has the reject role, so the button arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 560);
}

ShortcutsHelp::ShortcutsHelp(QWidget *window, QAbstractItemView *table, ShortcutsDialog::Launcher launcher)
    : m_window(window)
    , m_table(table)
    , m_launcher(std::move(launcher))
{
}

void ShortcutsHelp::showshortcuts()
{
    if (m_dialog && m_dialog->isVisible()) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    // The rows are read anew each time, so keys changed since the last opening show up; a dialog
    // already open keeps the rows it was made with.
    m_dialog = new ShortcutsDialog(shortcutrows(m_window, m_table), userguidepath(QCoreApplication::applicationDirPath()),
                                   m_launcher, m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->show(); // beside the window, not in its way
}
