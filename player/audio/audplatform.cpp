/*
 * Starts and quits the ulx platform for audio modules: false covers both an already running
 * platform and a failed start, so a module that passes this result to AudStopPlatform never quits
 * a platform it did not start.
 */
#include "audio/audplatform.h"

#include "rdxlog.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxtelnet.h"

namespace {
const unsigned kAudTelnetPort = 2520;
const unsigned kAudMaxNodes = 512;
const unsigned kAudMaxDispatch = 1024;
}  // namespace

bool AudStartPlatform(const char *szUlxName, const char *szPrompt, const char *szLogModule, const char *szFailText)
{
    if (IsUlxInitd()) {
        return false;
    }
    if (!UlxInit(FALSE, kAudTelnetPort, szUlxName, kAudMaxNodes, kAudMaxDispatch)) {
        RdxPrintLog(RDX_LOG_ERROR, szLogModule, "%s", szFailText);
        return false;
    }
    UlxSetPrompt(szPrompt);
    return true;
}

void AudStopPlatform(bool bOwned)
{
    if (bOwned && IsUlxInitd()) {
        UlxQuit();
    }
}
