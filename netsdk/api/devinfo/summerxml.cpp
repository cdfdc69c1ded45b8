// The recorder's summer-time request and answer.
#include "api/devinfo/devinfoxml.h"
#include "core/memory/memmgr.h"
#include "core/xml/netsdkmsg.h"
#include "core/xml/xmlhelper.h"

namespace {

const char kPathGetSummerInfo[] = "/nvrcgi/system/GetSummerInfo";

// Reads one point of the change; false when the answer lacks it.
bool ReadPoint(const TXmlNode *ptResp, const char *pszName, TNetSummerTime *ptTime)
{
    const TXmlNode *ptPoint = ptResp->first_node(pszName);
    if (ptPoint == nullptr) {
        return false;
    }
    // The results of these reads are not checked: a point counts as present once its element
    // exists, even if some of its values are missing.
    XmlGetStr(ptPoint, "LocalTime", ptTime->szLocalTime, sizeof(ptTime->szLocalTime));
    XmlGetStr(ptPoint, "UTCTime", ptTime->szUTCTime, sizeof(ptTime->szUTCTime));
    XmlGetU32(ptPoint, "TimeStamp", &ptTime->dwTimeStamp);
    return true;
}

}  // namespace

bool BuildXmlGetSummerInfo(char *pszXmlOut, const char *pszAuthInfo, int nYear)
{
    if (pszXmlOut == nullptr || pszAuthInfo == nullptr) {
        return false;
    }
    TXmlDoc tDoc;
    TXmlNode *ptReq = XmlAddRootNode(&tDoc, "GetSummerInfoReq");
    XmlAddNodeInt(&tDoc, ptReq, "Year", nYear);
    // A return of 0 means that no request was built, as when head and body do not fit the 1024
    // bytes.
    return BuildMsgXml(pszXmlOut, MEMTYPE_1K, kPathGetSummerInfo, "POST", pszAuthInfo, ptReq) != 0;
}

bool ParseXmlGetSummerInfo(char *pszAnswer, TNetSummerInfo *ptSummer)
{
    if (pszAnswer == nullptr || ptSummer == nullptr) {
        return false;
    }
    TXmlDoc tDoc;
    const TXmlNode *ptResp = XmlSafeParse(&tDoc, pszAnswer) ? tDoc.first_node("GetSummerInfoRsp") : nullptr;
    if (ptResp == nullptr) {
        return false;
    }
    // Read into a local first, so the caller's bEnable changes only when the read succeeds.
    BOOL bEnable = FALSE;
    if (XmlGetBool(ptResp, "Enable", &bEnable)) {
        ptSummer->bEnable = static_cast<u32>(bEnable);
    }
    XmlGetInt(ptResp, "OffSet", &ptSummer->nOffSet);
    // The order matters on failure: without Begin the right side is not evaluated and tEnd stays
    // untouched, while without End tBegin is already filled.
    return ReadPoint(ptResp, "Begin", &ptSummer->tBegin) && ReadPoint(ptResp, "End", &ptSummer->tEnd);
}
