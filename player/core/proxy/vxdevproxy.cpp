#include "core/proxy/vxdevproxy.h"

#include <stdio.h>
#include <string.h>

#include "core/api/rdxengine.h"
#include "core/api/rdxsubmod.h"

int CVXDevProxy::GetVersionExW(char *pBuf, int *pnLen)
{
    char achText[64];
    int n = snprintf(achText, sizeof(achText), "derovizuv %x.%x.%x %d %d", 1, 2, 0, 4275, 4293);
    if (pBuf != nullptr) {
        memcpy(pBuf, achText, static_cast<size_t>(n));
    }
    if (pnLen != nullptr) {
        *pnLen = n;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "<%s> my svn id:%s date: %s %s", "GetVersionExW", "4293", __DATE__,
                __TIME__);
    const TRdxSubModule *pt = RdxSubModules();
    for (ERdxSubModule e : {RDX_SUB_VXAC, RDX_SUB_VXAE, RDX_SUB_VXAD, RDX_SUB_VXAP, RDX_SUB_VXVD, RDX_SUB_VXVP}) {
        if (pt[e].pfVersion == nullptr) {
            continue;
        }
        char achModule[256] = {0};
        int nLen = pt[e].pfVersion(achModule, static_cast<int>(sizeof(achModule)) - 1);
        if (nLen < 0 || nLen >= static_cast<int>(sizeof(achModule))) {
            nLen = 0;
        }
        achModule[nLen] = '\0';
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "<%s_GetVersionEx> version: %s len:%d", pt[e].szVersionName,
                    achModule, nLen);
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "<rendix> Single dynamic library\n");
    return n;
}
