// The recorder's external devices: limits, list, adding, changing and
// removing one, its outputs and one output's window layout.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/devices/devxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "core/xml/logmask.h"
#include "netsdkchn.h"
#include "ulx/debuglog.h"

// Turns records into requests about external devices and reads the answers back into records. A
// builder hands ApiBuild its operation and a callback that adds the fields; a parser hands
// ApiParse the expected root name and a callback that checks the required parts and fills the
// record. Counted lists pass through ExtLimited, which bounds the announced count, and ReadNamed,
// which gives entries to a reader by index. Adding and modifying share AddDevInfo, which logs the
// caller's document without its password texts and then embeds it with the passwords in Base64.
// Fields absent from an answer can keep their old values, so callers prepare the record before
// parsing.
const TApiOp kOpGetExtDevCap = {"/nvrcgi/device/GetExtDevCap", nullptr, MEMTYPE_4K, nullptr};
// No root name is given here, as for the capability query, because this request has no body of its
// own.
const TApiOp kOpGetExtDevList = {"/nvrcgi/device/GetExtDevList", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpAddExtDev = {"/nvrcgi/device/AddExtDev", "AddExtDevReq", MEMTYPE_40K, nullptr};
const TApiOp kOpModifyExtDev = {"/nvrcgi/device/ModifyExtDev", "ModifyExtDevReq", MEMTYPE_40K, nullptr};
// The path and the root element say "Remove" where the constant and its builder say "Del". The
// strings are what goes out, so they must not be aligned with the C++ names.
const TApiOp kOpDelExtDev = {"/nvrcgi/device/RemoveExtDev", "RemoveExtDevReq", MEMTYPE_40K, nullptr};
const TApiOp kOpGetExtDevOutputIf = {"/nvrcgi/device/GetExtDevOutputIf", "GetExtDevOutputIfReq", MEMTYPE_40K,
                                     nullptr};
const TApiOp kOpGetExtDevLayoutStyle = {"/nvrcgi/device/GetExtDevLayoutStyle", "GetExtDevLayoutStyleReq",
                                        MEMTYPE_40K, nullptr};
const TApiOp kOpSetExtDevLayoutStyle = {"/nvrcgi/device/SetExtDevLayoutStyle", "SetExtDevLayoutStyleReq",
                                        MEMTYPE_40K, nullptr};

namespace {

// Reasons for a channel being offline. Two words, "no_stream_err" and "no_register", lack the
// "off_" prefix of the others and must stay that way to match the answer.
const TApiWord kOffStates[] = {
    {NET_CHNOFF_UNKNOWN, "off_unknown"},         {NET_CHNOFF_LINKING, "off_linking"},
    {NET_CHNOFF_UNREACH, "off_unreach"},         {NET_CHNOFF_AUTHERR, "off_autherr"},
    {NET_CHNOFF_PARAMERR, "off_paramerr"},       {NET_CHNOFF_ABNORMAL_ERR, "off_abnormal_err"},
    {NET_CHNOFF_NO_STREAM_ERR, "no_stream_err"}, {NET_CHNOFF_NO_REGISTER, "no_register"},
    {NET_CHNOFF_FORBIDDEN, "off_forbidden"},
};
// Compared with kDevProtoWords, this table has neither "ipcsearch" nor "rtmp".
const TApiWord kExtProtos[] = {{NET_DEVPROTO_ONVIF, "onvif"},
                               {NET_DEVPROTO_GB28181, "gb28181"},
                               {NET_DEVPROTO_RTSP, "rtsp"},
                               {NET_DEVPROTO_TREL, "trel"},
                               {NET_DEVPROTO_LCAM, "lcam"}};
const TApiWord kMediaTypes[] = {{NET_EXTDEV_MEDIA_VIDEO, "video"}, {NET_EXTDEV_MEDIA_AUDIO, "audio"}};
// "HDMI" is missing on purpose of the lookup: that word alone does not settle the code, so
// ReadOutputIf handles it with the entry's id.
const TApiWord kPortTypes[] = {
    {NET_EXTDEV_PORT_VGA, "VGA"}, {NET_EXTDEV_PORT_BT1120, "BT1120"}, {NET_EXTDEV_PORT_LINEOUT, "Lineout"}};
const CApiWords kOffStateWords(kOffStates);
const CApiWords kExtProtoWords(kExtProtos);
const CApiWords kMediaTypeWords(kMediaTypes);
const CApiWords kPortTypeWords(kPortTypes);

// Size of the scratch for the rewritten document. With the terminator it holds at most 2047
// characters, counted after the passwords have become Base64.
constexpr size_t kDocSize = 2048;

// A count attribute "num" limited to the array.
s32 ExtLimited(const TXmlNode *ptList, s32 nCapacity)
{
    const s32 nNum = ApiAttrNum(ptList, "num");
    // For an array of 64, "100" gives 64 and "-1" gives 0. The parsers store this value and also
    // use it as the reading limit.
    return nNum < 0 ? 0 : (nNum < nCapacity ? nNum : nCapacity);
}

// Entries taken by name, as many as announced: fewer (when there is any) fail.
bool ReadNamed(const TXmlNode *ptList, const char *pszName, s32 nCount, TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptFirst = ApiChild(ptList, pszName);
    // An empty list passes whatever count it announces, and a count of 0 passes without looking at
    // entries that may be there.
    if (ptFirst == nullptr || nCount <= 0) {
        return true;
    }
    u32 dwRead = 0;
    // The count serves as the limit and as the minimum: with 5 announced and 3 present, dwRead is
    // 3 and the list fails. Callers pass a count already bounded by the array, since fnEntry uses
    // its index to pick the element.
    return ApiReadSiblings(ptFirst, pszName, static_cast<u32>(nCount), &dwRead, fnEntry) &&
           dwRead >= static_cast<u32>(nCount);
}

// Every password's text left out of the caller's document, for the log; a text that is no document is
// logged by its length only.
std::string LoggableDevCfg(const char *pszDoc)
{
    // Parsing changes the text, and the caller's document is still needed for the request, so the
    // log works on a copy.
    std::vector<char> vecCopy(pszDoc, pszDoc + strlen(pszDoc) + 1);
    std::string strOut;
    try {
        TXmlDoc tDoc;
        TXmlNode *ptCfg = XmlSafeParse(&tDoc, vecCopy.data()) ? tDoc.first_node() : nullptr;
        if (ptCfg != nullptr) {
            // An explicit stack walks the tree without recursion, so deep nesting costs heap
            // memory and not call stack. The order of visits does not matter, as nodes are only
            // emptied.
            std::vector<TXmlNode *> vecStack = {ptCfg};
            while (!vecStack.empty()) {
                TXmlNode *pt = vecStack.back();
                vecStack.pop_back();
                for (TXmlNode *ptChild = pt->first_node(); ptChild != nullptr; ptChild = ptChild->next_sibling()) {
                    if (ptChild->type() != rapidxml::node_element) {
                        continue;
                    }
                    // The names are matched exactly and at any depth below the root, not just in
                    // the three known sections.
                    if (strcmp(ptChild->name(), "Password") == 0 || strcmp(ptChild->name(), "Pwd") == 0) {
                        // Both steps are needed. rapidxml keeps an element's text in child nodes
                        // and also repeats it as the element's own value, which it prints once the
                        // children are gone.
                        ptChild->remove_all_nodes();
                        ptChild->value("", 0);
                    } else {
                        vecStack.push_back(ptChild);
                    }
                }
            }
            const int nLen = XmlPrintedLen(ptCfg);
            if (nLen > 0) {
                // One character more than the printed length leaves room for the terminator, which
                // the resize below drops again.
                strOut.assign(static_cast<size_t>(nLen) + 1, '\0');
                XmlPrint(ptCfg, &strOut[0], nLen + 1);
                strOut.resize(static_cast<size_t>(nLen));
            }
        }
    } catch (...) {
        strOut.clear();
    }
    // The copy still has the original passwords in it, whether parsing worked or not.
    explicit_bzero(vecCopy.data(), vecCopy.size());
    // Reached when parsing, printing or memory failed. The log then shows, for a text of 12
    // characters, "(no document, 12 characters)" and none of its content.
    if (strOut.empty()) {
        strOut = "(no document, " + std::to_string(strlen(pszDoc)) + " characters)";
    }
    // Other secret-like elements too.
    std::vector<char> vecMasked(strOut.size() * 2 + 16);
    LogMaskSecrets(strOut.c_str(), vecMasked.data(), static_cast<int>(vecMasked.size()));
    return vecMasked.data();
}

// The common "DevInfo" part of adding and modifying. pszLogFmt must contain exactly one %s, which
// takes the cleaned document.
bool AddDevInfo(CApiReq &r, TXmlNode *ptReq, const TNetAddExtDevCfg &tCfg, const char *pszLogFmt)
{
    // Checked before anything else because both the logging and the embedding read the text
    // through this pointer.
    if (tCfg.pszChnCfgInfo == nullptr) {
        return false;
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, pszLogFmt, LoggableDevCfg(tCfg.pszChnCfgInfo).c_str());
    std::vector<char> vecDoc(kDocSize);
    TXmlNode *ptInfo = r.Group(ptReq, "DevInfo");
    r.Raw(ptInfo, "Alias", tCfg.achAlias, sizeof(tCfg.achAlias));
    r.U32(ptInfo, "ConnPort", tCfg.wConnPort);
    // The document travels as text inside the request, in the CDATA child "Desc". It goes through
    // the scratch, which DevCfgCdata wipes before returning.
    DevCfgCdata(r, ptInfo, "Desc", tCfg.pszChnCfgInfo, vecDoc.data(), vecDoc.size());
    return true;
}

// Needs the alias and the connection state. Everything under "DevInfo" is optional, and the
// results of those reads are not checked.
bool ReadExtDev(const TXmlNode *ptEntry, TNetExtDevItem *pt)
{
    XmlGetInt(ptEntry, "Index", &pt->nIndex);
    const TXmlNode *ptConnect = ApiChild(ApiChild(ptEntry, "ChnState"), "Connect");
    if (!ApiGetText(ptEntry, "Alias", pt->achAlias, sizeof(pt->achAlias) - 1, CHARCONV_FAIL_KEEP) ||
        ptConnect == nullptr) {
        return false;
    }
    // The offline reason is written only for a device that is not online. For an online one
    // eOffState keeps its earlier value, so look at bOnline first.
    pt->bOnline = 0;
    if (strcmp(ptConnect->value(), "online") == 0) {
        pt->bOnline = 1;
    } else {
        kOffStateWords.Code(ptConnect->value(), &pt->eOffState);
    }
    const TXmlNode *ptDev = ApiChild(ptEntry, "DevInfo");
    // An entry without "DevInfo" is complete as it stands, and its address, protocol and model
    // fields stay as they were.
    if (ptDev == nullptr) {
        return true;
    }
    const TXmlNode *ptIp = ApiChild(ptDev, "Ip");
    // The number and the text of the address are set together or not at all, so an empty "Ip" does
    // not overwrite either of them.
    if (ptIp != nullptr && ptIp->value_size() > 0) {
        pt->dwIp = ApiInetAddr(ptIp->value());
        ApiGetRawText(ptDev, "Ip", pt->achIp, sizeof(pt->achIp));
    }
    ApiGetWord(ptDev, "Proto", kExtProtoWords, &pt->eProto);
    XmlGetU16(ptDev, "Port", &pt->wPort);
    ApiGetFlag(ptDev, "SSL", &pt->bSSL);
    XmlGetU16(ptDev, "EncNum", &pt->wEncNum);
    XmlGetU16(ptDev, "MaxVirSrcNum", &pt->wMaxVirSrcNum);
    XmlGetU16(ptDev, "AudEncNum", &pt->wAudEncNum);
    XmlGetU16(ptDev, "AudDecNum", &pt->wAudDecNum);
    ApiGetRawText(ptDev, "DevModel", pt->achDevModel, sizeof(pt->achDevModel));
    ApiGetRawText(ptDev, "Manufa", pt->achManufa, sizeof(pt->achManufa));
    ApiGetWord(ptDev, "DevType", kDevTypeWords, &pt->eExtDevType);
    ApiGetRawText(ptDev, "DevVer", pt->achDevVer, sizeof(pt->achDevVer));
    return true;
}

bool ReadOutputIf(const TXmlNode *ptEntry, TNetExtDevOutputIf *pt)
{
    // The interface index is the element's own text, while the media and port types come as
    // attributes.
    pt->nIfIndex = atoi(ptEntry->value());
    const char *pszMedia = ApiAttr(ptEntry, "mediatype");
    const char *pszPort = ApiAttr(ptEntry, "porttype");
    if (pszMedia == nullptr || pszPort == nullptr) {
        return false;
    }
    kMediaTypeWords.Code(pszMedia, &pt->eMediaType);
    // Other words map straight to a code. "HDMI" needs the id attribute as well, to tell the first
    // port from the second.
    if (strcmp(pszPort, "HDMI") != 0) {
        kPortTypeWords.Code(pszPort, &pt->ePortType);
        return true;
    }
    const char *pszId = ApiAttr(ptEntry, "id");
    if (pszId == nullptr) {
        return false;
    }
    const s32 nId = atoi(pszId);
    // Id 1 gives HDMI1 and 2 gives HDMI2. Another id still counts as read but leaves ePortType
    // unchanged, whereas a missing id fails the entry.
    if (nId == 1 || nId == 2) {
        pt->ePortType = nId == 1 ? NET_EXTDEV_PORT_HDMI1 : NET_EXTDEV_PORT_HDMI2;
    }
    return true;
}

// The listed styles are kept by the layout parser. 4 is not among them because it is the value
// used for everything else.
bool KnownStyle(s32 nStyle)
{
    static const s32 kanStyles[] = {1, 6, 8, 9, 16, 25, 36, 49, 64};
    for (s32 n : kanStyles) {
        if (n == nStyle) {
            return true;
        }
    }
    return false;
}

}  // namespace

int ParseXmlGetExtDevCap(char *pszAnswer, TNetExtDevCap *ptCap)
{
    if (pszAnswer == nullptr || ptCap == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetExtDevCapResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptCaps = ApiChild(ptRoot, "CapList");
        const TXmlNode *ptAlias = ApiChild(ptCaps, "AliasLen");
        const TXmlNode *ptMax = ApiChild(ptCaps, "ExtDevMaxNum");
        // All three limits must be present before the first is stored, so an answer lacking one
        // leaves the record untouched.
        if (ApiAttr(ptAlias, "min") == nullptr || ApiAttr(ptAlias, "max") == nullptr ||
            ApiAttr(ptMax, "max") == nullptr) {
            return false;
        }
        ptCap->nAliasLenMin = ApiAttrNum(ptAlias, "min");
        ptCap->nAliasLenMax = ApiAttrNum(ptAlias, "max");
        ptCap->nExtDevMaxNum = ApiAttrNum(ptMax, "max");
        return true;
    });
}

