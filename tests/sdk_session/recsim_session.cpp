// A logged-in session: the login of recsimlogin.h, then the session record.
#include "recsim_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

#include "core/netsdkdata.h"
#include "netsdkerrno.h"
#include "recsimlogin.h"

int RecSimOpenSession(uint16_t wPort, const char *pszUser, const char *pszPassword, uint32_t *pdwHandle)
{
    const TConnectParm tParm = RecSimTarget(wPort);
    std::string strBlock;
    const s32 nRet = RecSimLogin(tParm, pszUser, pszPassword, false, &strBlock);
    if (nRet != NET_OK) {
        return nRet;
    }
    // The session keeps the id that the block carries.
    const std::string strOpen = "<authenticationid>";
    const size_t nBegin = strBlock.find(strOpen);
    const size_t nEnd = strBlock.find("</authenticationid>");
    if (nBegin == std::string::npos || nEnd == std::string::npos) {
        return ERR_NET_PARSE_FAILED;
    }
    const std::string strId = strBlock.substr(nBegin + strOpen.size(), nEnd - nBegin - strOpen.size());
    if (!CNetSdkData::GetInstance()->CreateHandle(htonl(INADDR_LOOPBACK), wPort, pszUser, nullptr, strBlock.c_str(),
                                                  strId.c_str(), tParm, pdwHandle, DEVTYPE_NVR, 0)) {
        return ERR_NET_CREATE_HANDLE_FAILED;
    }
    return NET_OK;
}
