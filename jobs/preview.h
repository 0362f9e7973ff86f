#pragma once

// 预览字幕效果: one frame of the chosen video with the table's subtitles drawn
// exactly as a burn-in would draw them at that moment: the burn-in's own
// document, read by the same ffmpeg filter, under the same fonts.

#include "assdocument.h"
#include "subtitlerow.h"
#include "transcoder.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <stop_token>

// A preview that could not be drawn; the message names the video and the
// moment, and what ffmpeg said about it.
class PreviewError : public std::runtime_error {
public:
    explicit PreviewError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// What a preview draws: the document is complete before any thread or child
// is started, so that rows which the burn-in would refuse are refused first.
struct PreviewRequest {
    QString video;
    QString document; // the styled document, as the burn-in writes it
    double seconds = 0; // the moment of the frame, from the start of the video
};

// The moment a preview shows: the middle of row `current` (start and end in
// milliseconds, their mean), of the first row when `current` names no row,
// and 0 when there are no rows. Throws SubtitlesError quoting a time text of
// that row that does not read.
double previewseconds(const SubtitleRows &rows, int current);

// The burn-in's document for these rows in this style, text for text.
// Throws SubtitlesError naming the first row whose times are invalid or
// whose end lies before its start, as the burn-in refuses them.
QString previewdocument(const SubtitleStyle &style, const SubtitleRows &rows);

// Writes the document as f-final.ass into a fresh private temporary folder,
// has the transcoder's ffmpeg draw it onto the frame at the request's moment
// there, and returns the PNG's bytes; the folder is gone afterwards. Throws
// PreviewError when the video is missing, the folder cannot be made or
// written, ffmpeg fails (or is ended by stopchildren) or draws no frame (a
// moment past the video's end). `stop` goes to the ffmpeg run.
QByteArray renderpreview(Transcoder &transcoder, const PreviewRequest &request, const std::stop_token &stop = {});
