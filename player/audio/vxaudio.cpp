// Until the play module starts, there is no play port to hand out or act on.
#include "audio/vxaudio.h"

#include <stddef.h>

#define VX_NULL_POINTER 36

int VXAP_IsStarted(void) { return 0; }
int VXAC_IsStarted(void) { return 0; }

int APMgrCreate(int *pnPort)
{
    return pnPort == nullptr ? VX_NULL_POINTER : VXAP_ERR_NO_FREE_PORT;
}

int APStreamDelete(int nPort)
{
    return nPort < 0 || nPort > 255 ? VXAP_ERR_PORT : VXAP_ERR_NO_STREAM;
}

int APMgrSetPlayDelay(int nPort, int nMs, int)
{
    if (nPort < 0 || nPort > 255) {
        return VXAP_ERR_PORT;
    }
    return nMs > VXAP_MAX_DELAY ? VXAP_ERR_DELAY : VXAP_ERR_NO_STREAM;
}

int APMgrGetPlayDelay(int nPort, int *)
{
    return nPort < 0 || nPort > 255 ? VXAP_ERR_PORT : VXAP_ERR_NO_STREAM;
}

int APMgrGetAudioBufferValue(int, int *pnValue)
{
    return pnValue == nullptr ? VX_NULL_POINTER : VXAP_ERR_NOT_STARTED;
}
