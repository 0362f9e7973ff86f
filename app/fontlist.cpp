/*
 * Turns the contents of a folder into font names. folderEntries reads the raw names from disk and
 * throws if the listing fails, while fromEntries works on names alone, so it needs no disk. Both
 * suffixOf and stemOf split at the same dot, which keeps the filter and the resulting name in
 * agreement.
 */
#include "fontlist.h"

#include <QFile>
#include <filesystem>
#include <system_error>

namespace FontList {

QString suffixOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers no dot at all (-1) and a leading dot (0), so an entry called just ".ttf" is not taken
    // for a font; "a.b.ttf" gives ".ttf".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot);
}

QString stemOf(const QString &name)
{
    return name.left(name.size() - suffixOf(name).size());
}

QStringList fromEntries(const QStringList &entries)
{
    const QString arial = QStringLiteral("Arial");
    QStringList fonts{arial};
    for (const QString &entry : entries) {
        const QString suffix = suffixOf(entry);
        if (suffix != QLatin1String(".ttf") && suffix != QLatin1String(".otf"))
            continue;
        const QString stem = stemOf(entry);
        // Arial already heads the list. Other repeats stay: "X.ttf" and "X.otf" give X twice.
        if (stem != arial)
            fonts.append(stem);
    }
    return fonts;
}

namespace {

std::filesystem::path toPath(const QString &folder)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(folder.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(folder).toStdString());
#endif
}

QString nameOf(const std::filesystem::path &path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.filename().wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.filename().string()));
#endif
}

[[noreturn]] void fail(const QString &folder, const std::error_code &error)
{
    throw FontFolderError("cannot list the font folder " + folder.toStdString() + ": " + error.message());
}

} // namespace

QStringList folderEntries(const QString &folder)
{
    // std::filesystem rather than QDir: QDir reports an unreadable folder as
    // an empty one.
    std::error_code error;
    std::filesystem::directory_iterator it(toPath(folder), error);
    // A failed open leaves an end iterator, which would otherwise pass for an empty folder.
    if (error)
        fail(folder, error);
    QStringList names;
    // increment(error) reports through the code where ++ would throw; on failure the iterator
    // becomes the end, so the check after the loop tells a broken listing from a complete one.
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        names.append(nameOf(it->path()));
    }
    if (error)
        fail(folder, error);
    return names;
}

} // namespace FontList
