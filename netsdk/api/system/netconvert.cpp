// The exported whole-text conversions. The caller's output has no size, so the
// text is converted apart first and only what it needs is written.
#include <string.h>

#include <string>

#include "core/text/devtext.h"
#include "netsdk.h"

namespace {
int Deliver(bool bOk, const std::string &strText, char *pszOut)
{
    if (!bOk) {
        return ERR_NET_INVALID_PARAM;
    }
    memcpy(pszOut, strText.c_str(), strText.size() + 1);
    return NET_OK;
}
}  // namespace

int NET_GBK2UTF8(const char *pszIn, char *pszOut)
{
    if (pszIn == nullptr || pszOut == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    std::string strText;
    const bool bOk = NetSdkTextToDevice(pszIn, &strText, TRUE);
    return Deliver(bOk, strText, pszOut);
}

int NET_UTF82GBK(const char *pszIn, char *pszOut)
{
    if (pszIn == nullptr || pszOut == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    std::string strText(pszIn);
    const bool bOk = NetSdkTextFromDevice(&strText, TRUE);
    return Deliver(bOk, strText, pszOut);
}
