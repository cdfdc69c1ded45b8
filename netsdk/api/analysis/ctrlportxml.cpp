// Builders and parsers of the library export task.
#include "api/analysis/ctrlportxml.h"

#include <stdio.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// The Prepare builder turns eExportType into one of these texts. Of the two codes,
// CTRLLIBEXPORT_PART is also the one that makes the builder add a KeyList, so a new type needs a
// decision there as well as a row here.
const TApiWord kExportTypes[] = {{CTRLLIBEXPORT_WHOLE, "whole"}, {CTRLLIBEXPORT_PART, "part"}};
const CApiWords kExportTypeWords(kExportTypes);

// Read in the answer direction: ParseXmlGetCtrlLibExportState looks the received State text up
// here to get its code.
const TApiWord kExportStates[] = {{EXPORTSTATE_IDLE, "idle"},
                                  {EXPORTSTATE_CREAT_FILE, "creat_file"},
                                  {EXPORTSTATE_CREAT_FILE_DONE, "creat_file_done"},
                                  {EXPORTSTATE_EXPORTING, "exporting"},
                                  {EXPORTSTATE_DONE, "done"},
                                  {EXPORTSTATE_ERR, "err"}};
const CApiWords kExportStateWords(kExportStates);

const char kPreparePrintFail[] = "[BuildXml::rapidxml::print] /nvrcgi/ais/ExportCtrlLib/Prepare\n";

// The keys as "k1,k2,...": at most 36 of them, 11 characters each with the comma.
void KeyList(const TNetCtrlLibExportCfg *ptCfg, char (&achOut)[NET_MAX_EXPORT_KEY_NUM * 11 + 1])
{
    // nLen is both the text length so far and the next write offset. A u32 prints as at most 10
    // digits, so with the comma 36 keys need at most 36 * 11 = 396 characters, and the extra byte
    // takes the terminator. Within that bound snprintf never cuts, so its return value can be
    // added as it is. Keys 7 and 12 give "7" (nLen 1), then ",12" (nLen 4): "7,12".
    size_t nLen = 0;
    // Terminated up front, so a count of zero yields an empty string instead of whatever was on
    // the caller's stack.
    achOut[0] = '\0';
    const u32 dwNum = AnaHeld(ptCfg->nKeyNum, NET_MAX_EXPORT_KEY_NUM);
    for (u32 i = 0; i < dwNum; i++) {
        nLen += snprintf(achOut + nLen, sizeof(achOut) - nLen, i == 0 ? "%u" : ",%u", ptCfg->adwPrimaryKey[i]);
    }
}

// The file list: from the first "File" on, every following child is one entry whatever its name.
bool ReadFileList(const TXmlNode *ptRoot, TNetCtrlLibExportFileList *ptList)
{
    const TXmlNode *ptFiles = ApiChild(ptRoot, "FileList");
    if (ptFiles == nullptr) {
        return false;
    }
    // Reset only once FileList is known to exist: an answer without it returns false and leaves
    // the old count in place.
    ptList->nNum = 0;
    u32 dwRead = 0;
    return ApiReadSiblings(ApiChild(ptFiles, "File"), nullptr, NET_MAX_EXPORT_FILE_NUM, &dwRead,
                           [&](const TXmlNode *ptFile, u32 i) {
                               // The result is not checked, so an entry without a Name still takes
                               // its slot and is counted. The index of a name therefore matches
                               // the position of its entry in the answer.
                               ApiGetRawText(ptFile, "Name", ptList->aszFileName[i], sizeof(ptList->aszFileName[i]));
                               ptList->nNum++;
                               return true;
                           });
}

int BuildFileNameReq(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszFileName)
{
    // A null file name short-circuits to 0 before the request is started. Both temp-file builders
    // come through here and differ only in the operation they pass.
    return pszFileName != nullptr && ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               // The file name is the whole body, so failing to add it fails the build.
               return r.Raw(r.Root(), "FileName", pszFileName) != nullptr;
           });
}

}  // namespace

// A full request (96-byte name, 511-byte path, 36 keys) passes 1 KB, so both forms get 4 KB.
const TApiOp kOpExportPrepare = {"/nvrcgi/ais/ExportCtrlLib/Prepare", "ExportCtrlLibPrepareReq", MEMTYPE_4K,
                                 kPreparePrintFail};
// Holds the same values as kOpExportPrepare. Both go through BuildXmlCtrlLibExportPrepare; the
// difference lies in which parser reads the answer.
const TApiOp kOpExportPrepareEx = {"/nvrcgi/ais/ExportCtrlLib/Prepare", "ExportCtrlLibPrepareReq", MEMTYPE_4K,
                                   kPreparePrintFail};
