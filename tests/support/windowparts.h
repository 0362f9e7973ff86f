#pragma once

// The real window's parts as tests and benches reach them: its actions by
// their object names (as a user reaches them by their texts and keys), its
// collaborators through MyMainWindow::context().

#include <QAction>
#include <QObject>
#include <QString>

namespace windowparts {

// The window's action of this object name ("actionPreview"); null for none.
inline QAction *action(const QObject &window, const char *name)
{
    return window.findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

} // namespace windowparts
