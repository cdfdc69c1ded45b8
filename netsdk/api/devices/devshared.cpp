// What the device calls share: their word tables, the found-device element,
// passwords in Base64 both ways and the device configuration document.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/devices/devxml.h"
#include "api/frame/apianswer.h"
#include "api/frame/apitext.h"
#include "camera/ipctext.h"
#include "core/text/netsdkcodec.h"
#include "ulx/debuglog.h"

// Callers compile against these packed layouts; a changed field shows here first.
static_assert(sizeof(TNetSearchDevParam) == 20, "record layout");
// Each check runs at compile time, so a field added, dropped or padded differently in one of these
// records stops the build.
static_assert(sizeof(TNetSearchDevTask) == 8, "record layout");
static_assert(sizeof(TNetSearchedDevList) == 21350, "record layout");
static_assert(sizeof(TNetProtoList) == 129, "record layout");
static_assert(sizeof(TNetDevActiveItem) == 238, "record layout");
static_assert(sizeof(TNetAddDevList) == 33026, "record layout");
static_assert(sizeof(TNetDelDevList) == 258, "record layout");
static_assert(sizeof(TNetChnDevCfg) == 36155, "record layout");
static_assert(sizeof(TNetModifyDevIpParam) == 574, "record layout");
static_assert(sizeof(TNetDevActiveTaskParam) == 7754, "record layout");
static_assert(sizeof(TNetDevActiveAddParam) == 7622, "record layout");
static_assert(sizeof(TNetDevActiveStateList) == 7878, "record layout");
static_assert(sizeof(TNetCreateDevUpgradeTaskInfo) == 779, "record layout");
static_assert(sizeof(TNetDevUpgradeStateList) == 776, "record layout");
static_assert(sizeof(TNetExtDevCap) == 12, "record layout");
static_assert(sizeof(TNetExtDevCfgInfo) == 35315, "record layout");
static_assert(sizeof(TNetExtDevIndexList) == 260, "record layout");
static_assert(sizeof(TNetExtDevList) == 49668, "record layout");
static_assert(sizeof(TNetExtDevOutputIfList) == 776, "record layout");
static_assert(sizeof(TNetExtDevLayoutStyle) == 3662, "record layout");

namespace {

// The full protocol table, behind kDevProtoWords. The other protocol tables hold subsets of it for
// places where fewer words are accepted.
const TApiWord kProtos[] = {
    {NET_DEVPROTO_ONVIF, "onvif"},         {NET_DEVPROTO_GB28181, "gb28181"}, {NET_DEVPROTO_RTSP, "rtsp"},
    {NET_DEVPROTO_TREL, "trel"},           {NET_DEVPROTO_IPCSEARCH, "ipcsearch"},
    {NET_DEVPROTO_LCAM, "lcam"},           {NET_DEVPROTO_RTMP, "rtmp"},
};
// Lacks "lcam", which the full table has. DevAddItem names a found device's protocol through this
// table.
const TApiWord kAddrProtos[] = {
    {NET_DEVPROTO_ONVIF, "onvif"}, {NET_DEVPROTO_GB28181, "gb28181"},     {NET_DEVPROTO_RTSP, "rtsp"},
    {NET_DEVPROTO_TREL, "trel"},   {NET_DEVPROTO_IPCSEARCH, "ipcsearch"}, {NET_DEVPROTO_RTMP, "rtmp"},
};
const TApiWord kTrans[] = {
    {NET_TRANSPROTO_AUTO, "auto"},
    {NET_TRANSPROTO_RTP_OVER_RTSP_OVER_TCP, "rtp_over_rtsp_over_tcp"},
    {NET_TRANSPROTO_RTP_OVER_UDP, "rtp_over_udp"},
    {NET_TRANSPROTO_RTP_OVER_TCP, "rtp_over_tcp"},
};
const TApiWord kTcpModes[] = {
    {NET_TCPMODE_AUTO, "auto"},
    {NET_TCPMODE_CONNECT, "connect"},
    {NET_TCPMODE_LISTEN, "listen"},
};
// Holds no "auto": a GB28181 section is read with connect and listen only, while the general TCP
// mode table above has all three.
const TApiWord kGbTcpModes[] = {
    {NET_TCPMODE_CONNECT, "connect"},
    {NET_TCPMODE_LISTEN, "listen"},
};
const TApiWord kDevTypes[] = {
    {NET_PUTYPE_IPC, "IPC"},
    {NET_PUTYPE_DVS, "DVS"},
    {NET_PUTYPE_DVR, "DVR"},
    {NET_PUTYPE_NVR, "NVR"},
    {NET_PUTYPE_SINGLE_SRC_FISHEYE, "SINGLE_SRC_FISHEYE"},
    {NET_PUTYPE_SINGLE_SRC_UNICASTOV, "SINGLE_SRC_UNICASTOV"},
};

const CApiWords kGbTcpModeWords(kGbTcpModes);

// Longest password text read from an answer.
constexpr size_t kPwdTextMax = 127;

// An announced count limited to the array it fills.
s32 Limited(const TXmlNode *ptList, s32 nCapacity)
{
    // A missing "num" counts as 0, and so does text that does not begin with a number, since atoi
    // gives 0 for it.
    const char *pszNum = ApiAttr(ptList, "num");
    const s32 nNum = pszNum != nullptr ? atoi(pszNum) : 0;
    // With a capacity of 16, "20" gives 16, "-3" gives 0 and "5" stays 5, so the stored count
    // cannot run past its array.
    return nNum < 0 ? 0 : (nNum < nCapacity ? nNum : nCapacity);
}

}  // namespace

