// The capability query: one table of element names gives both the asked path
// and the fields that the answer fills.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/devinfo/devinfoxml.h"
#include "core/xml/xmlhelper.h"

namespace {

// The kind selects how an element's text becomes a field. All kinds but CAP_TEXT yield a 32-bit
// value through ReadValue; CAP_TEXT is copied as a string by the parser itself.
enum ECapKind {
    CAP_FLAG,     // 1 only for "true"
    CAP_FLAG_ON,  // as a flag, but 1 when missing or empty
    CAP_NUMBER,   // signed decimal
    CAP_DEVCLASS, // the device class word
    CAP_TEXT,     // szDevModel
};

// One row ties an element name to a place in TNetNvrCap. Since nOffset is used for a raw four-byte
// copy, a row that is not CAP_TEXT must point at a 32-bit field.
struct TCapItem {
    const char *pszName;
    ECapKind eKind;
    size_t nOffset;
    bool bAsked;
};

// Taking the offset from the field's name lets one loop fill the whole record, and a misspelt
// field does not compile.
#define ASK(name, kind, field) {name, kind, offsetof(TNetNvrCap, field), true}
#define READ(name, kind, field) {name, kind, offsetof(TNetNvrCap, field), false}

// The asked names in the order the device expects them, then what the answer brings unasked.
const TCapItem kCapItems[] = {
    ASK("Active", CAP_FLAG, bActive),
    ASK("ChnNum", CAP_NUMBER, nChnNum),
    ASK("GroupNum", CAP_NUMBER, nGroupNum),
    ASK("AlmInNum", CAP_NUMBER, nAlmInNum),
    ASK("GB28181", CAP_NUMBER, nGB28181),
    ASK("Trel", CAP_FLAG, bTrel),
    ASK("SerialNum", CAP_NUMBER, nSerialNum),
    ASK("GB28181Clt", CAP_FLAG, bGB28181Clt),
    ASK("PubSecClt", CAP_FLAG, bPubSecClt),
    ASK("Onvif", CAP_FLAG, bOnvif),
    ASK("CloudSrv", CAP_FLAG, bCloudSrv),
    ASK("ZeroChnEnc", CAP_FLAG, bZeroChnEnc),
    ASK("AisAnalysis", CAP_FLAG, bAisAnalysis),
    ASK("Snmp", CAP_FLAG, bSnmp),
    ASK("Pcap", CAP_FLAG, bPcap),
    ASK("Broadcast", CAP_FLAG, bBroadcast),
    ASK("IpFilter", CAP_FLAG, bIpFilter),
    ASK("SXTServer", CAP_FLAG, bSXTServer),
    ASK("AudDecVol", CAP_FLAG, bAudDecVol),
    ASK("WirelessVeh", CAP_FLAG, bWirelessVeh),
    ASK("AisCtrlLib", CAP_FLAG, bAisCtrlLib),
    ASK("SnapSup", CAP_FLAG, bSnapSup),
    ASK("AisSearch", CAP_FLAG, bAisSearch),
    ASK("Websocket", CAP_FLAG, bWebsocket),
    ASK("Ddns", CAP_FLAG, bDdns),
    ASK("DragCusCanvas", CAP_FLAG, bDragCusCanvas),
    ASK("SysHealth", CAP_FLAG, bSysHealth),
    ASK("PubSec", CAP_FLAG, bPubSec),
    ASK("Isp", CAP_FLAG, bIsp),
    ASK("Multicast", CAP_FLAG, bMulticast),
    ASK("GpSecurity", CAP_FLAG, bGpSecurity),
    ASK("Https", CAP_FLAG, bHttps),
    ASK("COIAPP", CAP_FLAG, bCOIAPP),
    ASK("PigeonApp", CAP_FLAG, bPigeonApp),
    ASK("PdnsApp", CAP_FLAG, bPdnsApp),
    ASK("AlarmIn", CAP_FLAG, bAlarmIn),
    ASK("AlarmOut", CAP_FLAG, bAlarmOut),
    ASK("PubSecMax", CAP_NUMBER, nPubSecMax),
    ASK("ExtIp", CAP_FLAG, bExtIp),
    ASK("EPTZPushFrame", CAP_FLAG, bEPTZPushFrame),
    ASK("AisDeal", CAP_FLAG, bAisDeal),
    ASK("AisEngine", CAP_FLAG, bAisEngine),
    ASK("AisLargeData", CAP_FLAG, bAisLargeData),
    ASK("BlueTooth", CAP_FLAG, bBlueTooth),
    ASK("Wifi", CAP_FLAG, bWifi),
    ASK("SimNum", CAP_NUMBER, nSimNum),
    ASK("DevType", CAP_DEVCLASS, eDevClass),
    ASK("JumpWebCfg", CAP_FLAG, bJumpWebCfg),
    ASK("TollCfg", CAP_FLAG, bTollCfg),
    ASK("CarSnapIll", CAP_FLAG, bCarSnapIll),
    ASK("ChnGroup", CAP_FLAG, bChnGroup),
    ASK("ProfeIntel", CAP_FLAG, bProfeIntel),
    ASK("ProfeFaceDetect", CAP_FLAG, bProfeFaceDetect),
    ASK("CarSnap", CAP_FLAG, bCarSnap),
    ASK("FaceDeploy", CAP_FLAG, bFaceDeploy),
    ASK("CarDeploy", CAP_FLAG, bCarDeploy),
    ASK("ScenaraProShow", CAP_FLAG, bScenaraProShow),
    ASK("IllegalPark", CAP_FLAG, bIllegalPark),
    ASK("LaneChange", CAP_FLAG, bLaneChange),
    ASK("EmergeLineSnap", CAP_FLAG, bEmergeLineSnap),
    ASK("ManualRec", CAP_FLAG, bManualRec),
    ASK("ManualUpload", CAP_FLAG, bManualUpload),
    ASK("DiyUpdInfo", CAP_FLAG, bDiyUpdInfo),
    ASK("Mp4Replay", CAP_FLAG, bMp4Replay),
    ASK("Rec", CAP_FLAG_ON, bRec),
    ASK("SmallVideoUrlReport", CAP_FLAG, bSmallVideoUrlReport),
    ASK("RemoteControl", CAP_FLAG, bRemoteControl),
    ASK("IllegalActivitySnap", CAP_FLAG, bIllegalActivitySnap),
    READ("NetIfNum", CAP_NUMBER, nNetIfNum),
    READ("DevModel", CAP_TEXT, szDevModel),
};

#undef ASK
#undef READ

struct TDevClassWord {
    const char *pszWord;
    u32 eDevClass;
};

const TDevClassWord kDevClassWords[] = {
    {"NVR", NET_DEVCLASS_NVR}, {"MULTISRC", NET_DEVCLASS_MULTISRC}, {"IPC", NET_DEVCLASS_IPC},
    {"PTZ", NET_DEVCLASS_PTZ}, {"DECODER", NET_DEVCLASS_DECODER},
};

// The comparison is exact in case. A null, empty or unknown word ends as NET_DEVCLASS_NVR, so
// "nvr" gives the recorder class through this default and not through the table.
u32 DevClassOf(const char *pszWord)
{
    for (const TDevClassWord &t : kDevClassWords) {
        if (pszWord != nullptr && strcmp(pszWord, t.pszWord) == 0) {
            return t.eDevClass;
        }
    }
    return NET_DEVCLASS_NVR;
}

// The 32-bit value of one item; the record was cleared, so a missing number or flag is 0.
u32 ReadValue(const TXmlNode *ptCapInfo, const TCapItem &t)
{
    // Takes the first element of that name; a repeated one further on is ignored.
    const TXmlNode *ptNode = ptCapInfo->first_node(t.pszName);
    // A null pointer means that the element is missing, while an empty element gives an empty
    // string. The kinds below treat the two alike, but only the missing one must not be
    // dereferenced.
    const char *pszText = ptNode != nullptr ? ptNode->value() : nullptr;
    switch (t.eKind) {
    case CAP_FLAG_ON:
        if (pszText == nullptr || pszText[0] == '\0') {
            return 1;
        }
        // Once there is some text, this kind is as strict as a plain flag: "false", "True" and "1"
        // all give 0.
        return strcmp(pszText, "true") == 0 ? 1 : 0;
    case CAP_DEVCLASS:
        return DevClassOf(pszText);
    case CAP_NUMBER:
        // A negative number survives the cast because the parser copies the bits into the field:
        // "-3" becomes 4294967293 here and reads as -3 again in a signed field. Text without
        // leading digits gives 0.
        return pszText != nullptr ? static_cast<u32>(atoi(pszText)) : 0;
    // CAP_TEXT is listed only to make the switch complete, since the parser handles it before
    // calling here.
    case CAP_FLAG:
    case CAP_TEXT:
        break;
    }
    return pszText != nullptr && strcmp(pszText, "true") == 0 ? 1 : 0;
}

}  // namespace

