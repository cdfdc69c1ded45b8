/*
 * Asks the camera for its capabilities in one HTTP exchange and turns the XML answer into up to
 * two records. IPC_GetNvrCapEx hands IpcRunOp two callbacks: one builds the request from
 * kAskedNames through WriteQuery, the other parses the answer and calls FillCap and FillCapEx for
 * the records the caller passed. The recorder-style record is filled from tables that pair an XML
 * name with a member offset, so a plain new capability needs a table row and, if it must be asked
 * for, a name in the query.
 */
#include "camera/ipccap.h"

#include <stddef.h>
#include <string.h>

#include <string>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "netsdkerrno.h"

namespace {

// The names the query asks for, in the order the camera expects them.
const char *const kAskedNames[] = {
    "Active", "videosourcenum", "GroupNum", "AlmInNum", "GB28181", "Trel", "SerialNum", "GB28181Clt",
    "PubSecClt", "Onvif", "CloudSrv", "ZeroChnEnc", "AisAnalysis", "Snmp", "Pcap", "Broadcast",
    "IpFilter", "SXTServer", "AudDecVol", "WirelessVeh", "AisCtrlLib", "SnapSup", "AisSearch", "Websocket",
    "Ddns", "DragCusCanvas", "SysHealth", "PubSec", "Isp", "Multicast", "GpSecurity", "Https",
    "COIAPP", "PigeonApp", "PdnsApp", "AlarmIn", "AlarmOut", "PubSecMax", "ExtIp", "EPTZPushFrame",
    "AisDeal", "AisEngine", "AisLargeData", "BlueTooth", "Wifi", "SimNum", "DevType", "JumpWebCfg",
    "TollCfg", "CarSnapIll", "ChnGroup", "ProfeIntel", "ProfeFaceDetect", "CarSnap", "FaceDeploy",
    "CarDeploy", "ScenaraProShow", "ptz", "audioenc", "audiodec", "newaxessup",
};

// Selects the reader in ReadFields: CAP_FLAG8 goes through the 8-bit flag reader and is widened,
// CAP_FLAG through the 32-bit flag reader, and CAP_NUMBER through the number reader.
enum ECapKind { CAP_FLAG8, CAP_FLAG, CAP_NUMBER };

struct TCapField {
    const char *pszName;
    ECapKind eKind;
    // Byte offset into TNetNvrCap. ReadFields copies four bytes at this place whatever the kind,
    // so a listed member must be 32 bits wide.
    size_t nOffset;
};

// The XML name and the member are separate arguments because they may differ, as with "newaxessup"
// and bDragCusCanvas. CAP("Trel", CAP_FLAG, bTrel) becomes the name, the kind and
// offsetof(TNetNvrCap, bTrel).
#define CAP(name, kind, field) {name, kind, offsetof(TNetNvrCap, field)}

// "capinfo" children in the order they are read; "ptz" is handled apart.
const TCapField kFieldsBeforePtz[] = {
    CAP("Active", CAP_FLAG8, bActive),
    CAP("videosourcenum", CAP_NUMBER, nChnNum),
    CAP("GroupNum", CAP_NUMBER, nGroupNum),
    CAP("NetIfNum", CAP_NUMBER, nNetIfNum),
    CAP("SerialNum", CAP_NUMBER, nSerialNum),
    CAP("AlmInNum", CAP_NUMBER, nAlmInNum),
    CAP("GB28181", CAP_NUMBER, nGB28181),
    CAP("PubSecMax", CAP_NUMBER, nPubSecMax),
    CAP("Trel", CAP_FLAG, bTrel),
    CAP("SerialNum", CAP_NUMBER, nSerialNum),
    CAP("GB28181Clt", CAP_FLAG, bGB28181Clt),
    CAP("PubSec", CAP_FLAG, bPubSec),
    CAP("PubSecClt", CAP_FLAG, bPubSecClt),
    CAP("Onvif", CAP_FLAG, bOnvif),
    CAP("CloudSrv", CAP_FLAG, bCloudSrv),
    CAP("ZeroChnEnc", CAP_FLAG, bZeroChnEnc),
    CAP("AisAnalysis", CAP_FLAG, bAisAnalysis),
    CAP("Snmp", CAP_FLAG, bSnmp),
    CAP("Pcap", CAP_FLAG, bPcap),
    CAP("Broadcast", CAP_FLAG, bBroadcast),
    CAP("IpFilter", CAP_FLAG, bIpFilter),
    CAP("SXTServer", CAP_FLAG, bSXTServer),
    CAP("AudDecVol", CAP_FLAG, bAudDecVol),
    CAP("WirelessVeh", CAP_FLAG, bWirelessVeh),
    CAP("AisCtrlLib", CAP_FLAG, bAisCtrlLib),
    CAP("SnapSup", CAP_FLAG, bSnapSup),
    CAP("AisSearch", CAP_FLAG, bAisSearch),
    CAP("Websocket", CAP_FLAG, bWebsocket),
    CAP("Ddns", CAP_FLAG, bDdns),
    // The camera names its canvas capability differently.
    CAP("newaxessup", CAP_FLAG, bDragCusCanvas),
    CAP("SysHealth", CAP_FLAG, bSysHealth),
    CAP("Isp", CAP_FLAG, bIsp),
    CAP("Multicast", CAP_FLAG, bMulticast),
    CAP("GpSecurity", CAP_FLAG, bGpSecurity),
    CAP("Https", CAP_FLAG, bHttps),
    CAP("COIAPP", CAP_FLAG, bCOIAPP),
    CAP("PigeonApp", CAP_FLAG, bPigeonApp),
    CAP("PdnsApp", CAP_FLAG, bPdnsApp),
    CAP("AlarmOut", CAP_FLAG, bAlarmOut),
    CAP("AlarmIn", CAP_FLAG, bAlarmIn),
    CAP("ExtIp", CAP_FLAG, bExtIp),
    CAP("EPTZPushFrame", CAP_FLAG, bEPTZPushFrame),
    CAP("AisDeal", CAP_FLAG, bAisDeal),
    CAP("AisEngine", CAP_FLAG, bAisEngine),
    CAP("AisLargeData", CAP_FLAG, bAisLargeData),
    CAP("SimNum", CAP_NUMBER, nSimNum),
    CAP("BlueTooth", CAP_FLAG, bBlueTooth),
    CAP("Wifi", CAP_FLAG, bWifi),
};

// Read after the device class is settled. Nothing in FillCap depends on these values, unlike
// nChnNum from the first table.
const TCapField kFieldsAfterPtz[] = {
    CAP("JumpWebCfg", CAP_FLAG, bJumpWebCfg),
    CAP("TollCfg", CAP_FLAG, bTollCfg),
    CAP("CarSnapIll", CAP_FLAG, bCarSnapIll),
    CAP("ChnGroup", CAP_FLAG, bChnGroup),
    CAP("ProfeIntel", CAP_FLAG, bProfeIntel),
    CAP("ProfeFaceDetect", CAP_FLAG, bProfeFaceDetect),
    CAP("CarSnap", CAP_FLAG, bCarSnap),
    CAP("FaceDeploy", CAP_FLAG, bFaceDeploy),
    CAP("CarDeploy", CAP_FLAG, bCarDeploy),
    CAP("IllegalPark", CAP_FLAG, bIllegalPark),
    CAP("LaneChange", CAP_FLAG, bLaneChange),
    CAP("EmergeLineSnap", CAP_FLAG, bEmergeLineSnap),
    CAP("ScenaraProShow", CAP_FLAG, bScenaraProShow),
};

#undef CAP

// Walks one table and reads each named child of ptCapInfo into the member at its offset. It does
// not clear the record, so FillCap does that before the first pass.
void ReadFields(const TXmlNode *ptCapInfo, TNetNvrCap *ptCap, const TCapField *ptFields, size_t nNum)
{
    for (size_t i = 0; i < nNum; i++) {
        const TCapField &t = ptFields[i];
        u8 *pbyField = reinterpret_cast<u8 *>(ptCap) + t.nOffset;
        u32 dwValue = 0;
        // The member's present value is loaded first, so a reader that stores nothing leaves the
        // member as it was. Going through memcpy avoids accessing the member through a pointer of
        // another type.
        memcpy(&dwValue, pbyField, sizeof(dwValue));
        u8 byFlag = 0;
        if (t.eKind == CAP_FLAG8) {
            // The 8-bit reader needs its own u8 target. The result is widened only on success, so
            // a failed read keeps the loaded value.
            if (Analvze_XmlBool8(ptCapInfo, t.pszName, &byFlag)) {
                dwValue = byFlag;
            }
        } else if (t.eKind == CAP_FLAG) {
            Analvze_XmlBool(ptCapInfo, t.pszName, &dwValue);
        } else {
            Analvze_XmlU32(ptCapInfo, t.pszName, &dwValue);
        }
        memcpy(pbyField, &dwValue, sizeof(dwValue));
    }
}

// Builds the whole record from zero. The first table has to run before the class is chosen,
// because that choice looks at nChnNum.
void FillCap(const TXmlNode *ptCapInfo, TNetNvrCap *ptCap)
{
    memset(ptCap, 0, sizeof(*ptCap));
    ReadFields(ptCapInfo, ptCap, kFieldsBeforePtz, sizeof(kFieldsBeforePtz) / sizeof(kFieldsBeforePtz[0]));
    // Without video sources, eDevClass and eConnDevType keep the zero from memset. With
    // "videosourcenum" 1 and "ptz" true the class is NET_DEVCLASS_PTZ; with "ptz" false it is
    // NET_DEVCLASS_IPC. The connection type is DEVTYPE_IPC in both cases.
    if (ptCap->nChnNum > 0) {
        u32 bPtz = 0;
        Analvze_XmlBool(ptCapInfo, "ptz", &bPtz);
        ptCap->eDevClass = bPtz ? NET_DEVCLASS_PTZ : NET_DEVCLASS_IPC;
        ptCap->eConnDevType = DEVTYPE_IPC;
    }
    ReadFields(ptCapInfo, ptCap, kFieldsAfterPtz, sizeof(kFieldsAfterPtz) / sizeof(kFieldsAfterPtz[0]));
}

// Reads "ptz" on its own, whatever the number of video sources, so bPtz can be set even when
// FillCap leaves the device class at zero.
void FillCapEx(const TXmlNode *ptCapInfo, TIpcCapEx *ptCapEx)
{
    memset(ptCapEx, 0, sizeof(*ptCapEx));
    Analvze_XmlU32(ptCapInfo, "audioenc", &ptCapEx->dwAudEncNum);
    Analvze_XmlBool(ptCapInfo, "audiodec", &ptCapEx->bAudDec);
    Analvze_XmlBool(ptCapInfo, "ptz", &ptCapEx->bPtz);
}

// Joins the asked names into one query string, which starts
// "/vxsapi/getcap?Active=true&videosourcenum=true". It returns false and leaves pszPath untouched
// when the text does not fit.
bool WriteQuery(char *pszPath, int nPathLen)
{
    std::string strQuery = "/vxsapi/getcap?";
    for (size_t i = 0; i < sizeof(kAskedNames) / sizeof(kAskedNames[0]); i++) {
        if (i > 0) {
            strQuery += "&";
        }
        strQuery += kAskedNames[i];
        strQuery += "=true";
    }
    // Equality is refused too, since the terminator needs a byte of its own: 1023 characters fit a
    // buffer of 1024, 1024 do not.
    if (strQuery.size() >= static_cast<size_t>(nPathLen)) {
        return false;
    }
    memcpy(pszPath, strQuery.c_str(), strQuery.size() + 1);
    return true;
}

}  // namespace

