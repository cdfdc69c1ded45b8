/*
 * Character-set conversion between GBK (code page 936), UTF-8 and 16-bit
 * Unicode. Every conversion goes through 16-bit units. Stateless: any thread
 * may call these at any time.
 */
#ifndef NETSDK_CORE_TEXT_CHARCONV_H
#define NETSDK_CORE_TEXT_CHARCONV_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TCharsetDesc {
    u32 dwMaxCode;
    u32 dwMaxBytes;
    /* Length of the character at pbySrc, 0 when none valid starts there. */
    u32 (*pfnCharLen)(const u8 *pbySrc, u32 dwAvail);
    /* Raw value of a character whose length pfnCharLen accepted. */
    u32 (*pfnDecode)(const u8 *pbySrc);
    /* Raw value to Unicode; null when the raw value is the code point. */
    u32 (*pfnToUnicode)(u32 dwRaw);
    /* Writes the bytes of a Unicode value; 0 when it cannot be encoded. */
    u32 (*pfnFromUnicode)(u32 dwUnicode, u8 *pbyOut, u32 dwOutSize);
} TCharsetDesc;

extern const TCharsetDesc g_tCharsetAscii;
extern const TCharsetDesc g_tCharsetUtf8;
extern const TCharsetDesc g_tCharsetGbk;

#define CHARCONV_ERR_ARG (-1)
#define CHARCONV_ERR_UNENCODABLE (-2)
#define CHARCONV_ERR_DST_FULL (-3)
#define CHARCONV_ERR_SRC_LEFT (-4)

/* Bytes written (2 per unit) or a negative CHARCONV_ERR_; writes no terminating unit. */
s32 CharconvUtilsConvertToUnicode(const TCharsetDesc *ptDesc, const u8 *pbySrc, u32 dwSrcLen, u16 *pwDst,
                                  u32 dwDstSize, u32 *pdwSrcConverted);
/* Bytes written without the terminating 0 byte, which it always writes; or a negative CHARCONV_ERR_. */
s32 CharconvUtilsConvertFromUnicode(const TCharsetDesc *ptDesc, const u16 *pwSrc, u32 dwSrcLen, u8 *pbyDst,
                                    u32 dwDstSize, u32 *pdwSrcConverted);

/*
 * GBK to UTF-8 and UTF-8 to GBK in one pass. The outcome is that of the two
 * steps through 16-bit units (the whole source to units, then the units into
 * the destination): the bytes written without the terminator, which is always
 * written; or -1 (missing buffer, size 0), -2 (a character the target cannot
 * hold) or -3 (the next character and the terminator do not fit), with the
 * text before the failing character in szDst. The source is dwSrcLen bytes;
 * a 0 byte ends it early. For UTF-8 sources *pbWhole is FALSE when a character
 * that decodes to U+0000 ended the text. szDst may be szSrc for UTF-8 to GBK.
 */
s32 CharconvUtilsGbkToUtf8(const char *szSrc, u32 dwSrcLen, char *szDst, u32 dwDstSize);
s32 CharconvUtilsUtf8ToGbk(const char *szSrc, u32 dwSrcLen, char *szDst, u32 dwDstSize, BOOL *pbWhole);

/*
 * String operations: 0 on success, 1 on failure (one line on standard output).
 * *pdwSize: destination size in bytes on entry, bytes written on success.
 * Size the buffers from the source length n: 2n + 1 bytes of units for a
 * GBK or UTF-8 source, 2n bytes for UTF-8 out of GBK, n + 1 for GBK out of UTF-8.
 */
int CharConvConvertUtf8toUnicode(const char *szUtf8, u16 *pwDst, u32 *pdwSize);
int CharConvConvertGbktoUnicode(const char *szGbk, u16 *pwDst, u32 *pdwSize);
int CharConvConvertUnicodetoUtf8(const u16 *pwSrc, u32 dwSrcLen, char *szDst, u32 dwDstSize);
int CharConvConvertUnicodetoGbk(const u16 *pwSrc, u32 dwSrcLen, char *szDst, u32 dwDstSize);

#ifdef __cplusplus
}
#endif

#endif
