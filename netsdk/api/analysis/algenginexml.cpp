// Engine tasks and big-data settings on the wire.
#include "api/analysis/algenginexml.h"

#include <string>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/analysis/detectxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Builds and reads the messages that load and unload analysis engines, and those that get and set
// each channel's big-data settings. Loading and unloading work as tasks: the create answer yields
// a TaskId through ParseXmlAlgEngineTaskId, and the upload, progress and destroy requests carry
// it. For the settings, PutUploads and ReadUploads mirror each other for four kinds of data. The
// getter can cover several channels, while the setter sends one. Parsers here do not clear the
// caller's record.
const char kUploadPath[] = "/nvrcgi/ais/LoadAlgEngine/Upload";

// NotUseMobileNet and the UploadList of one kind of data.
void PutUploads(CApiReq &r, TXmlNode *ptParent, u32 bNotUseMobileNet, s32 nUploadNum, const TNetVAPUpload *atUpload)
{
    r.Flag(ptParent, "NotUseMobileNet", bNotUseMobileNet);
    // The held count is used both for the announced number and for the loop, so the two agree even
    // when the record's count is out of range.
    const u32 dwUploads = AnaHeld(nUploadNum, NET_MAX_VAP_UPLOAD_NUM);
    TXmlNode *ptList = r.List(ptParent, "UploadList", static_cast<s32>(dwUploads));
    for (u32 i = 0; i < dwUploads; i++) {
        TXmlNode *ptUp = r.Group(ptList, "Upload");
        r.Flag(ptUp, "Enable", atUpload[i].bEnable);
        r.Word(ptUp, "Mode", kAnaUploadTypeWords, AnaEnumBits(atUpload[i].eMode));
    }
}

bool ReadUploads(const TXmlNode *ptParent, u32 *pbNotUseMobileNet, s32 *pnUploadNum, TNetVAPUpload *atUpload)
{
    // Refusing a missing parent here lets ReadChannel pass on the result of ApiChild untested.
    if (ptParent == nullptr) {
        return false;
    }
    ApiGetFlag(ptParent, "NotUseMobileNet", pbNotUseMobileNet);
    return AnaReadNumList(ApiChild(ptParent, "UploadList"), "Upload", NET_MAX_VAP_UPLOAD_NUM, pnUploadNum,
                          [&](const TXmlNode *ptUp, u32 i) {
                              ApiGetFlag(ptUp, "Enable", &atUpload[i].bEnable);
                              // The mode decides about the entry: if AnaGetEnum cannot read it,
                              // the upload is refused, and with it the answer. The Enable flag
                              // above is not checked.
                              return AnaGetEnum(ptUp, "Mode", kAnaUploadTypeWords, &atUpload[i].eMode);
                          });
}

bool ReadChannel(const TXmlNode *ptChn, TNetAisVAPDataCfg *pt)
{
    // Without its channel number the settings could not be matched to anything, so the entry is
    // refused before the rest is read.
    if (!ApiAttrInt(ptChn, "chnid", &pt->nChnId)) {
        return false;
    }
    TNetVAPEventVideo &tEvent = pt->tEventVideo;
    const TXmlNode *ptEvent = ApiChild(ptChn, "EventVideo");
    // The order is needed: ReadUploads refuses a missing EventVideo, so EventList is looked up
    // only under an element that exists.
    if (!ReadUploads(ptEvent, &tEvent.bNotUseMobileNet, &tEvent.nUploadNum, tEvent.atUpload) ||
        !AnaReadNumList(ApiChild(ptEvent, "EventList"), "Event", NET_MAX_VAP_EVENT_NUM, &tEvent.nEventNum,
                        [&](const TXmlNode *ptName, u32 i) {
                            ApiGetRawText(ptName, "Name", tEvent.aszEventName[i], sizeof(tEvent.aszEventName[i]));
                            return true;
                        })) {
        return false;
    }
    // The pointers lead into *pt, so the loop fills the record itself. All three kinds are
    // required, and the first one missing ends the channel.
    const struct {
        const char *pszName;
        TNetVAPUploadCfg *pt;
    } kCommon[] = {
        {"CommonVideo", &pt->tCommonVideo}, {"CommonAudio", &pt->tCommonAudio}, {"CommonPic", &pt->tCommonPic}};
    for (const auto &tKind : kCommon) {
        if (!ReadUploads(ApiChild(ptChn, tKind.pszName), &tKind.pt->bNotUseMobileNet, &tKind.pt->nUploadNum,
                         tKind.pt->atUpload)) {
            return false;
        }
    }
    // GuardTime is required as well. It is read last, so the uploads and events are already stored
    // when it fails.
    const TXmlNode *ptGuard = ApiChild(ptChn, "GuardTime");
    return ptGuard != nullptr && AnaReadTimeList(ptGuard, &pt->tGuardTime);
}

}  // namespace

