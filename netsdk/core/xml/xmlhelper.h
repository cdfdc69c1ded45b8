/*
 * Thin helpers over rapidxml for request builders and answer parsers.
 * Names passed to the add helpers are held by pointer (pass literals);
 * values are copied into the document's pool.
 */
#ifndef NETSDK_CORE_XML_XMLHELPER_H
#define NETSDK_CORE_XML_XMLHELPER_H

#include "core/xml/rapidxml_inc.h"
#include "ulx/ulxtypes.h"

typedef rapidxml::xml_document<char> TXmlDoc;
typedef rapidxml::xml_node<char> TXmlNode;

#define XML_DEVLIST_SIZE 36864

TXmlNode *XmlAddContentRoot(TXmlDoc *ptDoc);
TXmlNode *XmlAddRootNode(TXmlDoc *ptDoc, const char *pszName);
TXmlNode *XmlAddNode(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName);
TXmlNode *XmlAddNodeStr(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, const char *pszValue);
TXmlNode *XmlAddNodeU32(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, u32 dwValue);
TXmlNode *XmlAddNodeU64(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, u64 qwValue);
TXmlNode *XmlAddNodeInt(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, s32 nValue);

/* Parses in place (the text is changed); 1, or 0 when the parser refused the text. */
int XmlSafeParse(TXmlDoc *ptDoc, char *pszText);

/* Readers of the first child element of that exact name: 1, or 0 (out unchanged) when it is missing. */
int XmlGetU8(const TXmlNode *ptNode, const char *pszName, u8 *pbyOut);
int XmlGetU16(const TXmlNode *ptNode, const char *pszName, u16 *pwOut);
int XmlGetU32(const TXmlNode *ptNode, const char *pszName, u32 *pdwOut);
int XmlGetU64(const TXmlNode *ptNode, const char *pszName, u64 *pqwOut);
int XmlGetInt(const TXmlNode *ptNode, const char *pszName, s32 *pnOut);
int XmlGetDouble(const TXmlNode *ptNode, const char *pszName, double *pdOut);
/* 1 only for the exact text "true". */
int XmlGetBool(const TXmlNode *ptNode, const char *pszName, BOOL *pbOut);
int XmlGetStr(const TXmlNode *ptNode, const char *pszName, char *pszOut, int nSize);
/* Text of the first child node of the named child, into XML_DEVLIST_SIZE bytes. */
int XmlGetDevList(const TXmlNode *ptNode, const char *pszName, char *pszOut);

/*
 * Prints a node (a whole document prints all its top-level nodes) with the
 * default flags into pszOut, terminated. Returns the printed length, or -1
 * when pszOut is null or nSize bytes do not hold it. With pszOut null and
 * nSize 0 it only measures.
 */
int XmlPrint(const TXmlNode *ptNode, char *pszOut, int nSize);
int XmlPrintedLen(const TXmlNode *ptNode);

#endif