int ParseXmlGetExtDevList(char *pszAnswer, TNetExtDevList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetExtDevListResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptDevs = ApiChild(ptRoot, "ExtDevList");
        if (ptDevs == nullptr) {
            return false;
        }
        // Stored before the entries are read, so after a failed parse nNum may be larger than the
        // number of entries filled.
        ptList->nNum = ExtLimited(ptDevs, NET_MAX_EXTDEV_NUM);
        return ReadNamed(ptDevs, "ExtDevInfo", ptList->nNum, [&](const TXmlNode *pt, u32 i) {
            return ReadExtDev(pt, &ptList->atDev[i]);
        });
    });
}

int BuildXmlAddExtDev(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAddExtDevCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpAddExtDev, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        return AddDevInfo(r, r.Root(), *ptCfg, "[NET_AddExtDev::BuildXml] tAddExtDevCfg.pszChnCfgInfo=%s\n");
    });
}

int BuildXmlModifyExtDev(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nIndex, const TNetAddExtDevCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpModifyExtDev, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // "Index" tells which device to change and is the only difference from the adding
        // request's fields.
        r.Int(r.Root(), "Index", nIndex);
        return AddDevInfo(r, r.Root(), *ptCfg, "[NET_ModifyExtDev::BuildXml] tAddExtDevCfg.pszChnCfgInfo=%s\n");
    });
}