const TApiOp kOpGetAlgEngineList = {"/nvrcgi/ais/GetAlgEngineList", nullptr, MEMTYPE_8K, nullptr};
// Path and request name are spelled Creat on the wire although the constant says Create; changing
// the strings would change the protocol.
const TApiOp kOpLoadAlgEngineCreate = {"/nvrcgi/ais/LoadAlgEngine/Creat", "LoadAlgEngineCreatReq", MEMTYPE_1K,
                                       "[BuildXmlGetCtrlLibCap::rapidxml::print] /nvrcgi/ais/LoadAlgEngine/Creat\n"};
const TApiOp kOpLoadAlgEngineDestroy = {
    "/nvrcgi/ais/LoadAlgEngine/Destroy", "LoadAlgEngineDestroyReq", MEMTYPE_1K,
    "[BuildXmlDestroyLoadAlgEngineTask::rapidxml::print] /nvrcgi/ais/LoadAlgEngine/Destroy\n"};
const TApiOp kOpUnloadAlgEngineCreate = {
    "/nvrcgi/ais/UnloadAlgEngine/Creat", "UnloadAlgEngineCreatReq", MEMTYPE_1K,
    "[BuildXmlCreateUnloadAlgEngineTask::rapidxml::print] /nvrcgi/ais/UnloadAlgEngine/Creat\n"};
const TApiOp kOpUnloadAlgEngineProgress = {
    "/nvrcgi/ais/UnloadAlgEngine/Progress", "UnloadAlgEngineProgressReq", MEMTYPE_1K,
    "[BuildXmlGetUnloadAlgEngineProgress::rapidxml::print] /nvrcgi/ais/UnloadAlgEngine/Progress\n"};
const TApiOp kOpUnloadAlgEngineDestroy = {
    "/nvrcgi/ais/UnloadAlgEngine/Destroy", "UnloadAlgEngineDestroyReq", MEMTYPE_1K,
    "[BuildXmlDestroyUnloadAlgEngineTask::rapidxml::print] /nvrcgi/ais/UnloadAlgEngine/Destroy\n"};
