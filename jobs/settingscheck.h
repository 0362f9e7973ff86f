#pragma once

// The checks a settings file's values must pass before they are written:
// start-up's for every key, and those a generation would otherwise meet only
// when it starts: the recognition client's for the service's host, keys and
// CA file, and the replace list's rules.

#include "settingsfile.h"

#include <QMap>
#include <QString>

// Each key whose value would be refused, with the words that refuse it (they
// name the key). `folder` is the settings file's own, against which a
// relative asr_ca_file is read. Keys missing from `values` are not checked.
QMap<QString, QString> settingfaults(const SettingValues &values, const QString &folder);
