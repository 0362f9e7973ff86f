#pragma once

#include "assdocument.h"
#include "controlsnapshot.h"
#include "linecut.h"
#include "settings.h"
#include "speechpauses.h"
#include "transcoder.h"
#include "waits.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>
#include <QStringList>

// The recognition settings as the settings file holds them; the job checks
// them when it starts.
struct RecognitionSetup {
    QString asr_host;
    QStringList asr_credentials; // "appkey:secretkey" entries
    QString asr_ca_file;
};

// Which sound track is recognised, and how it is taken out.
struct SoundChoice {
    int audio_track = 0;             // 1-based among the audio tracks; 0: the default-flagged one
    bool normalize_loudness = false; // evens out the loudness before the speech is looked for
};

// What is done to the recognised texts before the document is written: a
// replace list, then a conversion between Simplified and Traditional.
struct TextCorrections {
    QString replace_list;  // a replace list file (replacelist.h); empty: none
    QString output_script; // an OpenCC conversion (chinesescript.h); empty: none
};

// What a generation is made with, as the settings file gives it: the
// service and keys, the loudness, the timing, the corrections. The window takes it as it is,
// the command line with its options over it.
struct GenerationSetup {
    RecognitionSetup recognition;
    SoundChoice sound; // the default-flagged track
    SubtitleTiming timing = SubtitleTiming::Seconds;
    TextCorrections corrections;
    LineRules lines; // how precise rows are cut and what they show of the punctuation
};
GenerationSetup generationsetup(const AppSettings &settings);

// What a generation came to.
struct GenerationResult {
    bool speech = false; // false: no speech was found; no rows were handed over, no document written
    QString track;       // which audio track was recognised, when the video has several ("audio track 2 of 2 (eng)")
    QString wav;         // the sound track extracted into the working folders
    std::optional<double> duration; // the sound's length in seconds, as extracted
    std::vector<std::pair<double, double>> heard; // the detector's stretches of speech, in seconds
    QByteArray document; // the generated document, as written to 字幕/final.ass
    SubtitleRows rows;   // the rows read back from it, as handed over through the outlet
    // The replace list's replacements in the recognised texts; unset
    // without a list.
    std::optional<int> replacements;
    DetectorFrames frames; // the detector's call on every frame of the sound track
};

// What the window's bar says of a replace list at generation.
QString replacementsnotice(const QString &list, int replacements);

// The style of the generated document: white on black, bottom centre, size
// 22; font, spacing and mode from the snapshot.
SubtitleStyle generationstyle(const ControlSnapshot &snapshot);

// Turns the chosen video into 字幕/final.ass and the table's rows: sound
// track, speech segments, timeline, recognition, document, rows, with the
// progress 10, 20, the recognition steps towards 60, 80 and 100.
class GenerationJob {
public:
    // `timing` decides the rows' times: whole seconds with gap rows, or the
    // detector's times to the hundredth (see precisetimeline).
    // `corrections` apply to the recognised texts, in the document and the
    // rows alike. With precise times a recognised text keeps its ，and 。
    // until it is cut into rows by `lines` (cutsegment), at the pauses inside
    // its segment too; whole seconds cut every ten characters (finalcutmain),
    // whatever `lines` say.
    GenerationJob(Transcoder &transcoder, RecognitionSetup recognition, Sleeper sleeper = realSleeper(),
                  SoundChoice sound = {}, SubtitleTiming timing = SubtitleTiming::Seconds, TextCorrections corrections = {},
                  LineRules lines = {});

    // Throws on any failed step; a segment whose recognition fails only
    // gets the empty text. Before ffmpeg runs it refuses a file that cannot
    // be read or holds no sound track. When no speech is found it says
    // 未检测到语音 through the outlet's notice, hands over no rows and
    // writes no document. A replace list or a conversion that cannot be
    // loaded fails the job before it touches anything.
    GenerationResult producttextmain(const ControlSnapshot &snapshot, const JobOutlet &outlet);

private:
    Transcoder &m_transcoder;
    RecognitionSetup m_recognition;
    Sleeper m_sleeper;
    SoundChoice m_sound;
    SubtitleTiming m_timing;
    TextCorrections m_corrections;
    LineRules m_lines;
};
