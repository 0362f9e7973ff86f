#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// A font folder cannot be listed.
class FontFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace FontList {

// The part of `name` from its last dot on; a dot that starts or ends the name
// does not count, and such a name has no suffix.
QString suffixOf(const QString &name);

// `name` without its suffix.
QString stemOf(const QString &name);

// "Arial" first, then the stem of every .ttf or .otf entry (suffix compared
// case-sensitively) in the order given, except a stem that is "Arial".
QStringList fromEntries(const QStringList &entries);

// Every entry of `folder`, files and sub-folders alike, in the order the
// directory yields them. Throws FontFolderError naming the folder.
QStringList folderEntries(const QString &folder);

} // namespace FontList
