#include "toolstrip.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QStringList>
#include <QToolButton>

namespace {

// The action's text and its keys, for its tooltip.
QString tooltipof(const QAction *action)
{
    QString text = action->text();
    if (text.endsWith(QChar(0x2026)))
        text.chop(1);
    QStringList keys;
    for (const QKeySequence &key : action->shortcuts())
        keys << key.toString(QKeySequence::NativeText);
    return keys.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, keys.join(QStringLiteral(", ")));
}

// The program's own drawing, read from ./system as the window's other
// pictures are; missing, the button shows its action without a picture.
QIcon fallbackicon(const QString &name)
{
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("system/icons/%1.png").arg(name));
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

} // namespace

QList<StripButton> ToolStrip::buttons()
{
    return {
        {QStringLiteral("actionImport"), QStringLiteral("document-open"), QStringLiteral("import")},
        {QStringLiteral("actionExport"), QStringLiteral("document-save"), QStringLiteral("export")},
        {QStringLiteral("actionUndo"), QStringLiteral("edit-undo"), QStringLiteral("undo")},
        {QStringLiteral("actionRedo"), QStringLiteral("edit-redo"), QStringLiteral("redo")},
        {QStringLiteral("actionPreview"), QStringLiteral("media-playback-start"), QStringLiteral("preview")},
        {QStringLiteral("actionMux"), QStringLiteral("video-x-generic"), QStringLiteral("mux")},
        {QStringLiteral("actionFind"), QStringLiteral("edit-find-replace"), QStringLiteral("find")},
        {QStringLiteral("actionTidy"), QStringLiteral("format-justify-fill"), QStringLiteral("tidy")},
        {QStringLiteral("actionBatch"), QStringLiteral("folder-videos"), QStringLiteral("batch")},
        {QStringLiteral("actionSettings"), QStringLiteral("preferences-system"), QStringLiteral("settings")},
        {QStringLiteral("actionShortcuts"), QStringLiteral("preferences-desktop-keyboard"), QStringLiteral("shortcuts")},
    };
}

ToolStrip::ToolStrip(QWidget *window, QWidget *parent, QGridLayout *grid)
{
    m_strip = new QWidget(parent);
    m_strip->setObjectName(QStringLiteral("toolStrip"));
    // Ignored both ways: the grid sizes its rows and columns as if the strip
    // were not there, and gives it what row 0 has beside the logo.
    m_strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto *row = new QHBoxLayout(m_strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (const StripButton &entry : buttons()) {
        auto *action = window->findChild<QAction *>(entry.action);
        if (action == nullptr)
            continue;
        if (action->icon().isNull())
            action->setIcon(QIcon::fromTheme(entry.theme, fallbackicon(entry.fallback)));
        action->setToolTip(tooltipof(action));
        if (entry.action == QLatin1String("actionSettings"))
            row->addStretch(1); // the program's own at the far end
        auto *button = new QToolButton(m_strip);
        button->setObjectName(entry.action + QStringLiteral("Button"));
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(24, 24));
        button->setFocusPolicy(Qt::NoFocus); // the form's focus order stays as it was
        button->setAccessibleName(action->text());
        QObject::connect(action, &QAction::changed, button, [button, action] { button->setAccessibleName(action->text()); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    }
    grid->addWidget(m_strip, 0, 1, 1, 3);
}

QToolButton *ToolStrip::button(const QString &action) const
{
    for (QToolButton *button : m_buttons)
        if (button->defaultAction() && button->defaultAction()->objectName() == action)
            return button;
    return nullptr;
}
