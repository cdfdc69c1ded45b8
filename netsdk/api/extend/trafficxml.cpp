// Traffic services: plate recognition of submitted pictures, illegal-activity snapshots, the traffic
// platform, violation codes, places and picture uploads. Texts go and come byte for byte.
#include <string.h>

#include "api/extend/extendxml.h"
#include "api/extend/extread.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkcodec.h"

namespace {

// Builds requests and reads answers for plate recognition, picture uploads, illegal-activity
// snapshots, the traffic platform and the violation code and place lists. Build functions fill a
// request root inside an ApiBuild callback; Parse functions fill the caller's record inside an
// ApiParse callback. ReadText and ReadList carry the shared rules for text size and list count.
// Submitting a picture differs from the rest: it checks its lengths and encodes the data into a
// separate buffer before the request is built.
const TApiWord kUploadState[] = {
    {NET_UPLOAD_NONE, "noupload"}, {NET_UPLOAD_RUNNING, "uploading"},
    {NET_UPLOAD_DONE, "uploaded"}, {NET_UPLOAD_FAILED, "uploadfail"}};

// At most n - 2 characters of an n-byte text field.
template <size_t N>
void ReadText(const TXmlNode *ptParent, const char *pszName, char (&achField)[N])
{
    // N is deduced from the array itself, so the limit follows the field's declared size and a
    // plain pointer does not compile. A 64-byte field passes 63 and takes at most 62 characters.
    ApiGetRawText(ptParent, pszName, achField, N - 1);
}

// A list whose count, in "num", is required and held to the record's capacity.
bool ReadList(const TXmlNode *ptRoot, const char *pszList, const char *pszEntry, s32 nCap, s32 *pnNum,
              TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    // Unlike the entries, the count is all or nothing: without "num" the function fails and *pnNum
    // keeps its old value.
    const TXmlNode *ptList = ApiChild(ptRoot, pszList);
    s32 nNum = 0;
    if (!ApiAttrInt(ptList, "num", &nNum)) {
        return false;
    }
    *pnNum = ExtCap(nNum, nCap);
    // *pnNum is already stored at this point. If an entry fails, it can be larger than the number
    // of entries filled, so the caller must go by the result.
    return ExtReadEntries(ptList, pszEntry, *pnNum, fnEntry);
}

}  // namespace

// This request uses the 5M buffer type, where the others here use 8K or 1K, because it carries a
// picture part as Base64 text.
const TApiOp kOpSubmitCarPic = {"/nvrcgi/ais/SubmitCarPicForRecognizing", "SubmitPicReq", MEMTYPE_5M,
                                "[BuildXml::rapidxml::print] /nvrcgi/ais/SubmitCarPicForRecognizing\n"};
const TApiOp kOpUploadSubmitedCarPic = {"/nvrcgi/ais/UploadSubmitedCarPic", "UploadSubmitPicReq", MEMTYPE_8K,
                                        "[BuildXml::rapidxml::print] /nvrcgi/ais/UploadSubmitedCarPic\n"};
// A query that still has a request element, since it sends how many items are wanted; only its
// print text is null. The illegal-activity query does the same for its channel.
const TApiOp kOpGetCarPicCombination = {"/nvrcgi/ais/GetSubmitedCarPicCombination", "GetCarPicCombinationReq",
                                        MEMTYPE_8K, nullptr};
const TApiOp kOpGetIllegalActivitySnap = {"/nvrcgi/ais/GetIllegalActivitySnapCfg", "GetIllegalActivitySnapCfgReq",
                                          MEMTYPE_1K, nullptr};
const TApiOp kOpSetIllegalActivitySnap = {"/nvrcgi/ais/SetIllegalActivitySnapCfg", "SetIllegalActivitySnapCfgReq",
                                          MEMTYPE_1K,
                                          "[BuildXml::rapidxml::print] /nvrcgi/ais/SetIllegalActivitySnapCfg\n"};
const TApiOp kOpGetTrafficPlat = {"/nvrcgi/network/GetHIKTrafficPlatCfg", nullptr, MEMTYPE_1K, nullptr};
// The element name is longer than the path's last part, and the parser's answer name follows the
// element, not the path.
const TApiOp kOpSetTrafficPlat = {"/nvrcgi/network/SetHIKTrafficPlatCfg", "SetHIKTrafficManagePlatformCfgReq",
                                  MEMTYPE_1K, "[BuildXml::rapidxml::print] /nvrcgi/network/SetHIKTrafficPlatCfg\n"};
