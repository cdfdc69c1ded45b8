// A stream address with the user and password a caller hands in (three texts
// split at NULs), and any text that reaches the decoding library's trace (the
// whole input, as a line of the stream client's log). An address taken stays
// one after the credentials go in, and its trace line never shows them.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "urltext.h"

namespace {

// The form the credentials take inside an address.
std::string UserInfo(const std::string &strUser, const std::string &strPassword)
{
    const std::string strUrl = palvex::UrlWithCredentials("rtsp://h", strUser, strPassword);
    return strUrl.substr(7, strUrl.size() - 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    const std::string strInput(reinterpret_cast<const char *>(pby), n);
    (void)palvex::MaskSecrets(strInput);

    std::string astr[3];
    size_t nFrom = 0;
    for (int i = 0; i < 3 && nFrom <= n; i++) {
        const size_t nEnd = strInput.find('\0', nFrom);
        astr[i] = strInput.substr(nFrom, nEnd == std::string::npos ? std::string::npos : nEnd - nFrom);
        nFrom = nEnd == std::string::npos ? n + 1 : nEnd + 1;
    }
    const std::string &strUrl = astr[0];
    const std::string &strUser = astr[1];
    const std::string &strPassword = astr[2];
    if (!palvex::IsRtspUrl(strUrl)) {
        return 0;
    }
    const std::string strFull = palvex::UrlWithCredentials(strUrl, strUser, strPassword);
    if (!palvex::IsRtspUrl(strFull)) {
        abort();
    }
    if (!strUser.empty()) {
        const std::string strSecret = UserInfo(strUser, strPassword);
        if (palvex::MaskSecrets(strFull).find(strSecret) != std::string::npos &&
            strUrl.find(strSecret) == std::string::npos) {
            abort();
        }
    }
    return 0;
}
