// The library's reader handle over the program stream reader.
#include "vavaread.h"

#include <new>

#include "vavalog.h"
#include "vavaps.h"

namespace {
const int kKindPs = 1;
}

// What the opaque handle points to; it owns ptPs, which is released before it.
struct TVavaReader {
    int nKind;
    TPsRead *ptPs;
};

namespace {
// Tells a null handle from one whose fields don't fit an open reader. It reads through the
// pointer, so it can't recognise a handle that has been closed.
int CheckHandle(HVavaRead hRead)
{
    if (hRead == nullptr) {
        VavaWarn(VAVA_LOG_ALWAYS, "object handle == NULL !");
        return VAVA_ERR_HANDLE;
    }
    if (hRead->nKind != kKindPs || hRead->ptPs == nullptr) {
        VavaWarn(VAVA_LOG_ALWAYS, "Incorrect initialization!");
        return VAVA_ERR_HANDLE;
    }
    return VAVA_OK;
}
}  // namespace

// Returns either a complete handle or null; if the inner reader can't be made, the outer object is
// deleted here. The caller ends the handle with VavaReadClose.
HVavaRead VavaReadOpen(PFVavaFrameCB pfCallback, void *pContext)
{
    HVavaRead hRead = new (std::nothrow) TVavaReader();
    if (hRead == nullptr) {
        VavaWarn(VAVA_LOG_ALWAYS, "VavaReadOpen malloc fail.");
        return nullptr;
    }
    hRead->nKind = kKindPs;
    hRead->ptPs = PsReadOpen(pfCallback, pContext);
    if (hRead->ptPs == nullptr) {
        delete hRead;
        return nullptr;
    }
    return hRead;
}

// A bad handle stops before PsReadInput; bad data or an overflow is reported by it. Either way the
// code is logged once here and returned.
int VavaReadInputStream(const uint8_t *pbyData, uint32_t dwLen, HVavaRead hRead)
{
    int nResult = CheckHandle(hRead);
    if (nResult == VAVA_OK) {
        nResult = PsReadInput(hRead->ptPs, pbyData, dwLen);
    }
    if (nResult != VAVA_OK) {
        VavaWarn(VAVA_LOG_ALWAYS, "VavaReadInputStream fail. ErrCode[%d]", nResult);
    }
    return nResult;
}

int VavaReadResetStream(HVavaRead hRead)
{
    int nResult = CheckHandle(hRead);
    if (nResult == VAVA_OK) {
        nResult = PsReadReset(hRead->ptPs);
    }
    if (nResult != VAVA_OK) {
        VavaWarn(VAVA_LOG_ALWAYS, "VavaReadREsetStream fail. ErrCode[%d]", nResult);
    }
    return nResult;
}

int VavaReadClose(HVavaRead hRead)
{
    int nResult = CheckHandle(hRead);
    if (nResult != VAVA_OK) {
        VavaWarn(VAVA_LOG_ALWAYS, "VavaReadClose fail. ErrCode[%d]", nResult);
        return nResult;
    }
    // The inner reader goes first, since its pointer is held in the handle. After this the handle
    // must not be used again.
    PsReadClose(hRead->ptPs);
    delete hRead;
    return VAVA_OK;
}
