#pragma once

#include "settingfields.h"
#include "settingsfile.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class ConnectionCheck;
class QLabel;
class QPushButton;
class QTabWidget;
class SharedSettings;

// 设置: every setting the program reads, a tab per group, each field with
// its valid values and a line of explanation (see SettingFields). 确定 checks
// every value as start-up and a generation's start would, says what is
// wrong beside each field, and only then writes the changed values into the
// settings file (whole, the rest of it untouched) and hands the new settings
// to the store, whence the next job takes them. 检查连接 tries the entered
// recognition values on a thread of its own.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Edits the settings file at `path`.
    SettingsDialog(const QString &path, std::shared_ptr<SharedSettings> store, QWidget *parent = nullptr);
    ~SettingsDialog() override;

    // The editor of `key` (its object name is the key), and the words shown
    // beside it; null and empty for a key the dialog does not show.
    QWidget *editor(const QString &key) const;
    QString fault(const QString &key) const;
    // Every key with its value as entered now.
    SettingValues entered() const;
    // The line above the buttons: why the settings were not saved.
    QString trouble() const;
    QString verdict() const; // what 检查连接 said last

    // 确定's work without closing: checks, writes, hands over. False, with
    // the reasons shown, when something stops it.
    bool save();

    void accept() override;

signals:
    // The settings file now holds new values for `keys`; those in `restart`
    // take effect at the next start only.
    void saved(QStringList keys, QStringList restart);

private:
    struct Field {
        SettingField row;
        QWidget *editor = nullptr;
        QLabel *fault = nullptr;
        std::function<QString()> value;
        std::function<void(const QString &)> set;
        QString initial; // the value as the dialog opened with it
    };

    QWidget *makeeditor(Field &field, QWidget *parent);
    QWidget *makechooser(Field &field, QWidget *parent, bool folder);
    QWidget *grouptab(const QString &group);
    void showfaults(const QMap<QString, QString> &faults);
    void checkconnection();
    const Field *find(const QString &key) const;

    QString m_path;
    QString m_folder; // the settings file's, where relative paths start
    std::shared_ptr<SharedSettings> m_store;
    QList<Field> m_fields;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_trouble = nullptr;
    QPushButton *m_check = nullptr;
    QLabel *m_verdict = nullptr;
    std::unique_ptr<ConnectionCheck> m_connection;
};
