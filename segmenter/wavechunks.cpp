/*
 * Asks libsndfile for the chunk named "data" and returns its declared length, or -1 when the chunk
 * or its size cannot be had.
 */
#include "wavechunks.h"

#include <cstring>

qint64 declaredDataBytes(SNDFILE *file)
{
    SF_CHUNK_INFO wanted;
    std::memset(&wanted, 0, sizeof wanted);
    std::memcpy(wanted.id, "data", 4);
    wanted.id_size = 4;
    SF_CHUNK_ITERATOR *it = sf_get_chunk_iterator(file, &wanted);
    if (!it)
        return -1;
    SF_CHUNK_INFO found;
    std::memset(&found, 0, sizeof found);
    if (sf_get_chunk_size(it, &found) != SF_ERR_NO_ERROR)
        return -1;
    return found.datalen;
}
