/* Little-endian numbers as ASF files hold them, whatever the host's order. */
#ifndef MEDIAFILE_ASFBYTES_H
#define MEDIAFILE_ASFBYTES_H

#include "ulx/ulxtypes.h"

inline u16 AsfGetU16(const u8 *p)
{
    return (u16)(p[0] | (p[1] << 8));
}

inline u32 AsfGetU32(const u8 *p)
{
    /* The casts come before the shifts: a byte of 0x80 or more shifted by 24 as an int would reach
       the sign bit. */
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}

inline u64 AsfGetU64(const u8 *p)
{
    return (u64)AsfGetU32(p) | ((u64)AsfGetU32(p + 4) << 32);
}

inline void AsfPutU16(u8 *p, u16 w)
{
    p[0] = (u8)w;
    p[1] = (u8)(w >> 8);
}

inline void AsfPutU32(u8 *p, u32 dw)
{
    for (int i = 0; i < 4; i++) {
        p[i] = (u8)(dw >> (8 * i));
    }
}

inline void AsfPutU64(u8 *p, u64 qw)
{
    /* The low half goes first, so 0x0000000200000001 becomes 01 00 00 00 02 00 00 00. */
    AsfPutU32(p, (u32)qw);
    AsfPutU32(p + 4, (u32)(qw >> 32));
}

#endif
