// The analysis capability queries.
#include "api/analysis/aicapxml.h"
#include "api/frame/apicall.h"
#include "netsdkanalysis.h"

namespace {

// The five queries of one path that differ only in the group they ask for.
template <class TRec>
int AisCapCall(const char *pszName, uint32_t dwHandle, const TApiOp &tOp, const char *pszGroup, TRec *ptRec,
               int (*pfnParse)(char *, TRec *))
{
    // TRec is deduced from both ptRec and pfnParse, so a parser written for another record does
    // not compile. The null check stands before Get because the parser lambda passes ptRec on to
    // be filled.
    return CApiCall(pszName, dwHandle)
        .LogLevel(4)
        .Logged()
        .Check(ptRec != nullptr)
        .Get(
            tOp,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The builder takes the same tOp that Get receives, plus the group text. A new
                // query of this kind therefore needs a matching trio of op, group and parser:
                // NET_GetSearchCap pairs kOpGetSearchCap with "Search" and ParseXmlGetSearchCap.
                return BuildXmlGetNvrAisCap(tOp, pszAuth, pszBuf, nLen, pszGroup);
            },
            [&](char *pszAnswer) { return pfnParse(pszAnswer, ptRec); });
}

}  // namespace

int NET_GetAlgEngineCap(uint32_t dwHandle, TNetAlgEngineCap *ptAlgEngineCap)
{
    return AisCapCall("NET_GetAlgEngineCap", dwHandle, kOpGetAlgEngineCap, "AlgEngine", ptAlgEngineCap,
                      ParseXmlGetAlgEngineCap);
}

int NET_GetAiProcessCap(uint32_t dwHandle, TNetAiProcessCap *ptAiProcessCap)
{
    return AisCapCall("NET_GetAiProcessCap", dwHandle, kOpGetAiProcessCap, "Process", ptAiProcessCap,
                      ParseXmlAiProcessCap);
}

int NET_GetNvrVAPDataCap(uint32_t dwHandle, TNetNvrVAPDataCap *ptNvrVAPDataCap)
{
    return AisCapCall("NET_GetNvrVAPDataCap", dwHandle, kOpGetNvrVAPDataCap, "VAPData", ptNvrVAPDataCap,
                      ParseXmlGetNvrVAPDataCap);
}

int NET_GetSearchCap(uint32_t dwHandle, TNetSearchCap *ptSearchCap)
{
    return AisCapCall("NET_GetSearchCap", dwHandle, kOpGetSearchCap, "Search", ptSearchCap, ParseXmlGetSearchCap);
}

int NET_GetCtrlLibCap(uint32_t dwHandle, TNetCtrlLibCap *ptCtrlLibCap)
{
    return AisCapCall("NET_GetCtrlLibCap", dwHandle, kOpGetCtrlLibCap, "CtrlLib", ptCtrlLibCap,
                      ParseXmlGetCtrlLibCap);
}

// Does not go through AisCapCall, because its request carries a channel number instead of a group
// name.
int NET_GetAisChnCap(uint32_t dwHandle, TNetAisChnCap *ptAisChnCap)
{
    return CApiCall("NET_GetAisChnCap", dwHandle)
        .LogLevel(4)
        .Logged()
        .Check(ptAisChnCap != nullptr)
        .Get(
            kOpGetAisChnCap,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The record is input as well as output: nChnId is read from it here, so the
                // caller sets it before the call, and the parser is then handed the same record.
                return BuildXmlGetAisChnCap(pszAuth, pszBuf, nLen, ptAisChnCap->nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetAisChnCap(pszAnswer, ptAisChnCap); });
}

int NET_GetNvrAiuCap(uint32_t dwHandle, TNetNvrAiuCap *ptNvrAiuCap)
{
    // This request carries no values of its own, so Get takes the op and the parser without a
    // builder. No log level or begin and end lines are asked for here, unlike in the other queries
    // above.
    return CApiCall("NET_GetNvrAiuCap", dwHandle)
        .Check(ptNvrAiuCap != nullptr)
        .Get(kOpGetNvrAiuCap, [&](char *pszAnswer) { return ParseXmlGetNvrAiuCap(pszAnswer, ptNvrAiuCap); });
}
