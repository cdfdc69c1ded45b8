// Requests and answers of the stored pictures.
#include "api/record/recpicxml.h"

#include <string.h>

#include <string>

#include "api/frame/apianswer.h"
#include "api/record/recxml.h"
#include "core/memory/memmgr.h"

// Builds the search for stored pictures and the download request for one of them, and reads a
// result page into a list of fixed capacity. The search names a channel, a time span, an event, a
// begin position and the number wanted. ParseXmlSnapPicQuery sizes the page from the announced
// count and lets ReadImg fill one entry per picture. The Uri kept there has its counterpart in the
// download request, which names a picture by channel and Uri.
const TApiOp kOpSnapPicQuery = {"/nvrcgi/record/Image/Query", "ImageQueryReq", MEMTYPE_40K,
                                "[BuildXml::rapidxml::print] /nvrcgi/record/Image/Query\n"};
const TApiOp kOpSnapPicDownload = {"/nvrcgi/record/Image/Download", "ImageDownloadReq", SNAPPIC_BUF_SIZE,
                                   "[BuildXml::rapidxml::print] /nvrcgi/record/Image/Download\n"};

namespace {

// What the collective intelligent word stands for on a recorder that does not know it, in the form such
// recorders are sent (face detection named twice).
const char kSmartSpelled[] =
    "trip_line,region_invasion,region_entering,region_leaving,object_left,object_taken,people_gather,detect_face,"
    "detect_face,shade,defocus,scene_change,audio_abnormal";

// Event is the one element a picture must have. Uri and Time are already stored when it is looked
// for, and none of the other reads is checked.
bool ReadImg(const TXmlNode *ptImg, TNetSnapPicInfo *ptInfo)
{
    ApiGetRawText(ptImg, "Uri", ptInfo->szUri, sizeof(ptInfo->szUri));
    ApiGetRawText(ptImg, "Time", ptInfo->szTime, sizeof(ptInfo->szTime));
    const TXmlNode *ptEvent = ApiChild(ptImg, "Event");
    if (ptEvent == nullptr) {
        return false;
    }
    // The event text is read twice, once for the known words and once for user-defined events, so
    // an entry can carry both kinds.
    ptInfo->dwEventType = kSnapFoundWords.OfferMask(ptEvent->value());
    RecReadUsrDef(ptEvent->value(), ptInfo->abUsrDefEvent);
    XmlGetInt(ptImg, "Size", &ptInfo->nSize);
    XmlGetInt(ptImg, "Width", &ptInfo->nWidth);
    XmlGetInt(ptImg, "Height", &ptInfo->nHeight);
    return true;
}

}  // namespace

int BuildXmlSnapPicQuery(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetQuerySnapPicCond &tCond,
                         bool bCollective)
{
    return ApiBuild(kOpSnapPicQuery, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", tCond.nChnId);
        r.Raw(r.Root(), "StartTime", tCond.szStartTime, sizeof(tCond.szStartTime));
        r.Raw(r.Root(), "EndTime", tCond.szEndTime, sizeof(tCond.szEndTime));
        if (tCond.nUsrDefEvent != 0) {
            // The number is appended as decimal digits: nUsrDefEvent 3 sends the prefix followed
            // by 3. Any nonzero value takes this branch, and dwEventType is then ignored.
            r.Raw(r.Root(), "Event", (REC_USRDEF_PREFIX + std::to_string(tCond.nUsrDefEvent)).c_str());
        } else if (tCond.dwEventType == NET_SNAPEVENT_ALL_SMART && !bCollective) {
            // The code is compared as a whole, not as a bit, so a value with further bits set goes
            // to the word table below instead.
            r.Raw(r.Root(), "Event", kSmartSpelled);
        } else {
            r.Word(r.Root(), "Event", kSnapEventWords, tCond.dwEventType);
        }
        r.Int(r.Root(), "Begin", tCond.nBegin);
        r.Int(r.Root(), "NeedNum", tCond.nNeedNum);
        return true;
    });
}

int ParseXmlSnapPicQuery(char *pszAnswer, TNetSnapPicList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "ImageQueryResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "IsFinished", &ptList->bIsFinished);
        XmlGetInt(ptRoot, "TotalNum", &ptList->nTotalNum);
        const TXmlNode *ptImgList = ApiChild(ptRoot, "ImgList");
        s32 nAnnounced = 0;
        // The count is required even for an empty page: a missing num is refused, while num 0
        // succeeds with no entries.
        if (!ApiAttrInt(ptImgList, "num", &nAnnounced)) {
            return false;
        }
        // Returning here also keeps a negative count away from the cast to u32 below, which would
        // make it huge.
        if (nAnnounced <= 0) {
            return true;
        }
        const u32 dwNum = nAnnounced < NET_MAX_SNAPPIC_NUM ? static_cast<u32>(nAnnounced) : NET_MAX_SNAPPIC_NUM;
        // Set before the pictures are read, so after a result of 0 nNum can be larger than the
        // number of entries filled.
        ptList->nNum = static_cast<s32>(dwNum);
        // the first Img and the elements after it, whatever their names; a page shorter than announced is refused
        const auto fnImg = [&](const TXmlNode *ptImg, u32 i) { return ReadImg(ptImg, &ptList->atSnapPicInfo[i]); };
        u32 dwRead = 0;
        return ApiReadSiblings(ApiChild(ptImgList, "Img"), nullptr, dwNum, &dwRead, fnImg) && dwRead == dwNum;
    });
}

int BuildXmlSnapPicDownload(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetGetSnapPic &tPic)
{
    return ApiBuild(kOpSnapPicDownload, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", tPic.nChnId);
        r.Raw(r.Root(), "Uri", tPic.szUri, sizeof(tPic.szUri));
        return true;
    });
}
