// Builders and parsers of the library copy and batch-add tasks.
#include "api/analysis/ctrltaskxml.h"

#include <stdio.h>
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/analysis/ctrllibxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// The state texts of the batch-add task. The copy task does not use them; its state is read with
// kAnaEditLibStateWords.
const TApiWord kBatchStates[] = {{CTRLLIBBATCH_IDLE, "idle"},       {CTRLLIBBATCH_PREPARING, "preparing"},
                                 {CTRLLIBBATCH_IMPORTING, "importing"}, {CTRLLIBBATCH_DONE, "done"},
                                 {CTRLLIBBATCH_DONE_ERR, "done_err"},   {CTRLLIBBATCH_ERR, "err"},
                                 {CTRLLIBBATCH_OVER_SUP_NUM, "over_sup_num"}};
const TApiWord kBatchAdds[] = {
    {BATCHADD_PIC_AND_CSV, "pic_and_csv"}, {BATCHADD_ONLY_PIC, "only_pic"}, {BATCHADD_ONLY_CSV, "only_csv"}};

// Names in these answers are taken from at most this many received bytes before they are cut to the field.
const size_t kNamePreCut = 127;

// Turns a signed count from a caller's record into a safe loop bound: -1 gives 0, 5 gives 5, and
// 40 against a cap of 36 gives 36. The sign is tested first, since a negative number cast to u32
// would look huge and come out as the full cap.
u32 Slots(s32 nNum, u32 dwCap) { return nNum < 0 ? 0 : (static_cast<u32>(nNum) > dwCap ? dwCap : nNum); }

// A name of a failure list: empty when its element is missing.
void ReadName(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize)
{
    pszField[0] = '\0';
    ApiGetTextCut(ptParent, pszName, pszField, nFieldSize, CHARCONV_FAIL_KEEP, kNamePreCut);
}

// A list whose "num" attribute is required; false without the list or the attribute.
bool ListCount(const TXmlNode *ptList, s32 *pnNum)
{
    // The number delivered here is what the sender declared, not a count of the child elements;
    // the callers pass it on to AnaReadCounted together with the array size.
    return ptList != nullptr && ApiAttrInt(ptList, "num", pnNum);
}

// Fills one failed library: its name, then the names of the members that were not copied. The name
// is written before the member list is checked, so it stays in the record when false is returned.
// ParseXmlCtrlLibCopyErrInfo runs this as the per-entry callback of its outer list.
bool ReadErrLib(const TXmlNode *ptLib, TNetCtrlLibCopyErrLib *ptErr)
{
    ReadName(ptLib, "LibName", ptErr->szLibName, sizeof(ptErr->szLibName));
    const TXmlNode *ptList = ApiChild(ptLib, "MemberInfoList");
    s32 nNum = 0;
    if (!ListCount(ptList, &nNum)) {
        return false;
    }
    // The callback indexes aszMemName with no check of its own, so it depends on i staying below
    // the NET_MAX_COPY_MEMBER_NUM passed here.
    return AnaReadCounted(ApiChild(ptList, "MemberInfo"), nNum, NET_MAX_COPY_MEMBER_NUM, &ptErr->nMemNum,
                          [&](const TXmlNode *ptMember, u32 i) {
                              ReadName(ptMember, "Name", ptErr->aszMemName[i], sizeof(ptErr->aszMemName[i]));
                              return true;
                          });
}

// Reads a word that the answer must have. The code goes through a u32 local and is stored only
// after a successful read, so on false the field keeps its earlier value. The template lets one
// body serve the different enum types of the records.
template <class TEnum>
bool RequiredWord(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, TEnum *peField)
{
    u32 dwCode = static_cast<u32>(*peField);
    if (!ApiGetWord(ptParent, pszName, tWords, &dwCode)) {
        return false;
    }
    *peField = static_cast<TEnum>(dwCode);
    return true;
}

}  // namespace

// These two are const at namespace scope, which would normally keep them private to this source;
// the extern declarations in the included header give them external linkage.
const CApiWords kBatchStateWords(kBatchStates);
const CApiWords kBatchAddWords(kBatchAdds);

