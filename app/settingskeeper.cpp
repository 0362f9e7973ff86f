/*
 * Opens the settings dialog on the file the store's settings came from, one at a time, and reports
 * each save. The dialog replaces the store's settings before it emits saved, so the handler here
 * just words the notice and passes the current settings on through changed.
 */
#include "settingskeeper.h"

#include "noticebar.h"
#include "settingfields.h"
#include "settingsdialog.h"
#include "sharedsettings.h"

#include <QStringList>
#include <QWidget>

SettingsKeeper::SettingsKeeper(QWidget *window, std::shared_ptr<SharedSettings> store, NoticeBar *notices)
    : m_window(window)
    , m_store(std::move(store))
    , m_notices(notices)
{
}

QString SettingsKeeper::filepath() const
{
    const QString file = m_store->current().source_file;
    return file.isEmpty() ? Settings::filePath() : file;
}

void SettingsKeeper::opensettings()
{
    // The QPointer turns null when the dialog is deleted; isVisible covers one already closed but
    // not yet deleted.
    if (m_dialog && m_dialog->isVisible()) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    // One that was closed goes once the loop gets to it.
    m_dialog = new SettingsDialog(filepath(), m_store, m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &SettingsDialog::saved, this, [this](const QStringList &, const QStringList &restart) {
        QStringList names;
        // forkeys turns the keys back into rows, so the notice can name each setting by its label.
        for (const SettingField &row : SettingFields::forkeys(restart))
            names << row.label;
        const QString text = names.isEmpty()
                                 ? QStringLiteral("设置已保存，下一个任务起生效")
                                 : QStringLiteral("设置已保存；%1在重启程序后生效").arg(names.join(QStringLiteral("、")));
        m_notices->setnotice(text, text);
        emit changed(m_store->current());
    });
    m_dialog->open(); // window-modal, without a loop of its own
}