const std::string &NvrCapQueryPath()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // or its c_str(). The language makes this initialisation safe when several threads come first.
    static const std::string s_strPath = [] {
        std::string str = "/nvrcgi/getcap?";
        // Empty for the first name and "&" from then on, which gives
        // "/nvrcgi/getcap?Active=true&ChnNum=true" and so forth with no stray separator.
        const char *pszJoin = "";
        for (const TCapItem &t : kCapItems) {
            if (t.bAsked) {
                str.append(pszJoin).append(t.pszName).append("=true");
                pszJoin = "&";
            }
        }
        return str;
    }();
    return s_strPath;
}

bool ParseXmlGetNvrCap(char *pszAnswer, TNetNvrCap *ptCap)
{
    if (pszAnswer == nullptr || ptCap == nullptr) {
        return false;
    }
    // Clearing comes before the parse, so a refused answer leaves a zeroed record and not old
    // values. It also zeroes eConnDevType, which no table row fills.
    memset(ptCap, 0, sizeof(*ptCap));
    TXmlDoc tDoc;
    // The search is among the document's top elements only, so a capinfo nested in another element
    // is refused.
    const TXmlNode *ptCapInfo = XmlSafeParse(&tDoc, pszAnswer) ? tDoc.first_node("capinfo") : nullptr;
    if (ptCapInfo == nullptr) {
        return false;
    }
    u8 *pbyCap = reinterpret_cast<u8 *>(ptCap);
    for (const TCapItem &t : kCapItems) {
        // The size passed is that of szDevModel, whatever the row's offset, so a second text row
        // would need a size of its own.
        if (t.eKind == CAP_TEXT) {
            XmlGetStr(ptCapInfo, t.pszName, reinterpret_cast<char *>(pbyCap + t.nOffset), sizeof(ptCap->szDevModel));
            continue;
        }
        const u32 dwValue = ReadValue(ptCapInfo, t);
        // Copying bytes serves signed, unsigned and enumerated fields alike without a typed
        // pointer for each.
        memcpy(pbyCap + t.nOffset, &dwValue, sizeof(dwValue));
    }
    return true;
}
