// Pictures the recorder takes itself: of a monitor window or of a channel, its snapshot settings, and
// series snapshots.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/live/livexml.h"
#include "api/live/monitorxml.h"
#include "core/memory/memmgr.h"

namespace {

// Codes and wire words of the picture types; kPicTypeWords below wraps this table for
// BuildXmlSeriesSnap.
const TApiWord kPicTypes[] = {{NET_PICTYPE_FACE_ORIG, "face_orig"},
                              {NET_PICTYPE_FACE_PART, "face_part"},
                              {NET_PICTYPE_CAR_ORIG, "car_orig"},
                              {NET_PICTYPE_CAR_NO, "car_no"},
                              {NET_PICTYPE_REC_THUMBNAIL, "rec_thumbnail"},
                              {NET_PICTYPE_REC_CLIP_THUMBNAIL, "rec_clip_thumbnail"},
                              {NET_PICTYPE_MANUAL_SNAP, "manual_snap"},
                              {NET_PICTYPE_EVENT_REC, "event_rec"},
                              {NET_PICTYPE_EVENT_REC_THUMBNAIL, "event_rec_thumbnail"}};

// The one "SnapParam" both snapshot requests send.
TXmlNode *SnapParam(CApiReq &r, const char *pszMode)
{
    // The list is announced with a count of 1, matching the single entry created in it. The entry
    // is returned so that each builder can append its own fields after SnapMode.
    TXmlNode *ptParam = r.Group(r.List(r.Root(), "SnapList", 1), "SnapParam");
    r.Raw(ptParam, "SnapMode", pszMode);
    return ptParam;
}

// One picture's verdict: its file id when taken, else the recorder's code for it.
bool ReadSnap(const TXmlNode *ptParam, TNetSnapResult *ptResult)
{
    // An entry without a "result" attribute has no verdict, and the false returned here makes
    // ParseXmlSnap fail the whole answer.
    const char *pszResult = ApiAttr(ptParam, "result");
    if (pszResult == nullptr) {
        return false;
    }
    if (strcmp(pszResult, "ok") == 0) {
        // A picture reported "ok" but without a FileID still counts as taken, with file id 0. The
        // id is read as an unsigned 64-bit decimal.
        const TXmlNode *ptFile = ApiChild(ptParam, "FileID");
        ptResult->nErrCode = 0;
        ptResult->qwFileId = ptFile != nullptr ? strtoull(ptFile->value(), nullptr, 10) : 0;
        return true;
    }
    // Any result other than "ok" must bring an "errcode", or the entry is refused. On this path
    // qwFileId is not written, so it is meaningful only when nErrCode is 0.
    const char *pszCode = ApiAttr(ptParam, "errcode");
    if (pszCode == nullptr) {
        return false;
    }
    ptResult->nErrCode = atoi(pszCode);
    return true;
}

}  // namespace

const CApiWords kPicTypeWords(kPicTypes);

// The window and the channel request use the same path and the same root element; the SnapMode
// word in the body, "Window" or "PuChn", is what tells them apart.
const TApiOp kOpSnap = {"/nvrcgi/echo/Snapshot", "SnapEchoReq", MEMTYPE_1K,
                        "[BuildXmlSnap::rapidxml::print] /nvrcgi/echo/Snapshot/\n"};
const TApiOp kOpChnSnap = {"/nvrcgi/echo/Snapshot", "SnapEchoReq", MEMTYPE_1K,
                           "[BuildXmlChnSnap::rapidxml::print] /nvrcgi/echo/Snapshot\n"};
// The second field, which holds the request's root element in the other rows, is null here: this
// operation names none.
const TApiOp kOpGetSnapCfg = {"/nvrcgi/ais/GetSnapCfg", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetSnapCfg = {"/nvrcgi/ais/SetSnapCfg", "SetSnapCfgReq", MEMTYPE_1K,
                              "[BuildXml::rapidxml::print] /nvrcgi/ais/SetSnapCfg\n"};
const TApiOp kOpSeriesSnap = {"/nvrcgi/ais/SeriesSnap", "SeriesSnapReq", MEMTYPE_1K,
                              "[BuildXml::rapidxml::print] /nvrcgi/ais/SeriesSnap\n"};

// Asks for a picture of one window of a monitor output. An unknown output, or a known one without
// a path suffix, does not stop the build: the request then carries WinID without PortType and
// PortID.
int BuildXmlSnap(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eOutputType, u16 wGridId)
{
    const TLiveOutput *ptOutput = LiveOutput(eOutputType);
    return ApiBuild(kOpSnap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptParam = SnapParam(r, "Window");
        if (ptOutput != nullptr && ptOutput->pszSuffix != nullptr) {
            r.Raw(ptParam, "PortType", ptOutput->pszPortType);
            r.Int(ptParam, "PortID", ptOutput->nPort);
        }
        r.U32(ptParam, "WinID", wGridId);
        return true;
    });
}

