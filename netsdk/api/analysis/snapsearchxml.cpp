// The stored face, person and car snapshots, searched a page at a time.
#include "api/analysis/snapsearchxml.h"

#include <string.h>

#include <optional>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/analysis/recentxml.h"
#include "api/analysis/searchxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Builds the requests of the three stored-snapshot searches and reads their paged answers. All
// three requests begin with the same head from AddHead; the face search can add a picture and the
// car search its own criteria. Each parser zeroes the caller's record, points AnaReadPage at its
// header fields through PageOf, and supplies a callback that fills one array slot per entry.
const char kFaceLabel[] = "ParseXml-NET_FaceSnapSearch";
const char kPersonLabel[] = "ParseXml-NET_PersonSnapSearch";
const char kCarLabel[] = "ParseXml-NET_CarSnapSearch";
// Holds 128 three-digit channels exactly: 3 + 127 * 4 = 511 characters. With four-digit numbers
// the list ends after 102 channels, at 509 characters, and the rest are not searched.
const size_t kChnLimit = 511;
// Converted texts are taken from the answer up to this many bytes before conversion.
const size_t kTextCut = 384;

// The head every snapshot search sends, in its order.
template <class TCfg>
void AddHead(CApiReq &r, const TCfg &t)
{
    AnaChnIds(r, t.nChnNum, t.anChnId, kChnLimit);
    r.Int(r.Root(), "StartIndex", t.nStartIndex);
    r.Int(r.Root(), "NeedNum", t.nNeedNum);
    r.Raw(r.Root(), "StartTime", t.szStartTime, sizeof(t.szStartTime));
    r.Raw(r.Root(), "EndTime", t.szEndTime, sizeof(t.szEndTime));
}

// The result points into *ptList, which must outlive it. The values follow the member order of
// TAnaPage, and the first three are all u32 pointers, so a swap would compile unnoticed.
template <class TList>
TAnaPage PageOf(TList *ptList)
{
    return {&ptList->bFinish, &ptList->dwTotalNum, &ptList->dwItemNum, ptList->szLastResultTime};
}

// The results are ignored, so a snapshot without upload states is still a good entry. ReadPicFile
// in the recent lists is stricter and fails the message.
void ReadUploadStates(const TXmlNode *ptEntry, TNetUploadStateInfo *ptSnap, TNetUploadStateInfo *ptOrg)
{
    AnaReadUploadState(ApiChild(ptEntry, "UploadState"), ptSnap);
    AnaReadUploadState(ApiChild(ptEntry, "OrgPicUploadState"), ptOrg);
}

}  // namespace

// The face search needs the large buffer because the picture travels inside the message, and
// Base64 makes it a third longer: 2 MB become about 2.8 million characters. The other two searches
// send short text only.
const TApiOp kOpFaceSnapSearch = {"/nvrcgi/ais/FaceSnapSearch", "FaceSnapSearchReq", MEMTYPE_5M,
                                  "[BuildXml::rapidxml::print] /nvrcgi/ais/FaceSnapSearch\n"};
const TApiOp kOpPersonSnapSearch = {"/nvrcgi/ais/PersonSnapSearch", "PersonSnapSearchReq", MEMTYPE_40K,
                                    "[BuildXml::rapidxml::print] /nvrcgi/ais/PersonSnapSearch\n"};
const TApiOp kOpCarSnapSearch = {"/nvrcgi/ais/CarSnapSearch", "CarSnapSearchReq", MEMTYPE_40K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/ais/CarSnapSearch\n"};

int BuildXmlFaceSnapSearch(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetFaceSnapCfg *ptCfg)
{
    const TNetFaceSnapCfg &t = *ptCfg;
    // The length is judged before the pointer, so an oversized length fails even when no picture
    // is set. A length of exactly the maximum passes.
    if (t.nPicDataLen > NET_MAX_FACE_SNAP_PIC_LEN) {
        return 0;
    }
    // Without a pointer or with a length of 0, the request is built as a plain search by channel
    // and time, not refused.
    const bool bPic = t.pPicData != nullptr && t.nPicDataLen > 0;
    // The picture's text goes into a pool buffer of its own, so 2 MB of picture never meet the heap; the
    // element refers to it until the message is written.
    std::optional<CAutoMem> oWork;
    if (bPic) {
        // The buffer is taken only when there is a picture, so a plain search does not draw on the
        // pool for it. Declared outside the callback, it is held until ApiBuild has returned.
        oWork.emplace(MEMTYPE_5M);
        if (oWork->Get() == nullptr) {
            return 0;
        }
    }
    return ApiBuild(kOpFaceSnapSearch, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        AddHead(r, t);
        if (bPic) {
            r.Int(r.Root(), "Similar", t.nSimilar);
            r.Base64In(r.Root(), "PicData", t.pPicData, static_cast<size_t>(t.nPicDataLen), oWork->Get(),
                       oWork->Size());
            // This is the length of the picture itself, not of its text: 3000 bytes travel as 4000
            // characters with PicDataLen 3000.
            r.Int(r.Root(), "PicDataLen", t.nPicDataLen);
        }
        return true;
    });
}

int BuildXmlPersonSnapSearch(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPersonSnapCfg *ptCfg)
{
    return ApiBuild(kOpPersonSnapSearch, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Channels, paging and the time span are all a person search can ask for.
        AddHead(r, *ptCfg);
        return true;
    });
}

