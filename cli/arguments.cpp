/*
 * Turns the words of the command line into one CommandRequest. parse() reads them against a single
 * table of options shared by the commands, refuses those the named command does not take, and
 * hands the remaining words to that command's builder, which checks values and resolves paths. The
 * first fault found leaves as a UsageError, so a caller gets either a whole request or none.
 * wanted() comes before that and tells the command line from a start of the window, while
 * LookOptions::over() is for later, when the given options are laid over a look.
 */
#include "arguments.h"

#include "linecut.h"
#include "optionvalues.h"
#include "settings.h"
#include "subtitlefile.h"
#include "subtitleserror.h"
#include "timeshift.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

using namespace OptionValues;

namespace {

// The names are matched exactly, case included. A new command needs its place in Options::of(),
// parse(), wanted() and the usage text as well as here.
const QString generateCommand = QStringLiteral("generate");
const QString burnCommand = QStringLiteral("burn");
const QString convertCommand = QStringLiteral("convert");
const QString muxCommand = QStringLiteral("mux");
const QString checkCommand = QStringLiteral("check");


// Each option is described once, and the same member serves to register it with the parser and to
// look it up afterwards. An option with a third argument takes a value; one without is a plain
// flag. That third argument is just a label: "1-50" limits nothing, the range is checked where the
// value is read. The descriptions stay empty because the help is the text of usage().
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringLiteral("version")};
    QCommandLineOption format{QStringLiteral("format"), QString(), QStringLiteral("srt|ass|both")};
    QCommandLineOption outputDir{QStringLiteral("output-dir"), QString(), QStringLiteral("DIR")};
    QCommandLineOption overwrite{QStringLiteral("overwrite")};
    QCommandLineOption subtitles{QStringLiteral("subtitles"), QString(), QStringLiteral("FILE")};
    QCommandLineOption output{QStringLiteral("output"), QString(), QStringLiteral("FILE.mp4")};
    QCommandLineOption font{QStringLiteral("font"), QString(), QStringLiteral("NAME")};
    QCommandLineOption size{QStringLiteral("size"), QString(), QStringLiteral("1-50")};
    QCommandLineOption spacing{QStringLiteral("spacing"), QString(), QStringLiteral("0-10")};
    QCommandLineOption colour{QStringLiteral("colour"), QString(), QStringLiteral("COLOUR")};
    QCommandLineOption position{QStringLiteral("position"), QString(), QStringLiteral("POSITION")};
    QCommandLineOption mode{QStringLiteral("mode"), QString(), QStringLiteral("MODE")};
    QCommandLineOption audioTrack{QStringLiteral("audio-track"), QString(), QStringLiteral("N")};
    QCommandLineOption normalizeLoudness{QStringLiteral("normalize-loudness")};
    QCommandLineOption timing{QStringLiteral("timing"), QString(), QStringLiteral("seconds|precise")};
    QCommandLineOption replaceList{QStringLiteral("replace-list"), QString(), QStringLiteral("FILE")};
    QCommandLineOption script{QStringLiteral("script"), QString(), QStringLiteral("NAME")};
    QCommandLineOption shift{QStringLiteral("shift"), QString(), QStringLiteral("SECONDS")};
    QCommandLineOption crf{QStringLiteral("crf"), QString(), QStringLiteral("0-51")};
    QCommandLineOption preset{QStringLiteral("preset"), QString(), QStringLiteral("NAME")};
    QCommandLineOption matchSource{QStringLiteral("match-source")};
    QCommandLineOption outline{QStringLiteral("outline"), QString(), QStringLiteral("0-4")};
    QCommandLineOption outlineColour{QStringLiteral("outline-colour"), QString(), QStringLiteral("COLOUR")};
    QCommandLineOption shadow{QStringLiteral("shadow"), QString(), QStringLiteral("0-4")};
    QCommandLineOption box{QStringLiteral("box")};
    QCommandLineOption boxColour{QStringLiteral("box-colour"), QString(), QStringLiteral("COLOUR")};
    QCommandLineOption boxOpacity{QStringLiteral("box-opacity"), QString(), QStringLiteral("0-100")};
    QCommandLineOption margin{QStringLiteral("margin"), QString(), QStringLiteral("0-200")};
    QCommandLineOption maxLineCharacters{QStringLiteral("max-line-characters"), QString(), QStringLiteral("N")};
    QCommandLineOption tidy{QStringLiteral("tidy")};
    QCommandLineOption maxCharactersPerSecond{QStringLiteral("max-characters-per-second"), QString(), QStringLiteral("X")};
    QCommandLineOption minDuration{QStringLiteral("min-duration"), QString(), QStringLiteral("S")};
    QCommandLineOption maxDuration{QStringLiteral("max-duration"), QString(), QStringLiteral("S")};
    QCommandLineOption minGap{QStringLiteral("min-gap"), QString(), QStringLiteral("S")};
    QCommandLineOption skipExisting{QStringLiteral("skip-existing")};
    QCommandLineOption report{QStringLiteral("report"), QString(), QStringLiteral("FILE")};

    // What the parser is told about. An option missing here is refused as unknown whichever
    // command it follows, even when of() lists it.
    QList<QCommandLineOption> all() const
    {
        return {help,     version, format,  outputDir, overwrite, subtitles,  output,
                font,     size,    spacing, colour,    position,  mode,       audioTrack,
                normalizeLoudness, timing, replaceList, script, shift, crf, preset, matchSource,
                outline, outlineColour, shadow, box, boxColour, boxOpacity, margin,
                maxLineCharacters, tidy, maxCharactersPerSecond, minDuration, maxDuration, minGap,
                skipExisting, report};
    }
    // Kept apart so that burn and mux take the same set, the one lookOptions() reads.
    QList<QCommandLineOption> look() const
    {
        return {outline, outlineColour, shadow, box, boxColour, boxOpacity, margin};
    }
    // The options a command accepts, for checkBelongs(). Burn is the case left at the end without
    // a test of its own, so a name not handled above it gets burn's list; parse() therefore turns
    // unknown commands away before it asks.
    QList<QCommandLineOption> of(const QString &command) const
    {
        if (command == generateCommand)
            return {help, format, outputDir, overwrite, audioTrack, normalizeLoudness, timing, replaceList, script,
                    maxLineCharacters, skipExisting, report};
        if (command == convertCommand)
            return {help, overwrite, replaceList, script, shift, tidy};
        if (command == checkCommand)
            return {help, maxLineCharacters, maxCharactersPerSecond, minDuration, maxDuration, minGap};
        // The list type is written out because a bare braced list cannot stand on the left of a
        // plus sign.
        if (command == muxCommand)
            return QList<QCommandLineOption>{help, subtitles, output, overwrite, font, size, spacing, colour, position, mode}
                + look();
        return QList<QCommandLineOption>{help,     subtitles, output, overwrite, font,   size,       spacing,
                                         colour,   position,  mode,   crf,       preset, matchSource}
            + look();
    }
};

