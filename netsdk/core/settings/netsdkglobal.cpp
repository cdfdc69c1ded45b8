#include "core/settings/netsdkglobal.h"

#include <atomic>

int g_eCharacterEncode = CHARACTER_ENCODE_GBK;

namespace {
// Written by the application before it works with sessions, read by the push-message path.
std::atomic<PFMsgNty> g_pfMsgNty{nullptr};
}  // namespace

PFMsgNty NetSdkGetMsgNty(void)
{
    return g_pfMsgNty.load();
}

void NetSdkSetMsgNty(PFMsgNty pfFun)
{
    g_pfMsgNty.store(pfFun);
}
