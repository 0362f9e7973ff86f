#pragma once

#include "subtitlelook.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

// The program's settings, read once at start-up and handed to whoever needs
// them. Values are kept as written: each module checks the ones it uses.
struct AppSettings {
    QString font_directory;
    QString home_page_url;
    QStringList asr_credentials; // "appkey:secretkey" entries, unchecked
    QString asr_host;
    QString asr_ca_file;         // an extra CA file for the recognition client
    bool normalize_loudness = false; // even out a quiet sound track before the speech is looked for
    bool precise_timing = false;     // subtitle_timing=precise: rows to the hundredth of a second, no gap rows
    QString replace_list;  // a replace list applied to the recognised texts; empty: none
    QString output_script; // an OpenCC conversion of the recognised texts (s2t, s2twp, ...); empty: none
    // How the burn-in encodes: libx264's constant quality (0 best to 51; 23
    // is its own default) or, with video_quality=source, the source video's
    // bitrate; and its preset (encoder_speed, ultrafast ... veryslow).
    int video_quality = 23;
    bool match_source = false;
    QString encoder_speed = QStringLiteral("medium");
    QString subtitle_language = QStringLiteral("chi"); // 封装字幕's subtitle track, ISO 639-2
    SubtitleLook look{};                               // 更多样式…
    QString source_file; // the file load() read these from, where a change made in the window is written; empty otherwise
    bool created = false; // source_file was made, with the defaults, as they were read
    // The reading limits rows are cut to and checked against (8 to 40
    // characters; seconds, or characters per second), and what a row shows
    // of the full-width comma and full stop: spaces, keep or remove.
    int max_line_characters = 16;
    QString punctuation = QStringLiteral("spaces");
    double max_characters_per_second = 9;
    double min_duration = 0.8;
    double max_duration = 7;
    double min_gap = 0.08;

    // What the file holds that the program does not read (a mistyped key),
    // one line each naming the file, the line and the keys it knows.
    QStringList warnings;
};

// The settings file cannot be created or read.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Settings {

// The values used for keys missing from the file.
AppSettings defaults();

// Longest settings file and longest single value that are read; anything
// larger is refused rather than carried into paths and requests.
inline constexpr qsizetype maxFileBytes = 1024 * 1024;
inline constexpr qsizetype maxValueChars = 64 * 1024;

// Reads the text of a settings file: UTF-8 (a byte-order mark is skipped),
// LF or CR LF line ends, "key=value" lines whose value is taken verbatim
// after the first "=" with the blanks around it trimmed (";", "#", "=",
// "%" and quotes inside a value are part of it; normalize_loudness is true
// or false, subtitle_timing seconds or precise, output_script empty or one of
// outputScripts()), whole-line comments
// starting with ";" or "#", and section headers, of which only [General]
// (or no section at all) holds the program's keys. Throws SettingsError
// naming `path` and the line on text that is not UTF-8, a NUL, a line that
// is none of these, a key under any other section (it would be silently
// ignored), or a value or file past the limits above. A key the program
// does not know is named in `warnings`.
AppSettings parse(const QByteArray &text, const QString &path);

// The keys the program reads, in the order the default file lists them.
QStringList knownKeys();

// The values output_script takes besides the empty one: OpenCC's
// conversions between Simplified and Traditional Chinese.
QStringList outputScripts();
// libx264's presets that encoder_speed takes, fastest first.
QStringList encoderSpeeds();

// The text of the default file: every key at its default value.
QByteArray defaultFile();

// Makes a relative ORVENDEL_SETTINGS absolute against the current directory,
// so that it names the same file once the program has moved to its working
// folder. Called first thing at start-up.
void pinFilePath();

// ORVENDEL_SETTINGS when set, else the user's subtitler.ini of OrvendelAI.
QString filePath();

// Creates the file at `path` readable by its owner only, with every key at
// its default value. Returns false when the file exists already.
bool createDefaultFile(const QString &path);

// The bytes of the settings file at `path`, a regular file; one past
// maxFileBytes at the most, which parse() refuses.
QByteArray readFile(const QString &path);

// Reads `path`, creating it first when missing (whole or not at all, readable
// by its owner only). Relative font_directory, asr_ca_file and replace_list values are
// taken from the settings file's own folder.
AppSettings load(const QString &path);

// load(filePath()).
AppSettings load();

} // namespace Settings