const TApiOp kOpUploadViolationPicture = {"/nvrcgi/ais/UploadViolationPicture", "UploadViolationPictureReq",
                                          MEMTYPE_8K,
                                          "[BuildXml::rapidxml::print] /nvrcgi/ais/UploadViolationPicture\n"};
const TApiOp kOpGetViolationCode = {"/nvrcgi/ais/GetViolationCode", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpGetViolationPlace = {"/nvrcgi/ais/GetViolationPlace", nullptr, MEMTYPE_8K, nullptr};

// All four upload targets of a picture report their state with this one set of words.
const CApiWords kUploadStateWords(kUploadState);

// Sends one part of a picture with its place in the whole. The result comes straight from
// ApiBuild, while a refused length or a failed buffer gives 0.
int BuildXmlSubmitCarPicForRecognize(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                     const TNetSubmitCarPicInfo *ptInfo)
{
    // The sign is checked before the later cast to size_t, where a length of -1 would become a
    // huge number.
    if (ptInfo == nullptr || ptInfo->nPartLen < 0 || ptInfo->nPartLen > NET_MAX_SUBMIT_PIC_LEN) {
        return 0;
    }
    // Without data, or with a length of 0, the request is still sent, only without "PicData" and
    // "DataLen".
    const bool bPart = ptInfo->pchPicData != nullptr && ptInfo->nPartLen > 0;
    // The part's text is made in a pool buffer of its own, so a 2 MB part never meets the heap.
    CAutoMem cWork(MEMTYPE_5M);
    // The buffer is requested in either case, but failing to get it matters only when there is a
    // part to encode.
    if (bPart && cWork.Get() == nullptr) {
        return 0;
    }
    if (bPart) {
        // Base64 makes 4 characters of each 3 bytes, rounded up: a part of 2,097,152 bytes becomes
        // 2,796,204 characters plus a terminator. This is why the buffer must be larger than the
        // part.
        Base64Encode(cWork.Get(), ptInfo->pchPicData, static_cast<size_t>(ptInfo->nPartLen));
    }
    // cWork is destroyed only after ApiBuild has returned, so the encoded text stays valid for as
    // long as the request is being made.
    return ApiBuild(kOpSubmitCarPic, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "SnapTime", ptInfo->achSnapTime, sizeof(ptInfo->achSnapTime));
        r.Int(r.Root(), "PicDataLen", ptInfo->nDataLen);
        r.Int(r.Root(), "DataStartPos", ptInfo->nDataStartPos);
        if (bPart) {
            r.Raw(r.Root(), "PicData", cWork.Get());
            // This is the length of the bytes before encoding: a part of 3000 bytes sends 4000
            // characters in "PicData" and 3000 here. "PicDataLen" above comes from a separate
            // field, nDataLen.
            r.Int(r.Root(), "DataLen", ptInfo->nPartLen);
        }
        r.Raw(r.Root(), "Latitude", ptInfo->achLatitude, sizeof(ptInfo->achLatitude));
        r.Raw(r.Root(), "Longitude", ptInfo->achLongitude, sizeof(ptInfo->achLongitude));
        r.Raw(r.Root(), "Location", ptInfo->achLocation, sizeof(ptInfo->achLocation));
        return true;
    });
}

// None of the reads is checked, so an answer without a plate or place still succeeds. A caller who
// must notice that should clear the record first.
int ParseXmlSubmitCarPicForRecognize(char *pszAnswer, TNetCarPicInfo *ptInfo)
{
    return ptInfo != nullptr && ApiParse(pszAnswer, "SubmitPicResp", [&](const TXmlNode *ptRoot) {
        XmlGetU64(ptRoot, "PicIndex", &ptInfo->qwPicIndex);
        ReadText(ptRoot, "PlateNum", ptInfo->achPlateNum);
        ReadText(ptRoot, "PlateColor", ptInfo->achPlateColor);
        ReadText(ptRoot, "Location", ptInfo->achLocation);
        return true;
    });
}

