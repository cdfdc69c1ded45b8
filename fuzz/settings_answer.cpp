// The recorder's answers of the settings areas: users and permissions, channel
// display and encoders, time, and the system's basic settings, plug-in,
// device information and record state, and the device list's export and
// import. Each record sits alone on the heap, so the address checker sees a
// parser that writes past it.
#include <memory>

#include "api/chnset/chnsetxml.h"
#include "api/devlist/devlistxml.h"
#include "api/system/sysxml.h"
#include "api/time/timexml.h"
#include "api/user/userxml.h"
#include "fuzztext.h"

namespace {

template <class TRecord>
void Run(const uint8_t *pby, size_t n, int (*pfParse)(char *, TRecord *))
{
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TRecord> pRecord(new TRecord());
    pfParse(vText.data(), pRecord.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    Run(pby, n, ParseXmlGetLightUserList);
    Run(pby, n, ParseXmlGetTotalUserInfo);
    Run(pby, n, ParseXmlGetUserInfoCap);
    Run(pby, n, ParseXmlGetUserPerm);
    Run(pby, n, ParseXmlGetDevOsdCfg);
    Run(pby, n, ParseXmlGetChnVideoEnc);
    Run(pby, n, ParseXmlGetChnAudioEnc);
    Run(pby, n, ParseXmlGetChnAudioDec);
    Run(pby, n, ParseXmlGetTimeSyncCfg);
    Run(pby, n, ParseXmlGetSystemTimeParam);
    Run(pby, n, ParseXmlGetSystemTimeParamEx);
    Run(pby, n, ParseXmlGetSysBasicInfo);
    Run(pby, n, ParseXmlGetPlugInfo);
    Run(pby, n, ParseXmlGetSysDevInfo);
    Run(pby, n, ParseXmlGetChnRecState);

    // the device list travels as one text: a small caller buffer must stay terminated
    std::vector<char> vText = FuzzText(pby, n);
    std::vector<char> vList(64, 'x');
    s32 nRet = 0;
    if (ParseXmlExportDevList(vText.data(), vList.data(), vList.size(), &nRet)) {
        FuzzCheckTerminated(vList.data(), vList.size());
    }
    vText = FuzzText(pby, n);
    s32 nErrLine = 0;
    ParseXmlImportDevList(vText.data(), &nRet, &nErrLine);
    return 0;
}
