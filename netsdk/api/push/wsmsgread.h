/*
 * Reading rules shared by the parsers of pushed messages: converted text,
 * Base64 pictures, upload states, text tables, rectangles and counted item
 * lists, and the body that a parser attaches to the message record.
 */
#ifndef NETSDK_API_PUSH_WSMSGREAD_H
#define NETSDK_API_PUSH_WSMSGREAD_H

#include <stddef.h>

#include "core/xml/xmlhelper.h"
#include "netsdkwsmsg.h"
#include "ulx/ulxtypes.h"

/* A recorder text and the number it stands for; tables end with a null text. */
typedef struct TWsMsgTextValue {
    const char *pszText;
    u32 dwValue;
} TWsMsgTextValue;

extern const TWsMsgTextValue g_atWsPicFormat[];
extern const TWsMsgTextValue g_atWsUploadState[];
extern const TWsMsgTextValue g_atWsSexType[];
extern const TWsMsgTextValue g_atWsIdType[];
extern const TWsMsgTextValue g_atWsVehicleType[];
extern const TWsMsgTextValue g_atWsPlateColor[];
extern const TWsMsgTextValue g_atWsVehicleColor[];

/* The value of an exactly equal text, else 0. */
u32 WsMsgTextToValue(const TWsMsgTextValue *ptTable, const char *pszText);
/* The value of the child's text; dwOld when the child is missing or its text is not in the table. */
u32 XmlGetTextValue(const TXmlNode *ptNode, const char *pszName, const TWsMsgTextValue *ptTable, u32 dwOld);

/* The child's number, or the old value when the child is missing (fields are packed, so no pointers to them). */
s32 XmlGetIntOr(const TXmlNode *ptNode, const char *pszName, s32 nOld);
u32 XmlGetU32Or(const TXmlNode *ptNode, const char *pszName, u32 dwOld);

/* The first child element of that exact name, or null (also for a null node). */
const TXmlNode *XmlChild(const TXmlNode *ptNode, const char *pszName);
/* The next sibling element, whatever its name, or null. */
const TXmlNode *XmlNextElement(const TXmlNode *ptNode);

/* Up to 127 bytes of the child's text, UTF-8 to GBK under the GBK setting, cut to the field. */
void XmlGetConvStr(const TXmlNode *ptNode, const char *pszName, char *pszField, int nFieldSize);

/*
 * Decodes the Base64 text of the node's child "Data" into a new zero-filled
 * buffer, stored in *ppbyData with its decoded length in *pnLen. A missing or
 * empty "Data" does nothing and succeeds. 0 when the buffer cannot be had or
 * the text decodes to no bytes; the buffer stays stored for the caller to free.
 */
int XmlGetPicData(const TXmlNode *ptNode, u8 **ppbyData, s32 *pnLen);

/* "Path" into the path field, then the picture of "Data" as XmlGetPicData does. */
int XmlGetPicFile(const TXmlNode *ptFile, char *pszPath, int nPathSize, u8 **ppbyData, s32 *pnLen);

/* The four upload targets "pubsec1", "pubsec2", "ftp", "pad" of an upload-state element. */
void XmlGetUploadState(const TXmlNode *ptElement, TNetPicUploadState *ptState);

/* Children X, Y, Width, Height. */
void XmlGetRectPos(const TXmlNode *ptNode, TNetRectPos *ptPos);

/* A list's count from an attribute's decimal text, bounded to 0..nMost; 0 for no attribute. */
s32 WsMsgListCount(const rapidxml::xml_attribute<char> *ptAttr, s32 nMost);

/*
 * Reads nCount items into consecutive entries of pvArray: the first item is
 * ptFirst, each further one the next sibling element of the previous. 0 when
 * the siblings run out before the count or pfRead refuses an item.
 */
typedef int (*PFWsMsgReadItem)(const TXmlNode *ptItem, void *pvEntry);
int WsMsgReadCountedItems(const TXmlNode *ptFirst, s32 nCount, void *pvArray, size_t nEntrySize,
                          PFWsMsgReadItem pfRead);

/* Sets the kind and the body size, allocates the zero-filled body into pBuf; null when that fails. */
void *WsMsgAttachBody(TNetWsMsg *ptMsg, EWsMsgType eType, size_t nSize);

#endif
