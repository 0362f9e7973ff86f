/*
 * Collects at most one fault text per settings key. Settings::valueFault goes over every value
 * first; the recognition checks and the replace list then look only at keys that are present and
 * still without a fault. These later checks run the real parsers and loaders, drop what they
 * return and keep the message of what they throw.
 */
#include "settingscheck.h"

#include "asrsettings.h"
#include "httpspost.h"
#include "replacelist.h"

#include <QDir>
#include <QVariant>
#include <exception>

namespace {

const QString kHost = QStringLiteral("asr_host");
const QString kCredentials = QStringLiteral("asr_credentials");
const QString kCaFile = QStringLiteral("asr_ca_file");
const QString kReplaceList = QStringLiteral("replace_list");

QString fromfolder(const QString &folder, const QString &value)
{
    // A relative value is resolved against the settings file's folder, not the process's current
    // directory.
    return QDir::isAbsolutePath(value) ? value : QDir(folder).absoluteFilePath(value);
}

// The recognition check of one value, when start-up had nothing against it.
template <typename Check>
void checkalso(QMap<QString, QString> &faults, const SettingValues &values, const QString &key, Check check)
{
    // QMap::insert would overwrite an earlier entry, so a key that already has a fault keeps its
    // first message.
    if (!values.contains(key) || faults.contains(key))
        return;
    try {
        check(values.value(key));
    } catch (const std::exception &error) {
        faults.insert(key, QString::fromUtf8(error.what()));
    }
}

} // namespace

QMap<QString, QString> settingfaults(const SettingValues &values, const QString &folder)
{
    QMap<QString, QString> faults;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (const QString fault = Settings::valueFault(it.key(), it.value()); !fault.isEmpty())
            faults.insert(it.key(), fault);
    }
    // Stays false when the credentials are absent, already faulted, refused by the parser or
    // parsed to nothing; the host is then left unchecked.
    bool configured = false;
    checkalso(faults, values, kCredentials,
              [&configured](const QString &value) { configured = !parseCredentials(QVariant(value)).isEmpty(); });
    // Without keys the host is not used, as at a generation's start.
    if (configured)
        checkalso(faults, values, kHost, [](const QString &value) { parseAsrHost(QVariant(value)); });
    // An empty value is accepted without loading a bundle.
    checkalso(faults, values, kCaFile, [&folder](const QString &value) {
        if (!value.isEmpty())
            combinedTrustBundle(fromfolder(folder, value));
    });
    // A bad rule would stop the next generation before any work.
    if (values.contains(kReplaceList) && !faults.contains(kReplaceList) && !values.value(kReplaceList).isEmpty()) {
        try {
            ReplaceList::readfile(fromfolder(folder, values.value(kReplaceList)));
        } catch (const std::exception &error) {
            // The key is put in front here, whereas checkalso stores the thrown message as it is.
            faults.insert(kReplaceList, QStringLiteral("replace_list: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    return faults;
}