// Every option given must belong to the command.
void checkBelongs(const QCommandLineParser &parser, const Options &options, const QString &command)
{
    // The parser reports an option under the name that was typed, so each alias of an allowed
    // option has to be in the set.
    QSet<QString> allowed;
    for (const QCommandLineOption &option : options.of(command))
        for (const QString &name : option.names())
            allowed.insert(name);
    // The names come in the order typed, so the first foreign option is the one reported: "convert
    // a.srt b.vtt --crf 20 --box" complains of --crf.
    for (const QString &name : parser.optionNames()) {
        if (allowed.contains(name))
            continue;
        const QString dashes = name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
        throw UsageError(QStringLiteral("%1%2 is not an option of %3").arg(dashes, name, command));
    }
}

// Builds the request of generate. The options are checked before the videos, so a wrong value is
// reported even when no VIDEO is named. An option not given leaves its field at the default of
// GenerateRequest.
GenerateRequest generateRequest(const QCommandLineParser &parser, const Options &options, const QStringList &videos,
                                const QDir &current)
{
    GenerateRequest request;
    // Each choice sets both flags, so the result does not lean on the defaults. The comparison
    // minds the case: "SRT" is refused.
    if (parser.isSet(options.format)) {
        const QString format = parser.value(options.format);
        if (format == QLatin1String("srt")) {
            request.srt = true;
            request.ass = false;
        } else if (format == QLatin1String("ass")) {
            request.srt = false;
            request.ass = true;
        } else if (format == QLatin1String("both")) {
            request.srt = request.ass = true;
        } else {
            throw UsageError(QStringLiteral("--format \"%1\": choose one of srt|ass|both").arg(format));
        }
    }
    // An option can be set and still have an empty value, as in "--output-dir=", so isSet() does
    // not prove that there is a name. nonEmpty() looks at the value before it is made into a path.
    if (parser.isSet(options.outputDir))
        request.outputDir = absolute(nonEmpty(QStringLiteral("output-dir"), parser.value(options.outputDir)), current);
    request.overwrite = parser.isSet(options.overwrite);
    // Tracks are counted from 1. Whether the video has that many is not known here, as no file is
    // opened.
    if (parser.isSet(options.audioTrack))
        request.audioTrack = number(QStringLiteral("audio-track"), parser.value(options.audioTrack), 1, 999);
    request.normalizeLoudness = parser.isSet(options.normalizeLoudness);
    if (parser.isSet(options.timing))
        request.timing = timing(parser.value(options.timing));
    if (parser.isSet(options.replaceList))
        request.replaceList = absolute(nonEmpty(QStringLiteral("replace-list"), parser.value(options.replaceList)), current);
    if (parser.isSet(options.script))
        request.script = scriptName(parser.value(options.script));
    // The bounds are the constants checkRequest() uses too, so generate and check accept the same
    // line lengths.
    if (parser.isSet(options.maxLineCharacters))
        request.maxLineCharacters = number(QStringLiteral("max-line-characters"), parser.value(options.maxLineCharacters),
                                           fewestLineCharacters, mostLineCharacters);
    request.skipExisting = parser.isSet(options.skipExisting);
    if (parser.isSet(options.report))
        request.report = absolute(nonEmpty(QStringLiteral("report"), parser.value(options.report)), current);

    if (videos.isEmpty())
        throw UsageError(QStringLiteral("generate needs at least one VIDEO"));
    // The two lists grow together: the name at an index of given is the one typed for the path at
    // that index of videos. A video named twice stays in both lists twice.
    for (const QString &video : videos) {
        if (video.isEmpty())
            throw UsageError(QStringLiteral("an empty VIDEO name"));
        request.videos << absolute(video, current);
        request.given << video;
    }
    return request;
}

