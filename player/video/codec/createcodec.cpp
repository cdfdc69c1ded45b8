// The codec factory and the adapter checks it decides by.
#include <ctype.h>

#include <new>
#include <string>

#include "rdxlog.h"
#include "video/codec/vxhwcodec.h"
#include "video/codec/vxsoftcodec.h"
#include "video/port/displaydev.h"

namespace {
const char kLogModule[] = "VxCodec";

// The device with its texts as the checks read them: at most 1023 bytes, the
// string lower-cased.
bool Device(unsigned i, TRdxDisplayDevice *pt, const char *szWho)
{
    if (RdxEnumDisplayDevices(i, pt) == 0) {
        return false;
    }
    // A text longer than 1023 bytes is emptied, not cut, so it then matches no vendor name or ID.
    // One of exactly 1023 bytes is kept.
    for (std::string *ps : {&pt->sDeviceID, &pt->sDeviceName, &pt->sDeviceString}) {
        if (ps->size() > 1023) {
            ps->clear();
        }
    }
    // tolower is undefined for most negative values, so a byte above 127 goes through unsigned
    // char first. Names searched for in this text must be lower case; the device ID keeps its
    // case.
    for (char &c : pt->sDeviceString) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "<%s>Enum display devices,device id:%s,status:0x%x,dev name:%s,dev string:%s",
                szWho, pt->sDeviceID.c_str(), pt->dwStateFlags, pt->sDeviceName.c_str(), pt->sDeviceString.c_str());
    return true;
}

// The search for 8086, Intel's PCI vendor ID, starts at VEN_, so the same digits earlier in the
// device ID do not count.
bool IsIntel(const TRdxDisplayDevice &t)
{
    const size_t n = t.sDeviceID.find("VEN_");
    return n != std::string::npos && t.sDeviceID.find("8086", n) != std::string::npos;
}

bool Has(const std::string &s, const char *sz) { return s.find(sz) != std::string::npos; }
}  // namespace

// Takes the adapter kind from the primary's text: 2 for nvidia, 3 for radeon, 1 for anything else.
// Gives -1 if no attached primary is found, or if a later attached adapter's text does not contain
// the primary's, as with an nvidia primary and an intel second.
int GetDirectRenderAdapter(void)
{
    int bFound = 0, bIntel = 0, bNvidia = 0, bAmd = 0;
    std::string sPrimary;
    TRdxDisplayDevice t;
    for (unsigned i = 0; Device(i, &t, "DirectRender"); ++i) {
        if ((t.dwStateFlags & RDX_DISPLAY_ATTACHED) == 0) {
            continue;
        }
        if ((t.dwStateFlags & RDX_DISPLAY_PRIMARY) != 0) {
            sPrimary = t.sDeviceString;
            if (Has(sPrimary, "nvidia")) {
                bNvidia = 1;
            } else if (Has(sPrimary, "radeon")) {
                bAmd = 1;
            } else {
                bIntel = 1;
            }
            bFound = 1;
        } else if (!Has(t.sDeviceString, sPrimary.c_str())) {
            bFound = 0;  // the desktop spans adapters of different kinds
            break;
        }
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "<DirectRender> bFoundPrimaryRender:%d,bIntel:%d,bNvidia:%d,bAmd:%d", bFound,
                bIntel, bNvidia, bAmd);
    if (!bFound) {
        return -1;
    }
    return bNvidia ? 2 : bAmd ? 3 : 1;
}

// Sets 1 for an Intel primary, 2 for another Intel device, attached or not, and 3 or 4 for an
// nvidia or radeon primary. The first Intel device listed ends the loop; a primary of another make
// does not, so a 3 can still become 2.
int GetIntelDevice(int *pnResult)
{
    *pnResult = 0;
    TRdxDisplayDevice t;
    bool bEnded = false;
    for (unsigned i = 0; Device(i, &t, "IntelDevice"); ++i) {
        const unsigned dwMain = RDX_DISPLAY_ATTACHED | RDX_DISPLAY_PRIMARY;
        if ((t.dwStateFlags & dwMain) == dwMain) {
            if (IsIntel(t)) {
                *pnResult = 1;
                bEnded = true;
                break;
            }
            if (Has(t.sDeviceString, "nvidia")) {
                *pnResult = 3;
            } else if (Has(t.sDeviceString, "radeon")) {
                *pnResult = 4;
            }
        } else if (IsIntel(t)) {
            *pnResult = 2;
            bEnded = true;
            break;
        }
    }
    if (!bEnded) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "No primary device found");
    }
    return *pnResult != 0 ? 0 : -1;
}

int GetIntelDeviceMain(int *pnResult)
{
    *pnResult = 0;
    TRdxDisplayDevice t;
    for (unsigned i = 0; RdxEnumDisplayDevices(i, &t) != 0; ++i) {
        if ((t.dwStateFlags & RDX_DISPLAY_PRIMARY) != 0) {
            // Reads the same index a second time, so that only the primary is logged and has its
            // texts limited.
            Device(i, &t, "IntelDeviceMain");
            *pnResult = IsIntel(t) ? 1 : 0;
            return 0;
        }
    }
    RdxPrintLog(RDX_LOG_ERROR, kLogModule, "<IntelDeviceMain>No primary device found");
    return -1;
}

// The caller owns the codec it gets. VX_CODEC_FACTORY_FAILED leaves *ppCodec untouched, so use the
// pointer only after a return of 0.
int CreateVideoCodec(int nPort, int nKind, CVxBaseCodec **ppCodec)
{
    CVxBaseCodec *p = nullptr;
    int n = 0;
    switch (nKind) {
    case VX_CODEC_SOFT:
        p = new (std::nothrow) CVxSoftCodec();
        break;
    case VX_CODEC_HW:
        n = GetDirectRenderAdapter();
        if (n == -1) {
            *ppCodec = nullptr;
            return VX_CODEC_HW_FAILED;
        }
        p = n == 1 ? static_cast<CVxBaseCodec *>(new (std::nothrow) CVxX86Codec())
                   : static_cast<CVxBaseCodec *>(new (std::nothrow) Dxva2Codec());
        break;
    case VX_CODEC_HW_MAIN:
        // Finding no primary leads to CVxX86Codec, just as an Intel primary does.
        if (GetIntelDeviceMain(&n) != 0 || n == 1) {
            p = new (std::nothrow) CVxX86Codec();
        } else {
            p = new (std::nothrow) Dxva2Codec();
        }
        break;
    case VX_CODEC_HW_INTEL:
        if (GetIntelDevice(&n) != 0) {
            *ppCodec = nullptr;
            return VX_CODEC_HW_FAILED;
        }
        if (n == 1 || n == 2) {
            p = new (std::nothrow) CVxX86Codec();
            // p is used here before the shared null test below, so it needs its own.
            if (p != nullptr && n == 2) {
                p->SetUseSecondaryAdapter(1);
            }
        } else {
            p = new (std::nothrow) Dxva2Codec();
        }
        break;
    default:
        return VX_CODEC_FACTORY_FAILED;
    }
    if (p == nullptr) {
        return VX_CODEC_FACTORY_FAILED;
    }
    // Set only after construction, so a codec's constructor cannot use the port.
    p->m_nPort = nPort;
    *ppCodec = p;
    return 0;
}