// These five objects are visible to other files only because devxml.h declares them extern. A
// const at namespace scope is otherwise local to its file, so that include must stay.
const CApiWords kDevProtoWords(kProtos);
const CApiWords kDevAddrProtoWords(kAddrProtos);
const CApiWords kDevTransWords(kTrans);
const CApiWords kDevTcpModeWords(kTcpModes);
const CApiWords kDevTypeWords(kDevTypes);

// Writes its children into ptDev, which the caller has already created. The short form ends after
// "Port".
void DevAddItem(CApiReq &r, TXmlNode *ptDev, const TNetDevActiveItem &tItem, bool bFull)
{
    r.Word(ptDev, "Proto", kDevAddrProtoWords, tItem.eProto);
    // The text address wins over the number when both are set. strnlen keeps the test inside the
    // array even when the text fills it without a terminator.
    if (strnlen(tItem.szIp, sizeof(tItem.szIp)) > 0) {
        r.Raw(ptDev, "Ip", tItem.szIp, sizeof(tItem.szIp));
    } else {
        r.Raw(ptDev, "Ip", Ipv4ToStr(tItem.dwIp).c_str());
    }
    r.U32(ptDev, "Port", tItem.wPort);
    if (bFull) {
        r.Raw(ptDev, "Mac", tItem.szMac, sizeof(tItem.szMac));
        r.Raw(ptDev, "ExtProtoVer", tItem.szExtProtoVer, sizeof(tItem.szExtProtoVer));
        r.Raw(ptDev, "SecureCode", tItem.szSecureCode, sizeof(tItem.szSecureCode));
    }
}

bool DevGetPassword(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize)
{
    const TXmlNode *ptPwd = ApiChild(ptParent, pszName);
    if (ptPwd == nullptr || ptPwd->value_size() == 0) {
        // Nothing to decode counts as success, so the caller cannot tell an absent password from a
        // decoded one and must have set the field beforehand.
        return true;
    }
    const size_t nLen = ptPwd->value_size() < kPwdTextMax ? ptPwd->value_size() : kPwdTextMax;
    // A decoded password longer than its field is refused, not cut into a field without terminator.
    return ApiDecodeBase64Text(ptPwd->value(), nLen, pszField, nFieldSize);
}

// The returned node belongs to ptDoc, and its strings lie in the answer text itself. The caller
// therefore keeps both ptDoc and the answer buffer for as long as it uses the node.
const TXmlNode *DevInnerCfg(const TXmlNode *ptHolder, TXmlDoc *ptDoc, const char *pszParseFail)
{
    // Only the first child is looked at. It may be plain text or a CDATA section, as both carry
    // their characters as the node's value.
    const TXmlNode *ptText = ptHolder != nullptr ? ptHolder->first_node() : nullptr;
    if (ptText == nullptr || ptText->value_size() == 0) {
        return nullptr;
    }
    // The answer is ours: the inner text is parsed where it stands.
    if (!XmlSafeParse(ptDoc, ptText->value())) {
        if (pszParseFail != nullptr) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s", pszParseFail);
        }
        return nullptr;
    }
    return ApiChild(ptDoc, "DevCfg");
}

