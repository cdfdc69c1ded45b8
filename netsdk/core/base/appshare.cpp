// Share actions: one process-wide table of callbacks registered under a
// text key and run by key.
#include <mutex>

#include "appbaselog.h"
#include "applist.h"
#include "appmemblock.h"
#include "appshowtext.h"
#include "apputil.h"

namespace {
// Maps text keys to callbacks and runs them by key. Registration makes the table on first use and
// adds a record unless the key already has a callback; no function here takes a record out again.
// A run looks the key up under the table's lock, copies the callback pointer, leaves the lock for
// the call itself, and takes it again to store the result. The last key and result are kept for
// the show function.
struct TAppShareAction {
    uint32_t dwHash;
    char achKey[APP_SHARE_KEY_LEN];
    PFAppShareAction pfnAction;
    int32_t bBlock;
};

const uint32_t kListMax = 0xFFFFFFFFu;

HAppDoubleList g_hActions = nullptr;
std::mutex g_tShareCreateLock;  // the table is made once, also when two threads register first together
// This and g_nLastResult are written under the table's lock. The key is stored before the callback
// runs, the result after it returns.
char g_achLastKey[APP_SHARE_KEY_LEN] = "";
int32_t g_nLastResult = 0;

uint32_t EnsureList()
{
    std::lock_guard<std::mutex> g(g_tShareCreateLock);
    if (g_hActions != nullptr) {
        return APP_OK;
    }
    return AppDoubleListCreate(nullptr, kListMax, 1, &g_hActions);
}

// Called under the table's lock; a record without callback counts as absent.
TAppShareAction *Find(const char *szKey)
{
    uint32_t dwHash = AppStringHash(szKey);
    for (TAppDoubleNode *pt = g_hActions->ptHead; pt != nullptr; pt = pt->ptNext) {
        TAppShareAction *ptAction = static_cast<TAppShareAction *>(pt->pData);
        // The hash sorts out most records cheaply, and the text comparison settles two keys with
        // the same hash. The callback test lets a key registered with null be registered again
        // with a real callback.
        if (ptAction->dwHash == dwHash && AppStrcmp(ptAction->achKey, szKey) == 0 && ptAction->pfnAction != nullptr) {
            return ptAction;
        }
    }
    return nullptr;
}
}  // namespace

uint32_t _AppRegisterShareAction(const char *szKey, PFAppShareAction pfnAction, int32_t bBlock)
{
    // The longest key has APP_SHARE_KEY_LEN - 1 characters, which leaves room for the terminator
    // in achKey. Refusing longer keys keeps two of them from being cut to the same text.
    if (AppStrlen(szKey) >= APP_SHARE_KEY_LEN) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: key {%s} too long, len >= %lu\n", __func__, szKey,
                static_cast<unsigned long>(APP_SHARE_KEY_LEN));
        return APP_ERR_INVALID;
    }
    if (szKey == nullptr) {
        szKey = "";
    }
    uint32_t dwRet = EnsureList();
    if (dwRet != APP_OK) {
        return dwRet;
    }
    AppLockTakeByTime(g_hActions->hLock, 0);
    // The first registration wins: a second one for the same key returns APP_OK but leaves the
    // earlier callback in place. The lock is held from this search to the insertion, so two
    // threads cannot both add the key.
    if (Find(szKey) != nullptr) {
        AppLockGive(g_hActions->hLock);
        return APP_OK;
    }
    TAppShareAction *ptAction = static_cast<TAppShareAction *>(APP_MALLOC(nullptr, sizeof(TAppShareAction)));
    if (ptAction == nullptr) {
        AppLockGive(g_hActions->hLock);
        return APP_ERR_NO_MEMORY;
    }
    // Must come from the same function that Find uses, or the record would not be found.
    ptAction->dwHash = AppStringHash(szKey);
    AppSnprintf(ptAction->achKey, sizeof(ptAction->achKey), "%s", szKey);
    ptAction->pfnAction = pfnAction;
    ptAction->bBlock = bBlock;
    dwRet = AppDoubleListInsertAfter(g_hActions, nullptr, ptAction, nullptr);
    if (dwRet != APP_OK) {
        // The list did not take the record, so it still belongs to this function.
        APP_FREE(ptAction);
    }
    AppLockGive(g_hActions->hLock);
    return dwRet;
}

