// The car snapshot combination, the small-video settings and the plate export.
#include "api/analysis/carexportxml.h"

#include "api/analysis/anaread.h"
#include "api/analysis/searchxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Describes the requests for car snapshot combinations, small-video settings and plate export, and
// converts between their messages and the caller's records. Each builder gives ApiBuild an
// operation and a callback that adds elements under the request root; each parser gives ApiParse
// the expected answer root and a callback that copies children out. A plate export spans three
// operations: the create answer brings a file name, the state answer tells the progress, and a
// destroy operation belongs to the same task.
const TApiOp kOpCarSnapCombination = {"/nvrcgi/ais/CarSnapCombination", "CarSnapCombinationReq", MEMTYPE_8K,
                                      "[BuildXml::rapidxml::print] /nvrcgi/ais/CarSnapCombination\n"};
// The request root and the print text are null, as in the state and destroy operations below: no
// builder here uses these three.
const TApiOp kOpGetSmallVideo = {"/nvrcgi/ais/GetSmallVideo", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpCreateCarPlateExport = {"/nvrcgi/ais/ExportPlateNum/CreateFile", "ExportPlateNumCreateFileReq",
                                        MEMTYPE_1K,
                                        "[BuildXml::rapidxml::print] /nvrcgi/ais/ExportPlateNum/CreateFile\n"};
const TApiOp kOpGetCarPlateExportState = {"/nvrcgi/ais/ExportPlateNum/State", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpDestroyCarPlateExport = {"/nvrcgi/ais/ExportPlateNum/Destroy", nullptr, MEMTYPE_1K, nullptr};

namespace {

// "creat_file" begins "creat_file_done" and "done" ends it, so the state has to be matched as a
// whole word.
const TApiWord kPlateExportW[] = {{PLATEEXPORT_IDLE, "idle"},
                                  {PLATEEXPORT_CREAT_FILE, "creat_file"},
                                  {PLATEEXPORT_CREAT_FILE_DONE, "creat_file_done"},
                                  {PLATEEXPORT_EXPORTING, "exporting"},
                                  {PLATEEXPORT_DONE, "done"},
                                  {PLATEEXPORT_ERR, "err"}};
const CApiWords kPlateExportWords(kPlateExportW);

// The channel list text of the export holds at most 511 characters.
const size_t kExportChnText = 511;

}  // namespace

int BuildXmlCarSnapCombination(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarSnapCombination *pt)
{
    return ApiBuild(kOpCarSnapCombination, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "ChnId", pt->nChnId);
        r.Raw(r.Root(), "SceneAddress", pt->szSceneAddress, sizeof(pt->szSceneAddress) - 1);
        r.Raw(r.Root(), "Direction", pt->szDirection, sizeof(pt->szDirection) - 1);
        r.Raw(r.Root(), "CarNumber", pt->szCarNumber, sizeof(pt->szCarNumber) - 1);
        r.Int(r.Root(), "IllegalCode", pt->nIllegalCode);
        r.Int(r.Root(), "LaneNum", pt->nLaneNum);
        // Capped once and used for both the announced count and the loop, so the two agree and the
        // loop stays within NET_MAX_COMBINATION_PIC_NUM file ids.
        const s32 nNum = pt->nPicNum < NET_MAX_COMBINATION_PIC_NUM ? pt->nPicNum : NET_MAX_COMBINATION_PIC_NUM;
        TXmlNode *ptList = r.List(r.Root(), "CarPicInfoList", nNum);
        for (s32 i = 0; i < nNum; i++) {
            // Each pass opens a CarPicInfo group of its own, so every file id sits in a separate
            // entry.
            r.U64(r.Group(ptList, "CarPicInfo"), "FileId", pt->aqwFileId[i]);
        }
        return true;
    });
}

// The results of both reads are ignored, so an answer lacking StartPreTime or Duration still
// succeeds and leaves that field alone; a caller that cares presets them.
int ParseXmlGetSmallVideo(char *pszAnswer, TNetSmallVideoParam *ptParam)
{
    return ApiParse(pszAnswer, "GetSmallVideoResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "StartPreTime", &ptParam->nStartPreTime);
        XmlGetInt(ptRoot, "Duration", &ptParam->nDuration);
        return true;
    });
}

int BuildXmlCreateCarPlateExport(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarPlateExportCfg *pt)
{
    return ApiBuild(kOpCreateCarPlateExport, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // "all" takes the place of the channel list, and nChnNum and anChnId are then not read.
        if (pt->bAllChn != 0) {
            r.Raw(r.Root(), "NvrChnIDs", "all");
        } else {
            AnaChnIds(r, pt->nChnNum, pt->anChnId, kExportChnText);
        }
        r.Raw(r.Root(), "StartTime", pt->szStartTime, sizeof(pt->szStartTime) - 1);
        r.Raw(r.Root(), "EndTime", pt->szEndTime, sizeof(pt->szEndTime) - 1);
        return true;
    });
}

// pszFileName must have room for NET_PLATE_EXPORT_FILE_NAME_LEN bytes, since that constant is
// passed as its size. A missing FileName does not fail the call.
int ParseXmlCreateCarPlateExport(char *pszAnswer, char *pszFileName)
{
    return ApiParse(pszAnswer, "ExportPlateNumCreateFileResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "FileName", pszFileName, NET_PLATE_EXPORT_FILE_NAME_LEN);
        return true;
    });
}

// An unknown or missing State leaves *peState as it was and the call still succeeds. The caller
// should set a starting value, or an old state may pass for a new one.
int ParseXmlGetCarPlateExportState(char *pszAnswer, ENetPlateExportState *peState)
{
    return ApiParse(pszAnswer, "ExportPlateNumStateResp", [&](const TXmlNode *ptRoot) {
        AnaGetEnum(ptRoot, "State", kPlateExportWords, peState);
        return true;
    });
}
