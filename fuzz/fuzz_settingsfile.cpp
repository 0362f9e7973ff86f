// The settings file written back by 设置: for any file start-up reads, one
// key set to a value start-up takes gives a file start-up still reads, with
// that key's new value and every other key as it was, no line added where
// the key was there already, and nothing more changed by writing it again.
#include "fuzzsupport.h"
#include "settings.h"
#include "settingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the key; its default value is always taken.
    const QStringList keys = Settings::knownKeys();
    const QString key = keys.at(data[0] % keys.size());
    const QString value = Settings::defaultValues().value(key);
    const QByteArray text = fuzzsupport::bytes(data + 1, size - 1);
    try {
        Settings::parse(text, QStringLiteral("fuzz.ini"));
    } catch (const SettingsError &) {
        return 0;
    }

    const QByteArray updated = Settings::updatedText(text, {{key, value}});
    try {
        Settings::parse(updated, QStringLiteral("updated.ini"));
    } catch (const SettingsError &error) {
        fuzzsupport::fail("the file written back is refused", QString::fromUtf8(error.what()));
    }
    SettingValues before = Settings::fileValues(text);
    SettingValues after = Settings::fileValues(updated);
    fuzzsupport::check(after.value(key) == value, "the key does not hold its new value", key);
    const bool had = before.contains(key);
    before.remove(key);
    after.remove(key);
    fuzzsupport::check(before == after, "another key's value changed", key);
    if (had)
        fuzzsupport::check(updated.count('\n') == text.count('\n') && updated.count('\r') == text.count('\r'),
                           "lines were added for a key the file had", key);
    fuzzsupport::check(Settings::updatedText(updated, {{key, value}}) == updated, "writing it again changed it", key);
    return 0;
}