// The style options of burn and mux, as the window's controls would hold them.
void styleControls(const QCommandLineParser &parser, const Options &options, ControlSnapshot &controls)
{
    // Each field is written just when its option was given, so whatever the caller's snapshot held
    // stands for the others.
    if (parser.isSet(options.font))
        controls.fontx = fontName(parser.value(options.font));
    if (parser.isSet(options.size))
        controls.zitisize = number(QStringLiteral("size"), parser.value(options.size), 1, 50);
    if (parser.isSet(options.spacing))
        controls.zijianju = number(QStringLiteral("spacing"), parser.value(options.spacing), 0, 10);
    // The value is looked up in the fixed colours table, unlike --outline-colour and --box-colour,
    // which go through colourOption() and, as the usage text says, also take #RRGGBB.
    if (parser.isSet(options.colour))
        controls.pricolor0 = choose(QStringLiteral("colour"), parser.value(options.colour), colours);
    if (parser.isSet(options.position))
        controls.alignment0 = choose(QStringLiteral("position"), parser.value(options.position), positions);
    if (parser.isSet(options.mode))
        controls.ifkaraok = choose(QStringLiteral("mode"), parser.value(options.mode), modes);
}

// Outline, shadow, box and margin, as given.
LookOptions lookOptions(const QCommandLineParser &parser, const Options &options)
{
    // The fields with a value are optionals and stay empty when the option is absent. That keeps
    // "--outline 0", which asks for no outline, apart from no --outline at all, which lets the
    // width of the look underneath stand.
    LookOptions look;
    if (parser.isSet(options.outline))
        look.outline = number(QStringLiteral("outline"), parser.value(options.outline), 0, SubtitleLooks::maxOutline);
    if (parser.isSet(options.outlineColour))
        look.outlineColour = colourOption(QStringLiteral("outline-colour"), parser.value(options.outlineColour));
    if (parser.isSet(options.shadow))
        look.shadow = number(QStringLiteral("shadow"), parser.value(options.shadow), 0, SubtitleLooks::maxShadow);
    // A flag without a value can ask for the box but has no way to ask for none, which is why
    // over() joins it to the look's own flag with an "or".
    look.box = parser.isSet(options.box);
    if (parser.isSet(options.boxColour))
        look.boxColour = colourOption(QStringLiteral("box-colour"), parser.value(options.boxColour));
    if (parser.isSet(options.boxOpacity))
        look.boxOpacity = number(QStringLiteral("box-opacity"), parser.value(options.boxOpacity), 0, 100);
    if (parser.isSet(options.margin))
        look.margin = number(QStringLiteral("margin"), parser.value(options.margin), 0, SubtitleLooks::maxMargin);
    return look;
}

