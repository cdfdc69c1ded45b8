// Requests and answers of the playback address and the record file information.
#include "api/playback/pbaddrxml.h"

#include <string.h>

#include "api/frame/apianswer.h"
#include "api/frame/apiwords.h"
#include "core/memory/memmgr.h"

// Asks the recorder for a playback address or for a record file's details, and copies the answers
// into the caller's records. The builders add their elements under the root in a lambda run by
// ApiBuild; the parsers clear the record, then read under the root that ApiParse has found.
// Optional parts of the address request are left out when empty.
const TApiOp kOpPbRtspUrl = {"/nvrcgi/record/GetRtspUrlReplay", "GetRtspUrlReplayReq", MEMTYPE_8K,
                             "[BuildXml::rapidxml::print] /nvrcgi/record/GetRtspUrlReplay\n"};
const TApiOp kOpPbRecFileInfo = {"/nvrcgi/echo/ReplayStream/GetRecFileInfo", "GetRecFileInfoReq", MEMTYPE_4K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/echo/ReplayStream/GetRecFileInfo\n"};

namespace {

const TApiWord kRecMedia[] = {{NET_RECMEDIA_UNKNOWN, "unknown"},
                              {NET_RECMEDIA_H264, "H264"},
                              {NET_RECMEDIA_H265, "H265"},
                              {NET_RECMEDIA_MPEG4, "MPEG4"}};
const CApiWords kRecMediaWords(kRecMedia);

// The address answer keeps at most 255 characters of its text.
const size_t kUrlTextMax = 255;
// Counts characters without the terminator, so the copy below is given one byte more.
const size_t kFileNameMax = 255;

// With a count of 0 or less the list element is left out altogether, not written empty. Video and
// audio ids share this, differing in their element names.
void AddIds(CApiReq &r, const char *pszList, const char *pszEntry, s32 nNum, const s32 *pnId)
{
    if (nNum <= 0) {
        return;
    }
    TXmlNode *ptList = r.List(r.Root(), pszList, nNum);
    // The second bound ends the reading of pnId at NET_MAX_PLAYBACK_STREAM_NUM however large nNum
    // is.
    for (s32 i = 0; i < nNum && i < NET_MAX_PLAYBACK_STREAM_NUM; i++) {
        r.Int(ptList, pszEntry, pnId[i]);
    }
}

}  // namespace

int BuildXmlPbRtspUrl(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRtspPlaybackParam &tParam)
{
    return ApiBuild(kOpPbRtspUrl, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", tParam.nTaskId);
        r.Int(r.Root(), "NvrChnID", tParam.nChnId);
        // Pairs each element name with its text inside tParam; the order of the rows is the order
        // in the message.
        const struct {
            const char *pszName;
            const char *pszText;
        } atTime[] = {{"StartTime", tParam.szStartTime},
                      {"EndTime", tParam.szEndTime},
                      {"ResStartTime", tParam.szResStartTime},
                      {"ResEndTime", tParam.szResEndTime}};
        for (const auto &t : atTime) {
            // An empty time means that its element is not sent.
            if (t.pszText[0] != '\0') {
                // The size of szStartTime serves for all four texts, so the four arrays must be
                // kept at one size.
                r.Raw(r.Root(), t.pszName, t.pszText, sizeof(tParam.szStartTime));
            }
        }
        AddIds(r, "VideoList", "EncID", tParam.nVideoNum, tParam.anEncId);
        AddIds(r, "AudioList", "SrcID", tParam.nAudioNum, tParam.anSrcId);
        return true;
    });
}

int ParseXmlPbRtspUrl(char *pszAnswer, TNetRtspPlaybackUrl *ptUrl)
{
    if (ptUrl == nullptr) {
        return 0;
    }
    memset(ptUrl, 0, sizeof(*ptUrl));
    return ApiParse(pszAnswer, "GetRtspUrlReplayResp", [&](const TXmlNode *ptRoot) {
        // Passes 256 as the size, 255 characters and the terminator, so szRtspUrl must not become
        // shorter than that.
        ApiGetRawText(ptRoot, "RtspUrl", ptUrl->szRtspUrl, kUrlTextMax + 1);
        XmlGetInt(ptRoot, "Port", &ptUrl->nPort);
        // None of the reads is tested, so an answer with the right root succeeds even without an
        // address. The caller has to look at szRtspUrl itself.
        return true;
    });
}

// pszRecFullName is used without a test; NET_GetRecFileInfo has refused null and empty names
// before it gets here.
int BuildXmlPbRecFileInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszRecFullName)
{
    return ApiBuild(kOpPbRecFileInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "RecFullName", pszRecFullName);
        return true;
    });
}

int ParseXmlPbRecFileInfo(char *pszAnswer, TNetRecFileInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    // Cleared first because no read below is tested: a field that the answer lacks would otherwise
    // show what the caller's memory held.
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetRecFileInfoResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "RecFullName", ptInfo->szRecFullName, kFileNameMax + 1);
        XmlGetU64(ptRoot, "TotalSize", &ptInfo->qwTotalSize);
        XmlGetU64(ptRoot, "StartTime", &ptInfo->qwStartTime);
        XmlGetInt(ptRoot, "Duration", &ptInfo->nDuration);
        // An unlisted media word does not fail the answer, as the result is not looked at.
        ApiGetWord(ptRoot, "MediaType", kRecMediaWords, &ptInfo->eMediaType);
        return true;
    });
}
