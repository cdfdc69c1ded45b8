/* Base64 (standard alphabet, "=" padding, no line breaks) and MD5 as hex text. */
#ifndef NETSDK_CORE_TEXT_NETSDKCODEC_H
#define NETSDK_CORE_TEXT_NETSDKCODEC_H

#include <stddef.h>

#include "ulx/ulxtypes.h"

/* pszDst must hold 4 * ceil(n / 3) + 1 bytes; the text is terminated. */
void Base64Encode(char *pszDst, const u8 *pbySrc, size_t nSrcLen);
/*
 * Decodes nSrcLen / 4 groups into a cleared destination. 0 on success (also,
 * without writing, when nSrcLen is below 4); -1, without writing, when a
 * pointer is missing, the text is not standard Base64 (a character outside the
 * alphabet, or "=" anywhere but as a group's closing padding) or nDstSize is
 * below 3 * nSrcLen / 4. The decoded count is not reported.
 */
int Base64Decode(u8 *pbyDst, size_t nDstSize, const char *pszSrc, size_t nSrcLen);
/* A cleared block of 3 * nSrcLen / 4 bytes (plus one terminating 0) holding the decoded bytes;
 * the caller frees it with free(). Null when the text is not Base64 (as for Base64Decode) or memory
 * runs out. */
u8 *Base64DecodeAlloc(const char *pszSrc, size_t nSrcLen);

/* 32 lowercase hex digits of the MD5 of the text, and a terminator: pszOut holds 33 bytes. */
void MD5HexString(const char *pszText, char *pszOut);

#endif
