#pragma once

#include "assdocument.h"
#include "controlsnapshot.h"
#include "transcoder.h"
#include "waits.h"

#include <QString>
#include <QStringList>

// The recognition settings as the settings file holds them; the job checks
// them when it starts.
struct RecognitionSetup {
    QString asr_host;
    QStringList asr_credentials; // "appkey:secretkey" entries
    QString asr_ca_file;
};

// The style of the generated document: white on black, bottom centre, size
// 22; font, spacing and mode from the snapshot.
SubtitleStyle generationstyle(const ControlSnapshot &snapshot);

// Turns the chosen video into 字幕/final.ass and the table's rows: sound
// track, speech segments, timeline, recognition, document, rows, with the
// progress 10, 20, the recognition steps towards 60, 80 and 100.
class GenerationJob {
public:
    GenerationJob(Transcoder &transcoder, RecognitionSetup recognition, Sleeper sleeper = realSleeper());

    // Throws on any failed step; a segment whose recognition fails only
    // gets the empty text.
    void producttextmain(const ControlSnapshot &snapshot, const JobOutlet &outlet);

private:
    Transcoder &m_transcoder;
    RecognitionSetup m_recognition;
    Sleeper m_sleeper;
};