// The one VIDEO of burn and mux.
QString oneVideo(const QString &command, const QStringList &videos)
{
    // The order of the tests matters: first() needs a list that is not empty. An empty name can
    // still arrive as a quoted empty argument, and is refused here instead of being resolved like
    // a path.
    if (videos.isEmpty())
        throw UsageError(QStringLiteral("%1 needs a VIDEO").arg(command));
    if (videos.size() > 1)
        throw UsageError(QStringLiteral("%1 takes one VIDEO, not %2").arg(command).arg(videos.size()));
    if (videos.first().isEmpty())
        throw UsageError(QStringLiteral("an empty VIDEO name"));
    return videos.first();
}

// Builds the request of mux. The faults are looked for in a fixed order: style and look values,
// --subtitles, --output and its suffix, then the video. So "mux --size 99" with nothing else is
// told about the size, not about the missing files.
MuxRequest muxRequest(const QCommandLineParser &parser, const Options &options, const QStringList &videos,
                      const QDir &current)
{
    // A wrong value is named before a missing argument.
    MuxRequest request;
    styleControls(parser, options, request.controls);
    request.look = lookOptions(parser, options);
    request.overwrite = parser.isSet(options.overwrite);
    if (!parser.isSet(options.subtitles))
        throw UsageError(QStringLiteral("mux needs --subtitles FILE"));
    request.subtitles = absolute(nonEmpty(QStringLiteral("subtitles"), parser.value(options.subtitles)), current);
    // The output has no default here, because its suffix chooses between the two containers and so
    // between styled and plain subtitles.
    if (!parser.isSet(options.output))
        throw UsageError(QStringLiteral("mux needs --output FILE.mkv or FILE.mp4"));
    const QString output = nonEmpty(QStringLiteral("output"), parser.value(options.output));
    // suffix() is the part after the last dot, so talk.zh.mkv gives "mkv". It is put in lower case
    // for the test alone: OUT.MKV is accepted and keeps its spelling. A name without a dot gives
    // an empty suffix and is refused.
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix != QLatin1String("mkv") && suffix != QLatin1String("mp4"))
        throw UsageError(QStringLiteral("--output \"%1\": name a .mkv file (the subtitles styled, their font "
                                        "attached) or an .mp4 file (plain text)")
                             .arg(output));
    request.output = absolute(output, current);
    // The name is kept twice: as it was typed, and as the absolute path.
    request.givenVideo = oneVideo(muxCommand, videos);
    request.video = absolute(request.givenVideo, current);
    return request;
}

// Builds the request of burn: the style and look as for mux, then the encoder's options, and the
// files last. Unlike in mux, --output may be left out, and the field then keeps its default.
BurnRequest burnRequest(const QCommandLineParser &parser, const Options &options, const QStringList &videos,
                        const QDir &current)
{
    // A wrong value is named before a missing argument.
    BurnRequest request;
    styleControls(parser, options, request.controls);
    request.look = lookOptions(parser, options);
    // A fixed quality and a target bitrate are two ways to steer the encoder that exclude each
    // other. The clash is looked for before the value of --crf is read, so "--crf 99
    // --match-source" is told about the clash and not about the range.
    if (parser.isSet(options.crf) && parser.isSet(options.matchSource))
        throw UsageError(QStringLiteral("--crf and --match-source: choose one (a quality, or the source's bitrate)"));
    if (parser.isSet(options.crf))
        request.crf = number(QStringLiteral("crf"), parser.value(options.crf), 0, 51);
    request.matchSource = parser.isSet(options.matchSource);
    // The test and the message use the same list from Settings, so the names offered are those
    // accepted. The case counts: "Fast" is refused.
    if (parser.isSet(options.preset)) {
        const QString preset = parser.value(options.preset);
        if (!Settings::encoderSpeeds().contains(preset))
            throw UsageError(QStringLiteral("--preset \"%1\": choose one of %2")
                                 .arg(preset, Settings::encoderSpeeds().join(QLatin1Char('|'))));
        request.preset = preset;
    }
    // Without the option the field is left alone; the usage text promises VIDEO.subtitled.mp4
    // beside the video for that case.
    if (parser.isSet(options.output))
        request.output = absolute(nonEmpty(QStringLiteral("output"), parser.value(options.output)), current);
    request.overwrite = parser.isSet(options.overwrite);

    if (!parser.isSet(options.subtitles))
        throw UsageError(QStringLiteral("burn needs --subtitles FILE"));
    request.subtitles = absolute(nonEmpty(QStringLiteral("subtitles"), parser.value(options.subtitles)), current);
    if (videos.isEmpty())
        throw UsageError(QStringLiteral("burn needs a VIDEO"));
    if (videos.size() > 1)
        throw UsageError(QStringLiteral("burn takes one VIDEO, not %1").arg(videos.size()));
    if (videos.first().isEmpty())
        throw UsageError(QStringLiteral("an empty VIDEO name"));
    request.video = absolute(videos.first(), current);
    request.givenVideo = videos.first();
    return request;
}

