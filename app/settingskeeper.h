#pragma once

#include "settings.h"
#include "settingsdialog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class NoticeBar;
class QWidget;
class SharedSettings;

// Owns 设置: opens the dialog over the settings in the store (one at a
// time), and says in the bar what became of the values the user changed.
class SettingsKeeper : public QObject {
    Q_OBJECT
public:
    // `window` is the dialog's parent; the file edited is the one the store's
    // settings were read from, else the program's settings file.
    SettingsKeeper(QWidget *window, std::shared_ptr<SharedSettings> store, NoticeBar *notices);

    // The dialog while it is open; null otherwise.
    SettingsDialog *dialog() const { return m_dialog; }
    QString filepath() const;

public slots:
    // 设置: opens the dialog, or brings an open one forward.
    void opensettings();

signals:
    // 设置 wrote new values; `settings` are those now in the store, for
    // whatever in the window reads them as they change (the jobs read the
    // store themselves as each starts).
    void changed(AppSettings settings);

private:
    QWidget *m_window;
    std::shared_ptr<SharedSettings> m_store;
    NoticeBar *m_notices;
    QPointer<SettingsDialog> m_dialog;
};