const TApiOp kOpExportCreateTempFile = {
    "/nvrcgi/ais/ExportCtrlLib/CreateTempFile", "ExportCtrlLibCreateTempFileReq", MEMTYPE_1K,
    "[BuildXmlCreateTempFile::rapidxml::print] /nvrcgi/ais/ExportCtrlLib/CreateTempFile\n"};
const TApiOp kOpExportDelTempFile = {
    "/nvrcgi/ais/ExportCtrlLib/DeleteTempFile", "ExportCtrlLibDeleteTempFileReq", MEMTYPE_1K,
    "[BuildXmlDelTempFile::rapidxml::print] /nvrcgi/ais/ExportCtrlLib/DeleteTempFile\n"};
// No request root is named, as the request has no body of its own. The answer does: it carries the
// file list that ParseXmlCtrlLibExportCreateFile reads.
const TApiOp kOpExportCreateFile = {"/nvrcgi/ais/ExportCtrlLib/CreateFile", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpExportState = {"/nvrcgi/ais/ExportCtrlLib/State", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpExportDestroy = {"/nvrcgi/ais/ExportCtrlLib/Destroy", nullptr, MEMTYPE_1K, nullptr};

int BuildXmlCtrlLibExportPrepare(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetCtrlLibExportCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               r.Text(ptRoot, "LibName", ptCfg->szLibName, sizeof(ptCfg->szLibName));
               // Taken once, so the Type word and the KeyList decision below rest on the same
               // value.
               const u32 dwType = AnaEnumBits(ptCfg->eExportType);
               r.Word(ptRoot, "Type", kExportTypeWords, dwType);
               // For a whole-library export the keys are left out, even when nKeyNum is not zero.
               if (dwType == CTRLLIBEXPORT_PART) {
                   // The size must stay equal to the array reference KeyList takes; a different
                   // one does not compile.
                   char achKeys[NET_MAX_EXPORT_KEY_NUM * 11 + 1];
                   KeyList(ptCfg, achKeys);
                   r.Raw(ptRoot, "KeyList", achKeys);
               }
               r.Word(ptRoot, "ClientType", kAnaBatchClientWords, AnaEnumBits(ptCfg->eClientType));
               r.Raw(ptRoot, "GuiExportPath", ptCfg->szGuiExportPath, sizeof(ptCfg->szGuiExportPath));
               return true;
           });
}

int ParseXmlCtrlLibExportPrepare(char *pszAnswer, u32 *pdwNeedSpace)
{
    return pdwNeedSpace != nullptr && ApiParse(pszAnswer, "ExportCtrlLibPrepareResp", [&](const TXmlNode *ptRoot) {
               // The result is not checked: a return of 1 means the answer was accepted, not that
               // NeedSpace was in it.
               XmlGetU32(ptRoot, "NeedSpace", pdwNeedSpace);
               return true;
           });
}

int ParseXmlCtrlLibExportPrepareEx(char *pszAnswer, TNetCtrlLibExportPrepareInfo *ptInfo)
{
    return ptInfo != nullptr && ApiParse(pszAnswer, "ExportCtrlLibPrepareResp", [&](const TXmlNode *ptRoot) {
               XmlGetU32(ptRoot, "NeedSpace", &ptInfo->dwNeedSpace);
               // Here the file list decides success. NeedSpace is read first, so it stays in the
               // record even when the list is missing.
               return ReadFileList(ptRoot, &ptInfo->tFileList);
           });
}

int BuildXmlCreateTempFile(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszFileName)
{
    return BuildFileNameReq(kOpExportCreateTempFile, pszAuthInfo, pszBuf, nBufLen, pszFileName);
}

int BuildXmlDelTempFile(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszFileName)
{
    return BuildFileNameReq(kOpExportDelTempFile, pszAuthInfo, pszBuf, nBufLen, pszFileName);
}

int ParseXmlCtrlLibExportCreateFile(char *pszAnswer, TNetCtrlLibExportFileList *ptList)
{
    return ptList != nullptr && ApiParse(pszAnswer, "ExportCtrlLibCreateFileResp", [&](const TXmlNode *ptRoot) {
               return ReadFileList(ptRoot, ptList);
           });
}

int ParseXmlGetCtrlLibExportState(char *pszAnswer, ENetCtrlLibExportState *peState)
{
    return peState != nullptr && ApiParse(pszAnswer, "ExportCtrlLibStateResp", [&](const TXmlNode *ptRoot) {
               // Presence is tested separately because the result of AnaGetEnum below is not used;
               // without this test an answer lacking State would be reported as read.
               if (ApiChild(ptRoot, "State") == nullptr) {
                   return false;
               }
               AnaGetEnum(ptRoot, "State", kExportStateWords, peState);
               return true;
           });
}