// Uses the record type that the submit answer is read into, so recognised pictures can be
// corrected and sent on with their "PicIndex".
int BuildXmlUploadSubmitedCarPic(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarPicList *ptList)
{
    return ptList != nullptr && ApiBuild(kOpUploadSubmitedCarPic, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptPics = r.List(r.Root(), "CarPicList", ptList->nNum);
        // The cap limits the entries to what atCarPic holds; the list element is given the
        // caller's own count.
        for (s32 i = 0; i < ExtCap(ptList->nNum, NET_MAX_CARPIC_NUM); i++) {
            const TNetCarPicInfo &t = ptList->atCarPic[i];
            TXmlNode *ptPic = r.Group(ptPics, "CarPicInfo");
            r.U64(ptPic, "PicIndex", t.qwPicIndex);
            r.Raw(ptPic, "PlateNum", t.achPlateNum, sizeof(t.achPlateNum));
            r.Raw(ptPic, "PlateColor", t.achPlateColor, sizeof(t.achPlateColor));
            r.Raw(ptPic, "Location", t.achLocation, sizeof(t.achLocation));
        }
        return true;
    });
}

// The wanted number is sent unchanged. However many items come back, the parser keeps no more than
// NET_MAX_CARPIC_COMBINATION_NUM.
int BuildXmlGetCarPicCombinationList(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nNeedNum)
{
    return ApiBuild(kOpGetCarPicCombination, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "Neednum", nNeedNum);
        return true;
    });
}

int ParseXmlGetCarPicCombinationList(char *pszAnswer, TNetCarPicCombinationList *ptList)
{
    return ptList != nullptr && ApiParse(pszAnswer, "GetCarPicCombinationResp", [&](const TXmlNode *ptRoot) {
        return ReadList(ptRoot, "CarPicList", "CarPicInfo", NET_MAX_CARPIC_COMBINATION_NUM, &ptList->nNum,
                        [&](const TXmlNode *ptEntry, u32 i) {
                            TNetCarPicCombination &t = ptList->atItem[i];
                            ReadText(ptEntry, "PicPath", t.achPicPath);
                            ReadText(ptEntry, "PlateNum", t.achPlateNum);
                            ReadText(ptEntry, "PlateColor", t.achPlateColor);
                            ReadText(ptEntry, "Location", t.achLocation);
                            const TXmlNode *ptState = ApiChild(ptEntry, "UploadState");
                            // "UploadState" is the one part an entry must have. Without it the
                            // callback reports failure, although the path and plate texts of this
                            // entry are already stored.
                            if (ptState == nullptr) {
                                return false;
                            }
                            // The results are not looked at, so a missing or unknown state word
                            // does not fail the entry.
                            ApiGetWord(ptState, "pubsec1", kUploadStateWords, &t.eUploadPubsec1);
                            ApiGetWord(ptState, "pubsec2", kUploadStateWords, &t.eUploadPubsec2);
                            ApiGetWord(ptState, "ftp", kUploadStateWords, &t.eUploadFtp);
                            ApiGetWord(ptState, "pad", kUploadStateWords, &t.eUploadPad);
                            return true;
                        });
    });
}

int BuildXmlGetIllegalActivitySnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpGetIllegalActivitySnap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        return true;
    });
}

// The answer's channel is not read, so nChnId stays as the caller left it.
int ParseXmlGetIllegalActivitySnapCfg(char *pszAnswer, TNetIllegalActivitySnapCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetIllegalActivitySnapCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        ApiGetFlag(ptRoot, "BusLaneDetect", &ptCfg->bBusLaneDetect);
        ReadText(ptRoot, "PlaceAddress", ptCfg->achPlaceAddress);
        ReadText(ptRoot, "DescribeInfo", ptCfg->achDescribeInfo);
        return true;
    });
}

// nChnId selects the channel the settings are for. After reading a configuration, the caller must
// set it before sending the record back, because the parser does not fill it.
int BuildXmlSetIllegalActivitySnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                      const TNetIllegalActivitySnapCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetIllegalActivitySnap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", ptCfg->nChnId);
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Flag(r.Root(), "BusLaneDetect", ptCfg->bBusLaneDetect);
        r.Raw(r.Root(), "PlaceAddress", ptCfg->achPlaceAddress, sizeof(ptCfg->achPlaceAddress));
        r.Raw(r.Root(), "DescribeInfo", ptCfg->achDescribeInfo, sizeof(ptCfg->achDescribeInfo));
        return true;
    });
}

