#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QAbstractItemView;
class QAction;

// Marks the actions whose keys work in the 字幕预览 window too.
inline constexpr char previewWindowProperty[] = "worksInPreviewWindow";

// One line of 快捷键: an action, its keys and where they work.
struct ShortcutRow {
    QString action;         // its text
    QString keys;           // its keys as the desktop writes them, joined; empty for none
    bool mainWindow = false;    // anywhere in the main window
    bool previewWindow = false; // in the 字幕预览 window
    bool typing = false;        // while a cell is being typed into; false: the cell keeps the key for itself
};

// Every action of `window` with a text, in the order they were made, read
// from the actions themselves: their keys, whether the 字幕预览 window has
// them, and whether a cell of `table` being typed into lets their key
// through or keeps it for itself (Ctrl+Z undoes typing there).
QList<ShortcutRow> shortcutrows(QWidget *window, QAbstractItemView *table);

// Where the user's guide is: installed beside the package's other documents,
// or beside the program as the build leaves it; empty when neither is there.
QString userguidepath(const QString &programDir);

// 快捷键 (F1): the table of shortcutrows, and a link to the user's guide.
class ShortcutsDialog : public QDialog {
    Q_OBJECT
public:
    using Launcher = std::function<bool(const QUrl &)>;
    ShortcutsDialog(const QList<ShortcutRow> &rows, const QString &guide, Launcher launcher, QWidget *parent = nullptr);
};

// Owns 快捷键: opens the dialog afresh (the actions may have changed), one at a time.
class ShortcutsHelp : public QObject {
    Q_OBJECT
public:
    ShortcutsHelp(QWidget *window, QAbstractItemView *table, ShortcutsDialog::Launcher launcher);
    ShortcutsDialog *dialog() const { return m_dialog; }

public slots:
    void showshortcuts();

private:
    QWidget *m_window;
    QAbstractItemView *m_table;
    ShortcutsDialog::Launcher m_launcher;
    QPointer<ShortcutsDialog> m_dialog;
};
