// The settings file as the user edits it: Settings::parse either refuses the
// text with SettingsError or gives values that are single trimmed lines
// within the length limit, and that read back the same when written as
// key=value lines again.
#include "fuzzsupport.h"
#include "settings.h"

namespace {

// The limit counts UTF-16 units. Comparing with trimmed() catches whitespace only at the ends, so
// line breaks and null characters inside a value need their own tests. An empty value passes.
bool wellFormed(const QString &value)
{
    return value.size() <= Settings::maxValueChars && value == value.trimmed() && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')) && !value.contains(QChar(0));
}

// Builds the text for the second parse. A field that same() compares has to be written here too,
// because that parse sees nothing else.
QByteArray written(const AppSettings &s)
{
    return "font_directory=" + s.font_directory.toUtf8() + "\nhome_page_url=" + s.home_page_url.toUtf8()
        + "\nasr_host=" + s.asr_host.toUtf8() + "\nasr_credentials=" + s.asr_credentials.join(QLatin1Char(',')).toUtf8()
        + "\nasr_ca_file=" + s.asr_ca_file.toUtf8() + "\nnormalize_loudness=" + (s.normalize_loudness ? "true" : "false")
        + "\nsubtitle_timing=" + (s.precise_timing ? "precise" : "seconds") + "\n";
}

bool same(const AppSettings &a, const AppSettings &b)
{
    return a.font_directory == b.font_directory && a.home_page_url == b.home_page_url && a.asr_host == b.asr_host
        && a.asr_credentials == b.asr_credentials && a.asr_ca_file == b.asr_ca_file
        && a.normalize_loudness == b.normalize_loudness && a.precise_timing == b.precise_timing;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AppSettings settings;
    try {
        settings = Settings::parse(fuzzsupport::bytes(data, size), QStringLiteral("fuzz.ini"));
    } catch (const SettingsError &) {
        return 0;
    }
    // The credentials are tested joined, as written() puts them on one line, so the length limit
    // covers the whole list: entries a and b count as the three characters of a,b.
    const QStringList values = QStringList{settings.font_directory, settings.home_page_url, settings.asr_host,
                                           settings.asr_ca_file, settings.asr_credentials.join(QLatin1Char(','))};
    for (const QString &value : values)
        fuzzsupport::check(wellFormed(value), "a value is not one trimmed line within the limit", value.left(200));
    // A comma inside an entry would vanish in the join: the single entry a,b and the two entries a
    // and b give the same line.
    for (const QString &entry : settings.asr_credentials)
        fuzzsupport::check(!entry.contains(QLatin1Char(',')), "a credential entry holds a comma", entry);

    const QByteArray again = written(settings);
    // A refusal here is a failure, unlike one from the first parse, since this text is made from
    // accepted values.
    try {
        fuzzsupport::check(same(Settings::parse(again, QStringLiteral("again.ini")), settings),
                           "the settings do not read back as written", QString::fromUtf8(again.left(400)));
    } catch (const SettingsError &error) {
        fuzzsupport::fail("the settings as written are refused", QString::fromUtf8(error.what()));
    }
    return 0;
}