// Asks for pictures of one channel. A null record gives 0; the channel and the number of pictures
// are sent as given, without a check.
int BuildXmlChnSnap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnSnapParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    const TNetChnSnapParam t = *ptParam;
    return ApiBuild(kOpChnSnap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptEntry = SnapParam(r, "PuChn");
        r.Int(ptEntry, "NvrChnID", t.nChnId);
        // Only the manual event has a word here. For another event SnapEvt is left out and the
        // request is still sent.
        if (t.eSnapEvt == NET_SNAPEVT_MANUAL) {
            r.Raw(ptEntry, "SnapEvt", "manual");
        }
        r.Int(ptEntry, "SnapNum", t.nSnapNum);
        return true;
    });
}

// On entry *pnNum is the room in ptResults, on success the number of results filled. It is
// overwritten before the entries are read, so after a failure in the middle it already holds the
// announced count while only the earlier results are filled; use both only when 1 is returned.
int ParseXmlSnap(char *pszAnswer, s32 *pnNum, TNetSnapResult *ptResults)
{
    return pnNum != nullptr && ptResults != nullptr && ApiParse(pszAnswer, "SnapEchoResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptList = ApiChild(ptRoot, "SnapList");
               // A list without any attribute cannot announce a count, so the answer fails here
               // with *pnNum unchanged.
               if (ApiFirstAttr(ptList) == nullptr) {
                   return false;
               }
               const u32 dwCount = ApiListCount(ptList);
               // The sign is tested first because the cast would turn a room of -1 into 4294967295
               // and let every count through. With room for 4 and a count of 5 the answer is
               // refused whole, not cut, and *pnNum stays 4.
               if (*pnNum < 0 || dwCount > static_cast<u32>(*pnNum)) {
                   return false;
               }
               *pnNum = static_cast<s32>(dwCount);
               // An answer of no picture may list no entry at all.
               const TXmlNode *ptParam = ApiChild(ptList, "SnapParam");
               // The announced count drives the loop: a count of 2 with one entry fails at i = 1,
               // and entries beyond the count are not read. The null test comes before the step to
               // the next sibling, so the step starts from a real entry.
               for (u32 i = 0; i < dwCount; ++i, ptParam = ApiNextSibling(ptParam, "SnapParam")) {
                   if (ptParam == nullptr || !ReadSnap(ptParam, &ptResults[i])) {
                       return false;
                   }
               }
               return true;
           });
}

// Succeeds once the answer parses with the expected root. The results of the two reads are not
// checked and the record is not cleared here, so a caller that must notice a missing value should
// preset the fields.
int ParseXmlGetSnapCfg(char *pszAnswer, TNetSnapCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetSnapCfgResp", [&](const TXmlNode *ptRoot) {
               XmlGetInt(ptRoot, "TimerInterval", &ptCfg->nTimerInterval);
               XmlGetInt(ptRoot, "SnapNum", &ptCfg->nSnapNum);
               return true;
           });
}

// Sends both settings on every call, so a caller changing one of them must also fill in the other,
// for instance from ParseXmlGetSnapCfg.
int BuildXmlSetSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSnapCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    const TNetSnapCfg t = *ptCfg;
    return ApiBuild(kOpSetSnapCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TimerInterval", t.nTimerInterval);
        r.Int(r.Root(), "SnapNum", t.nSnapNum);
        return true;
    });
}

// Requests a series snapshot of one encoder of a channel; ParseXmlSeriesSnap reads the id from the
// answer.
int BuildXmlSeriesSnap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSeriesSnapParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    // This is a reference, not a copy as in the other builders here: the caller's record must stay
    // unchanged until ApiBuild returns.
    const TNetSeriesSnapParam &t = *ptParam;
    return ApiBuild(kOpSeriesSnap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "ChnID", t.nChnId);
        r.Int(r.Root(), "EncID", t.nEncId);
        r.Word(r.Root(), "PicType", kPicTypeWords, t.ePicType);
        // The event name and description belong to manual snapshots alone; for the other picture
        // types the two texts in the record are ignored.
        if (t.ePicType == NET_PICTYPE_MANUAL_SNAP) {
            TXmlNode *ptDesc = r.Group(r.Group(r.Root(), "ManualSnap"), "DescInfo");
            r.Raw(ptDesc, "EventName", t.szEventName, sizeof(t.szEventName));
            r.Raw(ptDesc, "Desc", t.szDesc, sizeof(t.szDesc));
        }
        return true;
    });
}

// A return of 1 means the answer had the right root, not that it held an Id: the result of the
// read is ignored. Preset *pnId to a value that can be recognised if the difference matters.
int ParseXmlSeriesSnap(char *pszAnswer, s32 *pnId)
{
    return pnId != nullptr && ApiParse(pszAnswer, "SeriesSnapResp", [&](const TXmlNode *ptRoot) {
               XmlGetInt(ptRoot, "Id", pnId);
               return true;
           });
}
