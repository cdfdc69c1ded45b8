/*
 * The XML side of camera requests and answers: the session's credential
 * document, the operation's parameter element, the child writers and the
 * value readers of the answer parsers.
 */
#ifndef NETSDK_CAMERA_IPCXML_H
#define NETSDK_CAMERA_IPCXML_H

#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

#define IPC_AUTHINFO_LEN 512  /* the credential document with its terminator */
#define IPC_READ_COPY_LEN 64  /* working copy of the text and number readers */
#define IPC_CUSTOMDATA_LEN 1024
#define IPC_STARTTAG_LEN 512

/*
 * The credential document ("contentroot" > "authenticationinfo" type 7.0 with
 * user name, credential and authentication id), printed into pszOut, which
 * holds IPC_AUTHINFO_LEN bytes. 0; ERR_NET_INVALID_PARAM for a missing
 * argument; ERR_NET_SEND_OUT_MEM when the printed document does not fit.
 */
s32 BuildIpcAuthInfo(const char *pszUserName, const char *pszCredential, char *pszOut, const char *pszAuthId);

/* A parsed copy of a session's credential document (at most 511 characters). */
class CIpcCredentialDoc {
public:
    /* False when the text is missing or does not parse. */
    bool Load(const char *pszAuthInfo);
    TXmlDoc *Doc() { return &m_tDoc; }

private:
    char m_achCopy[IPC_AUTHINFO_LEN];
    TXmlDoc m_tDoc;
};

/* Writers: each appends to the parent and returns the new element, or null
 * when the parent or the name is missing. Names are held by reference. */
/* The operation's parameter element under the document's "contentroot",
 * with " version"="1.0" and the camera schema namespace; null without one. */
TXmlNode *Build_XmlParamNode(TXmlDoc *ptDoc, const char *pszName);
/* The same element without attributes, for operations whose element carries none. */
TXmlNode *Build_XmlPlainParamNode(TXmlDoc *ptDoc, const char *pszName);
TXmlNode *Build_XmlNodeU32(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, u32 dwValue);
TXmlNode *Build_XmlNodeInt(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, s32 nValue);
TXmlNode *Build_XmlNodeBool(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, BOOL bValue);
/* The text is held by reference: it must stay unchanged until the document is printed. */
TXmlNode *Build_XmlNodeStr(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, const char *pszValue);
TXmlNode *Build_XmlChnId(TXmlDoc *ptDoc, TXmlNode *ptParent, s32 nChnId);

/*
 * Readers of the first child of that exact name: FALSE when there is none.
 * The child's text passes through a working copy first, so a text reader
 * keeps at most IPC_READ_COPY_LEN - 1 characters (and never more than its
 * output holds).
 */
BOOL Analvze_XmlStr(const TXmlNode *ptNode, const char *pszName, char *pszOut, int nOutSize);
/* The fixed child "customdata", at most IPC_CUSTOMDATA_LEN - 1 characters. */
BOOL Analvze_XmlCustomData(const TXmlNode *ptNode, char *pszOut, int nOutSize);
/* 1 when the lower-cased text is "true", else 0; untouched when the child is missing. */
BOOL Analvze_XmlBool8(const TXmlNode *ptNode, const char *pszName, u8 *pbyOut);
BOOL Analvze_XmlBool(const TXmlNode *ptNode, const char *pszName, u32 *pbOut);
/* The decimal text, truncated to the field. U8 clears its field first; U16
 * and U32 leave it untouched when the child is missing. */
BOOL Analvze_XmlU8(const TXmlNode *ptNode, const char *pszName, u8 *pbyOut);
BOOL Analvze_XmlU16(const TXmlNode *ptNode, const char *pszName, u16 *pwOut);
BOOL Analvze_XmlU32(const TXmlNode *ptNode, const char *pszName, u32 *pdwOut);
/* The child's start tag rebuilt: "<name " then name="value" and a blank per
 * attribute, then ">"; at most IPC_STARTTAG_LEN - 1 characters. */
BOOL Analvze_XmlStartTag(const TXmlNode *ptNode, const char *pszName, char *pszOut, int nOutSize);

/* The text of the element's attribute at that place (0 first), whatever its name; null without one. */
const char *IpcAttrText(const TXmlNode *ptNode, int nIndex);
/* That attribute's text as a decimal number; 0 without one. */
s32 IpcAttrInt(const TXmlNode *ptNode, int nIndex);

/* Parses an answer in place: its top-level element of that name, or null
 * when there is none or the text does not parse. */
const TXmlNode *IpcAnswerNode(TXmlDoc *ptDoc, char *pszAnswer, const char *pszName);

#endif
