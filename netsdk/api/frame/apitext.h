/*
 * Answer texts that must stay whole: converted texts cut only between
 * characters, and Base64 secrets decoded whole or refused.
 */
#ifndef NETSDK_API_FRAME_APITEXT_H
#define NETSDK_API_FRAME_APITEXT_H

#include <stddef.h>

#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

/*
 * The element's text into a field of nFieldSize bytes: the whole text in GBK
 * when the encoding setting is GBK (kept as it came when it does not convert),
 * then at most nFieldSize - 1 bytes, cut before the character that would not
 * fit (GBK or UTF-8, whichever the text is in). The answer is changed in place.
 */
void ApiCopyTextCut(const TXmlNode *ptNode, char *pszField, size_t nFieldSize);
/* The same for a child; false (field unchanged) without it. */
bool ApiGetTextCut(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize);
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