int ParseXmlAddExtDev(char *pszAnswer, TNetExtDevCfgInfo *ptResult)
{
    if (pszAnswer == nullptr || ptResult == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "AddExtDevResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptInfo = ApiChild(ptRoot, "DevInfo");
        if (ptInfo == nullptr) {
            return false;
        }
        ApiGetRawText(ptInfo, "Alias", ptResult->achAlias, sizeof(ptResult->achAlias) - 1);
        XmlGetU16(ptInfo, "ConnPort", &ptResult->wConnPort);
        const TXmlNode *ptDevCfg = ApiChild(ptInfo, "DevCfg");
        const TXmlNode *ptText = ptDevCfg != nullptr ? ptDevCfg->first_node() : nullptr;
        // This test comes before DevInnerCfg, which returns null for empty text and for broken
        // text alike. Here empty means no configuration came back and is a success, while broken
        // text fails.
        if (ptText == nullptr || ptText->value_size() == 0) {
            return true;
        }
        // Declared in this scope so that the inner nodes outlive the DevReadGbCfg call that reads
        // them.
        TXmlDoc tInner;
        const TXmlNode *ptCfgRoot = DevInnerCfg(ptDevCfg, &tInner, nullptr);
        if (ptCfgRoot == nullptr) {
            return false;
        }
        const TXmlNode *ptGb = ApiChild(ptCfgRoot, "GB28181Cfg");
        // Only the GB28181 section is taken over, with its "PlatId". A configuration for another
        // protocol succeeds without touching tGbCfg.
        return ptGb == nullptr || DevReadGbCfg(ptGb, &ptResult->tGbCfg, true);
    });
}

