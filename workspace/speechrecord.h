#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// What the window's last generation heard, kept beside its working folders so
// that the waveform can show it: the video it came from, the
// 16 kHz WAV file extracted from it, and the stretches of speech the detector
// found (start and end in seconds).
struct SpeechRecord {
    QString video;
    QString wav;
    std::vector<std::pair<double, double>> speech;
};

// .orvendel-speech in the working folders' base, hidden as the window's lock is.
QString speechRecordPath();

// Writes the record whole; throws FileWriteError when it cannot.
void writespeechrecord(const SpeechRecord &record);

// The record of `video`, when the last generation was of that video and its
// sound track is still there; nothing otherwise (a missing or unreadable
// record is no fault: the waveform is then extracted afresh).
std::optional<SpeechRecord> readspeechrecord(const QString &video);
