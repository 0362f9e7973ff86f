#pragma once

#include "controlsnapshot.h"
#include "timeline.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A command line that asks for something the program does not offer; the
// message says what, and the usage text follows it.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// generate [--format srt|ass|both] [--output-dir DIR] [--overwrite]
//          [--audio-track N] [--normalize-loudness] [--skip-existing] [--report FILE]
//          [--timing seconds|precise] [--replace-list FILE] [--script NAME] [--max-line-characters N] VIDEO...
struct GenerateRequest {
    QStringList videos; // absolute, in the order given
    QStringList given;  // the same videos as they were typed, for the lines
    bool srt = true;
    bool ass = false;
    QString outputDir; // absolute; empty: beside each video
    bool overwrite = false;
    int audioTrack = 0;             // 1-based among the audio tracks; 0: the default-flagged one
    bool normalizeLoudness = false; // on top of the setting of the same name
    std::optional<SubtitleTiming> timing; // over the setting subtitle_timing; unset: the setting decides
    QString replaceList; // absolute; over the setting replace_list; empty: the setting decides
    std::optional<QString> script; // an OpenCC conversion over the setting output_script
    std::optional<int> maxLineCharacters; // over the setting max_line_characters (8 to 40)
    bool skipExisting = false; // a video whose outputs are newer than it is skipped
    QString report;            // absolute; the JSON report of the run; empty: none
};

// --outline N --outline-colour C --shadow N --box --box-colour C
// --box-opacity P --margin N of burn and mux: each given one over the
// look of the settings file.
struct LookOptions {
    std::optional<int> outline;
    std::optional<QString> outlineColour; // "#RRGGBB"
    std::optional<int> shadow;
    bool box = false;
    std::optional<QString> boxColour;
    std::optional<int> boxOpacity;
    std::optional<int> margin;

    SubtitleLook over(SubtitleLook look) const;
};

// The window's controls as they stand when it opens: font Arial, size 15,
// spacing 0, black, at the bottom, karaoke.
ControlSnapshot initialControls();

// burn --subtitles FILE [--output FILE.mp4] [--overwrite] [style options]
//      [--crf N | --match-source] [--preset NAME] VIDEO
struct BurnRequest {
    QString video;      // absolute
    QString givenVideo; // as it was typed, for the lines
    QString subtitles;  // absolute
    QString output;    // absolute; empty: <video folder>/<stem>.subtitled.mp4
    bool overwrite = false;
    // The style options as the window's controls would hold them (their
    // texts); filename and rows are left empty.
    ControlSnapshot controls = initialControls();
    LookOptions look; // over the settings' look
    // Over the settings video_quality and encoder_speed; unset: they decide.
    std::optional<int> crf;
    bool matchSource = false;
    QString preset;
};

// mux VIDEO --subtitles FILE --output OUT.mkv|OUT.mp4 [--overwrite] [style options]
struct MuxRequest {
    QString video;      // absolute
    QString givenVideo; // as it was typed, for the lines
    QString subtitles;  // absolute
    QString output;     // absolute; ends in .mkv or .mp4 (without case)
    bool overwrite = false;
    ControlSnapshot controls = initialControls(); // the style options, as for burn
    LookOptions look;
};

// convert INPUT OUTPUT [--overwrite] [--replace-list FILE] [--script NAME]
//         [--shift SECONDS] [--tidy]
struct ConvertRequest {
    QString input;  // absolute
    QString output; // absolute; ends in .srt, .ass or .vtt (without case)
    bool overwrite = false;
    QString replaceList; // absolute; empty: none
    QString script;      // an OpenCC conversion; empty: none
    std::optional<qint64> shiftMs; // every row moved by this much, in whole hundredths
    bool tidy = false; // 整理字幕 on the rows before they are written
};

// check FILE [--max-line-characters N] [--max-characters-per-second X]
//      [--min-duration S] [--max-duration S] [--min-gap S]
// Each limit given goes over its setting.
struct CheckRequest {
    QString file;  // absolute
    QString given; // as it was typed, for the lines
    std::optional<int> maxLineCharacters;
    std::optional<double> maxCharactersPerSecond;
    std::optional<double> minDuration; // seconds
    std::optional<double> maxDuration;
    std::optional<double> minGap;
};

struct CommandRequest {
    enum class Kind { Help, Version, Generate, Burn, Convert, Mux, Check };
    Kind kind = Kind::Help;
    GenerateRequest generate;
    BurnRequest burn;
    MuxRequest mux;
    ConvertRequest convert;
    CheckRequest check;
};

namespace CommandArguments {

// The usage text, ending with a line end.
QString usage();

// Reads the arguments after the program's name. Throws UsageError on an
// unknown command or option, an option of another command, a value out of
// its range or list, a missing VIDEO or --subtitles, or a convert without
// exactly INPUT and OUTPUT or with an OUTPUT of another suffix, and on a first
// word that is an option other than --help, -h and --version. --help and
// --version win over everything else that parses.
CommandRequest parse(const QStringList &arguments, const QString &currentDir);

// Whether the first argument asks for the command line rather than the
// window: one of the commands, anything starting with '-' (--help, -h and
// --version; any other is a usage error), or any other bare word (letters,
// digits, '-' and '_'), which can only be a mistyped command; a path opens
// the window with that video.
bool wanted(const QString &firstArgument);

} // namespace CommandArguments
