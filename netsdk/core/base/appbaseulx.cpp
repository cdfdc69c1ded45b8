// The platform start behind AppBaseUlxInit.
#include "appbaseinit.h"

// The platform's start-up call is not in this tree yet: report that nothing was started.
int AppBaseStartUlx(int32_t bTelNetEnable, uint16_t wTelnetPort, const char *szModuleName, uint32_t dwMaxNodeNum,
                    uint32_t dwMaxDispatchMsg)
{
    (void)bTelNetEnable;
    (void)wTelnetPort;
    (void)szModuleName;
    (void)dwMaxNodeNum;
    (void)dwMaxDispatchMsg;
    return 0;
}