uint32_t AppRegisterShareAction(const char *szKey, PFAppShareAction pfnAction)
{
    return _AppRegisterShareAction(szKey, pfnAction, 0);
}

uint32_t AppRegisterBlockShareAction(const char *szKey, PFAppShareAction pfnAction)
{
    return _AppRegisterShareAction(szKey, pfnAction, 1);
}

namespace {
uint32_t RunShareAction(const char *szKey, uintptr_t dwArg1, uintptr_t dwArg2, uintptr_t dwArg3, int32_t *pnResult)
{
    {
        // The create lock makes the test see either no table or a finished one. No table gives
        // APP_ERR_FAILED, an unknown key further down APP_ERR_INVALID.
        std::lock_guard<std::mutex> g(g_tShareCreateLock);
        if (g_hActions == nullptr) {
            return APP_ERR_FAILED;
        }
    }
    AppLockTakeByTime(g_hActions->hLock, 0);
    TAppShareAction *ptAction = Find(szKey);
    if (ptAction == nullptr) {
        AppLockGive(g_hActions->hLock);
        return APP_ERR_INVALID;
    }
    // Copied while the lock is held, so the call below does not touch the record.
    PFAppShareAction pfnAction = ptAction->pfnAction;
    AppStrncpy(g_achLastKey, szKey, sizeof(g_achLastKey));
    AppLockGive(g_hActions->hLock);

    // Runs without the table's lock, so the callback may itself register or run actions, and a
    // slow one does not hold up other keys. Several threads may be inside the same callback at
    // once.
    int32_t nResult = pfnAction(dwArg1, dwArg2, dwArg3);
    if (pnResult != nullptr) {
        *pnResult = nResult;
    }
    AppLockTakeByTime(g_hActions->hLock, 0);
    g_nLastResult = nResult;
    AppLockGive(g_hActions->hLock);
    return APP_OK;
}
}  // namespace

uint32_t AppRunShareAction(const char *szKey, uintptr_t dwArg1, uintptr_t dwArg2, uintptr_t dwArg3,
                           int32_t *pnResult)
{
    // A null pointer must not reach %s in the log lines; the run itself is still refused with
    // APP_ERR_INVALID.
    const char *szShown = szKey != nullptr ? szKey : "";
    APP_LOG(APP_LOG_DBG, "[AB DBG] %s: enter, key{%s}\n", __func__, szShown);
    uint32_t dwRet = szKey != nullptr ? RunShareAction(szKey, dwArg1, dwArg2, dwArg3, pnResult) : APP_ERR_INVALID;
    APP_LOG(APP_LOG_DBG, "[AB DBG] %s: leave, key{%s}\n", __func__, szShown);
    return dwRet;
}

void AppShareActionShow(PFAppPrint pfnPrint, void *pArg)
{
    CAppShowText tText(pfnPrint, pArg);
    HAppDoubleList hList;
    {
        std::lock_guard<std::mutex> g(g_tShareCreateLock);
        // Read once and used throughout: if another thread makes the table meanwhile, the later
        // tests still agree, and no lock is given back that was not taken.
        hList = g_hActions;
    }
    if (hList != nullptr) {
        AppLockTakeByTime(hList->hLock, 0);
    }
    // Printed even without a table, with the initial empty key and result 0.
    tText.Line("Last called action: %s result %d\n", g_achLastKey, g_nLastResult);
    tText.Line("========================================\n");
    if (hList != nullptr) {
        uint32_t dwIndex = 1;
        for (TAppDoubleNode *pt = hList->ptHead; pt != nullptr; pt = pt->ptNext, dwIndex++) {
            const TAppShareAction *ptAction = static_cast<const TAppShareAction *>(pt->pData);
            tText.Line("[%d/%d] Hash %u Key %s Addr %p\n", static_cast<int>(dwIndex), static_cast<int>(hList->dwSize),
                       ptAction->dwHash, ptAction->achKey, reinterpret_cast<void *>(ptAction->pfnAction));
        }
        AppLockGive(hList->hLock);
    }
    tText.Flush();
}