s32 IPC_GetNvrCapEx(TIpcCapEx *ptCapEx, TNetNvrCap *ptCap, const TConnectParm *ptConnectParm)
{
    if (ptConnectParm == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const TIpcOpSpec tSpec = {MEMTYPE_4K, MEMTYPE_1K, "IPC_GetNvrCapEx build failed\n"};
    // WriteQuery must succeed first, because the header builder takes its length from strlen of
    // the path just written; the && skips the builder otherwise.
    return IpcRunOp(
        *ptConnectParm, tSpec,
        [](char *pszBuf, int nBufLen, char *pszPath, int nPathLen) {
            // The query goes both as the path and as the body.
            return WriteQuery(pszPath, nPathLen) &&
                   Build_HttpPostHeader(pszBuf, nBufLen, pszPath, pszPath, static_cast<s32>(strlen(pszPath)));
        },
        [ptCapEx, ptCap](char *pszAnswer) {
            TXmlDoc tDoc;
            // The node belongs to tDoc, so both records have to be filled before this callback
            // returns. A failed parse and a missing "capinfo" end the same way, with neither
            // record touched.
            const TXmlNode *ptCapInfo = XmlSafeParse(&tDoc, pszAnswer) ? tDoc.first_node("capinfo") : nullptr;
            if (ptCapInfo == nullptr) {
                return static_cast<s32>(ERR_NET_PARSE_FAILED);
            }
            if (ptCap != nullptr) {
                FillCap(ptCapInfo, ptCap);
            }
            if (ptCapEx != nullptr) {
                FillCapEx(ptCapInfo, ptCapEx);
            }
            return static_cast<s32>(NET_OK);
        });
}
