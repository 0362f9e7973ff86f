/*
 * Reads the program's settings from a key=value text file, and writes a commented default file
 * when none exists. load() finds the path, creates the file if needed, reads it with a size cap
 * and gives the bytes to parse(). parse() starts from defaults() and lets each line overwrite a
 * value through the table in keys(), which also supplies the known names and their order. A bad
 * value throws SettingsError with the path and line, while an unknown key only adds a warning.
 * Relative paths are resolved last, in load(), against the settings file's own folder.
 */
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>

#include "settingsfile.h"
#include "wholefile.h"

#include <algorithm>

namespace Settings {

namespace {

// The default text and the table in keys() share these names, so a key is written and looked up
// under the same spelling.
const auto kFontDirectory = QStringLiteral("font_directory");
const auto kHomePageUrl = QStringLiteral("home_page_url");
const auto kAsrHost = QStringLiteral("asr_host");
const auto kAsrCredentials = QStringLiteral("asr_credentials");
const auto kAsrCaFile = QStringLiteral("asr_ca_file");
const auto kNormalizeLoudness = QStringLiteral("normalize_loudness");
const auto kSubtitleTiming = QStringLiteral("subtitle_timing");
const auto kReplaceList = QStringLiteral("replace_list");
const auto kOutputScript = QStringLiteral("output_script");
const auto kVideoQuality = QStringLiteral("video_quality");
const auto kEncoderSpeed = QStringLiteral("encoder_speed");
const auto kSubtitleLanguage = QStringLiteral("subtitle_language");

// The look's lines in the order knownKeys() gives them.
QByteArray lookText(const SubtitleLook &look)
{
    const SettingValues values = lookValues(look);
    QByteArray text;
    // The loop runs over the table's names rather than the look's values, which fixes the order. A
    // look value whose key has no entry in keys() would be left out of the file without a message.
    for (const QString &key : knownKeys())
        if (values.contains(key))
            text += key.toUtf8() + '=' + values.value(key).toUtf8() + '\n';
    return text;
}
const auto kMaxLineCharacters = QStringLiteral("max_line_characters");
const auto kPunctuation = QStringLiteral("punctuation");
const auto kMaxCharactersPerSecond = QStringLiteral("max_characters_per_second");
const auto kMinDuration = QStringLiteral("min_duration");
const auto kMaxDuration = QStringLiteral("max_duration");
const auto kMinGap = QStringLiteral("min_gap");

// What a limit may be; outside it a row could never be read, or every row
// would be marked.
constexpr int fewestLineCharacters = 8;
// The help lines in defaultFileText() spell out 8 and 40 as plain text, so a new limit has to be
// changed there as well.
constexpr int mostLineCharacters = 40;

// The values come from defaults(), but the ranges and word lists in the help lines are literals
// and must be kept in step with the checking functions by hand. What is written here has to pass
// parse(), because load() reads a new file back at once.
QByteArray defaultFileText()
{
    const AppSettings d = defaults();
    QByteArray text;
    text += "; Settings of the OrvendelAI subtitle maker.\n";
    text += "; asr_credentials: appkey:secretkey entries separated by commas.\n";
    text += "; asr_ca_file: an extra CA certificate file for the recognition service.\n";
    text += "; normalize_loudness: true evens out a quiet recording before the speech is looked for.\n";
    text += "; subtitle_timing: seconds (whole seconds, with blank rows between) or precise (to 1/100 s).\n";
    // The Chinese text in these literals must reach the file as UTF-8, since decodeLine() refuses
    // other encodings.
    text += "; replace_list: a file of 错词=>正词 lines applied to the recognised texts.\n";
    text += "; output_script: empty, or s2t, t2s, s2tw, tw2s, s2hk, hk2s, s2twp or tw2sp (OpenCC).\n";
    text += "; max_line_characters: the longest line of a row, 8 to 40 characters.\n";
    text += "; punctuation: what a row shows of the full-width comma and full stop: spaces, keep or remove.\n";
    text += "; max_characters_per_second, min_duration, max_duration, min_gap (seconds): the reading limits.\n";
    text += "[General]\n";
    text += kFontDirectory.toUtf8() + '=' + d.font_directory.toUtf8() + '\n';
    text += kHomePageUrl.toUtf8() + '=' + d.home_page_url.toUtf8() + '\n';
    text += kAsrHost.toUtf8() + '=' + d.asr_host.toUtf8() + '\n';
    // The reverse of credentialEntries(): entries are joined with the same comma that splits them
    // on reading, so an entry cannot itself contain one.
    text += kAsrCredentials.toUtf8() + '=' + d.asr_credentials.join(QLatin1Char(',')).toUtf8() + '\n';
    text += kAsrCaFile.toUtf8() + '=' + d.asr_ca_file.toUtf8() + '\n';
    // The parentheses are needed because + binds tighter than the conditional operator.
    text += kNormalizeLoudness.toUtf8() + '=' + (d.normalize_loudness ? "true" : "false") + '\n';
    text += kSubtitleTiming.toUtf8() + '=' + (d.precise_timing ? "precise" : "seconds") + '\n';
    text += kReplaceList.toUtf8() + '=' + d.replace_list.toUtf8() + '\n';
    text += kOutputScript.toUtf8() + '=' + d.output_script.toUtf8() + '\n';
    text += "; video_quality: the burned video's quality, 0 (best, largest) to 51; 23 is the encoder's own;\n";
    text += ";   source aims at the source video's bitrate instead.\n";
    text += "; encoder_speed: ultrafast, superfast, veryfast, faster, fast, medium, slow, slower or veryslow.\n";
    text += "; subtitle_language: the language of 封装字幕's subtitle track (ISO 639-2, such as chi or eng).\n";
    // Only the number is written; the word source is something a user puts in by hand.
    text += kVideoQuality.toUtf8() + '=' + QByteArray::number(d.video_quality) + '\n';
    text += kEncoderSpeed.toUtf8() + '=' + d.encoder_speed.toUtf8() + '\n';
    text += kSubtitleLanguage.toUtf8() + '=' + d.subtitle_language.toUtf8() + '\n';
    text += "; The look set in 更多样式…: outline 0-4 pixels and its colour (#RRGGBB), shadow 0-4,\n";
    text += ";   a box behind the text (true or false) with its colour and opacity (0-100 %),\n";
    text += ";   the distance from the top or bottom edge (0-200).\n";
    text += lookText(d.look);
    text += "; The reading limits rows are cut to and checked against: characters a line (8-40),\n";
    text += ";   what a row shows of ，and 。 (spaces, keep or remove), characters a second,\n";
    text += ";   the shortest and longest time on screen and the least gap before the next row (seconds).\n";
    text += kMaxLineCharacters.toUtf8() + '=' + QByteArray::number(d.max_line_characters) + '\n';
    text += kPunctuation.toUtf8() + '=' + d.punctuation.toUtf8() + '\n';
    // With 'g' and 6 digits, 7 is written as 7 and 0.8 as 0.8, which the pattern in seconds()
    // accepts. A default below 0.0001 would be written with an exponent, and that pattern would
    // refuse it.
    text += kMaxCharactersPerSecond.toUtf8() + '=' + QByteArray::number(d.max_characters_per_second, 'g', 6) + '\n';
    text += kMinDuration.toUtf8() + '=' + QByteArray::number(d.min_duration, 'g', 6) + '\n';
    text += kMaxDuration.toUtf8() + '=' + QByteArray::number(d.max_duration, 'g', 6) + '\n';
    text += kMinGap.toUtf8() + '=' + QByteArray::number(d.min_gap, 'g', 6) + '\n';
    return text;
}

// What the program reads, and how; new keys join here.
// One value as read, with where it stands for a message about it.
struct Value {
    QString text;
    QString key;
    QString path;
    // Counted from 1 by parse().
    int line = 0;
};

// Ties a key's name to the function that checks its text and stores the result. A plain function
// pointer is enough because the lambdas in keys() capture nothing; one with a capture would not
// convert.
struct Key {
    QString name;
    void (*set)(AppSettings &, const Value &);
};

// Declared ahead because the lambdas in keys() call these functions, which are defined further
// down.
QStringList credentialEntries(const QString &value);
bool switchValue(const QString &value, const QString &key, const QString &path, int line);
bool preciseTiming(const QString &value, const QString &key, const QString &path, int line);
QString outputScript(const QString &value, const QString &key, const QString &path, int line);
double seconds(const Value &v, double lowest, double highest, const char *unit);
QString punctuationWord(const Value &v);
// The attribute has to stand on this first declaration. It also lets functions such as
// switchValue() end in a call to fail() without a return after it.
[[noreturn]] void fail(const QString &path, int line, const QString &what);

int wholeNumber(const Value &value, int lowest, int highest);
QString colourValue(const Value &value);
int videoQuality(const Value &value, bool &matchSource);
QString encoderSpeed(const Value &value);
QString languageCode(const Value &value);

// Built on the first call and then shared. Returning a reference to the one list matters: parse()
// takes cbegin() and cend() from two separate calls, and a list returned by value would give
// iterators of different objects. The order here is the order of knownKeys(), and so of the look's
// lines in the default file.
const QList<Key> &keys()
{
    static const QList<Key> table = {
        {kFontDirectory, [](AppSettings &s, const Value &v) { s.font_directory = v.text; }},
        {kHomePageUrl, [](AppSettings &s, const Value &v) { s.home_page_url = v.text; }},
        {kAsrHost, [](AppSettings &s, const Value &v) { s.asr_host = v.text; }},
        {kAsrCredentials, [](AppSettings &s, const Value &v) { s.asr_credentials = credentialEntries(v.text); }},
        {kAsrCaFile, [](AppSettings &s, const Value &v) { s.asr_ca_file = v.text; }},
        {kNormalizeLoudness,
         [](AppSettings &s, const Value &v) { s.normalize_loudness = switchValue(v.text, v.key, v.path, v.line); }},
        {kSubtitleTiming,
         [](AppSettings &s, const Value &v) { s.precise_timing = preciseTiming(v.text, v.key, v.path, v.line); }},
        {kReplaceList, [](AppSettings &s, const Value &v) { s.replace_list = v.text; }},
        {kOutputScript,
         [](AppSettings &s, const Value &v) { s.output_script = outputScript(v.text, v.key, v.path, v.line); }},
        {kVideoQuality, [](AppSettings &s, const Value &v) { s.video_quality = videoQuality(v, s.match_source); }},
        {kEncoderSpeed, [](AppSettings &s, const Value &v) { s.encoder_speed = encoderSpeed(v); }},
        {kSubtitleLanguage, [](AppSettings &s, const Value &v) { s.subtitle_language = languageCode(v); }},
        {QStringLiteral("outline_width"),
         [](AppSettings &s, const Value &v) { s.look.outline_width = wholeNumber(v, 0, SubtitleLooks::maxOutline); }},
        {QStringLiteral("outline_colour"), [](AppSettings &s, const Value &v) { s.look.outline_colour = colourValue(v); }},
        {QStringLiteral("shadow_depth"),
         [](AppSettings &s, const Value &v) { s.look.shadow_depth = wholeNumber(v, 0, SubtitleLooks::maxShadow); }},
        {QStringLiteral("box"),
         [](AppSettings &s, const Value &v) { s.look.box = switchValue(v.text, v.key, v.path, v.line); }},
        {QStringLiteral("box_colour"), [](AppSettings &s, const Value &v) { s.look.box_colour = colourValue(v); }},
        {QStringLiteral("box_opacity"), [](AppSettings &s, const Value &v) { s.look.box_opacity = wholeNumber(v, 0, 100); }},
        {QStringLiteral("vertical_margin"),
         [](AppSettings &s, const Value &v) { s.look.vertical_margin = wholeNumber(v, 0, SubtitleLooks::maxMargin); }},
        {kMaxLineCharacters,
         [](AppSettings &s, const Value &v) {
             s.max_line_characters = wholeNumber(v, fewestLineCharacters, mostLineCharacters);
         }},
        {kPunctuation, [](AppSettings &s, const Value &v) { s.punctuation = punctuationWord(v); }},
        {kMaxCharactersPerSecond,
         [](AppSettings &s, const Value &v) { s.max_characters_per_second = seconds(v, 1, 100, "characters per second"); }},
        {kMinDuration,
         [](AppSettings &s, const Value &v) { s.min_duration = seconds(v, 0, 10, "seconds"); }},
        {kMaxDuration,
         [](AppSettings &s, const Value &v) { s.max_duration = seconds(v, 1, 60, "seconds"); }},
        {kMinGap, [](AppSettings &s, const Value &v) { s.min_gap = seconds(v, 0, 5, "seconds"); }},
    };
    return table;
}

// Makes a path from the file independent of the working directory. With folder /etc/app, the value
// ../fonts becomes /etc/fonts.
QString fromFolder(const QString &folder, const QString &value)
{
    // An empty value means the setting is not used; resolving it would turn it into the folder
    // itself.
    if (value.isEmpty() || QDir::isAbsolutePath(value))
        return value;
    return QDir::cleanPath(QDir(folder).absoluteFilePath(value));
}

[[noreturn]] void fail(const QString &path, int line, const QString &what)
{
    throw SettingsError(QStringLiteral("%1, line %2: %3").arg(path).arg(line).arg(what).toStdString());
}

// The line as text, or a failure naming it when it is not UTF-8.
QString decodeLine(const QByteArray &bytes, const QString &path, int line)
{
    // A NUL is valid UTF-8, so the decoder would let it through. ASCII text saved as UTF-16 also
    // ends up here, since every other byte of it is zero.
    if (bytes.contains('\0'))
        fail(path, line, QStringLiteral("holds a NUL character"));
    // The state object makes the decoder report trouble; without it, bad bytes would just become
    // replacement characters.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), int(bytes.size()), &state);
    // invalidChars counts malformed sequences. remainingChars catches a line that stops inside a
    // character, for example after two bytes of a three-byte one.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        fail(path, line, QStringLiteral("is not valid UTF-8; save the file as UTF-8"));
    return text;
}

// An on/off setting: true or false, in any case.
bool switchValue(const QString &value, const QString &key, const QString &path, int line)
{
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    fail(path, line, QStringLiteral("%1 is either true or false").arg(key));
}

// seconds or precise, in any case: whether the rows take the detector's
// times to the hundredth.
bool preciseTiming(const QString &value, const QString &key, const QString &path, int line)
{
    if (value.compare(QLatin1String("precise"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("seconds"), Qt::CaseInsensitive) == 0)
        return false;
    fail(path, line, QStringLiteral("%1 is either seconds or precise").arg(key));
}

// Empty, or one of OpenCC's conversions, as written.
QString outputScript(const QString &value, const QString &key, const QString &path, int line)
{
    // Compared with its case, unlike the other word settings: s2t is accepted, S2T is refused.
    if (value.isEmpty() || outputScripts().contains(value))
        return value;
    fail(path, line, QStringLiteral("%1 is empty or one of %2").arg(key, outputScripts().join(QStringLiteral(", "))));
}

// Digits only, within the range.
int wholeNumber(const Value &value, int lowest, int highest)
{
    // Nine digits at most keep toInt() from overflowing: 999999999 still fits a 32-bit int.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    // Text that is not all digits becomes -1, which the range check then refuses. This works only
    // while lowest is 0 or more, as it is for the present callers.
    const int number = digits.match(value.text).hasMatch() ? value.text.toInt() : -1;
    if (number < lowest || number > highest)
        fail(value.path, value.line,
             QStringLiteral("%1 is a whole number from %2 to %3").arg(value.key).arg(lowest).arg(highest));
    return number;
}

QString colourValue(const Value &value)
{
    const std::optional<QString> colour = SubtitleLooks::colourtext(value.text);
    if (!colour)
        fail(value.path, value.line,
             QStringLiteral("%1 is a colour: #RRGGBB or one of %2").arg(value.key, SubtitleLooks::colournames()));
    // What colourtext() made of the value is stored, not the text as typed.
    return *colour;
}

// 0 to 51, or source.
int videoQuality(const Value &value, bool &matchSource)
{
    // Set on every call, so with two video_quality lines the later one decides: 20 after source
    // switches the matching off again.
    matchSource = value.text.compare(QLatin1String("source"), Qt::CaseInsensitive) == 0;
    // The quality field goes back to the default number, even if an earlier line had set another
    // one.
    if (matchSource)
        return defaults().video_quality;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const int number = digits.match(value.text).hasMatch() ? value.text.toInt() : -1;
    if (number < 0 || number > 51)
        fail(value.path, value.line, QStringLiteral("%1 is a whole number from 0 to 51, or source").arg(value.key));
    return number;
}

QString encoderSpeed(const Value &value)
{
    // Lower-cased before the lookup, so Medium is found and stored as medium.
    const QString speed = value.text.toLower();
    if (!encoderSpeeds().contains(speed))
        fail(value.path, value.line,
             QStringLiteral("%1 is one of %2").arg(value.key, encoderSpeeds().join(QStringLiteral(", "))));
    return speed;
}

// Three letters, as Matroska and MP4 keep a track's language.
QString languageCode(const Value &value)
{
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{3}$"));
    // Only the form is checked, not whether the code is assigned to a language. CHI is stored as
    // chi.
    if (!code.match(value.text).hasMatch())
        fail(value.path, value.line,
             QStringLiteral("%1 is a three-letter language code (ISO 639-2), such as chi or eng").arg(value.key));
    return value.text.toLower();
}

// A decimal number within the range (0.8, 7, 12.5), in plain digits.
double seconds(const Value &v, double lowest, double highest, const char *unit)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,6})?$"));
    // Forms such as .5, 1e2 or +3 do not match and become -1, below every lowest value passed in.
    // Both ends of the range are allowed, so min_gap may be 5 but not 5.5. The unit only words the
    // message, which is why the characters per second can use this function too.
    const double value = decimal.match(v.text).hasMatch() ? v.text.toDouble() : -1;
    if (value < lowest || value > highest)
        fail(v.path, v.line, QStringLiteral("%1 is a number of %2 from %3 to %4")
                                 .arg(v.key, QString::fromLatin1(unit))
                                 .arg(lowest)
                                 .arg(highest));
    return value;
}

