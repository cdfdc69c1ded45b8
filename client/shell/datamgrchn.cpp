// The channel table: fetched whole in blocks after a login, and in part when
// the recorder reports changed channels. The table changes only when every
// request of a fetch succeeded.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "clientlog.h"
#include "datamgr.h"

namespace {
// The ids of a notice text, without empty ones.
std::vector<std::string> SplitIds(const char *szChnId)
{
    // "3,,5" gives "3" and "5", and an empty text gives no ids. The terminator is handled like a
    // comma first, so that the last id is stored before the loop ends. The pointer must not be
    // null.
    std::vector<std::string> vec;
    std::string strCur;
    for (const char *p = szChnId;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!strCur.empty()) {
                vec.push_back(strCur);
            }
            strCur.clear();
            if (*p == '\0') {
                break;
            }
        } else {
            strCur += *p;
        }
    }
    return vec;
}
}  // namespace

// Returns the SDK's result, 0 for success. ptAt must have room for wCount entries. Since the
// handle is read for each request, a logout between two blocks shows in the next one.
int CDataMgr::FetchChnBlock(TNetNvrChnListParam &tParam, TNetNvrChnInfo *ptAt, uint16_t wCount)
{
    TNetNvrChnList tList;
    tList.wChnNum = wCount;
    tList.ptChnInfo = ptAt;
    m_nChnListRequests++;
    return NET_GetNvrChnList(GetLoginHandle(), tParam, &tList);
}

void CDataMgr::StoreChnEntries(const TNetNvrChnInfo *ptFetched, int nCount)
{
    // The capacity is checked under the lock because SetDevCap may have replaced the table while
    // the requests were running. If no table exists the capacity is 0, every id is skipped and the
    // null pointer is not touched.
    std::lock_guard<std::mutex> tGuard(m_tChnLock);
    for (int i = 0; i < nCount; i++) {
        const int nId = ptFetched[i].nChnId;
        if (nId < 1 || nId > m_nChnCapacity) {
            // Entries the recorder left unfilled carry 0; others name no slot of the table.
            if (nId != 0) {
                SCENARA_LOG(2, "[CDataMgr::UpdateNvrChnList] ChnID=%d outside 1..%d, skipped\n", nId,
                            m_nChnCapacity);
            }
            continue;
        }
        // The id decides the slot, not the position in the answer: an entry with id 5 goes to
        // index 4 wherever it was fetched.
        memcpy(&m_ptChnInfo[nId - 1], &ptFetched[i], sizeof(TNetNvrChnInfo));
    }
}

void CDataMgr::UpdateNvrChnList(const char *szChnId)
{
    // The count is taken once and bounds both the temporary array and all requests below, so a
    // change of the channel count during the fetch cannot move the limits.
    int n = GetChnCount();
    if (n < 0) {
        n = 0;
    }
    // At least one entry, so that a recorder without channels still gets its (refused) request.
    TNetNvrChnInfo *pTemp =
        static_cast<TNetNvrChnInfo *>(SLOTALLOC((n > 0 ? n : 1) * static_cast<int>(sizeof(TNetNvrChnInfo))));
    if (pTemp == nullptr) {
        SCENARA_LOG(2, "[CDataMgr::UpdateNvrChnList] pTemp SLOTALLOC failed.\n");
        return;
    }
    TNetNvrChnListParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.dwNeedMask = NET_CHNLIST_NEED_ALL;

    bool bOk = true;
    int nFetched = 0;
    if (szChnId == nullptr) {
        // Rounds up to whole blocks: 70 channels give (70 + 31) / 32 = 3 requests, for 1 to 32, 33
        // to 64 and 65 to 70. The separate case for small counts keeps one request when n is 0,
        // where the division would give none.
        const int nGetCount = n <= CHNLIST_BLOCK ? 1 : (n + CHNLIST_BLOCK - 1) / CHNLIST_BLOCK;
        for (int i = 0; i < nGetCount; i++) {
            const int nFirst = CHNLIST_BLOCK * i + 1;
            const int nLast = nFirst + CHNLIST_BLOCK - 1 < n ? nFirst + CHNLIST_BLOCK - 1 : n;
            tParam.nChnIdStart = nFirst;
            tParam.nChnIdEnd = nLast;
            const int nRet = FetchChnBlock(tParam, pTemp + CHNLIST_BLOCK * i, static_cast<uint16_t>(nLast - nFirst + 1));
            if (nRet != 0) {
                SCENARA_LOG(2, "[CDataMgr::UpdateNvrChnList] get nvr chn list failed, nRet=%d, i=%d, nGetCount=%d\n",
                            nRet, i, nGetCount);
                bOk = false;
                break;
            }
        }
        nFetched = n;
    } else {
        std::vector<std::string> vecIds = SplitIds(szChnId);
        if (static_cast<int>(vecIds.size()) > n) {
            // More ids than the recorder has channels: the rest has no room.
            SCENARA_LOG(2, "[CDataMgr::UpdateNvrChnList] %d ids for %d channels, the rest ignored\n",
                        static_cast<int>(vecIds.size()), n);
            // pTemp has only n entries, and each id takes one of them.
            vecIds.resize(static_cast<size_t>(n));
        }
        const int nIds = static_cast<int>(vecIds.size());
        // 40 ids are sent as groups of 32 and 8, written to pTemp at 0 and 32. An empty list sends
        // no request, and a failed group ends the loop.
        for (int nAt = 0; nAt < nIds && bOk; nAt += CHNLIST_BLOCK) {
            const int nPerChnNum = nIds - nAt < CHNLIST_BLOCK ? nIds - nAt : CHNLIST_BLOCK;
            std::string strGroup;
            for (int k = nAt; k < nAt + nPerChnNum; k++) {
                strGroup += (k > nAt ? "," : "") + vecIds[static_cast<size_t>(k)];
            }
            // The comparison includes equality because the terminator needs a byte of the field as
            // well.
            if (strGroup.size() >= sizeof(tParam.szChnId)) {
                SCENARA_LOG(2, "[CDataMgr::UpdateNvrChnList] ids too long for one request: %s\n", strGroup.c_str());
                bOk = false;
                break;
            }
            // Copying the terminator too cuts off whatever a longer previous group left in the
            // field.
            memcpy(tParam.szChnId, strGroup.c_str(), strGroup.size() + 1);
            const int nRet = FetchChnBlock(tParam, pTemp + nAt, static_cast<uint16_t>(nPerChnNum));
            if (nRet != 0) {
                SCENARA_LOG(2,
                            "[CDataMgr::UpdateNvrChnList] get nvr chn list failed, nRet=%d, szChnId=%s, "
                            "nPerChnNum=%d\n",
                            nRet, tParam.szChnId, nPerChnNum);
                bOk = false;
            }
        }
        nFetched = nIds;
    }
    // The requests wrote only to pTemp, so after a failure the table still holds its earlier
    // entries.
    if (bOk) {
        StoreChnEntries(pTemp, nFetched);
    }
    free(pTemp);
}