// Reads part by part and stops at the first one that fails. After false the record may be half
// filled, so it must not be used as a whole.
bool DevReadGbCfg(const TXmlNode *ptGb, TNetGB28181Cfg *ptCfg, bool bPlatId)
{
    if (bPlatId) {
        ApiGetRawText(ptGb, "PlatId", ptCfg->szPlatId, sizeof(ptCfg->szPlatId) - 1);
    }
    ApiGetRawText(ptGb, "DevId", ptCfg->szDevId, sizeof(ptCfg->szDevId));
    if (!DevGetPassword(ptGb, "Pwd", ptCfg->szPwd, sizeof(ptCfg->szPwd)) ||
        !ApiGetWord(ptGb, "TransProto", kDevTransWords, &ptCfg->eTransProto)) {
        // The transport decides the outcome here, while the result for "TcpMode" below is dropped
        // and a section without a usable one goes on.
        return false;
    }
    ApiGetWord(ptGb, "TcpMode", kGbTcpModeWords, &ptCfg->eTcpMode);
    const TXmlNode *ptChns = ApiChild(ptGb, "NvrChns");
    // The list element itself is required, even for a device without channels. An element with no
    // entries passes.
    if (ptChns == nullptr) {
        return false;
    }
    // The announced count is stored before any entry is read and is compared below with the number
    // really read.
    ptCfg->nNvrChnNum = Limited(ptChns, NET_MAX_GB_NVRCHN_NUM);
    u32 dwChns = 0;
    const TXmlNode *ptFirst = ApiChild(ptChns, "NvrChn");
    const bool bChnsOk =
        ApiReadSiblings(ptFirst, "NvrChn", NET_MAX_GB_NVRCHN_NUM, &dwChns, [&](const TXmlNode *ptChn, u32 i) {
            TNetGbNvrChn &tChn = ptCfg->atNvrChn[i];
            const TXmlNode *ptEncIds = ApiChild(ptChn, "EncIds");
            if (ptEncIds == nullptr) {
                return false;
            }
            tChn.nEncIdNum = Limited(ptEncIds, NET_MAX_GB_ENCID_NUM);
            u32 dwIds = 0;
            const TXmlNode *ptId = ApiChild(ptEncIds, "EncId");
            ApiReadSiblings(ptId, "EncId", NET_MAX_GB_ENCID_NUM, &dwIds, [&](const TXmlNode *pt, u32 j) {
                ApiCopyText(pt, tChn.aszEncId[j], sizeof(tChn.aszEncId[j]), CHARCONV_FAIL_KEEP);
                return true;
            });
            // With num="3" and two "EncId" entries, 2 >= 3 is false and the channel fails. With no
            // entry at all it passes, and nEncIdNum keeps the announced 3.
            return ptId == nullptr || static_cast<s32>(dwIds) >= tChn.nEncIdNum;
        });
    // The same rule one level up: a failed channel or fewer channels than announced rejects the
    // section, but a list with no "NvrChn" is let through.
    if (!bChnsOk || (ptFirst != nullptr && static_cast<s32>(dwChns) < ptCfg->nNvrChnNum)) {
        return false;
    }
    const TXmlNode *ptAlarms = ApiChild(ptGb, "AlarmInIds");
    if (ptAlarms == nullptr) {
        return false;
    }
    ptCfg->nAlarmInNum = Limited(ptAlarms, NET_MAX_GB_ALARMIN_NUM);
    u32 dwAlarms = 0;
    const TXmlNode *ptAlarm = ApiChild(ptAlarms, "AlarmInId");
    ApiReadSiblings(ptAlarm, "AlarmInId", NET_MAX_GB_ALARMIN_NUM, &dwAlarms, [&](const TXmlNode *pt, u32 i) {
        ApiCopyText(pt, ptCfg->aszAlarmInId[i], sizeof(ptCfg->aszAlarmInId[i]), CHARCONV_FAIL_KEEP);
        return true;
    });
    // Extra entries do no harm to the result: num="2" with three identifiers passes, and
    // nAlarmInNum stays 2.
    return ptAlarm == nullptr || static_cast<s32>(dwAlarms) >= ptCfg->nAlarmInNum;
}

