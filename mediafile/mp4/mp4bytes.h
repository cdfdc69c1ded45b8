/* Big-endian numbers and box types of MP4 files. */
#ifndef MEDIAFILE_MP4BYTES_H
#define MEDIAFILE_MP4BYTES_H

#include "ulx/ulxtypes.h"

inline u32 Mp4ReadU32(const u8 *p)
{
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | (u32)p[3];
}

inline u64 Mp4ReadU64(const u8 *p)
{
    return ((u64)Mp4ReadU32(p) << 32) | Mp4ReadU32(p + 4);
}

inline void Mp4PutU32(u8 *p, u32 dw)
{
    p[0] = (u8)(dw >> 24);
    p[1] = (u8)(dw >> 16);
    p[2] = (u8)(dw >> 8);
    p[3] = (u8)dw;
}

inline void Mp4PutU64(u8 *p, u64 qw)
{
    Mp4PutU32(p, (u32)(qw >> 32));
    Mp4PutU32(p + 4, (u32)qw);
}

/* A box type: its four characters read as one big-endian number. */
constexpr u32 Mp4Type(const char (&sz)[5])
{
    return ((u32)(u8)sz[0] << 24) | ((u32)(u8)sz[1] << 16) | ((u32)(u8)sz[2] << 8) | (u32)(u8)sz[3];
}

#endif