const TApiOp kOpCtrlLibCopy = {"/nvrcgi/ais/CtrlLibMgrMemCopy/Start", "CtrlLibMgrMemCopyStartReq", MEMTYPE_4K, nullptr};
const TApiOp kOpCtrlLibCopyState = {"/nvrcgi/ais/CtrlLibMgrMemCopy/State", nullptr, MEMTYPE_1K, nullptr};
// The failure answers get room for every name their records hold (32 libraries of 36 members, a page of
// 100), names of up to 127 bytes each: smaller buffers refused full answers the records could take.
const u32 kCopyErrInfoBufSize = 256 * 1024;
// 32 libraries of 36 members make 1152 member names, and the 32 library names bring that to 1184.
// At 127 bytes each they take 150368 bytes, which leaves 111776 of the 262144 for tags and the
// envelope. Raising either array limit means redoing this sum.
const TApiOp kOpCtrlLibCopyErrInfo = {"/nvrcgi/ais/CtrlLibMgrMemCopy/ErrInfo", nullptr, kCopyErrInfoBufSize, nullptr};
const TApiOp kOpCtrlLibCopyDestroy = {"/nvrcgi/ais/CtrlLibMgrMemCopy/Destroy", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpBatchFreeMemNum = {"/nvrcgi/ais/CtrlLibAddList/FreeMemNum", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpBatchJudgContinue = {"/nvrcgi/ais/CtrlLibAddList/JudgContinue", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpBatchPrepare = {"/nvrcgi/ais/CtrlLibAddList/Prepare", "CtrlLibAddListPrepareReq", MEMTYPE_1K,
                                "[BuildXmlBatchCtrlLibPrepare::rapidxml::print] /nvrcgi/ais/CtrlLibAddList/Prepare\n"};
const TApiOp kOpBatchPrepareEx = {
    "/nvrcgi/ais/CtrlLibAddList/PrepareEx", "CtrlLibAddListPrepareExReq", MEMTYPE_1K,
    "[BuildXmlBatchCtrlLibPrepare::rapidxml::print] /nvrcgi/ais/CtrlLibAddList/PrepareEx\n"};
const TApiOp kOpBatchStart = {"/nvrcgi/ais/CtrlLibAddList/Start", "CtrlLibAddListStartReq", MEMTYPE_1K, nullptr};
const TApiOp kOpBatchState = {"/nvrcgi/ais/CtrlLibAddList/State", nullptr, MEMTYPE_1K, nullptr};
// A page of 100 names at 127 bytes each is 12700 bytes, so this class has room for the names and
// their tags.
const TApiOp kOpBatchErrInfo = {"/nvrcgi/ais/CtrlLibAddList/ErrInfo", "CtrlLibAddListErrInfoReq", MEMTYPE_40K, nullptr};
const TApiOp kOpBatchCancelContinue = {"/nvrcgi/ais/CtrlLibAddList/CancelContinue", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpBatchDestroy = {"/nvrcgi/ais/CtrlLibAddList/Destroy", nullptr, MEMTYPE_1K, nullptr};

// Each key is formatted on the side first, so its length is known before pszOut is touched. On
// overflow the result is false rather than a shortened list, which would silently copy fewer
// members than asked; pszOut then still holds the whole keys that fitted, terminated. A count of
// zero or less gives an empty string and true.
bool CtrlLibCopyMemList(const TNetCtrlLibCopy *ptCopy, char *pszOut)
{
    size_t nLen = 0;
    pszOut[0] = '\0';
    const u32 dwNum = Slots(ptCopy->nSrcMemNum, NET_MAX_COPY_MEMBER_NUM);
    for (u32 i = 0; i < dwNum; i++) {
        // The longest piece is a comma, 10 digits and the terminator, 12 bytes, so snprintf never
        // cuts here.
        char achKey[16];
        const int nKey = snprintf(achKey, sizeof(achKey), i == 0 ? "%u" : ",%u", ptCopy->adwPrimaryKey[i]);
        // The limit does not count the terminator, for which pszOut has one more byte: a text of
        // exactly NET_MAX_COPY_MEMLIST_LEN characters is accepted.
        if (nLen + nKey > NET_MAX_COPY_MEMLIST_LEN) {
            return false;
        }
        // The extra byte copies the terminator, and the next key overwrites it because nLen does
        // not include it.
        memcpy(pszOut + nLen, achKey, nKey + 1);
        nLen += nKey;
    }
    return true;
}

int BuildXmlCtrlLibCopy(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCtrlLibCopy *ptCopy)
{
    char achMembers[NET_MAX_COPY_MEMLIST_LEN + 1];
    // The member text is made before ApiBuild is called, so a list that is too long returns 0
    // without starting a request.
    return ptCopy != nullptr && CtrlLibCopyMemList(ptCopy, achMembers) &&
           ApiBuild(kOpCtrlLibCopy, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               r.Text(ptRoot, "SrcLibName", ptCopy->szSrcLibName, sizeof(ptCopy->szSrcLibName));
               r.Raw(ptRoot, "SrcMemList", achMembers);
               TXmlNode *ptList = r.Group(ptRoot, "DstLibList");
               // Unlike the member text, which can refuse the request, a destination count above
               // the array is cut to it and a negative one leaves the group without entries.
               const u32 dwNum = Slots(ptCopy->nDstLibNum, NET_MAX_COPY_DSTLIB_NUM);
               for (u32 i = 0; i < dwNum; i++) {
                   r.Text(ptList, "DstLibName", ptCopy->aszDstLibName[i], sizeof(ptCopy->aszDstLibName[i]));
               }
               return true;
           });
}

int ParseXmlCtrlLibCopyState(char *pszAnswer, u32 *pdwState)
{
    return pdwState != nullptr && ApiParse(pszAnswer, "CtrlLibMgrMemCopyStateResp", [&](const TXmlNode *ptRoot) {
               // The State word is the whole result, so failing to read it fails the parse.
               return ApiGetWord(ptRoot, "State", kAnaEditLibStateWords, pdwState);
           });
}

int ParseXmlCtrlLibCopyErrInfo(char *pszAnswer, TNetCtrlLibCopyErrInfo *ptInfo)
{
    return ptInfo != nullptr && ApiParse(pszAnswer, "CtrlLibMgrMemCopyErrInfoResp", [&](const TXmlNode *ptRoot) {
               // The result is ignored: a missing source name does not reject the answer, while a
               // missing error list below does.
               ApiGetTextCut(ptRoot, "SrcLibName", ptInfo->szSrcLibName, sizeof(ptInfo->szSrcLibName),
                             CHARCONV_FAIL_KEEP, kNamePreCut);
               const TXmlNode *ptList = ApiChild(ptRoot, "ErrLibInfoList");
               s32 nNum = 0;
               if (!ListCount(ptList, &nNum)) {
                   return false;
               }
               // Two counted lists are nested here. The outer one walks the libraries, and
               // ReadErrLib reads the members of each; its false is handed back through the
               // callback.
               return AnaReadCounted(ApiChild(ptList, "ErrLibInfo"), nNum, NET_MAX_COPY_DSTLIB_NUM,
                                     &ptInfo->nErrLibNum, [&](const TXmlNode *ptLib, u32 i) {
                                         return ReadErrLib(ptLib, &ptInfo->atErrLib[i]);
                                     });
           });
}

int ParseXmlBatchFreeMemNum(char *pszAnswer, u32 *pdwFreeNum)
{
    return pdwFreeNum != nullptr && ApiParse(pszAnswer, "CtrlLibAddListFreeMemNumResp", [&](const TXmlNode *ptRoot) {
               // Not checked, so a return of 1 does not prove that FreeMemNum was in the answer.
               XmlGetU32(ptRoot, "FreeMemNum", pdwFreeNum);
               return true;
           });
}

int ParseXmlBatchJudgContinue(char *pszAnswer, TNetBatchCtrlLibPrepare *ptPrepare)
{
    if (ptPrepare == nullptr) {
        return 0;
    }
    // Cleared before parsing, so a failed parse does not leave values of an earlier call behind.
    // Members this parser does not read, such as szLibName, come out zeroed and must be set by the
    // caller before the record goes to BuildXmlBatchPrepare. The null test has to stay ahead of
    // this line.
    memset(ptPrepare, 0, sizeof(*ptPrepare));
    return ApiParse(pszAnswer, "CtrlLibAddListJudgContinueResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Continue", &ptPrepare->bContinue);
        // ClientType and AddType are required, the other fields are not. A failure here leaves the
        // address, add type and path at the zeros set above.
        if (!RequiredWord(ptRoot, "ClientType", kAnaBatchClientWords, &ptPrepare->eClientType)) {
            return false;
        }
        CtrlLibRawText(ptRoot, "MacAdrs", ptPrepare->szMacAdrs, sizeof(ptPrepare->szMacAdrs));
        if (!RequiredWord(ptRoot, "AddType", kBatchAddWords, &ptPrepare->eAddType)) {
            return false;
        }
        CtrlLibRawText(ptRoot, "FilePath", ptPrepare->szFilePath, sizeof(ptPrepare->szFilePath));
        return true;
    });
}

int BuildXmlBatchPrepare(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBatchCtrlLibPrepare *pt)
{
    return pt != nullptr && ApiBuild(kOpBatchPrepare, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               r.Text(ptRoot, "LibName", pt->szLibName, sizeof(pt->szLibName));
               // Uses the same word tables as ParseXmlBatchJudgContinue, so a client type or add
               // type read there is written back as the same text.
               r.Word(ptRoot, "ClientType", kAnaBatchClientWords, pt->eClientType);
               r.Flag(ptRoot, "Continue", pt->bContinue);
               r.Raw(ptRoot, "MacAdrs", pt->szMacAdrs, sizeof(pt->szMacAdrs));
               r.Word(ptRoot, "AddType", kBatchAddWords, pt->eAddType);
               r.Raw(ptRoot, "FilePath", pt->szFilePath, sizeof(pt->szFilePath));
               r.Raw(ptRoot, "FileName", "");
               r.Raw(ptRoot, "CvsCheckId", "");
               return true;
           });
}

