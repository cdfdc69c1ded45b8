// The display ports' settings and the output type.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/output/outputxml.h"
#include "core/memory/memmgr.h"

namespace {

// Builds the requests and reads the answers for the display ports' settings and the output type.
// Tables of code and word pairs translate between the record's numbers and the text on the wire;
// the resolution and refresh tables serve both directions, so a code is written with the word it
// is read by. MakePort ties a port kind to its two operations: the setter takes its path and
// porttype word from there, while one parser reads the answers of all three kinds. The work
// happens in lambdas handed to ApiBuild and ApiParse, and a parser lambda returning false makes
// the answer unusable.
enum { kPortVga = 1, kPortHdmi = 2, kPortCvbs = 3 };

const TApiWord kPortKind[] = {{kPortVga, "VGA"}, {kPortHdmi, "HDMI"}, {kPortCvbs, "CVBS"}};
const CApiWords kPortKindWords(kPortKind);

const TApiWord kEchoRes[] = {
    {NET_ECHO_RES_1024X768, "1024*768"},   {NET_ECHO_RES_1280X720, "1280*720"},   {NET_ECHO_RES_1280X800, "1280*800"},
    {NET_ECHO_RES_1280X960, "1280*960"},   {NET_ECHO_RES_1280X1024, "1280*1024"}, {NET_ECHO_RES_1366X768, "1366*768"},
    {NET_ECHO_RES_1440X900, "1440*900"},   {NET_ECHO_RES_1600X1200, "1600*1200"}, {NET_ECHO_RES_1680X1050, "1680*1050"},
    {NET_ECHO_RES_1920X1080, "1920*1080"}, {NET_ECHO_RES_3840X2160, "3840*2160"}};
const TApiWord kEchoRefresh[] = {
    {NET_ECHO_REFRESH_30HZ, "30Hz"}, {NET_ECHO_REFRESH_50HZ, "50Hz"}, {NET_ECHO_REFRESH_60HZ, "60Hz"}};

// The output types with the port pair that names each; nPortId 0 matches any port number.
struct TOutputPair {
    u32 eType;
    const char *pszPortType;
    s32 nPortId;
};
// The builder searches these rows by eType, the parser by word and number. A row's number must
// stay 0, 1 or 2, because the parser compares any other nonzero number with the text "2".
const TOutputPair kOutputPairs[] = {
    {NET_OUTPUT_HDMI1, "HDMI", 1}, {NET_OUTPUT_HDMI2, "HDMI", 2}, {NET_OUTPUT_VGA1, "VGA", 0}};

// Gives a pointer into the static table, so it stays valid for good and nobody frees it. An
// unlisted type gives null, which the builder takes as a reason to leave PortType out.
const TOutputPair *OutputPairOf(u32 eType)
{
    for (const TOutputPair &t : kOutputPairs) {
        if (t.eType == eType) {
            return &t;
        }
    }
    return nullptr;
}

// The getter has no element name because it sends the head alone; the setter names the element its
// entries go into.
TEchoPort MakePort(u32 dwKind, const char *pszGetPath, const char *pszSetPath)
{
    return TEchoPort{dwKind,
                     {pszGetPath, nullptr, MEMTYPE_8K, nullptr},
                     {pszSetPath, "SetEchoPortParamReq", MEMTYPE_4K, nullptr}};
}

// Walks the FrameRateCap siblings from ptFirst and fills one array entry for each, stopping at the
// array's size. An entry without a resolution attribute makes the walk fail.
bool ReadFrameRateCaps(const TXmlNode *ptFirst, TNetEchoPortParam *pt)
{
    u32 dwRead = 0;
    const bool bOk = ApiReadSiblings(ptFirst, nullptr, NET_ECHO_MAX_FRAMERATE_CAP_NUM, &dwRead,
                                     [&](const TXmlNode *ptCap, u32 i) {
                                         const char *pszRes = ApiAttr(ptCap, "resolution");
                                         if (pszRes == nullptr) {
                                             return false;
                                         }
                                         TNetEchoFrameRateCap &tCap = pt->atFrameRateCap[i];
                                         // The result of the lookup is not tested, so an unlisted
                                         // resolution word does not end the walk.
                                         kEchoResWords.Code(pszRes, &tCap.dwResolution);
                                         // The OR collects the resolutions of all entries into one
                                         // mask. It relies on the parser having zeroed the record
                                         // first.
                                         pt->dwResolutionCap |= tCap.dwResolution;
                                         // The words are searched for inside the text, so one
                                         // holding both "50Hz" and "60Hz" offers both rates.
                                         tCap.dwRefreshRateCap = kEchoRefreshWords.OfferMask(ptCap->value());
                                         return true;
                                     });
    // Stored whether or not the walk succeeded: after a failed parse the record can be partly
    // filled, and only the return value tells.
    pt->wFrameRateCapNum = static_cast<u16>(dwRead);
    return bOk;
}

// Reads one PortParam entry. The id, both words and at least one FrameRateCap are required, and a
// failure here fails the whole answer; Enable alone may be missing, as its result is not looked
// at.
bool ReadPort(const TXmlNode *ptEntry, TNetEchoPortParam *pt)
{
    const char *pszId = ApiAttr(ptEntry, "id");
    if (pszId == nullptr) {
        return false;
    }
    pt->wId = static_cast<u16>(atoi(pszId));
    ApiGetFlag(ptEntry, "Enable", &pt->bEnable);
    if (!ApiGetWord(ptEntry, "Resolution", kEchoResWords, &pt->dwResolution) ||
        !ApiGetWord(ptEntry, "FreshRate", kEchoRefreshWords, &pt->dwRefreshRate)) {
        return false;
    }
    const TXmlNode *ptFirstCap = ApiChild(ApiChild(ptEntry, "FrameRateCapList"), "FrameRateCap");
    return ptFirstCap != nullptr && ReadFrameRateCaps(ptFirstCap, pt);
}

}  // namespace

