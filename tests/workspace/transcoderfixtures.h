#pragma once

#include "transcoder.h"

#include <QList>
#include <QString>
#include <functional>

// Helpers of the transcoder tests: a subtitle file for the burn-in, a look
// into WAV and MP4 results, and named pipes that hold ffmpeg in a read.
namespace transcodertest {

// A subtitle document whose one dialogue line paints the whole 320x240
// frame white for its first ten seconds.
bool writeWhiteFrameAss(const QString &path);

struct WavHeader {
    bool valid = false;
    int format = 0; // 1 for PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 dataBytes = 0;
    QString problem;
};
// Walks the RIFF chunks of a WAV file.
WavHeader readWavHeader(const QString &path);

// The mean brightness (0-255) of the video's frame at the given second, or
// -1 when it cannot be read.
int meanBrightness(const QString &video, double second);
// The container duration in seconds, or -1.
double probeDuration(const QString &video);

bool makeFifo(const QString &path);
// Opens the pipe for writing as soon as a reader holds it open; gives up
// (returning -1) when stillWaiting says so.
int openWriterOnceRead(const QString &fifo, const std::function<bool()> &stillWaiting);

// Polls until the child has ended, noting the output file's sizes seen.
ChildStatus waitForEnd(Transcoder &transcoder, const ChildHandle &child, const QString &output = QString(),
                       QList<qint64> *sizes = nullptr);

} // namespace transcodertest