int BuildXmlCarSnapSearch(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarSnapCfg *ptCfg)
{
    return ApiBuild(kOpCarSnapSearch, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        const TNetCarSnapCfg &t = *ptCfg;
        AddHead(r, t);
        // An empty text is left out altogether, so that it does not go out as a criterion with an
        // empty value. The brand and the event description below are treated the same way.
        if (t.szCarNo[0] != '\0') {
            r.Text(r.Root(), "CarNo", t.szCarNo, sizeof(t.szCarNo));
        }
        // The enumerated criteria need no test of their own, as Word sends no element for a value
        // its table lacks.
        r.Word(r.Root(), "VehicleType", kAnaVehicleTypeWords, AnaEnumBits(t.eVehicleType));
        r.Word(r.Root(), "PlateColor", kAnaPlateColorWords, AnaEnumBits(t.ePlateColor));
        r.Word(r.Root(), "VehicleColor", kAnaVehicleColorWords, AnaEnumBits(t.eVehicleColor));
        if (t.szCarBrand[0] != '\0') {
            r.Text(r.Root(), "CarBrand", t.szCarBrand, sizeof(t.szCarBrand));
        }
        r.Word(r.Root(), "EventType", kAnaIllegalParkWords, AnaEnumBits(t.eEventType));
        if (t.szEventDesc[0] != '\0') {
            r.Text(r.Root(), "EventDesc", t.szEventDesc, sizeof(t.szEventDesc));
        }
        return true;
    });
}

int ParseXmlFaceSnapSearch(char *pszAnswer, TNetFaceSnapList *ptList)
{
    // Clearing comes first, so no entry of an earlier page survives in a reused record, and
    // elements missing from an entry read as zero or empty text.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "FaceSnapSearchResp", [&](const TXmlNode *ptRoot) {
        // With no entry name given, the walk starts at the first child of the list, whatever it is
        // called.
        return AnaReadPage(ptRoot, "FacePicInfoList", nullptr, kFaceLabel, PageOf(ptList),
                           [&](const TXmlNode *ptEntry, u32 i) {
                               // The index is not checked here. AnaReadPage keeps it below
                               // NET_MAX_SEARCH_ITEM_NUM, so atItem needs at least that many
                               // slots, in the other two parsers as well.
                               TNetFaceSnapItem &t = ptList->atItem[i];
                               XmlGetInt(ptEntry, "ChnId", &t.nChnId);
                               ApiGetRawText(ptEntry, "Time", t.szTime, sizeof(t.szTime));
                               XmlGetInt(ptEntry, "Age", &t.nAge);
                               AnaGetEnum(ptEntry, "SexType", kAnaSexWords, &t.eSexType);
                               ApiGetRawText(ptEntry, "PicPath", t.szPicPath, sizeof(t.szPicPath));
                               XmlGetInt(ptEntry, "Score", &t.nScore);
                               ApiGetRawText(ptEntry, "OrgPicUrl", t.szOrgPicUrl, sizeof(t.szOrgPicUrl));
                               ReadUploadStates(ptEntry, &t.tUploadState, &t.tOrgPicUploadState);
                               return true;
                           });
    });
}

int ParseXmlPersonSnapSearch(char *pszAnswer, TNetPersonSnapList *ptList)
{
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "PersonSnapSearchResp", [&](const TXmlNode *ptRoot) {
        return AnaReadPage(ptRoot, "PersonPicInfoList", nullptr, kPersonLabel, PageOf(ptList),
                           [&](const TXmlNode *ptEntry, u32 i) {
                               TNetPersonSnapItem &t = ptList->atItem[i];
                               XmlGetInt(ptEntry, "ChnId", &t.nChnId);
                               ApiGetRawText(ptEntry, "Time", t.szTime, sizeof(t.szTime));
                               ApiGetRawText(ptEntry, "PicPath", t.szPicPath, sizeof(t.szPicPath));
                               // No element of an entry is required: even an empty one takes a
                               // slot and counts towards ReturnNum.
                               return true;
                           });
    });
}

int ParseXmlCarSnapSearch(char *pszAnswer, TNetCarSnapList *ptList)
{
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "CarSnapSearchResp", [&](const TXmlNode *ptRoot) {
        // The walk starts at the first CarPicInfo and skips anything before it, but every later
        // sibling counts as an entry whatever its name. One CarPicInfo followed by a different
        // element makes two entries.
        return AnaReadPage(ptRoot, "CarPicInfoList", "CarPicInfo", kCarLabel, PageOf(ptList),
                           [&](const TXmlNode *ptEntry, u32 i) {
                               TNetCarSnapItem &t = ptList->atItem[i];
                               // The fields an alarm's car snapshot has too, then the search's own.
                               CmpReadCarSnap(ptEntry, &t);
                               AnaGetEnum(ptEntry, "EventType", kAnaIllegalParkWords, &t.eEventType);
                               // The description may use up to 384 bytes of the answer before
                               // conversion, while the car brand read by CmpReadCarSnap is cut at
                               // 127.
                               ApiGetTextCut(ptEntry, "EventDesc", t.szEventDesc, sizeof(t.szEventDesc),
                                             CHARCONV_FAIL_KEEP, kTextCut);
                               XmlGetU64(ptEntry, "FileId", &t.qwFileId);
                               ReadUploadStates(ptEntry, &t.tUploadState, &t.tOrgPicUploadState);
                               return true;
                           });
    });
}
