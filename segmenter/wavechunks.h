#pragma once

#include <QtGlobal>
#include <sndfile.h>

// Length in bytes of the data chunk as a WAV file's header declares it (from
// libsndfile's chunk list), or -1. libsndfile quietly shortens a data chunk
// that runs past the end of the file; comparing the two tells a truncated
// file.
qint64 declaredDataBytes(SNDFILE *file);
