// The capture stream's device: the shared-mode one with echo reference when
// it opens, else the plain capture.
#include <new>

#include "audio/capture/capcore.h"
#include "audio/capture/capwinmm.h"
#include "rdxlog.h"

namespace {
const uint32_t kVolume = 65535;
// Rate and buffer size matter to the plain device only, as the shared-mode one ignores them. For
// 16-bit stereo, 32000 Hz is 128000 bytes a second, so a buffer of 2048 bytes lasts 16 ms.
const uint32_t kSampleRate = 32000;
const uint32_t kBufferBytes = 2048;
} // namespace

int ACStreamCreateDevice(uint32_t dwThreadId, uint16_t wChannels, uint16_t wBitWidth, int nPlain,
                         const char *szCapDeviceId, const char *szRenDeviceId, CBaseAudioCapture **ppDevice)
{
    if (ppDevice == nullptr) {
        return AC_ERR_NULL_ARG;
    }
    *ppDevice = nullptr;
    CBaseAudioCapture *pDevice = new (std::nothrow) CAudioCoreCap();
    if (pDevice == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "create capture under win failed,new failed");
        return AC_ERR_NO_MEMORY;
    }
    int nRet = pDevice->Open(dwThreadId, kVolume, kSampleRate, wChannels, wBitWidth, kBufferBytes, nPlain,
                             szCapDeviceId, szRenDeviceId);
    // Ownership passes to the caller only here and at the fallback below; a failed shared-mode
    // device is deleted first.
    if (nRet == 0) {
        *ppDevice = pDevice;
        return 0;
    }
    RdxPrintLog(RDX_LOG_DEBUG, AC_LOG_MODULE, "create coreaudio capture failed,result：%d", nRet);
    delete pDevice;
    pDevice = new (std::nothrow) CAudioCapWinmm();
    if (pDevice == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "create capture under win failed,new failed");
        return AC_ERR_NO_MEMORY;
    }
    *ppDevice = pDevice;
    // The pointer is already handed over, so the caller has to delete the device whatever this
    // returns.
    return pDevice->Open(dwThreadId, kVolume, kSampleRate, wChannels, wBitWidth, kBufferBytes, nPlain, szCapDeviceId,
                         szRenDeviceId);
}