// Every element is optional here; the callback returns true even if none is found.
int ParseXmlGetTrafficPlatCfg(char *pszAnswer, TNetTrafficPlatCfg *ptCfg)
{
    return ptCfg != nullptr &&
           ApiParse(pszAnswer, "GetHIKTrafficManagePlatformCfgResp", [&](const TXmlNode *ptRoot) {
               ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
               ReadText(ptRoot, "ServerIP", ptCfg->achServerIP);
               XmlGetU16(ptRoot, "ServerPort", &ptCfg->wServerPort);
               ReadText(ptRoot, "DeviceSerialNum", ptCfg->achDeviceSerialNum);
               return true;
           });
}

int BuildXmlSetTrafficPlatCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetTrafficPlatCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetTrafficPlat, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Raw(r.Root(), "ServerIP", ptCfg->achServerIP, sizeof(ptCfg->achServerIP));
        // The port is a 16-bit field widened for the 32-bit writer, and the parser narrows it
        // again with XmlGetU16.
        r.U32(r.Root(), "ServerPort", ptCfg->wServerPort);
        r.Raw(r.Root(), "DeviceSerialNum", ptCfg->achDeviceSerialNum, sizeof(ptCfg->achDeviceSerialNum));
        return true;
    });
}

// One violation can have several files: these go in a list, while the plate, violation code and
// place code are sent once under the root and apply to them all.
int BuildXmlUploadViolationPicture(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetViolationPicture *ptPicture)
{
    return ptPicture != nullptr && ApiBuild(kOpUploadViolationPicture, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptFiles = r.List(r.Root(), "FileList", ptPicture->nNum);
        // Entries stop at the capacity of atFile, even if nNum is larger.
        for (s32 i = 0; i < ExtCap(ptPicture->nNum, NET_MAX_VIOLATION_FILE_NUM); i++) {
            const TNetViolationFile &t = ptPicture->atFile[i];
            TXmlNode *ptFile = r.Group(ptFiles, "FileInfo");
            r.U64(ptFile, "FileId", t.qwFileId);
            r.Raw(ptFile, "PathUrl", t.achPathUrl, sizeof(t.achPathUrl));
        }
        r.Raw(r.Root(), "PlateNumber", ptPicture->achPlateNumber, sizeof(ptPicture->achPlateNumber));
        r.Raw(r.Root(), "PlateColor", ptPicture->achPlateColor, sizeof(ptPicture->achPlateColor));
        r.Raw(r.Root(), "ViolationCode", ptPicture->achViolationCode, sizeof(ptPicture->achViolationCode));
        r.Raw(r.Root(), "PlaceCode", ptPicture->achPlaceCode, sizeof(ptPicture->achPlaceCode));
        return true;
    });
}

// Each entry pairs a code with its name. ReadList caps the count before the callback runs, which
// is what allows atCode[i] without a check.
int ParseXmlGetViolationCode(char *pszAnswer, TNetViolationCodeList *ptList)
{
    return ptList != nullptr && ApiParse(pszAnswer, "GetViolationCodeResp", [&](const TXmlNode *ptRoot) {
        return ReadList(ptRoot, "ViolationCodeList", "ViolationCode", NET_MAX_VIOLATION_CODE_NUM, &ptList->nNum,
                        [&](const TXmlNode *ptEntry, u32 i) {
                            ReadText(ptEntry, "Code", ptList->atCode[i].achCode);
                            ReadText(ptEntry, "CodeName", ptList->atCode[i].achCodeName);
                            return true;
                        });
    });
}

// Works like the code list, with a road and a section of it in each entry. The callback cannot
// fail, so once the count is read, missing texts do not make it refuse an entry.
int ParseXmlGetViolationPlace(char *pszAnswer, TNetViolationPlaceList *ptList)
{
    return ptList != nullptr && ApiParse(pszAnswer, "GetViolationPlaceResp", [&](const TXmlNode *ptRoot) {
        return ReadList(ptRoot, "ViolationPlaceList", "ViolationPlace", NET_MAX_VIOLATION_PLACE_NUM, &ptList->nNum,
                        [&](const TXmlNode *ptEntry, u32 i) {
                            TNetViolationPlace &t = ptList->atPlace[i];
                            ReadText(ptEntry, "RoadCode", t.achRoadCode);
                            ReadText(ptEntry, "RoadName", t.achRoadName);
                            ReadText(ptEntry, "RoadSectionCode", t.achRoadSectionCode);
                            ReadText(ptEntry, "RoadSectionName", t.achRoadSectionName);
                            return true;
                        });
    });
}