// The wire calls these settings BigData, while the types and functions here call the same thing
// VAPData.
const TApiOp kOpGetVAPDataCfg = {"/nvrcgi/ais/GetBigDataCfg", "GetAisBigDataCfgReq", MEMTYPE_8K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/ais/GetBigDataCfg\n"};
const TApiOp kOpSetVAPDataCfg = {"/nvrcgi/ais/SetBigDataCfg", "SetAisBigDataCfgReq", MEMTYPE_8K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/ais/SetBigDataCfg\n"};

TApiOp AlgEngineUploadOp(s32 nDataLen)
{
    // The length is held to 0..kAlgEngineMaxChunk before the cast, since a negative one would
    // become a huge unsigned size. The buffer then gets two bytes per data byte plus 1024. For
    // 3000 bytes, if the limit allows them, that is 7024, of which base64 text takes 4000, and the
    // rest is left for the envelope.
    const s32 nLen = nDataLen < 0 ? 0 : nDataLen > kAlgEngineMaxChunk ? kAlgEngineMaxChunk : nDataLen;
    return {kUploadPath, "LoadAlgEngineUploadReq", static_cast<u32>(nLen) * 2 + 1024,
            "[BuildXml::rapidxml::print] /nvrcgi/ais/LoadAlgEngine/Upload\n"};
}

int ParseXmlGetAlgEngineList(char *pszAnswer, TNetAlgEngineList *pt)
{
    // A null record gives 0 without the answer being parsed. Since nothing is cleared, values that
    // the answer lacks keep what the caller put there.
    return pt != nullptr && ApiParse(pszAnswer, "GetAlgEngineListResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptList = ApiChild(ptRoot, "AlgEngineList");
               s32 nAnnounced = 0;
               if (ptList == nullptr || !AnaFirstAttrNum(ptList, &nAnnounced)) {
                   return false;
               }
               // Entries are taken from the list's first child on, without asking for an element
               // name.
               return AnaReadCounted(ApiFirstChild(ptList), nAnnounced, NET_MAX_ALG_ENGINE_NUM, &pt->nNum,
                                     [&](const TXmlNode *ptEngine, u32 i) {
                                         TNetAlgEngineInfo &t = pt->atAlgEngine[i];
                                         // A name that cannot be read or converted is emptied and
                                         // the engine is kept, so one bad name does not cost the
                                         // caller the whole list.
                                         if (!ApiGetTextCut(ptEngine, "Name", t.szName, sizeof(t.szName),
                                                            CHARCONV_FAIL_KEEP, sizeof(t.szName) - 1)) {
                                             t.szName[0] = '\0';
                                         }
                                         XmlGetU32(ptEngine, "Size", &t.dwSize);
                                         AnaGetBits(ptEngine, "SupptType", kAnaEngineWords, &t.dwSupptType);
                                         return true;
                                     });
           });
}

int BuildXmlLoadAlgEngineCreate(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwSize)
{
    return ApiBuild(kOpLoadAlgEngineCreate, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.U32(r.Root(), "Size", dwSize);
        return true;
    });
}

// Pass the operation that AlgEngineUploadOp returns for the same nDataLen, because its buffer size
// is worked out from that chunk.
int BuildXmlUploadAlgEngine(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                            const char *pData, s32 nDataLen)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskId", nTaskId);
        if (pData != nullptr) {
            // A negative length is encoded as 0 bytes, because the cast to size_t would make it
            // enormous. With a null pData the element is left out altogether.
            r.Base64(r.Root(), "DataBuf", pData, nDataLen > 0 ? static_cast<size_t>(nDataLen) : 0);
        }
        // The wire name is DateLen, and it carries the length of the raw data, not of its base64
        // text.
        r.Int(r.Root(), "DateLen", nDataLen);
        return true;
    });
}

// Serves the operations that need nothing but a task id: destroying either kind of task and asking
// for the progress of an unload. tOp alone decides which one is sent.
int BuildXmlAlgEngineTask(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskId", nTaskId);
        return true;
    });
}

int BuildXmlUnloadAlgEngineCreate(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszName)
{
    return ApiBuild(kOpUnloadAlgEngineCreate, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "Name", pszName);
        return true;
    });
}

// The root name is a parameter so that different create answers can share this parser. An answer
// without TaskId still returns 1 and leaves *pnTaskId as it was, so preset it.
int ParseXmlAlgEngineTaskId(char *pszAnswer, const char *pszRoot, s32 *pnTaskId)
{
    return pnTaskId != nullptr && ApiParse(pszAnswer, pszRoot, [&](const TXmlNode *ptRoot) {
               XmlGetInt(ptRoot, "TaskId", pnTaskId);
               return true;
           });
}

