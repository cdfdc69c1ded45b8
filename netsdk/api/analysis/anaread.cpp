// Readers of the analysis and network answers.
#include "api/analysis/anaread.h"

#include <stdlib.h>
#include <string.h>

#include "api/analysis/anawords.h"
#include "api/frame/apianswer.h"
#include "ulx/debuglog.h"

// Turns elements of an answer into fields of the caller's records: word texts into code bits,
// attributes into counts, child lists into arrays, and Base64 into text. The readers keep no state
// of their own and report through a bool, while the data goes through the pointers passed in.
// AnaGetSplitBits leans on AnaSplitMask for the cutting. AnaReadNumList takes the count from "num"
// and passes it to AnaReadCounted, which caps it and lets AnaReadFrom walk the siblings. A failed
// read can leave entries that were already filled, so a record is complete only after true.
u32 AnaSplitMask(const char *pszText, const CApiWords &tWords)
{
    u32 dwMask = 0;
    if (pszText == nullptr) {
        return dwMask;
    }
    std::string strPiece;
    for (const char *p = pszText;; p++) {
        // The terminator closes a piece just as a comma does, so the last word is looked up too:
        // "face,car" looks up "face" at the comma and "car" at the end. A piece that is no word
        // adds no bits and the scan goes on.
        if (*p == ',' || *p == '\0') {
            u32 dwCode = 0;
            if (tWords.Code(strPiece.c_str(), &dwCode)) {
                dwMask |= dwCode;
            }
            strPiece.clear();
            if (*p == '\0') {
                return dwMask;
            }
        } else {
            strPiece += *p;
        }
    }
}

// Bits are added to what the field already holds, so a caller that wants this answer's bits alone
// clears the field first.
bool AnaGetBits(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwField)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pdwField == nullptr) {
        return false;
    }
    *pdwField |= tWords.OfferMask(ptChild->value());
    return true;
}

bool AnaGetSplitBits(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwField)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pdwField == nullptr) {
        return false;
    }
    *pdwField |= AnaSplitMask(ptChild->value(), tWords);
    return true;
}

bool AnaFirstAttrNum(const TXmlNode *ptNode, s32 *pnNum)
{
    const char *pszNum = ApiFirstAttr(ptNode);
    if (pszNum == nullptr || pnNum == nullptr) {
        return false;
    }
    // Text without leading digits gives 0 and still counts as read. The wide type leaves room to
    // clamp: "3000000000" becomes 2147483647 instead of wrapping negative.
    const long long llNum = strtoll(pszNum, nullptr, 10);
    *pnNum = llNum > INT32_MAX ? INT32_MAX : llNum < INT32_MIN ? INT32_MIN : static_cast<s32>(llNum);
    return true;
}

bool AnaReadFrom(const TXmlNode *ptFirst, u32 dwCount, TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptEntry = ptFirst;
    for (u32 i = 0; i < dwCount; i++, ptEntry = ApiNextSibling(ptEntry)) {
        // The null test comes before the callback and before the next step along the siblings.
        // With dwCount 3 and two elements, fnEntry runs for 0 and 1, then the read fails; with
        // dwCount 0 a null ptFirst succeeds.
        if (ptEntry == nullptr || !fnEntry(ptEntry, i)) {
            return false;
        }
    }
    return true;
}

bool AnaGetBase64(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr) {
        return true;
    }
    size_t nBytes = 0;
    // The size is tested first because nFieldSize - 1 would wrap to a huge limit for 0.
    if (pszField == nullptr || nFieldSize == 0 ||
        !ApiCopyBase64Bytes(ptChild, reinterpret_cast<u8 *>(pszField), nFieldSize - 1, &nBytes)) {
        return false;
    }
    pszField[nFieldSize - 1] = '\0';  // the bytes before it were cleared with the decoded ones
    return true;
}

bool AnaReadLabels(const TXmlNode *ptList, TNetLabelInfo *atLabel, s32 *pnLabelNum, const char *pszTag,
                   size_t nPreCut)
{
    if (atLabel == nullptr || pnLabelNum == nullptr) {
        return false;
    }
    *pnLabelNum = NET_MAX_LABEL_NUM;
    // Only bEnable is reset; the texts of a slot that gets no entry stay as they were, so readers
    // must check bEnable.
    for (int i = 0; i < NET_MAX_LABEL_NUM; i++) {
        atLabel[i].bEnable = 0;
    }
    for (const TXmlNode *pt = ApiFirstChild(ptList); pt != nullptr; pt = ApiNextSibling(pt)) {
        // Starts from 0 for each entry, so an entry without an Index is refused and does not reuse
        // the slot of the one before.
        s32 nIndex = 0;
        XmlGetInt(pt, "Index", &nIndex);
        if (nIndex < 1 || nIndex > NET_MAX_LABEL_NUM) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] custom label index error, nLabelIndex=%d\n",
                          pszTag != nullptr ? pszTag : "", nIndex);
            return false;
        }
        TNetLabelInfo &t = atLabel[nIndex - 1];
        t.bEnable = 1;
        ApiGetTextCut(pt, "LabelName", t.szLabelName, sizeof(t.szLabelName), CHARCONV_FAIL_KEEP, nPreCut);
        ApiGetTextCut(pt, "LabelContent", t.szLabelContent, sizeof(t.szLabelContent), CHARCONV_FAIL_KEEP, nPreCut);
    }
    return true;
}

bool AnaReadUploadState(const TXmlNode *ptGroup, TNetUploadStateInfo *ptInfo)
{
    if (ptGroup == nullptr || ptInfo == nullptr) {
        return false;
    }
    // Ties each child name to its member of the record, so the loop below handles the four slots
    // alike.
    struct TSlot {
        const char *pszName;
        TNetUploadState TNetUploadStateInfo::*ptSlot;
    } const atSlots[NET_UPLOAD_STATE_NUM] = {{"pubsec1", &TNetUploadStateInfo::tPubSec1},
                                             {"pubsec2", &TNetUploadStateInfo::tPubSec2},
                                             {"ftp", &TNetUploadStateInfo::tFtp},
                                             {"pad", &TNetUploadStateInfo::tPad}};
    for (const TSlot &s : atSlots) {
        TNetUploadState &t = ptInfo->*s.ptSlot;
        const TXmlNode *ptState = ApiChild(ptGroup, s.pszName);
        t.bValid = ptState != nullptr ? 1 : 0;
        if (ptState != nullptr) {
            // Set anew for each slot, so an unknown word stores 0 and not the state of the slot
            // before.
            u32 dwState = 0;
            kAnaUploadStateWords.Code(ptState->value(), &dwState);
            t.eUploadState = dwState;
        }
    }
    return true;
}

bool AnaReadNumList(const TXmlNode *ptList, const char *pszEntry, u32 dwCapacity, s32 *pnCount,
                    TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    s32 nAnnounced = 0;
    // Without "num" the read stops before *pnCount is touched. With "num" 5, enough capacity and
    // three entries, *pnCount is already 5 when the read fails, so the count holds only after
    // true.
    return ptList != nullptr && ApiAttrInt(ptList, "num", &nAnnounced) &&
           AnaReadCounted(ApiChild(ptList, pszEntry), nAnnounced, dwCapacity, pnCount, fnEntry);
}