// The extern declarations in outputxml.h give these const objects external linkage and let the
// functions above use them before this point.
const CApiWords kEchoResWords(kEchoRes);
const CApiWords kEchoRefreshWords(kEchoRefresh);

const TEchoPort kEchoVga = MakePort(kPortVga, "/nvrcgi/echo/Port/Param/Get/VGA", "/nvrcgi/echo/Port/Param/Set/VGA");
const TEchoPort kEchoHdmi =
    MakePort(kPortHdmi, "/nvrcgi/echo/Port/Param/Get/HDMI", "/nvrcgi/echo/Port/Param/Set/HDMI");
const TEchoPort kEchoCvbs =
    MakePort(kPortCvbs, "/nvrcgi/echo/Port/Param/Get/CVBS", "/nvrcgi/echo/Port/Param/Set/CVBS");

const TApiOp kOpGetEchoOutput = {"/nvrcgi/echo/Output/Get", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetEchoOutput = {"/nvrcgi/echo/Output/Set", "SetEchoOutputReq", MEMTYPE_1K, nullptr};

int BuildXmlSetEchoPortParam(const TEchoPort &tPort, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                             const TNetEchoPortParamList *ptList)
{
    // The loop below indexes atPort by this count, so the upper bound is tested here too. A count
    // of 0 passes and gives an empty list; SetPort in netoutput.cpp refuses it earlier.
    if (ptList == nullptr || ptList->wPortNum > NET_ECHO_MAX_PORT_NUM) {
        return 0;
    }
    return ApiBuild(tPort.tSet, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "WriteToCfg", ptList->bWriteToCfg);
        TXmlNode *ptPorts = r.List(r.Root(), "PortParamList", ptList->wPortNum);
        for (u32 i = 0; i < ptList->wPortNum; i++) {
            const TNetEchoPortParam &t = ptList->atPort[i];
            TXmlNode *ptPort = r.Group(ptPorts, "PortParam");
            r.Attr(ptPort, "id", t.wId);
            // The kind comes from the port, not from the record, so the same record can be sent to
            // VGA, HDMI or CVBS and each entry gets the matching word.
            r.AttrWord(ptPort, "porttype", kPortKindWords, tPort.dwKind);
            r.Flag(ptPort, "Enable", t.bEnable);
            r.Word(ptPort, "Resolution", kEchoResWords, t.dwResolution);
            r.Word(ptPort, "FreshRate", kEchoRefreshWords, t.dwRefreshRate);
        }
        return true;
    });
}

