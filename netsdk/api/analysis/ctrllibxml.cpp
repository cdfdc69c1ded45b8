// Builders and parsers of the library calls and their edit tasks.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/analysis/ctrllibxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// A count held by the record's slots: what a request may send of nNum.
u32 LabelSlots(s32 nNum) { return nNum < 0 ? 0 : (nNum > NET_MAX_LABEL_NUM ? NET_MAX_LABEL_NUM : nNum); }

// The count a list announces in its first attribute (0 without one).
s32 FirstAttrCount(const TXmlNode *ptNode)
{
    // Preset because the result of AnaFirstAttrNum is ignored. The attribute is found by its
    // position, so a list whose count is not its first attribute would be misread.
    s32 nCount = 0;
    AnaFirstAttrNum(ptNode, &nCount);
    return nCount;
}

bool ReadLibLabels(const TXmlNode *ptLib, TNetCtrlLibInfo *ptInfo)
{
    const TXmlNode *ptList = ApiChild(ptLib, "UsrDefineLabelList");
    // Labels are stored in the order in which they arrive: the first child goes to atLabel[0], and
    // an Index element inside a label is not looked at.
    return AnaReadCounted(ApiFirstChild(ptList), FirstAttrCount(ptList), NET_MAX_LABEL_NUM, &ptInfo->nLabelNum,
                          [&](const TXmlNode *ptLabel, u32 i) {
                              TNetLabelInfo &tLabel = ptInfo->atLabel[i];
                              ApiGetFlag(ptLabel, "Enable", &tLabel.bEnable);
                              ApiGetTextCut(ptLabel, "LabelName", tLabel.szLabelName, sizeof(tLabel.szLabelName),
                                            CHARCONV_FAIL_KEEP);
                              return true;
                          });
}

bool ReadLib(const TXmlNode *ptLib, TNetCtrlLibInfo *ptInfo)
{
    ApiGetTextCut(ptLib, "LibName", ptInfo->szLibName, sizeof(ptInfo->szLibName), CHARCONV_FAIL_KEEP);
    AnaGetEnum(ptLib, "LibType", kAnaCtrlLibTypeWords, &ptInfo->eLibType);
    XmlGetU32(ptLib, "Number", &ptInfo->dwNumber);
    CtrlLibRawText(ptLib, "CompareAlg", ptInfo->szCompareAlg, sizeof(ptInfo->szCompareAlg));
    // A failure here ends the library early: the fields above are already written, while the
    // creator, its time and EgiErrNum keep what the record held.
    if (!ReadLibLabels(ptLib, ptInfo)) {
        return false;
    }
    ApiGetTextCut(ptLib, "Creater", ptInfo->szCreater, sizeof(ptInfo->szCreater), CHARCONV_FAIL_KEEP);
    CtrlLibRawText(ptLib, "CreaterUtcTime", ptInfo->szCreaterUtcTime, sizeof(ptInfo->szCreaterUtcTime));
    XmlGetU32(ptLib, "EgiErrNum", &ptInfo->dwEgiErrNum);
    return true;
}

}  // namespace

void CtrlLibRawText(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    // The size test keeps nFieldSize - 1 from wrapping to a huge limit for a field of no bytes.
    if (ptChild != nullptr && nFieldSize > 0) {
        // One byte is held back for the terminator, and a character that would be split is left
        // out whole. In an 8-byte field at most 7 bytes are usable, so a text of three 3-byte
        // characters keeps two of them, 6 bytes, with the terminator at index 6.
        const size_t nLen = ApiUtf8Cut(ptChild->value(), ptChild->value_size(), nFieldSize - 1);
        memcpy(pszField, ptChild->value(), nLen);
        pszField[nLen] = '\0';
    }
}

