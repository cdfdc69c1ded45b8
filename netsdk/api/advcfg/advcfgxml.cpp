// The advanced configuration's two halves.
#include <stdlib.h>
#include <string.h>

#include "api/advcfg/advcfgxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Each row pairs a code with its wire word. The same table serves both directions: the setters
// turn the code into the word, the parsers turn the word back into the code, so changing a word
// changes both.
const TApiWord kCongeType[] = {{NET_CONGETYPE_BAND, "band"}, {NET_CONGETYPE_RLOSS, "rloss"}};
// The recorder names only these two of the audio types.
const TApiWord kAdvAudType[] = {{NET_AUDTYPE_PCMA, "pcma"}, {NET_AUDTYPE_ADPCM, "adpcm"}};
const TApiWord kBlkSize[] = {
    {NET_BLKSIZE_128M, "128m"}, {NET_BLKSIZE_256M, "256m"}, {NET_BLKSIZE_512M, "512m"}, {NET_BLKSIZE_1024M, "1024m"}};

// The match is exact and case-sensitive: "True", "1" and a null text all count as 0.
u32 IsTrue(const char *pszText)
{
    return pszText != nullptr && strcmp(pszText, "true") == 0 ? 1 : 0;
}

// A part that the recorder may leave out; when there, it says with "support" whether it is offered.
// Null: absent or not offered (*pbSup says which); false: "support" missing.
bool SupportedPart(const TXmlNode *ptParent, const char *pszName, u32 *pbSup, const TXmlNode **pptPart)
{
    *pptPart = nullptr;
    const TXmlNode *ptPart = ApiChild(ptParent, pszName);
    // *pbSup is not written here. It keeps the 0 from the parser's memset, which is why an absent
    // part reads as not offered.
    if (ptPart == nullptr) {
        return true;
    }
    const char *pszSupport = ApiAttr(ptPart, "support");
    if (pszSupport == nullptr) {
        return false;
    }
    *pbSup = IsTrue(pszSupport);
    *pptPart = *pbSup ? ptPart : nullptr;
    // True means only that the answer is well formed. With support="false" the caller gets true,
    // *pbSup 0 and a null part, so it must test the part before reading below it.
    return true;
}

// A congestion choice: may be missing; when there its "opt" is required.
bool ReadCongeType(const TXmlNode *ptParent, u32 *pdwCap, u32 *pdwValue)
{
    const TXmlNode *ptConge = ApiChild(ptParent, "CongeType");
    // Without the element both the offer and the choice stay at the zeros set by the parser's
    // memset, and the answer is still accepted.
    if (ptConge == nullptr) {
        return true;
    }
    const char *pszOpt = ApiAttr(ptConge, "opt");
    if (pszOpt == nullptr) {
        return false;
    }
    *pdwCap = kCongeTypeWords.OfferMask(pszOpt);
    // The result is not looked at, so a word outside the table does not reject the answer; only a
    // missing "opt" does that.
    kCongeTypeWords.Code(ptConge->value(), pdwValue);
    return true;
}

// Returning false here makes the whole answer unusable, not just this part. An absent or unoffered
// part returns true and leaves the remaining fields zero.
bool ReadZelq(const TXmlNode *ptNet, TNetNetAdvancedCfg *pt)
{
    const TXmlNode *ptZelq = nullptr;
    if (!SupportedPart(ptNet, "ZelqParam", &pt->bZelqSup, &ptZelq)) {
        return false;
    }
    if (ptZelq == nullptr) {
        return true;
    }
    ApiGetFlag(ptZelq, "Enable", &pt->bZelqEnable);
    const TXmlNode *ptPorts = ApiChild(ptZelq, "PortRange");
    const TXmlNode *ptBand = ApiChild(ptZelq, "BandwidthRange");
    // Once the part is offered, both range groups are required. The numbers inside them are not:
    // the results of the XmlGetInt calls below are ignored.
    if (ptPorts == nullptr || ptBand == nullptr) {
        return false;
    }
    XmlGetInt(ptPorts, "StartPort", &pt->nZelqStartPort);
    XmlGetInt(ptPorts, "EndPort", &pt->nZelqEndPort);
    XmlGetInt(ptBand, "BandwidthMin", &pt->nZelqBandwidthMin);
    XmlGetInt(ptBand, "BandwidthMax", &pt->nZelqBandwidthMax);
    return ReadCongeType(ptZelq, &pt->dwZelqCongeTypeCap, &pt->dwZelqCongeType);
}

