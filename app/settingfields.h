#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One setting as the 设置 dialog shows it: where, under what name, with what
// kind of field, its valid values and one line of explanation. The dialog is
// built from these rows alone, so a new setting is one more row.
struct SettingField {
    enum class Kind {
        Text,        // a line of text
        Number,      // a number typed as text, checked as start-up checks it
        Choice,      // one of `choices`
        Switch,      // true or false
        File,        // a path, with a file chooser
        Folder,      // a path, with a folder chooser
        Credentials, // appkey:secretkey pairs, the secrets masked
    };

    QString key;
    QString group; // the dialog's tab: 识别服务, 字幕, 烧录 or 文件夹
    QString label;
    Kind kind = Kind::Text;
    QStringList choices;  // Choice: the values the file may hold, in the order offered
    QString range;        // the values it takes, in the dialog's words
    QString explanation;  // one line
    bool restart = false; // read only at start-up: takes effect at the next start
};

namespace SettingFields {

// The dialog's tabs, in order.
QStringList groups();

// A row for every key in `keys` (the program's, in their order): the row the
// table has for it, or a plain text row under its own name for a key that
// has none yet. Rows for keys the program does not read are left out.
QList<SettingField> forkeys(const QStringList &keys);

} // namespace SettingFields