int BuildXmlBatchPrepareEx(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBatchCtrlLibPrepareEx *pt)
{
    return pt != nullptr && ApiBuild(kOpBatchPrepareEx, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               // This form describes the batch by file count and total size, and carries none of
               // the client, address or path fields of the plain Prepare.
               r.Text(ptRoot, "LibName", pt->szLibName, sizeof(pt->szLibName));
               r.Int(ptRoot, "FileNum", pt->nFileNum);
               r.Int(ptRoot, "TotalSize", pt->nTotalSize);
               return true;
           });
}

int BuildXmlBatchStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBatchCtrlLibStart *pt)
{
    return pt != nullptr && ApiBuild(kOpBatchStart, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               // The add type is sent again with Start, from this call's own record; nothing here
               // compares it with the one given to Prepare.
               r.Word(ptRoot, "AddType", kBatchAddWords, pt->eAddType);
               r.Text(ptRoot, "LibName", pt->szLibName, sizeof(pt->szLibName));
               r.Raw(ptRoot, "GuiPath", pt->szGuiPath, sizeof(pt->szGuiPath));
               return true;
           });
}

int ParseXmlBatchState(char *pszAnswer, TNetCtrlLibBatchState *ptState)
{
    return ptState != nullptr && ApiParse(pszAnswer, "CtrlLibAddListStateResp", [&](const TXmlNode *ptRoot) {
               // Read first, so an answer without a usable State returns 0 with both counters and
               // the old state untouched.
               if (!RequiredWord(ptRoot, "State", kBatchStateWords, &ptState->eState)) {
                   return false;
               }
               XmlGetU32(ptRoot, "TotalNum", &ptState->dwTotalNum);
               XmlGetU32(ptRoot, "AddNum", &ptState->dwAddNum);
               return true;
           });
}

int BuildXmlBatchErrInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwBeginIndex, u32 dwNeedNum)
{
    // There is no record to test for null, as both numbers come by value. They select one page of
    // the failure list, which ParseXmlBatchErrInfo then reads.
    return ApiBuild(kOpBatchErrInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.U32(r.Root(), "BeginIndex", dwBeginIndex);
        r.U32(r.Root(), "NeedNum", dwNeedNum);
        return true;
    });
}

int ParseXmlBatchErrInfo(char *pszAnswer, TNetCtrlLibBatchErrInfo *ptInfo)
{
    return ptInfo != nullptr && ApiParse(pszAnswer, "CtrlLibAddListErrInfoResp", [&](const TXmlNode *ptRoot) {
               return AnaReadErrNamePage(ptRoot, ptInfo, true);
           });
}