const TApiOp kOpGetCtrlLibList = {"/nvrcgi/ais/GetCtrlLibInfo", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpCreateCtrlLib = {"/nvrcgi/ais/CreateCtrlLib", "CreateCtrlLibReq", MEMTYPE_1K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/ais/CreateCtrlLib\n"};
const TApiOp kOpDelCtrlLib = {"/nvrcgi/ais/DeleteCtrlLib", "DeleteCtrlLibReq", MEMTYPE_1K,
                              "[BuildXmlDelCtrlLib::rapidxml::print] /nvrcgi/ais/DeleteCtrlLib\n"};
// "Creat" is the spelling of the path and the request's root, and ParseXmlCreateEditCtrlLibTask
// expects it in the answer's root too; correcting it in one place would break the match.
const TApiOp kOpCreateEditCtrlLibTask = {"/nvrcgi/ais/EditCtrlLib/Creat", "EditCtrlLibCreatReq", MEMTYPE_4K,
                                         "[BuildXml::rapidxml::print] /nvrcgi/ais/EditCtrlLib/Creat\n"};
const TApiOp kOpGetEditCtrlLibState = {
    "/nvrcgi/ais/EditCtrlLib/Progress", "EditCtrlLibProgressReq", MEMTYPE_1K,
    "[BuildXmlGetEditCtrlLibState::rapidxml::print] /nvrcgi/ais/EditCtrlLib/Progress\n"};
const TApiOp kOpDestroyEditCtrlLibTask = {
    "/nvrcgi/ais/EditCtrlLib/Destroy", "EditCtrlLibDestroyReq", MEMTYPE_1K,
    "[BuildXmlDestroyEditCtrlLibTask::rapidxml::print] /nvrcgi/ais/EditCtrlLib/Destroy\n"};


int BuildXmlCtrlLib(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszSrcLibName,
                    const TNetCtrlLibInfo *ptInfo)
{
    // Both requests describe a library in the same way, so one builder serves them. The null test
    // on pszSrcLibName picks the operation here and decides below whether SrcLibName is written;
    // the two tests must agree.
    const TApiOp &tOp = pszSrcLibName != nullptr ? kOpCreateEditCtrlLibTask : kOpCreateCtrlLib;
    return ptInfo != nullptr && ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               if (pszSrcLibName != nullptr) {
                   r.Text(ptRoot, "SrcLibName", pszSrcLibName);
               }
               r.Text(ptRoot, "LibName", ptInfo->szLibName, sizeof(ptInfo->szLibName));
               r.Word(ptRoot, "LibType", kAnaCtrlLibTypeWords, ptInfo->eLibType);
               r.Raw(ptRoot, "CompareAlg", ptInfo->szCompareAlg, sizeof(ptInfo->szCompareAlg));
               // The list element is created even when there are no labels, so the request then
               // carries it empty.
               TXmlNode *ptList = r.Group(ptRoot, "UsrDefineLabelList");
               // The count comes from the caller and is held to the array: -1 becomes 0, and
               // anything above NET_MAX_LABEL_NUM becomes that maximum. Cast to u32 unchecked, a
               // negative count would run the loop far past atLabel.
               const u32 dwSlots = LabelSlots(ptInfo->nLabelNum);
               for (u32 i = 0; i < dwSlots; i++) {
                   const TNetLabelInfo &tLabel = ptInfo->atLabel[i];
                   TXmlNode *ptLabel = r.Group(ptList, "LabelInfo");
                   // Index counts from 1 in the message, so atLabel[0] is sent as 1. Labels that
                   // are switched off are sent too, with their Enable flag, which keeps the
                   // numbers in step with the slots.
                   r.Int(ptLabel, "Index", static_cast<s32>(i + 1));
                   r.Flag(ptLabel, "Enable", tLabel.bEnable);
                   r.Text(ptLabel, "LabelName", tLabel.szLabelName, sizeof(tLabel.szLabelName));
               }
               return true;
           });
}

int BuildXmlDelCtrlLib(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszLibName)
{
    // The null test comes first and yields 0 without touching the buffer; && also turns the result
    // into exactly 0 or 1.
    return pszLibName != nullptr && ApiBuild(kOpDelCtrlLib, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Text(r.Root(), "LibName", pszLibName);
               return true;
           });
}

int BuildXmlEditCtrlLibTaskId(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId)
{
    // The progress and destroy requests have the same body, so path and root name come from tOp
    // alone. It should be kOpGetEditCtrlLibState or kOpDestroyEditCtrlLibTask, as other operations
    // expect other elements.
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskId", nTaskId);
        return true;
    });
}

int ParseXmlGetCtrlLibList(char *pszAnswer, TNetCtrlLibList *ptList)
{
    return ptList != nullptr && ApiParse(pszAnswer, "GetCtrlLibInfoResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptLibs = ApiChild(ptRoot, "CtrlLibList");
               // A missing list makes the answer unusable, while a list without a count attribute
               // is read with a count of 0. That differs from ParseXmlGetCompareRuleList, which
               // refuses a list without its number.
               if (ptLibs == nullptr) {
                   return false;
               }
               // The libraries are written into the caller's array without clearing it, so a
               // caller that reuses a list should zero it first, or elements absent from the new
               // answer may leave old values behind.
               return AnaReadCounted(
                   ApiFirstChild(ptLibs), FirstAttrCount(ptLibs), NET_MAX_CTRLLIB_NUM, &ptList->nNum,
                   [&](const TXmlNode *ptLib, u32 i) { return ReadLib(ptLib, &ptList->atCtrlLib[i]); });
           });
}

int ParseXmlCreateEditCtrlLibTask(char *pszAnswer, s32 *pnTaskId)
{
    return pnTaskId != nullptr && ApiParse(pszAnswer, "EditCtrlLibCreatResp", [&](const TXmlNode *ptRoot) {
               // The return value does not tell whether TaskId was there, so preset *pnTaskId
               // before the call to notice an answer without one.
               XmlGetInt(ptRoot, "TaskId", pnTaskId);
               return true;
           });
}

int ParseXmlGetEditCtrlLibState(char *pszAnswer, TNetEditCtrlLibState *ptState)
{
    return ptState != nullptr && ApiParse(pszAnswer, "EditCtrlLibProgressResp", [&](const TXmlNode *ptRoot) {
               // None of the three elements is required: any answer that ApiParse accepts returns
               // 1. Start from a cleared record, so that a value left from an earlier query is not
               // taken for current progress.
               AnaGetEnum(ptRoot, "State", kAnaEditLibStateWords, &ptState->eState);
               XmlGetInt(ptRoot, "CurEditIndex", &ptState->nCurEditIndex);
               XmlGetInt(ptRoot, "TotalEditNum", &ptState->nTotalEditNum);
               return true;
           });
}