int BuildXmlDelExtDev(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetExtDevIndexList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    return ApiBuild(kOpDelExtDev, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The count goes as the caller gave it; the indexes stop at the record's end.
        TXmlNode *ptIds = r.List(r.Root(), "List", ptList->nNum);
        for (s32 i = 0; i < ptList->nNum && i < NET_MAX_EXTDEV_NUM; i++) {
            r.Int(ptIds, "Index", ptList->anIndex[i]);
        }
        return true;
    });
}

int BuildXmlGetExtDevOutputIf(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nDevIndex)
{
    return ApiBuild(kOpGetExtDevOutputIf, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "Index", nDevIndex);
        return true;
    });
}

int ParseXmlGetExtDevOutputIf(char *pszAnswer, TNetExtDevOutputIfList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetExtDevOutputIfResp", [&](const TXmlNode *ptRoot) {
        // The current interface is optional: its result is ignored, while a missing "IfList" fails
        // the answer.
        XmlGetInt(ptRoot, "CrtIfIndex", &ptList->nCrtIfIndex);
        const TXmlNode *ptIfs = ApiChild(ptRoot, "IfList");
        if (ptIfs == nullptr) {
            return false;
        }
        ptList->nNum = ExtLimited(ptIfs, NET_MAX_EXTDEV_IF_NUM);
        return ReadNamed(ptIfs, "IfIndex", ptList->nNum, [&](const TXmlNode *pt, u32 i) {
            return ReadOutputIf(pt, &ptList->atIf[i]);
        });
    });
}