// Builds the request of convert. Here the files are checked before the option values, the other
// way round from the other builders.
ConvertRequest convertRequest(const QCommandLineParser &parser, const Options &options, const QStringList &files,
                              const QDir &current)
{
    // Exactly two names must be there before at(0) and at(1) are used below. The count goes into
    // the message for too many files alone, as the other message has no place for it.
    if (files.size() != 2)
        throw UsageError(files.size() < 2 ? QStringLiteral("convert needs an INPUT and an OUTPUT file")
                                          : QStringLiteral("convert takes one INPUT and one OUTPUT, not %1 files").arg(files.size()));
    for (const QString &file : files)
        if (file.isEmpty())
            throw UsageError(QStringLiteral("an empty file name"));
    // The suffix of OUTPUT decides the format written, so an unsuitable one is refused now, before
    // INPUT is opened. The message lists the suffixes from writableSubtitleSuffixes() and so
    // follows that list when it changes.
    if (!isWritableSubtitle(files.at(1)))
        throw UsageError(QStringLiteral("OUTPUT \"%1\": name a %2 file; its suffix says what is written")
                             .arg(files.at(1), joinedSuffixes(writableSubtitleSuffixes(), QStringLiteral(", "), QStringLiteral(" or "))));
    ConvertRequest request;
    request.input = absolute(files.at(0), current);
    request.output = absolute(files.at(1), current);
    request.overwrite = parser.isSet(options.overwrite);
    if (parser.isSet(options.replaceList))
        request.replaceList = absolute(nonEmpty(QStringLiteral("replace-list"), parser.value(options.replaceList)), current);
    if (parser.isSet(options.script))
        request.script = scriptName(parser.value(options.script));
    // shiftmillis() reports a bad value as a SubtitlesError. It is thrown again as a UsageError
    // with the option's name in front, so that it counts as wrong usage like other bad values. A
    // negative shift needs no special form: the parser takes the word after --shift as its value
    // even when it starts with a dash, as in "--shift -1.5".
    if (parser.isSet(options.shift)) {
        try {
            request.shiftMs = shiftmillis(parser.value(options.shift));
        } catch (const SubtitlesError &error) {
            throw UsageError(QStringLiteral("--shift: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    request.tidy = parser.isSet(options.tidy);
    return request;
}

// Builds the request of check. A limit that is not given stays empty, which leaves the choice of
// its value to whoever uses the request.
CheckRequest checkRequest(const QCommandLineParser &parser, const Options &options, const QStringList &files,
                          const QDir &current)
{
    CheckRequest request;
    if (parser.isSet(options.maxLineCharacters))
        request.maxLineCharacters = number(QStringLiteral("max-line-characters"), parser.value(options.maxLineCharacters),
                                           fewestLineCharacters, mostLineCharacters);
    // This limit and the durations and gap below may have a fraction, so they are read with
    // decimal() where the line length uses number().
    if (parser.isSet(options.maxCharactersPerSecond))
        request.maxCharactersPerSecond = decimal(QStringLiteral("max-characters-per-second"),
                                                 parser.value(options.maxCharactersPerSecond), 1, 100);
    if (parser.isSet(options.minDuration))
        request.minDuration = decimal(QStringLiteral("min-duration"), parser.value(options.minDuration), 0, 10);
    if (parser.isSet(options.maxDuration))
        request.maxDuration = decimal(QStringLiteral("max-duration"), parser.value(options.maxDuration), 1, 60);
    if (parser.isSet(options.minGap))
        request.minGap = decimal(QStringLiteral("min-gap"), parser.value(options.minGap), 0, 5);
    // The ranges overlap, so each value can be right alone and the pair still make no sense: 5 is
    // a valid minimum and 3 a valid maximum, but no row could satisfy both. Equal values are
    // refused too. The pair is compared just when both were given; a single one is not held
    // against the settings here.
    if (request.minDuration && request.maxDuration && *request.minDuration >= *request.maxDuration)
        throw UsageError(QStringLiteral("--min-duration %1 is not shorter than --max-duration %2")
                             .arg(*request.minDuration)
                             .arg(*request.maxDuration));
    if (files.size() != 1)
        throw UsageError(files.isEmpty() ? QStringLiteral("check needs a FILE")
                                         : QStringLiteral("check takes one FILE, not %1").arg(files.size()));
    if (files.first().isEmpty())
        throw UsageError(QStringLiteral("an empty file name"));
    // The path is made absolute for reading, and the name is also kept as typed.
    request.file = absolute(files.first(), current);
    request.given = files.first();
    return request;
}

} // namespace

// Lays the given options over a look, which is taken by value so that the caller's own is not
// changed. An option given wins, and an absent one keeps what the look had: with a look of outline
// 1 and shadow 0, "--outline 3" gives outline 3 and shadow 0.
SubtitleLook LookOptions::over(SubtitleLook look) const
{
    look.outline_width = outline.value_or(look.outline_width);
    look.outline_colour = outlineColour.value_or(look.outline_colour);
    look.shadow_depth = shadow.value_or(look.shadow_depth);
    // The box can be switched on here but not off: a look that already has one keeps it whether or
    // not --box was given.
    look.box = look.box || box;
    look.box_colour = boxColour.value_or(look.box_colour);
    look.box_opacity = boxOpacity.value_or(look.box_opacity);
    look.vertical_margin = margin.value_or(look.vertical_margin);
    return look;
}

// The style before any option is applied. Colour, position and mode are the first entries of their
// tables, so the tables must not be empty, and moving another entry to the front changes the
// default. The usage text names these defaults in words of its own and has to follow such a
// change.
ControlSnapshot initialControls()
{
    ControlSnapshot controls;
    controls.fontx = QStringLiteral("Arial");
    controls.zitisize = 15;
    controls.zijianju = 0;
    controls.pricolor0 = colours.first().text;
    controls.alignment0 = positions.first().text;
    controls.ifkaraok = modes.first().text;
    return controls;
}

namespace CommandArguments {

// The whole help as one text; the adjacent literals join into a single string. It is written by
// hand and not drawn from Options, so options, ranges and defaults named here have to be kept in
// step with the code that checks them, such as the 1 to 50 of --size in styleControls().
QString usage()
{
    return QStringLiteral(
        "Usage:\n"
        "  orvendel-subtitler generate [--format srt|ass|both] [--output-dir DIR] [--overwrite]\n"
        "                              [--audio-track N] [--normalize-loudness] [--max-line-characters N]\n"
        "                              [--skip-existing] [--report FILE]\n"
        "                              [--timing seconds|precise] VIDEO...\n"
        "                              [--replace-list FILE] [--script NAME]\n"
        "  orvendel-subtitler burn --subtitles FILE [--output FILE.mp4] [--overwrite]\n"
        "                          [--font NAME] [--size 1-50] [--spacing 0-10]\n"
        "                          [--colour black|red|blue|gold] [--position bottom|top] [--mode karaoke|plain]\n"
        "                          [--outline 0-4] [--outline-colour COLOUR] [--shadow 0-4]\n"
        "                          [--box] [--box-colour COLOUR] [--box-opacity 0-100] [--margin 0-200]\n"
        "                          [--crf 0-51 | --match-source] [--preset ultrafast|...|veryslow]\n"
        "                          VIDEO\n"
        "  orvendel-subtitler mux VIDEO --subtitles FILE --output OUT [--overwrite]\n"
        "                         [--font NAME] [--size 1-50] [--spacing 0-10]\n"
        "                         [--colour black|red|blue|gold] [--position bottom|top] [--mode karaoke|plain]\n"
        "                         [--outline 0-4] [--outline-colour COLOUR] [--shadow 0-4]\n"
        "                         [--box] [--box-colour COLOUR] [--box-opacity 0-100] [--margin 0-200]\n"
        "  orvendel-subtitler convert INPUT OUTPUT [--overwrite]\n"
        "                             [--replace-list FILE] [--script NAME] [--shift SECONDS] [--tidy]\n"
        "  orvendel-subtitler check FILE [--max-line-characters N] [--max-characters-per-second X]\n"
        "                            [--min-duration S] [--max-duration S] [--min-gap S]\n"
        "  orvendel-subtitler --help | --version\n"
        "  orvendel-subtitler                  (no arguments: open the window)\n"
        "\n"
        "generate  turns each video into timed subtitles with the recognition service of the\n"
        "          settings file, one after the other: VIDEO.srt (--format srt, the default),\n"
        "          VIDEO.ass (the generated document) or both, beside the video or in\n"
        "          --output-dir (made when missing). It recognises the audio track flagged as\n"
        "          the default, or the Nth of --audio-track; --normalize-loudness evens out a\n"
        "          quiet recording first. --timing precise times each subtitle to 1/100 s\n"
        "          as its speech is heard (no blank rows between); --timing seconds cuts the\n"
        "          times to whole seconds, with blank rows in the pauses. Without it the\n"
        "          setting subtitle_timing decides (seconds by default). With precise\n"
        "          times a text longer than --max-line-characters N (8 to 40; the setting\n"
        "          max_line_characters, 16 by default) is cut into rows where its sense\n"
        "          and its speech break. --replace-list corrects the recognised texts with\n"
        "          the rules of FILE (over the setting replace_list); --script converts\n"
        "          them between Simplified and Traditional Chinese after that (over the\n"
        "          setting output_script). A video without speech gets no file.\n"
        "          --skip-existing skips a video whose outputs exist and are newer than it\n"
        "          (an interrupted run resumes where it stopped); --report FILE writes what\n"
        "          became of each video as JSON, after each one.\n"
        "burn      burns the subtitles of FILE (.srt, .ass, .ssa or .vtt) into a copy of VIDEO,\n"
        "          by default VIDEO.subtitled.mp4 beside it. Style defaults: --font Arial\n"
        "          --size 15 --spacing 0 --colour black --position bottom --mode karaoke.\n"
        "          The look of the settings file (更多样式… in the window; by default a\n"
        "          1-pixel white outline, no shadow, no box, 10 pixels from the edge) with\n"
        "          the options over it: --outline and --outline-colour the outline's width\n"
        "          and colour, --shadow its depth, --box an opaque box behind the text\n"
        "          instead of the outline, in --box-colour at --box-opacity per cent,\n"
        "          --margin the distance from the top or bottom edge. A COLOUR is #RRGGBB\n"
        "          or one of black, white, red, blue, gold, yellow, green, grey.\n"
        "          The copy is 8-bit H.264 with every audio track of VIDEO, at the quality\n"
        "          and speed of the settings video_quality and encoder_speed (23 and medium\n"
        "          by default): --crf sets the quality (0 best and largest, 51 smallest),\n"
        "          --match-source aims at VIDEO's own bitrate instead, so the copy is about\n"
        "          as large; --preset sets the speed (ultrafast, superfast, veryfast, faster,\n"
        "          fast, medium, slow, slower, veryslow: faster makes larger files).\n"
        "mux       puts the subtitles of FILE into a copy of VIDEO as a subtitle track of\n"
        "          its own, flagged as the default, without re-encoding: every video and\n"
        "          audio track is copied as it is, so it takes seconds. OUT.mkv carries the\n"
        "          styled document, as burn would draw it, with the font's file from the\n"
        "          settings' font_directory attached; OUT.mp4 carries plain text (the style\n"
        "          is dropped, and said). The track's language is the setting\n"
        "          subtitle_language (chi by default).\n"
        "convert   reads the subtitles of INPUT (.srt, .ass, .ssa or .vtt, in any common\n"
        "          encoding) and writes them as UTF-8 to OUTPUT: SubRip for .srt, WebVTT for\n"
        "          .vtt, or for .ass the document burn would burn in the default style.\n"
        "          --replace-list corrects the texts with the rules of FILE, then --script\n"
        "          converts them; --shift moves every row by SECONDS (to 1/100 s; -1.5 is\n"
        "          earlier), refused whole if a row would start before 0. Never over INPUT.\n"
        "          --tidy applies the reading limits of the settings last (整理字幕): long\n"
        "          rows cut, short ones held on or merged, gaps opened, overlaps ended; what\n"
        "          it did is said on the standard error stream.\n"
        "check     reads the subtitles of FILE and prints a line for each row that\n"
        "          breaks a reading limit (the settings', or the options'), then a count.\n"
        "\n"
        "--script NAME is an OpenCC conversion: s2t (Simplified to Traditional), t2s,\n"
        "s2tw and tw2s (Taiwan), s2hk and hk2s (Hong Kong), s2twp and tw2sp (Taiwan with\n"
        "its words: 软件 becomes 軟體).\n"
        "\n"
        "A replace list holds one rule a line, 错词=>正词; \"re:\" before the left side makes\n"
        "it a regular expression (\\1 on the right names its first group); lines starting\n"
        "with # are comments. Rules apply in order; each run says how many replacements\n"
        "it made, and a bad rule stops it before any work, naming the file and line.\n"
        "\n"
        "The encoding of a file that is not UTF-8, and entries or events left out, are\n"
        "reported as the subtitles are read.\n"
        "\n"
        "An existing output is kept unless --overwrite is given. Progress and failures go\n"
        "to the standard error stream. Ctrl+C stops the work and removes what it left.\n"
        "\n"
        "Exit status: 0 every video (or file) done or skipped, 1 some video or file failed, 2 wrong usage,\n"
        "3 (check) some row breaks a limit, 130 interrupted.\n");
}

// Reads the arguments, without the program's name, in steps that depend on their order: the words
// are parsed, help and version answered, the command recognised, its options checked and then its
// request built. Relative names are taken from currentDir. Bad usage leaves as a UsageError.
CommandRequest parse(const QStringList &arguments, const QString &currentDir)
{
    // The command comes first; an option before it is a slip, not a request.
    static const QStringList alone = {QStringLiteral("--help"), QStringLiteral("-h"), QStringLiteral("--version")};
    // The parser would accept "--overwrite generate a.mp4", since it takes options anywhere, so
    // the first word is looked at before parsing.
    if (!arguments.isEmpty() && arguments.first().startsWith(QLatin1Char('-')) && !alone.contains(arguments.first()))
        throw UsageError(QStringLiteral("\"%1\" before the command: the command (generate, burn, mux, convert or "
                                        "check) comes first, its options after it")
                             .arg(arguments.first()));
    const Options options;
    QCommandLineParser parser;
    // The command is itself a positional word, so options must still be recognised after one. A
    // bare "--" ends the options: "generate -- -talk.mp4" names a video that starts with a dash.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // The options of all commands are registered, not just those of the one named, which is not
    // known yet. An option of another command is thus read properly together with its value, and
    // checkBelongs() can say whose it is not, where the parser would call it unknown. When an
    // option is repeated, value() returns the last one.
    parser.addOptions(options.all());
    // The parser wants the program's name in front.
    if (!parser.parse(QStringList{QStringLiteral("orvendel-subtitler")} + arguments))
        throw UsageError(parser.errorText());

    CommandRequest request;
    // Help and version are answered before the command and its values are looked at, so "burn
    // --help" works without a VIDEO and "burn --crf 99 --help" still gives the help. Help wins
    // when both are asked for. An unknown option has already failed in the parser.
    if (parser.isSet(options.help)) {
        request.kind = CommandRequest::Kind::Help;
        return request;
    }
    if (parser.isSet(options.version)) {
        request.kind = CommandRequest::Kind::Version;
        return request;
    }
    // An empty argument list also ends here as an error, so opening the window without arguments
    // is for the caller to decide first.
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        throw UsageError(QStringLiteral("no command given"));
    // Taking the command off leaves the file names alone in the list for the builders.
    const QString command = positional.takeFirst();
    // This has to come before checkBelongs(), as Options::of() would treat an unknown name as
    // burn.
    if (command != generateCommand && command != burnCommand && command != convertCommand && command != muxCommand
        && command != checkCommand)
        throw UsageError(QStringLiteral("unknown command \"%1\"").arg(command));
    checkBelongs(parser, options, command);

    const QDir current(currentDir);
    // Just the member that matches kind is filled, so kind has to be read first; the others stay
    // as CommandRequest made them.
    if (command == generateCommand) {
        request.kind = CommandRequest::Kind::Generate;
        request.generate = generateRequest(parser, options, positional, current);
    } else if (command == convertCommand) {
        request.kind = CommandRequest::Kind::Convert;
        request.convert = convertRequest(parser, options, positional, current);
    } else if (command == muxCommand) {
        request.kind = CommandRequest::Kind::Mux;
        request.mux = muxRequest(parser, options, positional, current);
    } else if (command == checkCommand) {
        request.kind = CommandRequest::Kind::Check;
        request.check = checkRequest(parser, options, positional, current);
    } else {
        request.kind = CommandRequest::Kind::Burn;
        request.burn = burnRequest(parser, options, positional, current);
    }
    return request;
}

// Says whether a start with this first argument belongs to the command line (true) or to the
// window. Nothing is parsed here: a true answer can still end in a UsageError from parse().
bool wanted(const QString &firstArgument)
{
    static const QStringList exact = {generateCommand, burnCommand, convertCommand, muxCommand, checkCommand};
    // An option first is the command line's: help, version, or a usage error.
    if (exact.contains(firstArgument) || firstArgument.startsWith(QLatin1Char('-')))
        return true;
    // A bare word is a mistyped command, unless it names a file: a video
    // without a suffix, for the window.
    static const QRegularExpression bareWord(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_-]*$"));
    // "genrate" is a bare word and no file, so it goes to the command line and is reported as an
    // unknown command. "talk.mp4" has a dot and goes to the window, as do a path with a slash and
    // a name in Chinese characters. "talk" goes to the window just when a file of that name
    // exists, seen from the process's current directory; a folder does not count as one.
    return bareWord.match(firstArgument).hasMatch() && !QFileInfo(firstArgument).isFile();
}

} // namespace CommandArguments
