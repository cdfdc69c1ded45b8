// Builders and parsers of the library import task.
#include "api/analysis/ctrlimportxml.h"

#include <stdlib.h>
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

const TApiWord kImportStates[] = {{IMPORTSTATE_IDLE, "idle"},         {IMPORTSTATE_PREPARING, "preparing"},
                                  {IMPORTSTATE_SENDING, "sending"},   {IMPORTSTATE_IMPORTING, "importing"},
                                  {IMPORTSTATE_DONE, "done"},         {IMPORTSTATE_DONE_ERR, "done_err"},
                                  {IMPORTSTATE_ERR, "err"},           {IMPORTSTATE_OVER_SUP_NUM, "over_sup_num"}};
const CApiWords kImportStateWords(kImportStates);

}  // namespace

const TApiOp kOpImportPrepare = {"/nvrcgi/ais/ImportCtrlLib/Prepare", "ImportCtrlLibPrepareReq", MEMTYPE_1K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/ais/ImportCtrlLib/Prepare\n"};
const TApiOp kOpImportSend = {"/nvrcgi/ais/ImportCtrlLib/SendData", "ImportCtrlLibSendDataReq",
                              NET_IMPORT_SEND_BLOCK_SIZE, nullptr};
const TApiOp kOpImportStart = {"/nvrcgi/ais/ImportCtrlLib/Start", "ImportCtrlLibStartReq", MEMTYPE_1K,
                               "[BuildXmlStartCtrlLibImport::rapidxml::print] /nvrcgi/ais/ImportCtrlLib/Start\n"};
const TApiOp kOpImportState = {"/nvrcgi/ais/ImportCtrlLib/State", nullptr, MEMTYPE_1K, nullptr};
// A page of 100 failed names (127 bytes each before the cut) does not fit 1 KB: the answer gets 40 KB.
const TApiOp kOpImportErrInfo = {"/nvrcgi/ais/ImportCtrlLib/ErrInfo", "ImportCtrlLibErrInfoReq", MEMTYPE_40K,
                                 nullptr};
const TApiOp kOpImportDestroy = {"/nvrcgi/ais/ImportCtrlLib/Destroy", nullptr, MEMTYPE_1K, nullptr};

int BuildXmlCtrlLibImportPrepare(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTotalSize)
{
    return ApiBuild(kOpImportPrepare, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        return r.U32(r.Root(), "TotalSize", dwTotalSize) != nullptr;
    });
}

int BuildXmlCtrlLibImportSend(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCtrlLibImportData *pt)
{
    if (pt == nullptr || pt->nDataLen < 0 || pt->nDataLen > NET_MAX_IMPORT_PIECE_LEN) {
        return 0;
    }
    // The Base64 text gets its own block, freed once the document is printed.
    char *pszWork = static_cast<char *>(ZeroMalloc(NET_IMPORT_SEND_BLOCK_SIZE));
    if (pszWork == nullptr) {
        return 0;
    }
    const int nOk = ApiBuild(kOpImportSend, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptRoot = r.Root();
        r.Raw(ptRoot, "FileName", pt->szFileName, sizeof(pt->szFileName));
        r.Int(ptRoot, "DataBeginPos", pt->nDataBeginPos);
        r.Base64In(ptRoot, "DataBuf", pt->pData, static_cast<size_t>(pt->nDataLen), pszWork,
                   NET_IMPORT_SEND_BLOCK_SIZE);
        r.Int(ptRoot, "DateLen", pt->nDataLen);
        return true;
    });
    free(pszWork);
    return nOk;
}

int BuildXmlStartCtrlLibImport(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCtrlLibImportStart *pt)
{
    return pt != nullptr && ApiBuild(kOpImportStart, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               r.Text(ptRoot, "LibName", pt->szLibName, sizeof(pt->szLibName));
               r.Word(ptRoot, "ClientType", kAnaBatchClientWords, AnaEnumBits(pt->eClientType));
               r.Raw(ptRoot, "GuiPath", pt->szGuiPath, sizeof(pt->szGuiPath));
               return true;
           });
}

int ParseXmlGetCtrlLibImportState(char *pszAnswer, TNetCtrlLibImportState *ptState)
{
    if (ptState == nullptr) {
        return 0;
    }
    memset(ptState, 0, sizeof(*ptState));
    return ApiParse(pszAnswer, "ImportCtrlLibStateResp", [&](const TXmlNode *ptRoot) {
        if (ApiChild(ptRoot, "State") == nullptr) {
            return false;
        }
        AnaGetEnum(ptRoot, "State", kImportStateWords, &ptState->eState);
        XmlGetU32(ptRoot, "TotalNum", &ptState->dwTotalNum);
        XmlGetU32(ptRoot, "CurIndex", &ptState->dwCurIndex);
        return true;
    });
}

int BuildXmlGetCtrlLibImportErrInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                    const TNetCtrlLibImportErrCond *ptCond)
{
    return ptCond != nullptr && ApiBuild(kOpImportErrInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.U32(r.Root(), "BeginIndex", ptCond->dwBeginIndex);
               r.U32(r.Root(), "NeedNum", ptCond->dwNeedNum);
               return true;
           });
}

int ParseXmlGetCtrlLibImportErrInfo(char *pszAnswer, TNetCtrlLibImportErrInfo *ptInfo)
{
    return ptInfo != nullptr && ApiParse(pszAnswer, "ImportCtrlLibErrInfoResp", [&](const TXmlNode *ptRoot) {
               return AnaReadErrNamePage(ptRoot, ptInfo, false);
           });
}