QString punctuationWord(const Value &v)
{
    for (const char *word : {"spaces", "keep", "remove"})
        if (v.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(word);
    fail(v.path, v.line, QStringLiteral("%1 is spaces, keep or remove").arg(v.key));
}

QStringList credentialEntries(const QString &value)
{
    // Splitting an empty string would give a list with one empty entry instead of an empty list.
    if (value.isEmpty())
        return {};
    return value.split(QLatin1Char(','));
}

} // namespace

AppSettings defaults()
{
    // Only the fields assigned below are set here; the others keep what AppSettings gives them on
    // construction.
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

QStringList encoderSpeeds()
{
    return {QStringLiteral("ultrafast"), QStringLiteral("superfast"), QStringLiteral("veryfast"),
            QStringLiteral("faster"),    QStringLiteral("fast"),      QStringLiteral("medium"),
            QStringLiteral("slow"),      QStringLiteral("slower"),    QStringLiteral("veryslow")};
}

QStringList knownKeys()
{
    QStringList names;
    for (const Key &key : keys())
        names << key.name;
    return names;
}

QStringList outputScripts()
{
    // OpenCC's configuration names (Debian's libopencc-data).
    return {QStringLiteral("s2t"),  QStringLiteral("t2s"),  QStringLiteral("s2tw"),  QStringLiteral("tw2s"),
            QStringLiteral("s2hk"), QStringLiteral("hk2s"), QStringLiteral("s2twp"), QStringLiteral("tw2sp")};
}

// Turns a relative ORVENDEL_SETTINGS into an absolute path in the environment itself, so that
// filePath() keeps naming the same file after a change of working directory. It therefore has to
// run before any such change. An unset, empty or absolute value is left alone, which makes a
// second call harmless.
void pinFilePath()
{
    const QString overridden = qEnvironmentVariable("ORVENDEL_SETTINGS");
    if (!overridden.isEmpty() && QDir::isRelativePath(overridden))
        qputenv("ORVENDEL_SETTINGS", QFile::encodeName(QDir::current().absoluteFilePath(overridden)));
}

QString filePath()
{
    const QString overridden = qEnvironmentVariable("ORVENDEL_SETTINGS");
    if (!overridden.isEmpty())
        return overridden;
    // The QSettings object serves only to work out the platform's usual place for the file; the
    // contents are read by parse().
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("OrvendelAI"),
                     QStringLiteral("subtitler"))
        .fileName();
}

