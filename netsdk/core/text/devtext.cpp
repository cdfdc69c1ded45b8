// Texts between a caller and a device.
#include "core/text/devtext.h"

#include <string.h>

#include <vector>

#include "core/text/netsdkstr.h"

bool NetSdkTextToDevice(const char *pszText, std::string *pstrOut, BOOL bForce)
{
    const size_t nLen = strlen(pszText);
    // One GBK byte can take three bytes of UTF-8.
    std::vector<char> vText(3 * nLen + 1);
    memcpy(vText.data(), pszText, nLen + 1);
    if (!GbkToUtf8StrN(vText.data(), vText.size(), bForce)) {
        return false;
    }
    pstrOut->assign(vText.data());
    return true;
}

bool NetSdkTextFromDevice(std::string *pstrText, BOOL bForce)
{
    std::vector<char> vText(pstrText->c_str(), pstrText->c_str() + pstrText->size() + 1);
    const BOOL bOk = Utf8ToGbkStr(vText.data(), bForce);
    pstrText->assign(vText.data());
    return bOk;
}