// Follows the same pattern as ReadZelq but has no ranges, so only a missing "support" or a missing
// "opt" on CongeType can fail it.
bool ReadMrtc(const TXmlNode *ptNet, TNetNetAdvancedCfg *pt)
{
    const TXmlNode *ptMrtc = nullptr;
    if (!SupportedPart(ptNet, "MrtcParam", &pt->bMrtcSup, &ptMrtc)) {
        return false;
    }
    if (ptMrtc == nullptr) {
        return true;
    }
    ApiGetFlag(ptMrtc, "Enable", &pt->bMrtcEnable);
    return ReadCongeType(ptMrtc, &pt->dwMrtcCongeTypeCap, &pt->dwMrtcCongeType);
}

bool ReadPingAndMtu(const TXmlNode *ptNet, TNetNetAdvancedCfg *pt)
{
    const TXmlNode *ptPing = nullptr;
    if (!SupportedPart(ptNet, "PingParam", &pt->bPingSup, &ptPing)) {
        return false;
    }
    // The element states the negative, and the field keeps that sense: 1 means ping is switched
    // off.
    ApiGetFlag(ptPing, "Disable", &pt->bPingDisable);
    const TXmlNode *ptMtu = nullptr;
    if (!SupportedPart(ptNet, "Mtu", &pt->bMtuSup, &ptMtu)) {
        return false;
    }
    if (ptMtu == nullptr) {
        return true;
    }
    // The value is the element's own text, while its limits are attributes. Unlike in ReadTime,
    // the results of ApiAttrInt count here: if "min" fails, "max" is not read and the whole answer
    // is refused.
    pt->nMtu = atoi(ptMtu->value());
    return ApiAttrInt(ptMtu, "min", &pt->nMtuMin) && ApiAttrInt(ptMtu, "max", &pt->nMtuMax);
}

// "support" sets the Sup field when the attribute is there.
void SupportIfGiven(const TXmlNode *ptNode, u32 *pbSup)
{
    // The lenient counterpart of SupportedPart: a missing attribute is no error and leaves the
    // field as it was, which is 0 after the parser's memset.
    const char *pszSupport = ApiAttr(ptNode, "support");
    if (pszSupport != nullptr) {
        *pbSup = IsTrue(pszSupport);
    }
}

// A time with its limits: each attribute when given, the text with atoi.
void ReadTime(const TXmlNode *ptSys, const char *pszName, u32 *pbSup, s32 *pnMax, s32 *pnMin, s32 *pnValue)
{
    const TXmlNode *ptTime = ApiChild(ptSys, pszName);
    if (ptTime == nullptr) {
        return;
    }
    // The limits and the value are read even when "support" says the time is not offered, so the
    // Sup field alone tells whether they matter.
    SupportIfGiven(ptTime, pbSup);
    ApiAttrInt(ptTime, "max", pnMax);
    ApiAttrInt(ptTime, "min", pnMin);
    *pnValue = atoi(ptTime->value());
}

// Both Get requests use the same path and request name, so this mask is what tells the recorder
// which half to send. Exactly one flag is set: bNet true gives NetParam 1 and SysParam 0, false
// gives the reverse.
void AddNeedMask(CApiReq &r, bool bNet)
{
    TXmlNode *ptMask = r.Group(r.Root(), "NeedMask");
    r.Flag(ptMask, "NetParam", bNet ? 1 : 0);
    r.Flag(ptMask, "SysParam", bNet ? 0 : 1);
}

}  // namespace

// These stand outside the unnamed namespace because the header declares them extern for other
// sources. That declaration also lets the helpers above use them before this point.
const CApiWords kCongeTypeWords(kCongeType);
const CApiWords kAdvAudTypeWords(kAdvAudType);
const CApiWords kBlkSizeWords(kBlkSize);

// The net and system operations share their paths and request names and differ in the memory
// class, 4K for the net half and 8K for the system half. The content of the message makes the real
// distinction: NeedMask for a Get, NetParam or SysParam for a Set.
const TApiOp kOpGetNetAdvancedCfg = {"/nvrcgi/system/GetAdvancedCfg", "GetAdvancedCfgReq", MEMTYPE_4K, nullptr};
const TApiOp kOpSetNetAdvancedCfg = {"/nvrcgi/system/SetAdvancedCfg", "SetAdvancedCfgReq", MEMTYPE_4K, nullptr};
const TApiOp kOpGetSysAdvancedCfg = {"/nvrcgi/system/GetAdvancedCfg", "GetAdvancedCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetSysAdvancedCfg = {"/nvrcgi/system/SetAdvancedCfg", "SetAdvancedCfgReq", MEMTYPE_8K, nullptr};

int BuildXmlGetNetAdvancedCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen)
{
    return ApiBuild(kOpGetNetAdvancedCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        AddNeedMask(r, true);
        return true;
    });
}

int BuildXmlGetSysAdvancedCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen)
{
    return ApiBuild(kOpGetSysAdvancedCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        AddNeedMask(r, false);
        return true;
    });
}

int BuildXmlSetNetAdvancedCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetNetAdvancedCfg *ptCfg)
{
    // A null record is refused before anything is built; the lambda below reads ptCfg without a
    // further test.
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetNetAdvancedCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptNet = r.Group(r.Root(), "NetParam");
        // The retransmission group has no Sup field, so it is sent every time, just as the parser
        // requires it in every answer.
        TXmlNode *ptUdp = r.Group(ptNet, "UdpReTranParam");
        r.Flag(ptUdp, "Enable", ptCfg->bUdpReTranEnable);
        r.Int(ptUdp, "CheckPoint1", ptCfg->nCheckPoint1);
        r.Int(ptUdp, "CheckPoint2", ptCfg->nCheckPoint2);
        r.Int(ptUdp, "CheckPoint3", ptCfg->nCheckPoint3);
        r.Int(ptUdp, "OverdueDiscard", ptCfg->nOverdueDiscard);
        // The Sup fields filled in by ParseXmlGetNetAdvancedCfg decide what goes back. A caller
        // that reads the record, edits it and sends it returns just the parts the recorder
        // offered; a record built from zeros sends UdpReTranParam alone.
        if (ptCfg->bZelqSup) {
            TXmlNode *ptZelq = r.Group(ptNet, "ZelqParam");
            r.Flag(ptZelq, "Enable", ptCfg->bZelqEnable);
            TXmlNode *ptPorts = r.Group(ptZelq, "PortRange");
            r.Int(ptPorts, "StartPort", ptCfg->nZelqStartPort);
            r.Int(ptPorts, "EndPort", ptCfg->nZelqEndPort);
            TXmlNode *ptBand = r.Group(ptZelq, "BandwidthRange");
            r.Int(ptBand, "BandwidthMin", ptCfg->nZelqBandwidthMin);
            r.Int(ptBand, "BandwidthMax", ptCfg->nZelqBandwidthMax);
            r.Word(ptZelq, "CongeType", kCongeTypeWords, ptCfg->dwZelqCongeType);
        }
        if (ptCfg->bMrtcSup) {
            TXmlNode *ptMrtc = r.Group(ptNet, "MrtcParam");
            r.Flag(ptMrtc, "Enable", ptCfg->bMrtcEnable);
            r.Word(ptMrtc, "CongeType", kCongeTypeWords, ptCfg->dwMrtcCongeType);
        }
        if (ptCfg->bPingSup) {
            r.Flag(r.Group(ptNet, "PingParam"), "Disable", ptCfg->bPingDisable);
        }
        // Mtu is a plain number directly under NetParam, not a group like the other optional
        // parts.
        if (ptCfg->bMtuSup) {
            r.Int(ptNet, "Mtu", ptCfg->nMtu);
        }
        return true;
    });
}

int BuildXmlSetSysAdvancedCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSysAdvancedCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // Unlike the net half, all eight settings go out whatever the Sup fields say, so the caller
    // should start from a record it has read; otherwise zeros are sent for the settings it did not
    // fill in.
    return ApiBuild(kOpSetSysAdvancedCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptSys = r.Group(r.Root(), "SysParam");
        r.Flag(ptSys, "DiskPreRec", ptCfg->bDiskPreRec);
        // In spite of its name this field is a setting, sent and read back like DiskPreRec. It
        // does not gate another field.
        r.Flag(ptSys, "ThirdEncSup", ptCfg->bThirdEncSup);
        r.Flag(ptSys, "DoubleAudio", ptCfg->bDoubleAudio);
        r.Word(ptSys, "AudType", kAdvAudTypeWords, ptCfg->dwAudType);
        r.Word(ptSys, "BlkSize", kBlkSizeWords, ptCfg->dwBlkSize);
        r.Int(ptSys, "PtzCtrlTime", ptCfg->nPtzCtrlTime);
        r.Int(ptSys, "AlarmDelayTime", ptCfg->nAlarmDelayTime);
        r.Flag(ptSys, "StreamExternHeadEnable", ptCfg->bStreamExternHeadEnable);
        return true;
    });
}

