/* String helpers of the SDK: bounded copy, whole-string GBK/UTF-8 conversion, IPv6 text. */
#ifndef NETSDK_CORE_TEXT_NETSDKSTR_H
#define NETSDK_CORE_TEXT_NETSDKSTR_H

#include <stddef.h>

#include "ulx/ulxtypes.h"

/* Copies min(strlen(src), size - 1) characters and terminates; that count, or -1. */
int SafeStrncpy(char *pszDst, const char *pszSrc, int nSize);

/*
 * Replace a string in place by its UTF-8 form (GBK source) or its GBK form
 * (UTF-8 source). Nothing happens, with 1, when bForce is 0 and the encoding
 * setting is not GBK, or when the string is empty.
 * GbkToUtf8StrN refuses (0, string unchanged) a result that does not fit in
 * nBufSize bytes; GbkToUtf8Str assumes the buffer holds 3/2 of the length + 1.
 */
BOOL GbkToUtf8StrN(char *pszStr, size_t nBufSize, BOOL bForce);
BOOL GbkToUtf8Str(char *pszStr, BOOL bForce);
/* Keeps the text up to the first character that GBK cannot hold; 0 only when decoding fails. */
BOOL Utf8ToGbkStr(char *pszStr, BOOL bForce);

/* What an answer text that GBK cannot hold whole becomes: the text before
 * the character that failed, or the whole text as it came. Calls differ here,
 * so each reader names the rule of its call. */
typedef enum {
    CHARCONV_FAIL_CUT = 0,
    CHARCONV_FAIL_KEEP = 1,
} ECharConvFail;

/*
 * The first nLen bytes of pszStr (a 0 byte ends them early) replaced in place
 * by their GBK form, terminated, under the same skip rule as Utf8ToGbkStr;
 * a text that does not convert whole becomes what eFail says (a failure line
 * is printed either way). TRUE when the text now holds GBK, FALSE when it is
 * as it came (skipped, or kept unconverted).
 */
BOOL Utf8ToGbkText(char *pszStr, size_t nLen, BOOL bForce, ECharConvFail eFail);

/* Writes the text of a 16-byte IPv6 address (no brackets, zone or port), unterminated;
 * returns pszOut or null. Pass a cleared output of 64 bytes. */
char *Ipv6ToStr(const u8 *pbyAddr, char *pszOut);

#endif
