#pragma once

// Driving the window's dialogs and keys from a test, as a user would.

#include "mymainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QtTest>

namespace apptest {

template <typename Dialog>
Dialog *visibleDialog(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<Dialog *>(widget);
        if (dialog && dialog->isVisible() && (title.isEmpty() || dialog->windowTitle() == title))
            return dialog;
    }
    return nullptr;
}

inline QAbstractButton *buttonOf(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// QFileDialog keeps accept() protected; QDialog's is public and virtual.
inline void acceptDialog(QFileDialog *dialog)
{
    static_cast<QDialog *>(dialog)->accept();
}

// Answers the file dialog titled `title` with `path`.
inline void answerFileDialog(const QString &title, const QString &path)
{
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog<QFileDialog>(title)) != nullptr, 30000);
    dialog->selectFile(path);
    acceptDialog(dialog);
}

// Chinese arrives from an input method as committed text.
inline void typeText(QWidget *editor, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

// Dialogs take the focus; a desktop gives it back to the window, the
// offscreen platform does not.
inline void pressOn(MyMainWindow *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, key, modifiers);
}

} // namespace apptest
