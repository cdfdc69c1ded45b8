// The recorder's answers of manual recording and the analysis unit's uploads:
// their ErrCode and the upload unit number, which must stay terminated within
// its 510 characters.
#include <stdlib.h>

#include <memory>

#include "api/record/recmanualxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlManualRec);
    FuzzParseAlone(pby, n, ParseXmlManualUpload);
    FuzzParseAlone(pby, n, ParseXmlSetUploadPubsec);
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TNetUploadPubsecInfo> pInfo(new TNetUploadPubsecInfo());
    s32 nCode = 0;
    ParseXmlGetUploadPubsec(vText.data(), pInfo.get(), &nCode);
    if (memchr(pInfo->szUintNo, '\0', 511) == nullptr) {
        abort();
    }
    return 0;
}