// Returns true only when it wrote the file, false when something already stands at the path.
bool createDefaultFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw SettingsError("cannot create the settings folder " + folder.toStdString());
    // exists() follows links and is false for one whose target is gone, so such a link is tested
    // for separately. It is left as it is, and readFile() then reports that the path is not a
    // regular file.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return false;
    // Owner-only from the first byte: the file will hold secret keys.
    try {
        WholeFile::write(path, defaultFileText(), 0600);
    } catch (const FileWriteError &error) {
        // Turned into SettingsError so that a caller of load() meets the same type as for a file
        // that cannot be read or parsed.
        throw SettingsError(QStringLiteral("cannot create the settings file: %1").arg(QString::fromUtf8(error.what())).toStdString());
    }
    return true;
}

// Works on a local AppSettings and throws at the first bad line, so a caller never receives
// half-read settings. The path is used only in messages. An empty text gives the defaults.
AppSettings parse(const QByteArray &text, const QString &path)
{
    // This is where a file over the limit is refused: readFile() hands on at most one byte more
    // than allowed.
    if (text.size() > maxFileBytes)
        throw SettingsError(QStringLiteral("the settings file %1 is larger than %2 bytes")
                                .arg(path)
                                .arg(maxFileBytes)
                                .toStdString());
    AppSettings s = defaults();
    bool ours = true; // keys before any section, and those of [General]
    QString section;
    int durationLine = 0; // the last line giving min_duration or max_duration
    // A UTF-8 byte-order mark is stepped over, as it would otherwise become part of the first
    // line.
    qsizetype begin = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (int line = 1; begin < text.size(); ++line) {
        // LF, CR LF and a lone CR (old Mac files) each end a line.
        qsizetype end = begin;
        // Lines can be cut before decoding because the bytes of LF and CR never occur inside a
        // multi-byte UTF-8 character.
        while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        const QByteArray bytes = text.mid(begin, end - begin);
        // Moved on before any continue below, or the loop would stay on the same line. After a
        // last line without an ending it passes text.size() and the loop stops.
        begin = end + 1;
        if (end + 1 < text.size() && text.at(end) == '\r' && text.at(end + 1) == '\n')
            ++begin;

        const QString content = decodeLine(bytes, path, line).trimmed();
        // A comment has to start its line; a ; or # after a value belongs to the value.
        if (content.isEmpty() || content.startsWith(QLatin1Char(';')) || content.startsWith(QLatin1Char('#')))
            continue;
        if (content.startsWith(QLatin1Char('[')) && content.endsWith(QLatin1Char(']'))) {
            section = content.mid(1, content.size() - 2).trimmed();
            // The comparison minds the case: keys under [general] are refused below. A later
            // [General] line makes keys count again.
            ours = section == QLatin1String("General");
            continue;
        }
        const int equals = content.indexOf(QLatin1Char('='));
        // Covers both a line without = (-1) and one with nothing before it (0).
        if (equals <= 0)
            fail(path, line, QStringLiteral("is not a \"key=value\" line, a [section] or a comment"));
        // The first = divides the line, so a=b=c gives the key a and the value b=c.
        const QString key = content.left(equals).trimmed();
        const QString value = content.mid(equals + 1).trimmed();
        if (value.size() > maxValueChars)
            fail(path, line, QStringLiteral("the value of %1 is longer than %2 characters").arg(key).arg(maxValueChars));
        // Checked before the name is looked up, so any key in a foreign section stops the reading,
        // known or not. Passing over it would leave the user with a setting that has no effect.
        if (!ours)
            fail(path, line,
                 QStringLiteral("%1 is under [%2], which the program does not read; put it under [General]")
                     .arg(key, section));
        const auto known = std::find_if(keys().cbegin(), keys().cend(), [&key](const Key &k) { return k.name == key; });
        if (known == keys().cend()) {
            // An unknown key does not stop the reading; its warning travels with the returned
            // settings.
            s.warnings << QStringLiteral("%1, line %2: unknown key \"%3\" is not read (known keys: %4)")
                              .arg(path)
                              .arg(line)
                              .arg(key, knownKeys().join(QStringLiteral(", ")));
            continue;
        }
        // The setter checks the value and throws through fail() if it is wrong. When a key is
        // repeated, the last line wins.
        known->set(s, Value{value, key, path, line});
        if (key == kMinDuration || key == kMaxDuration)
            durationLine = line;
    }
    // Checked once both are read, whichever order the file gives them in.
    if (s.min_duration >= s.max_duration)
        fail(path, durationLine, QStringLiteral("min_duration (%1) must be shorter than max_duration (%2)")
                                     .arg(s.min_duration)
                                     .arg(s.max_duration));
    return s;
}

