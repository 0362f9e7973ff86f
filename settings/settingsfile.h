#pragma once

// Writing the settings file back: the values the user changed, and nothing
// else of the file.

#include "settings.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Setting values as the file writes them: each key with the text after its "=".
using SettingValues = QMap<QString, QString>;

namespace Settings {

// The program's keys that `text` holds, each with its value as written (the
// last line of a key repeated); keys the file leaves out are left out here.
// Lines parse() would refuse, and keys under other sections, are skipped.
SettingValues fileValues(const QByteArray &text);

// Every known key with its value as the default file writes it.
SettingValues defaultValues();

// The look's seven keys (更多样式…) with their values as the file writes them.
SettingValues lookValues(const SubtitleLook &look);

// Why `value` is no value for `key`: the words start-up uses for it (which
// name the key), or a value the file cannot hold (a line break, blanks at
// either end); empty when start-up takes it.
QString valueFault(const QString &key, const QString &value);

// `text` with the values in `changed` put in: every line of such a key gets
// the new value, every other byte stays as it was (comments, blank lines, the
// order of the lines, keys the program does not know, the line ends, a
// byte-order mark). A key the file does not have yet is added after the last
// key of [General] (or of the lines before any section), or in a [General] of
// its own at the end when the file has neither.
QByteArray updatedText(const QByteArray &text, const SettingValues &changed);

// Puts `changed` into the settings file at `path` (made with the defaults
// first when it is missing), written whole or not at all: on any failure the
// old file stays byte for byte. Throws SettingsError naming the key of a
// value start-up would refuse (before anything is written), or the file and
// the reason when it cannot be read or written.
void save(const QString &path, const SettingValues &changed);

} // namespace Settings
