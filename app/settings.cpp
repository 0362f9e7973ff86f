/*
 * Keeps the program's settings in an INI file and reads them into an AppSettings. filePath()
 * chooses the file; load() has createDefaultFile() make it when it is missing, then reads it
 * through QSettings, key by key. defaults() supplies both the text of a new file and the fallbacks
 * for text keys missing from an old one, so the two agree. Failures to create, write or read the
 * file leave as SettingsError.
 */
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Settings {

namespace {

const auto kFontDirectory = QStringLiteral("font_directory");
const auto kHomePageUrl = QStringLiteral("home_page_url");
const auto kAsrHost = QStringLiteral("asr_host");
const auto kAsrCredentials = QStringLiteral("asr_credentials");
const auto kAsrCaFile = QStringLiteral("asr_ca_file");

QByteArray defaultFileText()
{
    const AppSettings d = defaults();
    QByteArray text;
    text += "; Settings of the OrvendelAI subtitle maker.\n";
    text += "; asr_credentials: appkey:secretkey entries separated by commas.\n";
    text += "; asr_ca_file: an extra CA certificate file for the recognition service.\n";
    // QSettings reads keys of the [General] section without a group prefix, so textValue() and
    // listValue() can ask for the bare names above.
    text += "[General]\n";
    text += kFontDirectory.toUtf8() + '=' + d.font_directory.toUtf8() + '\n';
    text += kHomePageUrl.toUtf8() + '=' + d.home_page_url.toUtf8() + '\n';
    text += kAsrHost.toUtf8() + '=' + d.asr_host.toUtf8() + '\n';
    // Joined with bare commas and left unquoted, so that QSettings splits the entries again and
    // listValue() gets them as a list.
    text += kAsrCredentials.toUtf8() + '=' + d.asr_credentials.join(QLatin1Char(',')).toUtf8() + '\n';
    text += kAsrCaFile.toUtf8() + '=' + d.asr_ca_file.toUtf8() + '\n';
    return text;
}

// QSettings splits an unquoted value at its commas; a text setting takes the
// pieces back as one.
QString textValue(const QSettings &settings, const QString &key, const QString &fallback)
{
    // Only a missing key takes the fallback. A key that is there with nothing after the '=' gives
    // an empty text, so a user can blank a setting.
    if (!settings.contains(key))
        return fallback;
    const QVariant value = settings.value(key);
    // A value written as /fonts/a,b arrives as the list "/fonts/a", "b" and leaves as
    // "/fonts/a,b".
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// QSettings gives a list only where it found a comma; a single entry comes as plain text and is
// wrapped here. A missing or empty value gives an empty list, not a list of one empty entry.
QStringList listValue(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList();
    const QString text = value.toString();
    return text.isEmpty() ? QStringList() : QStringList{text};
}

} // namespace

AppSettings defaults()
{
    AppSettings d;
#ifdef Q_OS_WIN
    d.font_directory = QStringLiteral("C:/Windows/Fonts");
#else
    // Its own entries are .ttf files on every Debian desktop (fonts-dejavu-core);
    // the parent folder holds only sub-folders, which the font list skips.
    d.font_directory = QStringLiteral("/usr/share/fonts/truetype/dejavu");
#endif
    d.home_page_url = QStringLiteral("https://github.com/topics/subtitles");
    return d;
}

QString filePath()
{
    const QString overridden = qEnvironmentVariable("ORVENDEL_SETTINGS");
    if (!overridden.isEmpty())
        return overridden;
    // This QSettings object serves only to work out the per-user path, on Linux usually
    // ~/.config/OrvendelAI/subtitler.ini; no value is read through it.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("OrvendelAI"),
                     QStringLiteral("subtitler"))
        .fileName();
}

// Returns true when it made the file and false when one was already there, which is left
// untouched. Everything else that goes wrong throws.
bool createDefaultFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw SettingsError("cannot create the settings folder " + folder.toStdString());
    const QByteArray text = defaultFileText();
#ifdef Q_OS_WIN
    QFile file(path);
    // NewOnly makes open() fail on an existing file instead of emptying it; exists() then tells
    // that case from a real error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (file.exists())
            return false;
        throw SettingsError("cannot create the settings file " + path.toStdString() + ": "
                            + file.errorString().toStdString());
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(text) != text.size())
        throw SettingsError("cannot write the settings file " + path.toStdString() + ": "
                            + file.errorString().toStdString());
#else
    // Owner-only from the first byte: the file will hold secret keys.
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the check and the creation one step, so a file that appears meanwhile is never
    // overwritten. O_CLOEXEC keeps the descriptor out of programs this process starts.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw SettingsError("cannot create the settings file " + path.toStdString() + ": " + std::strerror(errno));
    }
    qsizetype written = 0;
    // write() may take fewer bytes than offered: if 200 of 500 went out, the next round starts at
    // offset 200 with 300 left. A call interrupted by a signal is simply repeated.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved first, because close() may change errno before the message is built.
            const int error = errno;
            ::close(fd);
            throw SettingsError("cannot write the settings file " + path.toStdString() + ": " + std::strerror(error));
        }
        written += n;
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0)
        throw SettingsError("cannot write the settings file " + path.toStdString() + ": " + std::strerror(errno));
#endif
    return true;
}

AppSettings load(const QString &path)
{
    // The result can be ignored: false means that the name was taken after the check, and whatever
    // stands there is examined next.
    if (!QFileInfo::exists(path))
        createDefaultFile(path);
    // Stops folders, and on Unix dangling links as well: exists() says no for them, creation finds
    // the name taken, and isFile() is false.
    if (!QFileInfo(path).isFile())
        throw SettingsError("the settings file " + path.toStdString() + " is not a regular file");

    QSettings settings(path, QSettings::IniFormat);
    // QSettings does not throw; without these two checks an unreadable file would pass for an
    // empty one and the fallbacks would hide the problem.
    if (settings.status() == QSettings::AccessError)
        throw SettingsError("cannot read the settings file " + path.toStdString());
    if (settings.status() == QSettings::FormatError)
        throw SettingsError("the settings file " + path.toStdString() + " is not a valid INI file");

    const AppSettings d = defaults();
    AppSettings s;
    s.font_directory = textValue(settings, kFontDirectory, d.font_directory);
    s.home_page_url = textValue(settings, kHomePageUrl, d.home_page_url);
    s.asr_host = textValue(settings, kAsrHost, d.asr_host);
    s.asr_ca_file = textValue(settings, kAsrCaFile, d.asr_ca_file);
    // Unlike the texts above, the credentials have no fallback: without the key the list is empty.
    s.asr_credentials = listValue(settings, kAsrCredentials);
    return s;
}

AppSettings load()
{
    return load(filePath());
}

} // namespace Settings
