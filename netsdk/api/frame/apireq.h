/*
 * Request documents of the device calls: one operation's wire description,
 * the document with the value encodings every request shares, and the build
 * of the whole message (head, envelope with the session's block, document).
 *
 * A builder is one ApiBuild call whose fill function adds the operation's
 * children in the order the device expects:
 *
 *   const TApiOp kOpGetX = {"/nvrcgi/area/GetX", "GetXReq", MEMTYPE_1K, "[BuildXmlGetX::rapidxml::print] ...\n"};
 *   int BuildXmlGetX(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
 *   {
 *       return ApiBuild(kOpGetX, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
 *           r.Int(r.Root(), "NvrChnID", nChnId);
 *           return true;
 *       });
 *   }
 */
#ifndef NETSDK_API_FRAME_APIREQ_H
#define NETSDK_API_FRAME_APIREQ_H

#include <stddef.h>
#include <stdint.h>

#include "api/frame/apifn.h"
#include "api/frame/apiwords.h"
#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

/* One operation on the wire (all POST). */
struct TApiOp {
    const char *pszPath;      /* request path */
    const char *pszRoot;      /* request element; null: the envelope carries the session's block alone */
    u32 dwBufSize;            /* size class (MEMTYPE_): the request and the answer share one buffer */
    const char *pszPrintFail; /* logged when the document cannot be printed; null: nothing logged */
};

/*
 * The request document under construction. Every add returns the new element,
 * or null (and the build fails) when its parent is missing. Names are held by
 * pointer (pass literals); values are copied into the document.
 */
class CApiReq {
public:
    CApiReq(TXmlDoc *ptDoc, TXmlNode *ptRoot);

    TXmlNode *Root() const { return m_ptRoot; }
    /* False once an add met a missing parent. */
    bool Ok() const { return m_bOk; }

    /* An element that only groups children. */
    TXmlNode *Group(TXmlNode *ptParent, const char *pszName);
    /* A list element: attribute "num" = nNum ("%d"); its entries are added to it. */
    TXmlNode *List(TXmlNode *ptParent, const char *pszName, s32 nNum);
    /* An attribute "%d" on an element (an entry's "chnid", say). */
    void Attr(TXmlNode *ptNode, const char *pszName, s32 nValue);
    /* An attribute holding the word of dwCode; none for a code outside the table. */
    void AttrWord(TXmlNode *ptNode, const char *pszName, const CApiWords &tWords, u32 dwCode);
    /* An attribute holding a text sent unchanged, at most nMax bytes of it (an entry's "id" text, say). */
    void AttrRaw(TXmlNode *ptNode, const char *pszName, const char *pszText, size_t nMax = SIZE_MAX);

    TXmlNode *Int(TXmlNode *ptParent, const char *pszName, s32 nValue);  /* "%d" */
    TXmlNode *U32(TXmlNode *ptParent, const char *pszName, u32 dwValue); /* "%u" */
    TXmlNode *U64(TXmlNode *ptParent, const char *pszName, u64 qwValue); /* "%llu" */
    /* "true" for any non-zero value, else "false". */
    TXmlNode *Flag(TXmlNode *ptParent, const char *pszName, u32 bValue);
    /* A caller's text, at most nMax bytes of it (a field that lacks its terminator ends there): UTF-8 when
     * the encoding setting is GBK; an empty text, or one that does not convert, goes as it is. */
    TXmlNode *Text(TXmlNode *ptParent, const char *pszName, const char *pszText, size_t nMax = SIZE_MAX);
    /* A text that is sent unchanged whatever the setting (identifier lists, channel texts). */
    TXmlNode *Raw(TXmlNode *ptParent, const char *pszName, const char *pszText, size_t nMax = SIZE_MAX);
    /* The word of dwCode; no element at all for a code outside the table (null, the build goes on). */
    TXmlNode *Word(TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 dwCode);
    /* A caller's text as one CDATA section (at most nMax bytes of it), byte for byte, or converted as Text()
     * converts when bConvert; every "]]>" in it closes the section after "]]" and opens the next with ">", so
     * the text can never end the section. */
    TXmlNode *Cdata(TXmlNode *ptParent, const char *pszName, const char *pszText, size_t nMax = SIZE_MAX,
                    bool bConvert = false);
    /* Standard Base64 with "=" padding of nLen bytes (passwords, binary data). */
    TXmlNode *Base64(TXmlNode *ptParent, const char *pszName, const void *pData, size_t nLen);
    /* The same, written into the caller's work buffer (nWorkLen bytes), which the element refers to: large
     * data stays off the heap, and the buffer must outlive the build. A buffer too small fails the build. */
    TXmlNode *Base64In(TXmlNode *ptParent, const char *pszName, const void *pData, size_t nLen, char *pszWork,
                       size_t nWorkLen);
    /* The words of the codes set in dwMask joined by "," in table order (an empty element for none). */
    TXmlNode *Mask(TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 dwMask);

private:
    TXmlNode *Add(TXmlNode *ptParent, const char *pszName, const char *pszValue, size_t nValueLen);
    /* A copy of nLen bytes in the document, in UTF-8 when the encoding setting is GBK; *pnLen its length. */
    const char *CallerText(const char *pszText, size_t nLen, size_t *pnLen);
    char *Copy(const char *psz, size_t nLen, size_t nCap);

    TXmlDoc *m_ptDoc;
    TXmlNode *m_ptRoot;
    bool m_bOk;
};

/*
 * Writes the message of tOp into pszBuf (nBufLen bytes, cleared first): the
 * head, then "<contentroot>" with the session's block and the document whose
 * root is tOp.pszRoot and whose children fnFill adds. 1, or 0 (the call's
 * ERR_NET_SEND_OUT_MEM) for a missing buffer or block, a false from fnFill, an
 * add without its parent, a document that cannot be made (tOp.pszPrintFail
 * logged), or a message that does not fit with its terminator.
 */
int ApiBuild(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, TApiFn<bool(CApiReq &)> fnFill);
/* The same; a message that does not fit is logged as "[pszBuilder] pszXmlOut too small, nBufLen=%d". */
int ApiBuildAs(const char *pszBuilder, const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen,
               TApiFn<bool(CApiReq &)> fnFill);
/* The envelope with the session's block alone (tOp.pszRoot is not used). */
int ApiBuildBare(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen);
/* The head of tOp.pszPath alone: Content-Length 0, no body, no credential. */
int ApiBuildHeadOnly(const TApiOp &tOp, char *pszBuf, int nBufLen);

#endif
