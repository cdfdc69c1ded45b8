/* The codec names a recording stores and the system's own names for them. */
#ifndef MEDIAFILE_ASFCODECNAME_H
#define MEDIAFILE_ASFCODECNAME_H

#include "mediafile/vxmfileif.h"

/* A four-character code, first character in the lowest byte. */
constexpr u32 AsfFourCC(const char (&sz)[5])
{
    return (u32)(u8)sz[0] | ((u32)(u8)sz[1] << 8) | ((u32)(u8)sz[2] << 16) | ((u32)(u8)sz[3] << 24);
}

/* In place: the system's names ("VXH4", 0xA106, ...) to the stored ones
 * ("H264", 0x00FF, ...), as the writer keeps them. */
void AsfCodecToStored(TStreamProperty *ptProperty);
/* In place: the stored names to the system's, as the reader hands them out. */
void AsfCodecToSystem(TStreamProperty *ptProperty);

#endif
