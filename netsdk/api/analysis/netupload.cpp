// The file upload: a multipart form with one part named "file", the session in a cookie.
#include <string.h>

#include <random>
#include <vector>
#include <string>

#include "api/analysis/uploadform.h"
#include "api/frame/apicall.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkcodec.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkctrltask.h"
#include "netsdkerrno.h"

namespace {

// The buffer holds only the head; the file goes from the caller's memory.
const TApiOp kOpUpload = {"", nullptr, MEMTYPE_4K, nullptr};

// The text between pszOpen and the next pszClose; *pbClosed tells whether the close was found.
bool Between(const std::string &str, const char *pszOpen, const char *pszClose, std::string *pstrOut, bool *pbClosed)
{
    const size_t nOpen = str.find(pszOpen);
    if (nOpen == std::string::npos) {
        return false;
    }
    // The search for the close begins after the opening tag, so a closing tag earlier in the text
    // is not matched.
    const size_t nStart = nOpen + strlen(pszOpen);
    const size_t nClose = str.find(pszClose, nStart);
    *pbClosed = nClose != std::string::npos;
    *pstrOut = *pbClosed ? str.substr(nStart, nClose - nStart) : std::string();
    // A missing close still returns true, with an empty text and *pbClosed false. A missing
    // opening returns false and leaves both outputs untouched, so callers set the flag beforehand.
    return true;
}

bool Terminated(const char *psz, size_t nSize) { return memchr(psz, '\0', nSize) != nullptr; }

// Walks to the terminating zero, so psz must have passed Terminated first. The cast to unsigned
// char matters for bytes from 0x80 up: as a signed char, 0xe4 would be -28 and count as a control
// character below ' '.
bool HasByte(const char *psz, bool (*pfBad)(unsigned char))
{
    for (const char *p = psz; *p != '\0'; p++) {
        if (pfBad(static_cast<unsigned char>(*p))) {
            return true;
        }
    }
    return false;
}

}  // namespace

// With user bob and id 42 the result is "bob:42", and without a complete id it is "bob:". If the
// user tag is opened but not closed, the id stands alone as "42", or the text is empty when the id
// is incomplete too. Without a user tag the id is not looked at and the text is empty.
std::string UploadSessionText(const char *pszAuthInfo)
{
    const std::string str = pszAuthInfo != nullptr ? pszAuthInfo : "";
    std::string strUser;
    bool bUserClosed = false;
    if (!Between(str, "<username>", "</username>", &strUser, &bUserClosed)) {
        return std::string();
    }
    std::string strId;
    bool bIdClosed = false;
    const bool bId = Between(str, "<authenticationid>", "</authenticationid>", &strId, &bIdClosed) && bIdClosed;
    if (!bUserClosed) {
        return bId ? strId : std::string();
    }
    return bId ? strUser + ":" + strId : strUser + ":";
}

std::string UploadBoundary()
{
    static const char kHex[] = "0123456789abcdef";
    std::random_device tSeed;
    std::mt19937 tGen(tSeed());
    std::uniform_int_distribution<int> tDigit(0, 15);
    std::string str = "--";
    for (int i = 0; i < UPLOAD_BOUNDARY_HEX_LEN; i++) {
        str += kHex[tDigit(tGen)];
    }
    return str;
}

bool UploadArgsOk(const TNetUploadFile &t)
{
    // The fixed arrays are proved terminated here, before szUrl[0] is judged and before HasByte
    // walks them below.
    if (t.pszFileData == nullptr || t.nFileSize <= 0 || !Terminated(t.szUrl, sizeof(t.szUrl)) ||
        !Terminated(t.szFileName, sizeof(t.szFileName)) || t.szUrl[0] != '/' || t.szFileName[0] == '\0') {
        return false;
    }
    // A space is refused in the URL but allowed in the file name. The name refuses the double
    // quote instead, which would end a quoted form parameter early. Line breaks fall under both
    // tests, and bytes from 0x80 up pass both.
    const bool bUrlBad = HasByte(t.szUrl, [](unsigned char c) { return c <= ' ' || c == 0x7f; });
    const bool bNameBad = HasByte(t.szFileName, [](unsigned char c) { return c < ' ' || c == 0x7f || c == '"'; });
    return !bUrlBad && !bNameBad;
}

int NET_UploadFile(uint32_t dwHandle, TNetUploadFile tUploadFile)
{
    CApiCall tCall("NET_UploadFile", dwHandle);
    // The precisions bound how much is read from the two arrays, because UploadArgsOk is only
    // chained further down and they may still lack a terminator.
    tCall.LogLevel(4).LoggedAs("[NET_UploadFile] end, nRet=%d\n",
                               "[NET_UploadFile] start, tUploadFile.szUrl=%.65s, tUploadFile.szFileName=%.97s, "
                               "tUploadFile.pszFileData=%p, tUploadFile.nFileSize=%d\n",
                               tUploadFile.szUrl, tUploadFile.szFileName,
                               static_cast<const void *>(tUploadFile.pszFileData), tUploadFile.nFileSize);
    // Made once and given to both the form head and PostForm, since two calls would yield two
    // different boundaries.
    const std::string strBoundary = UploadBoundary();
    std::string strCookie;
    // A session text that does not fit the cookie is refused rather than sent cut.
    tCall.Check(UploadArgsOk(tUploadFile)).Prepare([&](const TNetHandleInfo &tInfo) {
        std::string strText = UploadSessionText(tInfo.szAuthInfo);
        if (strText.size() > UPLOAD_MAX_SESSION_TEXT_LEN) {
            explicit_bzero(&strText[0], strText.size());
            return ERR_NET_INVALID_PARAM;
        }
        // Base64 turns each started group of 3 bytes into 4 characters: 10 bytes give 4 groups, 16
        // characters and 17 bytes of buffer. The extra zero byte ends the text for the assign
        // below.
        std::vector<char> vOut((strText.size() + 2) / 3 * 4 + 1, '\0');
        Base64Encode(vOut.data(), reinterpret_cast<const u8 *>(strText.data()), strText.size());
        strCookie.assign(vOut.data());
        explicit_bzero(vOut.data(), vOut.size());
        if (!strText.empty()) {
            explicit_bzero(&strText[0], strText.size());
        }
        return NET_OK;
    });
    const s32 nRet = tCall.PostForm(
        kOpUpload,
        [&](const TNetHandleInfo &, char *pszBuf, int nBufLen) {
            return BuildFormDataMsg(pszBuf, nBufLen, tUploadFile.szUrl, tUploadFile.szFileName, strBoundary.c_str(),
                                    tUploadFile.nFileSize, strCookie.c_str());
        },
        strBoundary.c_str(), tUploadFile.pszFileData, tUploadFile.nFileSize);
    // The builder reads the cookie by reference during PostForm, so it can be wiped only after
    // that call returns.
    if (!strCookie.empty()) {
        explicit_bzero(&strCookie[0], strCookie.size());
    }
    return nRet;
}
