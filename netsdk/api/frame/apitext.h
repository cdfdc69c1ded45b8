/*
 * Answer texts that must stay whole: converted texts cut only between
 * characters, and Base64 secrets decoded whole or refused.
 */
#ifndef NETSDK_API_FRAME_APITEXT_H
#define NETSDK_API_FRAME_APITEXT_H

#include <stddef.h>
#include <stdint.h>

#include "core/text/netsdkstr.h"
#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

/* The byte count of the longest start of the text (nLen bytes) that holds at most nMax bytes and does not
 * end inside a UTF-8 character (ApiUtf8Cut) or a GBK character (ApiGbkCut). */
size_t ApiUtf8Cut(const char *pszText, size_t nLen, size_t nMax);
size_t ApiGbkCut(const char *pszText, size_t nLen, size_t nMax);
/*
 * A device text into a field of nFieldSize bytes: at most nPreCut bytes of
 * the received UTF-8, then, when the encoding setting is GBK, converted to GBK
 * (a text GBK cannot hold whole becomes what the call's rule eFail says), then
 * at most nFieldSize - 1 bytes, terminated. No cut splits a character; the
 * answer's own text is not changed.
 */
void ApiCopyTextCut(const TXmlNode *ptNode, char *pszField, size_t nFieldSize, ECharConvFail eFail,
                    size_t nPreCut = SIZE_MAX);
/* The same for a child; false (field unchanged) without it. */
bool ApiGetTextCut(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize,
                   ECharConvFail eFail, size_t nPreCut = SIZE_MAX);
/*
 * A Base64 text of nLen characters decoded into a text field of nFieldSize
 * bytes as the decoder writes a destination: the whole field cleared, then the
 * decoded text. False, the field unchanged, for a text that does not decode or
 * whose decoded text would not fit with its terminator (a secret is never cut).
 * A text too short for one group decodes to the empty text. The decoded copy
 * is wiped.
 */
bool ApiDecodeBase64Text(const char *pszText, size_t nLen, char *pszField, size_t nFieldSize);
/* The child's text (its first nTextMax characters) decoded so. False, field unchanged, also without the child. */
bool ApiGetBase64Text(const TXmlNode *ptParent, const char *pszName, size_t nTextMax, char *pszField,
                      size_t nFieldSize);
/*
 * The element's Base64 text decoded as bytes into pbyDst (nDstSize bytes,
 * cleared whole first): *pnLen gets the decoded count (the "=" padding taken
 * off). False, pbyDst unchanged, for a text that does not decode or whose
 * bytes do not fit.
 */
bool ApiCopyBase64Bytes(const TXmlNode *ptNode, u8 *pbyDst, size_t nDstSize, size_t *pnLen);

#endif
