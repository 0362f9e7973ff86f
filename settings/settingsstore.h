#pragma once

#include "subtitlelook.h"

#include <QList>
#include <QPair>
#include <QString>

namespace Settings {

using Entries = QList<QPair<QString, QString>>;

// The look's keys and values as the settings file writes them, in the
// order the default file lists them.
Entries lookvalues(const SubtitleLook &look);

// The settings text with these keys set: a key's line under [General] (or
// before any section) gets the new value in place, the later lines of the
// same key too; a key without a line is added after the last line of the
// program's keys (before the next section, if any). Every other line,
// comment and blank stays as it was, in its order, with the file's own line
// ends.
QByteArray withvalues(const QByteArray &text, const Entries &entries);

// Writes these keys into the settings file at `path` (see withvalues),
// whole or not at all; a missing file is created with every other key at
// its default first. The result is read back before it is written, so a
// value the program would refuse never reaches the file. Throws
// SettingsError naming the file.
void store(const QString &path, const Entries &entries);

// store(path, lookvalues(look)).
void storelook(const QString &path, const SubtitleLook &look);

} // namespace Settings
