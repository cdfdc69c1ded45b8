#include "vppacing.h"

int VpPaceRenderThread(CvxvVideoTimer *pTimer, uint32_t dwThreadId, int32_t *pnRecordRate, int nFrameRate)
{
    if (pTimer == nullptr || pnRecordRate == nullptr) {
        return 0;
    }
    if (nFrameRate == 0) {
        // The registration stays as it was: the next frame with a rate sets it again.
        *pnRecordRate = VP_DEFAULT_FRAME_RATE;
        return PostThreadMessage(dwThreadId, WM_USER_RENDER, 1, 0);
    }
    if (nFrameRate == *pnRecordRate) {
        return 1;
    }
    *pnRecordRate = nFrameRate;
    return pTimer->RegisterEx(static_cast<int32_t>(dwThreadId), 1000.0 / nFrameRate);
}
