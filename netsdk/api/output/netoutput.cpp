// The monitor outputs' exported calls.
#include "api/frame/apibare.h"
#include "api/frame/apicall.h"
#include "api/output/outputxml.h"
#include "netsdkoutput.h"

namespace {

// The port getters log "[NAME] begin" with or without a trailing blank, as each always has.
int GetPortEx(const char *pszName, const char *pszBeginTail, const TEchoPort &tPort, const TConnectParm &tConnectParm,
              TNetEchoPortParamList *ptList)
{
    // The tail is an argument to "%s", so it is never taken for a format itself. The null check
    // stands before Get because the parser writes through ptList.
    return CApiBareCall(pszName, tConnectParm)
        .Logged("%s", pszBeginTail)
        .Check(ptList != nullptr)
        .Get(tPort.tGet, [&](char *pszAnswer) { return ParseXmlGetEchoPortParam(pszAnswer, ptList); });
}

int GetPort(const char *pszName, u32 dwNvrIp, u16 wPort, TNetEchoPortParamList *ptList,
            int (*pfnEx)(TConnectParm, TNetEchoPortParamList *))
{
    // The null test is handed over as a condition, and the lambda passes the connection on to the
    // Ex call, which tests ptList again. pfnEx takes TConnectParm by value so that the exported Ex
    // functions fit the pointer as they are.
    return ApiIpv4Call(pszName, dwNvrIp, wPort, ptList != nullptr,
                       [&](const TConnectParm &t) { return pfnEx(t, ptList); });
}

// A count above the record's entries would send what lies behind it.
int SetPort(const char *pszName, const TEchoPort &tPort, u32 dwHandle, const TNetEchoPortParamList &tList)
{
    // Counts from 1 to NET_ECHO_MAX_PORT_NUM pass. The 0 refused here would get through
    // BuildXmlSetEchoPortParam, which tests the upper bound alone.
    return CApiCall(pszName, dwHandle)
        .Check(tList.wPortNum >= 1 && tList.wPortNum <= NET_ECHO_MAX_PORT_NUM)
        .Set(tPort.tSet, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // The builder needs the whole port and not just its tSet, because dwKind supplies the
            // porttype word of each entry.
            return BuildXmlSetEchoPortParam(tPort, pszAuth, pszBuf, nLen, &tList);
        });
}

}  // namespace

// The parser clears *ptParam before it reads, so values the caller put there do not survive a
// failed answer.
int NET_GetSysZeroChnEncParam(uint32_t dwHandle, TNetZeroChnEncParam *ptParam)
{
    return CApiCall("NET_GetSysZeroChnEncParam", dwHandle)
        .Check(ptParam != nullptr)
        .Get(kOpGetZeroChnEnc, [&](char *pszAnswer) { return ParseXmlGetZeroChnEnc(pszAnswer, ptParam); });
}

// The record comes by value, so there is no pointer to check; the builder gets the address of this
// call's own copy.
int NET_SetSysZeroChnEncParam(uint32_t dwHandle, TNetZeroChnEncParam tParam)
{
    return CApiCall("NET_SetSysZeroChnEncParam", dwHandle)
        .Set(kOpSetZeroChnEnc, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetZeroChnEnc(pszAuth, pszBuf, nLen, &tParam);
        });
}

// The three port getters differ in their name, their TEchoPort and the tail of their log line,
// which is empty for VGA and a blank for HDMI and CVBS.
int NET_GetDisplayPortVgaParamEx(TConnectParm tConnectParm, TNetEchoPortParamList *ptList)
{
    return GetPortEx("NET_GetDisplayPortVgaParamEx", "", kEchoVga, tConnectParm, ptList);
}

int NET_GetDisplayPortHdmiParamEx(TConnectParm tConnectParm, TNetEchoPortParamList *ptList)
{
    return GetPortEx("NET_GetDisplayPortHdmiParamEx", " ", kEchoHdmi, tConnectParm, ptList);
}

int NET_GetDisplayPortCvbsParamEx(TConnectParm tConnectParm, TNetEchoPortParamList *ptList)
{
    return GetPortEx("NET_GetDisplayPortCvbsParamEx", " ", kEchoCvbs, tConnectParm, ptList);
}

// Address and port take the place of a TConnectParm here; GetPort makes the request through the Ex
// call given as its last argument, which must be of the same port kind.
int NET_GetDisplayPortVgaParam(uint32_t dwNvrIp, uint16_t wPort, TNetEchoPortParamList *ptList)
{
    return GetPort("NET_GetDisplayPortVgaParam", dwNvrIp, wPort, ptList, NET_GetDisplayPortVgaParamEx);
}

int NET_GetDisplayPortHdmiParam(uint32_t dwNvrIp, uint16_t wPort, TNetEchoPortParamList *ptList)
{
    return GetPort("NET_GetDisplayPortHdmiParam", dwNvrIp, wPort, ptList, NET_GetDisplayPortHdmiParamEx);
}

int NET_GetDisplayPortCvbsParam(uint32_t dwNvrIp, uint16_t wPort, TNetEchoPortParamList *ptList)
{
    return GetPort("NET_GetDisplayPortCvbsParam", dwNvrIp, wPort, ptList, NET_GetDisplayPortCvbsParamEx);
}

// The list arrives by value and goes on by reference, so SetPort and the builder work on this one
// copy.
int NET_SetDisplayPortVgaParam(uint32_t dwHandle, TNetEchoPortParamList tList)
{
    return SetPort("NET_SetDisplayPortVgaParam", kEchoVga, dwHandle, tList);
}

int NET_SetDisplayPortHdmiParam(uint32_t dwHandle, TNetEchoPortParamList tList)
{
    return SetPort("NET_SetDisplayPortHdmiParam", kEchoHdmi, dwHandle, tList);
}

int NET_SetDisplayPortCvbsParam(uint32_t dwHandle, TNetEchoPortParamList tList)
{
    return SetPort("NET_SetDisplayPortCvbsParam", kEchoCvbs, dwHandle, tList);
}

// Success does not prove that *peOutputType was written: a pair outside the table leaves it
// untouched. A caller who must tell the difference sets it to a value of its own beforehand.
int NET_GetOutputTypeEx(TConnectParm tConnectParm, uint32_t *peOutputType)
{
    return CApiBareCall("NET_GetOutputTypeEx", tConnectParm)
        .Logged()
        .Check(peOutputType != nullptr)
        .Get(kOpGetEchoOutput, [&](char *pszAnswer) { return ParseXmlGetEchoOutput(pszAnswer, peOutputType); });
}

// The pointer is tested here as well as in the Ex call, since ApiIpv4Call takes the outcome as its
// own condition.
int NET_GetOutputType(uint32_t dwNvrIp, uint16_t wPort, uint32_t *peOutputType)
{
    return ApiIpv4Call("NET_GetOutputType", dwNvrIp, wPort, peOutputType != nullptr,
                       [&](const TConnectParm &t) { return NET_GetOutputTypeEx(t, peOutputType); });
}

// eOutputType is not checked against the known outputs, so the builder decides what an unlisted
// value sends.
int NET_SetOutputType(uint32_t dwHandle, uint32_t bWriteToCfg, uint32_t eOutputType)
{
    return CApiCall("NET_SetOutputType", dwHandle)
        .Logged()
        .Set(kOpSetEchoOutput, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetEchoOutput(pszAuth, pszBuf, nLen, bWriteToCfg, eOutputType);
        });
}
