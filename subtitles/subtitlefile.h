#pragma once

#include "subtitlerow.h"

#include <QString>

// A subtitle file chosen for import, read by the reader its suffix names
// (compared without case): .srt by SubRip, .ass and .ssa by AssImport.
// Throws SubtitlesError naming the path for any other suffix and whatever
// the reader throws.
SubtitleRows readSubtitleFile(const QString &path);