int ParseXmlGetEchoPortParam(char *pszAnswer, TNetEchoPortParamList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // Clearing comes before the parse because ReadFrameRateCaps ORs into the record and fields
    // that are not found should read as 0.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetEchoPortParamResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptPorts = ApiChild(ptRoot, "PortParamList");
        const char *pszNum = ApiAttr(ptPorts, "num");
        if (pszNum == nullptr) {
            return false;
        }
        const u16 wAnnounced = static_cast<u16>(atoi(pszNum));
        // An announced count above the array's size is cut to it, and entries beyond that are not
        // read.
        ptList->wPortNum = wAnnounced < NET_ECHO_MAX_PORT_NUM ? wAnnounced : NET_ECHO_MAX_PORT_NUM;
        const TXmlNode *ptEntry = ApiChild(ptPorts, "PortParam");
        if (ptEntry == nullptr) {
            // A list with no PortParam at all is accepted and its ports stay zeroed. A list that
            // begins but ends too early is refused in the loop.
            return true;
        }
        // With "num" at 3 and two entries, the third pass meets null and fails. The null test
        // comes first, so neither ReadPort nor ApiNextSibling is handed a null entry.
        for (u32 i = 0; i < ptList->wPortNum; i++, ptEntry = ApiNextSibling(ptEntry)) {
            if (ptEntry == nullptr || !ReadPort(ptEntry, &ptList->atPort[i])) {
                return false;
            }
        }
        return true;
    });
}

// An unknown output type is not refused: the message then goes out without PortType and with
// PortID 1.
int BuildXmlSetEchoOutput(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 bWriteToCfg, u32 eOutputType)
{
    return ApiBuild(kOpSetEchoOutput, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "WriteToCfg", bWriteToCfg);
        const TOutputPair *ptPair = OutputPairOf(eOutputType);
        if (ptPair != nullptr) {
            r.Raw(r.Root(), "PortType", ptPair->pszPortType);
        }
        // The table's number cannot be sent as it is, since VGA's 0 is just a wildcard for the
        // parser. HDMI2 gives 2; HDMI1 and VGA1 give 1.
        r.Int(r.Root(), "PortID", eOutputType == NET_OUTPUT_HDMI2 ? 2 : 1);
        return true;
    });
}

int ParseXmlGetEchoOutput(char *pszAnswer, u32 *peOutputType)
{
    if (peOutputType == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetEchoOutputResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptType = ApiChild(ptRoot, "PortType");
        const TXmlNode *ptId = ApiChild(ptRoot, "PortID");
        // Both elements must be there, even for VGA, whose number is then ignored.
        if (ptType == nullptr || ptId == nullptr) {
            return false;
        }
        // "HDMI" with "2" fails the first row on the number and matches the second, giving
        // NET_OUTPUT_HDMI2; "VGA" matches with any number. Numbers are compared as text, so "02"
        // matches no HDMI row.
        for (const TOutputPair &t : kOutputPairs) {
            if (strcmp(t.pszPortType, ptType->value()) == 0 &&
                (t.nPortId == 0 || strcmp(ptId->value(), t.nPortId == 1 ? "1" : "2") == 0)) {
                *peOutputType = t.eType;
                break;
            }
        }
        return true;
    });
}
