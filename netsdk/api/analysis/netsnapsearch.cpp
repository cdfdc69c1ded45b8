// The exported snapshot searches.
#include "api/analysis/snapsearchxml.h"
#include "api/frame/apicall.h"

// Three searches, for faces, persons and cars, share one path: the by-value search settings are
// turned into request XML, and the answer is parsed into the caller's list. A null list is refused
// by Check in each. The face search alone also limits its picture data, accepting a length equal
// to NET_MAX_FACE_SNAP_PIC_LEN but not one above it, and logs its start index and picture length.
int NET_FaceSnapSearch(uint32_t dwHandle, TNetFaceSnapCfg tFaceSnapCfg, TNetFaceSnapList *ptList)
{
    return CApiCall("NET_FaceSnapSearch", dwHandle)
        .LogLevel(4)
        .Logged(", tFaceSnapCfg.nStartIndex=%d, tFaceSnapCfg.nPicDataLen=%d", tFaceSnapCfg.nStartIndex,
                tFaceSnapCfg.nPicDataLen)
        .Check(ptList != nullptr && tFaceSnapCfg.nPicDataLen <= NET_MAX_FACE_SNAP_PIC_LEN)
        .Get(
            kOpFaceSnapSearch,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The builder gets the address of the local copy, so the caller's own record stays
                // untouched by the search.
                return BuildXmlFaceSnapSearch(pszAuth, pszBuf, nLen, &tFaceSnapCfg);
            },
            [&](char *pszAnswer) { return ParseXmlFaceSnapSearch(pszAnswer, ptList); });
}

int NET_PersonSnapSearch(uint32_t dwHandle, TNetPersonSnapCfg tPersonSnapCfg, TNetPersonSnapList *ptList)
{
    return CApiCall("NET_PersonSnapSearch", dwHandle)
        .LogLevel(4)
        .Logged()
        .Check(ptList != nullptr)
        .Get(
            kOpPersonSnapSearch,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlPersonSnapSearch(pszAuth, pszBuf, nLen, &tPersonSnapCfg);
            },
            [&](char *pszAnswer) { return ParseXmlPersonSnapSearch(pszAnswer, ptList); });
}

int NET_CarSnapSearch(uint32_t dwHandle, TNetCarSnapCfg tCarSnapCfg, TNetCarSnapList *ptList)
{
    // The settings and list types differ from the person search, so each has its own builder and
    // parser even though the chains look alike.
    return CApiCall("NET_CarSnapSearch", dwHandle)
        .LogLevel(4)
        .Logged()
        .Check(ptList != nullptr)
        .Get(
            kOpCarSnapSearch,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlCarSnapSearch(pszAuth, pszBuf, nLen, &tCarSnapCfg);
            },
            [&](char *pszAnswer) { return ParseXmlCarSnapSearch(pszAnswer, ptList); });
}
