// The session user's channel permissions, asked of the recorder on every check.
#include <string.h>

#include "clientlog.h"
#include "datamgr.h"

// Answers false whenever the permission cannot be confirmed: the request failed, the channel is
// not listed, or none of the wanted bits is set.
bool CDataMgr::UserChnPermCheck(int nChnId, int nPermMask)
{
    TNetUserPermInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    {
        std::lock_guard<std::mutex> tGuard(m_tLoginLock);
        static_assert(sizeof(tInfo.szUserName) == sizeof(m_tLoginInfo.szUserName), "user name fields differ");
        memcpy(tInfo.szUserName, m_tLoginInfo.szUserName, sizeof(tInfo.szUserName));
    }
    tInfo.szUserName[sizeof(tInfo.szUserName) - 1] = '\0';
    const int nRet = NET_GetUserPermInfo(GetLoginHandle(), &tInfo);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_GetUserPermInfo failed, nRet=%d\n", nRet);
        return false;
    }
    // The reported count is capped at the size of the array that is searched.
    const int nNum = tInfo.wChnNum < NET_MAX_CHNPERM_NUM ? tInfo.wChnNum : NET_MAX_CHNPERM_NUM;
    for (int i = 0; i < nNum; i++) {
        if (tInfo.atChnPermInfo[i].nId != nChnId) {
            continue;
        }
        // One shared bit is enough: mask 6 matches permission 2. A mask of 0 never matches.
        if ((tInfo.atChnPermInfo[i].dwPerm & static_cast<uint32_t>(nPermMask)) != 0) {
            return true;
        }
        SCENARA_LOG(2, "tUserPermInfo.atChnPermInfo[i].nId = %d, Chn NoPerm = %d\n", tInfo.atChnPermInfo[i].nId,
                    nPermMask);
        return false;
    }
    return false;
}