int ParseXmlGetNetAdvancedCfg(char *pszAnswer, TNetNetAdvancedCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // The helpers leave the fields of absent parts untouched, so this clearing is what makes a
    // zero Sup or Cap mean "not offered". It also wipes the caller's earlier values when the parse
    // fails.
    memset(ptCfg, 0, sizeof(*ptCfg));
    // The answer's root is spelled without the "d" of the request name "GetAdvancedCfgReq"; this
    // spelling is the one passed for matching.
    return ApiParse(pszAnswer, "GetAdvanceCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptNet = ApiChild(ptRoot, "NetParam");
        const TXmlNode *ptUdp = ApiChild(ptNet, "UdpReTranParam");
        if (ptUdp == nullptr) {
            return false;
        }
        ApiGetFlag(ptUdp, "Enable", &ptCfg->bUdpReTranEnable);
        XmlGetInt(ptUdp, "CheckPoint1", &ptCfg->nCheckPoint1);
        XmlGetInt(ptUdp, "CheckPoint2", &ptCfg->nCheckPoint2);
        XmlGetInt(ptUdp, "CheckPoint3", &ptCfg->nCheckPoint3);
        XmlGetInt(ptUdp, "OverdueDiscard", &ptCfg->nOverdueDiscard);
        // The first reader that fails stops the rest, while fields already read stay in the
        // record. After a return of 0 the record may be partly filled and must not be used.
        return ReadZelq(ptNet, ptCfg) && ReadMrtc(ptNet, ptCfg) && ReadPingAndMtu(ptNet, ptCfg);
    });
}

int ParseXmlGetSysAdvancedCfg(char *pszAnswer, TNetSysAdvancedCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetAdvanceCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptSys = ApiChild(ptRoot, "SysParam");
        if (ptSys == nullptr) {
            return false;
        }
        ApiGetFlag(ptSys, "DiskPreRec", &ptCfg->bDiskPreRec);
        ApiGetFlag(ptSys, "ThirdEncSup", &ptCfg->bThirdEncSup);
        const TXmlNode *ptDouble = ApiChild(ptSys, "DoubleAudio");
        const TXmlNode *ptAud = ApiChild(ptSys, "AudType");
        const char *pszAudOpt = ApiAttr(ptAud, "opt");
        // These are the two required items of the system half; everything after them may be
        // missing. The test also comes before the text of both elements is read below.
        if (ptDouble == nullptr || pszAudOpt == nullptr) {
            return false;
        }
        ptCfg->bDoubleAudio = IsTrue(ptDouble->value());
        SupportIfGiven(ptDouble, &ptCfg->bDoubleAudioSup);
        // The Cap field collects what the recorder offers, from "opt"; dwAudType holds the one
        // choice in force, from the element's text.
        ptCfg->dwAudTypeCap = kAdvAudTypeWords.OfferMask(pszAudOpt);
        kAdvAudTypeWords.Code(ptAud->value(), &ptCfg->dwAudType);
        const TXmlNode *ptBlk = ApiChild(ptSys, "BlkSize");
        // The three pieces of BlkSize are independent: without "opt" the offer stays 0, but the
        // current size is still read.
        if (ptBlk != nullptr) {
            SupportIfGiven(ptBlk, &ptCfg->bBlkSizeSup);
            const char *pszOpt = ApiAttr(ptBlk, "opt");
            if (pszOpt != nullptr) {
                ptCfg->dwBlkSizeCap = kBlkSizeWords.OfferMask(pszOpt);
            }
            kBlkSizeWords.Code(ptBlk->value(), &ptCfg->dwBlkSize);
        }
        // The maximum comes before the minimum in the argument list. Both are s32 pointers, so
        // swapping them would compile without a warning.
        ReadTime(ptSys, "PtzCtrlTime", &ptCfg->bPtzCtrlTimeSup, &ptCfg->nPtzCtrlTimeMax, &ptCfg->nPtzCtrlTimeMin,
                 &ptCfg->nPtzCtrlTime);
        ReadTime(ptSys, "AlarmDelayTime", &ptCfg->bAlarmDelayTimeSup, &ptCfg->nAlarmDelayTimeMax,
                 &ptCfg->nAlarmDelayTimeMin, &ptCfg->nAlarmDelayTime);
        const TXmlNode *ptHead = ApiChild(ptSys, "StreamExternHeadEnable");
        // For this element the attribute tells whether the setting is offered and the text tells
        // whether it is on. When it is absent both stay 0.
        if (ptHead != nullptr) {
            SupportIfGiven(ptHead, &ptCfg->bStreamExternHeadSup);
            ptCfg->bStreamExternHeadEnable = IsTrue(ptHead->value());
        }
        return true;
    });
}