int ParseXmlUnloadAlgEngineProgress(char *pszAnswer, u32 *pbFinish)
{
    return pbFinish != nullptr && ApiParse(pszAnswer, "UnloadAlgEngineProgressResp", [&](const TXmlNode *ptRoot) {
               ApiGetFlag(ptRoot, "Finish", pbFinish);
               return true;
           });
}

int BuildXmlGetVAPDataCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAisVAPDataQuery &tQuery)
{
    std::string strChns;
    for (u32 i = 0; i < AnaHeld(tQuery.nChnNum, NET_MAX_VAP_CHN_NUM); i++) {
        // Joins the ids with commas and puts none before the first: 1, 4 and 7 become "1,4,7". No
        // channels give an empty text, and duplicates are kept.
        strChns += (i == 0 ? "" : ",") + std::to_string(tQuery.anChnId[i]);
    }
    return ApiBuild(kOpGetVAPDataCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "NvrChnIDs", strChns.c_str());
        // The mask states whether the guard times are wanted; it is the only group this request
        // names.
        r.Flag(r.Group(r.Root(), "NeedMask"), "GuardTime", tQuery.bGuardTime);
        return true;
    });
}

int ParseXmlGetVAPDataCfg(char *pszAnswer, TNetAisVAPDataCfgList *pt)
{
    return pt != nullptr && ApiParse(pszAnswer, "GetAisBigDataCfgResp", [&](const TXmlNode *ptRoot) {
               return AnaReadNumList(ApiChild(ptRoot, "ChnList"), "Chn", NET_MAX_VAP_CHN_NUM, &pt->nNum,
                                     [&](const TXmlNode *ptChn, u32 i) {
                                         // A single refused channel makes the whole answer
                                         // unusable, although the channels before it are already
                                         // in the record.
                                         return ReadChannel(ptChn, &pt->atVAPDataCfg[i]);
                                     });
           });
}

int BuildXmlSetVAPDataCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAisVAPDataCfg &t)
{
    return ApiBuild(kOpSetVAPDataCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The list announces exactly one channel, so changing several takes one request for each.
        TXmlNode *ptChn = r.Group(r.List(r.Root(), "ChnList", 1), "Chn");
        r.Attr(ptChn, "chnid", t.nChnId);
        const TNetVAPEventVideo &tEvent = t.tEventVideo;
        TXmlNode *ptEvent = r.Group(ptChn, "EventVideo");
        PutUploads(r, ptEvent, tEvent.bNotUseMobileNet, tEvent.nUploadNum, tEvent.atUpload);
        const u32 dwEvents = AnaHeld(tEvent.nEventNum, NET_MAX_VAP_EVENT_NUM);
        TXmlNode *ptEvents = r.List(ptEvent, "EventList", static_cast<s32>(dwEvents));
        for (u32 i = 0; i < dwEvents; i++) {
            r.Raw(r.Group(ptEvents, "Event"), "Name", tEvent.aszEventName[i], sizeof(tEvent.aszEventName[i]) - 1);
        }
        // The references avoid copying the three records. Names must stay the same as in
        // ReadChannel, or settings written here would not be read back.
        const struct {
            const char *pszName;
            const TNetVAPUploadCfg &t;
        } kCommon[] = {{"CommonVideo", t.tCommonVideo}, {"CommonAudio", t.tCommonAudio}, {"CommonPic", t.tCommonPic}};
        for (const auto &tKind : kCommon) {
            PutUploads(r, r.Group(ptChn, tKind.pszName), tKind.t.bNotUseMobileNet, tKind.t.nUploadNum,
                       tKind.t.atUpload);
        }
        // The builder's success hangs on this last step: if the time list cannot be written, the
        // lambda reports failure for the whole message.
        return AnaPutTimeList(r, r.Group(ptChn, "GuardTime"), t.tGuardTime);
    });
}