QByteArray defaultFile()
{
    return defaultFileText();
}

QByteArray readFile(const QString &path)
{
    // Tested before opening, since a folder has no text to read and opening a named pipe could
    // wait for a writer. A link to a regular file passes.
    if (!QFileInfo(path).isFile())
        throw SettingsError("the settings file " + path.toStdString() + " is not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("cannot read the settings file %1: %2").arg(path, file.errorString()).toStdString());
    // One byte past the limit is enough to tell a file that is too large.
    const QByteArray text = file.read(maxFileBytes + 1);
    // read() returns what it got when it fails, so without this check a failed read would look
    // like a short or empty file.
    if (file.error() != QFileDevice::NoError)
        throw SettingsError(QStringLiteral("cannot read the settings file %1: %2").arg(path, file.errorString()).toStdString());
    return text;
}

AppSettings load(const QString &path)
{
    // Remembered because the file exists by the time the settings are returned, whoever made it.
    bool created = false;
    if (!QFileInfo::exists(path))
        created = createDefaultFile(path);
    AppSettings settings = parse(readFile(path), path);
    const QString folder = QFileInfo(path).absolutePath();
    // Done after parse() so that a default and a value from the file are treated alike; absolute
    // and empty ones stay unchanged. A new setting that holds a path needs its own line here.
    settings.font_directory = fromFolder(folder, settings.font_directory);
    settings.asr_ca_file = fromFolder(folder, settings.asr_ca_file);
    settings.replace_list = fromFolder(folder, settings.replace_list);
    settings.source_file = path;
    settings.created = created;
    return settings;
}

AppSettings load()
{
    return load(filePath());
}

} // namespace Settings