// Works on a private copy: parses it, swaps each filled password element for a new one holding
// Base64, and prints the tree. A missing section or password is skipped and does not make the call
// fail.
int EncodeDevCfgXmlPwd(const char *pszDevCfg, char *pszOut, size_t nOutSize)
{
    // Section and element name pairs. The GB28181 section calls its password "Pwd", the other two
    // "Password".
    static const char *const kapszPwd[][2] = {{"OnvifCfg", "Password"}, {"RtspCfg", "Password"}, {"GB28181Cfg", "Pwd"}};
    if (pszDevCfg == nullptr || pszOut == nullptr || nOutSize == 0) {
        return 0;
    }
    // The parser writes into the text it is given, so it gets a copy. The extra character brings
    // the terminator along.
    std::vector<char> vecCopy(pszDevCfg, pszDevCfg + strlen(pszDevCfg) + 1);
    int nRet = 0;
    // rapidxml reports errors and lack of memory by throwing. Catching here turns that into 0 and
    // still lets the wipe of the copy below run.
    try {
        TXmlDoc tDoc;
        TXmlNode *ptCfg = XmlSafeParse(&tDoc, vecCopy.data()) ? tDoc.first_node("DevCfg") : nullptr;
        // Only a top-level DevCfg counts; first_node looks at the top level alone.
        if (ptCfg != nullptr) {
            for (const auto &apsz : kapszPwd) {
                TXmlNode *ptSection = ptCfg->first_node(apsz[0]);
                TXmlNode *ptPwd = ptSection != nullptr ? ptSection->first_node(apsz[1]) : nullptr;
                if (ptPwd == nullptr) {
                    continue;
                }
                // A password may come as text or as CDATA sections: either is its text.
                std::string strPwd;
                for (const TXmlNode *pt = ptPwd->first_node(); pt != nullptr; pt = pt->next_sibling()) {
                    if (pt->type() == rapidxml::node_data || pt->type() == rapidxml::node_cdata) {
                        strPwd.append(pt->value(), pt->value_size());
                    }
                }
                // At most the first 63 characters are encoded. An empty password leaves its
                // element as it is and in its place.
                const size_t nLen = strnlen(strPwd.c_str(), 63);
                if (nLen == 0) {
                    continue;
                }
                // Base64 turns every started group of 3 bytes into 4 characters: 8 bytes give 4 *
                // ((8 + 2) / 3) = 12, plus 1 for the terminator. The room comes from the
                // document's pool, so it lasts until the tree is printed.
                char *pszB64 = tDoc.allocate_string(nullptr, 4 * ((nLen + 2) / 3) + 1);
                Base64Encode(pszB64, reinterpret_cast<const u8 *>(strPwd.data()), nLen);
                explicit_bzero(&strPwd[0], strPwd.size());
                // The whole element is replaced, not just its value, so no old text or CDATA child
                // is printed beside the Base64.
                ptSection->remove_node(ptPwd);
                ptSection->append_node(tDoc.allocate_node(rapidxml::node_element, apsz[1], pszB64));
            }
            // Cleared only once a "DevCfg" root is found, so that text which does not qualify
            // leaves the caller's buffer alone.
            memset(pszOut, 0, nOutSize);
            XmlPrint(ptCfg, pszOut, static_cast<int>(nOutSize));
            nRet = 1;
        }
    } catch (...) {
        nRet = 0;
    }
    // The copy holds the passwords in plain text. The wipe stands after the try block because the
    // document, whose nodes point into the copy, is gone by then.
    explicit_bzero(vecCopy.data(), vecCopy.size());
    return nRet;
}

TXmlNode *DevCfgCdata(CApiReq &r, TXmlNode *ptParent, const char *pszName, const char *pszDevCfg, char *pszScratch,
                      size_t nSize)
{
    // The result of the encoding is not looked at. Clearing first makes a document that could not
    // be converted come out as empty text, not as leftovers of the scratch.
    memset(pszScratch, 0, nSize);
    EncodeDevCfgXmlPwd(pszDevCfg, pszScratch, nSize);
    TXmlNode *ptNode = r.Cdata(ptParent, pszName, pszScratch, nSize - 1);
    // The scratch holds the passwords in Base64, which anyone can decode, so it is wiped on the
    // way out.
    explicit_bzero(pszScratch, nSize);
    return ptNode;
}