int BuildXmlGetExtDevLayoutStyle(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nDevIndex, s32 nIfIndex)
{
    return ApiBuild(kOpGetExtDevLayoutStyle, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "DevIndex", nDevIndex);
        r.Int(r.Root(), "IfIndex", nIfIndex);
        return true;
    });
}

int ParseXmlGetExtDevLayoutStyle(char *pszAnswer, TNetExtDevLayoutStyle *ptStyle)
{
    if (pszAnswer == nullptr || ptStyle == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetExtDevLayoutStyleResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptStyleNode = ApiChild(ptRoot, "Style");
        const char *pszOpt = ApiAttr(ptStyleNode, "opt");
        const TXmlNode *ptWindows = ApiChild(ptRoot, "WindowDecParamList");
        if (ptStyleNode == nullptr || pszOpt == nullptr || ptWindows == nullptr) {
            return false;
        }
        const s32 nStyle = atoi(ptStyleNode->value());
        // 9 stays 9, while 4, 5 or text that is no number all end as 4.
        ptStyle->dwStyle = KnownStyle(nStyle) ? static_cast<u32>(nStyle) : 4;
        // A longer option is cut. With the limit at the size minus 2, the terminator written at
        // nOpt falls on the last byte but one at the latest.
        const size_t nOpt = strnlen(pszOpt, sizeof(ptStyle->achStyleOpt) - 2);
        memcpy(ptStyle->achStyleOpt, pszOpt, nOpt);
        ptStyle->achStyleOpt[nOpt] = '\0';
        ptStyle->wWindowNum = static_cast<u16>(ExtLimited(ptWindows, NET_MAX_EXTDEV_WINDOW_NUM));
        return ReadNamed(ptWindows, "WindowDecParam", ptStyle->wWindowNum, [&](const TXmlNode *pt, u32 i) {
            TNetExtDevWindow &t = ptStyle->atWindow[i];
            // A window must have its id, whereas the three numbers below are optional and keep
            // their earlier values when absent.
            if (ApiAttr(pt, "id") == nullptr) {
                return false;
            }
            t.wId = static_cast<u16>(ApiAttrNum(pt, "id"));
            XmlGetInt(pt, "NvrChnID", &t.nNvrChnID);
            XmlGetInt(pt, "NvrChnEncID", &t.nNvrChnEncID);
            XmlGetInt(pt, "DecErrCode", &t.nDecErrCode);
            return true;
        });
    });
}

