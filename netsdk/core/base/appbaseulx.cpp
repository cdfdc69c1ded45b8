// The platform start behind AppBaseUlxInit.
#include "appbaseinit.h"
#include "ulx/ulxcore.h"

// Passes the arguments on unchanged and returns the result of UlxInit as is; AppBaseUlxInit
// compares it with 1.
int AppBaseStartUlx(int32_t bTelNetEnable, uint16_t wTelnetPort, const char *szModuleName, uint32_t dwMaxNodeNum,
                    uint32_t dwMaxDispatchMsg)
{
    return UlxInit(bTelNetEnable, wTelnetPort, szModuleName, dwMaxNodeNum, dwMaxDispatchMsg);
}
