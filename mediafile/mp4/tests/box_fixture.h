/* Box bytes for the box reader's and writer's tests. */
#ifndef MEDIAFILE_BOX_FIXTURE_H
#define MEDIAFILE_BOX_FIXTURE_H

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "mp4/mp4bytes.h"

using TBytes = std::vector<u8>;

inline TBytes U32(u32 dw)
{
    TBytes aby(4);
    Mp4PutU32(aby.data(), dw);
    return aby;
}
inline TBytes Cat(std::initializer_list<TBytes> at)
{
    TBytes aby;
    for (const TBytes &t : at) {
        aby.insert(aby.end(), t.begin(), t.end());
    }
    return aby;
}
/* The terminating zero is left out, so a four-letter type takes exactly four bytes. */
inline TBytes Text(const char *sz)
{
    return TBytes(sz, sz + strlen(sz));
}
/* A box with a 32-bit size field. */
inline TBytes Box(const char *szType, const TBytes &abyPayload)
{
    /* The size field counts itself and the type as well: a payload of 3 bytes gives 11. The fixed
       8 holds only for a szType of four characters. */
    return Cat({U32((u32)abyPayload.size() + 8), Text(szType), abyPayload});
}
inline void WriteBytes(const std::string &strPath, const TBytes &aby)
{
    /* Replaces any content an existing file had. */
    FILE *pf = fopen(strPath.c_str(), "wb");
    fwrite(aby.data(), 1, aby.size(), pf);
    fclose(pf);
}
inline TBytes ReadBytes(const std::string &strPath)
{
    TBytes aby;
    FILE *pf = fopen(strPath.c_str(), "rb");
    if (!pf) {
        /* A file that cannot be opened gives the same empty result as an empty one. */
        return aby;
    }
    u8 ach[65536];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), pf)) > 0) {
        /* Only the n bytes just read are appended, since the last block is usually shorter than
           the buffer. */
        aby.insert(aby.end(), ach, ach + n);
    }
    fclose(pf);
    return aby;
}

#endif