int BuildXmlSetExtDevLayoutStyle(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetExtDevLayoutStyle *ptStyle)
{
    if (ptStyle == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetExtDevLayoutStyle, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptReq = r.Root();
        r.Int(ptReq, "DevIndex", ptStyle->nDevIndex);
        r.Int(ptReq, "IfIndex", ptStyle->nIfIndex);
        // Style 0 stands for none given, and the element is then left out altogether.
        if (ptStyle->dwStyle != 0) {
            r.Int(ptReq, "Style", static_cast<s32>(ptStyle->dwStyle));
        }
        // The announced count is the caller's own, but the loop also stops at the end of the
        // array. A larger wWindowNum therefore announces more windows than are written.
        TXmlNode *ptList = r.List(ptReq, "WindowDecParamList", ptStyle->wWindowNum);
        for (u32 i = 0; i < ptStyle->wWindowNum && i < NET_MAX_EXTDEV_WINDOW_NUM; i++) {
            const TNetExtDevWindow &t = ptStyle->atWindow[i];
            TXmlNode *ptWin = r.Group(ptList, "WindowDecParam");
            r.Attr(ptWin, "id", t.wId);
            // Only the channel and its encoder number are sent for a window. nDecErrCode is filled
            // by the parser and does not go back.
            r.Int(ptWin, "NvrChnID", t.nNvrChnID);
            r.Int(ptWin, "NvrChnEncID", t.nNvrChnEncID);
        }
        return true;
    });
}
