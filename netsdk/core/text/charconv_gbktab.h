/* The GBK (code page 936) tables behind the GBK descriptor; generated data. */
#ifndef NETSDK_CORE_TEXT_CHARCONV_GBKTAB_H
#define NETSDK_CORE_TEXT_CHARCONV_GBKTAB_H

#include "ulx/ulxtypes.h"

#define GBK_CODE_COUNT 23940
#define GBK_DEFINED_COUNT 21791
#define GBK_RANGE_COUNT 138

/* A run of consecutive Unicode values that all have GBK codes. */
typedef struct TGbkRange {
    u16 wFirst;
    u16 wLast;
    u32 dwPairIndex; /* index of wFirst's code in g_awGbkPairs */
} TGbkRange;

/* Code index (see the GBK decode handler) to Unicode; undefined codes give U+3000. */
extern const u16 g_awGbkToUnicode[GBK_CODE_COUNT];
/* GBK byte pairs (first byte high) of the values of all ranges, in order. */
extern const u16 g_awGbkPairs[GBK_DEFINED_COUNT];
extern const TGbkRange g_atGbkRanges[GBK_RANGE_COUNT];

#endif
